// Waits for a state by polling a condition: tests wait for what they expect, never for a time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True as soon as `condition` holds; false if it still does not once `timeout` has passed. The
// timeout only ends a test that is failing, so it is generous: CI may run on two busy cores.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30),
                       std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(interval);
  }
  return true;
}
