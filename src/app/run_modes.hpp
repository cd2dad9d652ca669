// The two command-line modes, and the smoke test's page-load report and time limit.
#pragma once

#include <chrono>
#include <span>
#include <string_view>

namespace app {

struct RunModes {
  bool headless_update = false;  // an argument equals "--headless-update"
  bool smoke = false;            // an argument equals "--smoke"
};

// Scans every argument, the program's own path included; only whole, exact matches count.
RunModes scan_run_modes(std::span<const char* const> arguments);

inline constexpr std::chrono::seconds smoke_time_limit{90};

// Body of the smoke timer thread: sleeps, then reports on standard error and ends the process at
// once with exit code 2, bypassing the event loop.
[[noreturn]] void enforce_smoke_timeout(std::chrono::nanoseconds after = smoke_time_limit);

}  // namespace app
