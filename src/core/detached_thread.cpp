#include "core/detached_thread.hpp"

#include <system_error>
#include <thread>

namespace core {

Result<void> start_detached_thread(std::move_only_function<void()> body) {
  try {
    // On failure the thread's copy of the body is destroyed before the exception reaches us.
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    return fail(error.what());
  }
  return {};
}

}  // namespace core
