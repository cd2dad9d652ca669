/*
 * Reads the two mode flags from the command line and enforces the smoke test's time limit from a
 * timer thread.
 */
#include "app/run_modes.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace app {

RunModes scan_run_modes(std::span<const char* const> arguments) {
  RunModes modes;
  for (const char* argument : arguments)
    if (argument && std::string_view(argument) == "--headless-update") modes.headless_update = true;
  // Each flag has its own pass, so an argument such as "--smoke" counts wherever it stands.
  for (const char* argument : arguments)
    if (argument && std::string_view(argument) == "--smoke") modes.smoke = true;
  return modes;
}

void enforce_smoke_timeout(std::chrono::nanoseconds after) {
  std::this_thread::sleep_for(after);
  std::fputs("smoke-timeout the window did not finish loading\n", stderr);
  // _Exit runs no exit handlers and flushes no streams, so standard error is flushed by hand
  // first.
  std::fflush(stderr);
  std::_Exit(2);
}

}  // namespace app
