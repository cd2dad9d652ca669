#pragma once

#include <chrono>
#include <cstdint>

namespace core {

// Wall-clock time in whole milliseconds since the Unix epoch; 0 for a clock set before 1970.
inline std::uint64_t unix_millis_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

}  // namespace core
