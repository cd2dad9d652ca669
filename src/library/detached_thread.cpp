/*
 * Starts a thread that nobody joins. When the system cannot start one, it names the thread on
 * standard error and aborts the process instead of returning.
 */
#include "library/detached_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

void start_detached_or_abort(std::move_only_function<void()> body, std::string_view what) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "failed to spawn the %.*s thread: %s\n", static_cast<int>(what.size()), what.data(),
                 error.what());
    std::abort();
  }
}
