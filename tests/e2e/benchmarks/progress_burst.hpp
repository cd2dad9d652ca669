// The payloads of the benchmark's burst, shared by the host that emits them and the benchmark
// that checks what the page shows: payload i (from 1) carries base + i * step bytes downloaded and
// the total of the whole burst, so the last payload completes the download.
#pragma once

#include <cstdint>

namespace progress_burst {

// Above the one piece that the stand-in's stalled download delivers before the burst.
inline constexpr std::uint64_t base = 1 << 20;
inline constexpr std::uint64_t step = 16 * 1024;

inline constexpr std::uint64_t downloaded(std::uint64_t index) { return base + index * step; }
inline constexpr std::uint64_t total(std::uint64_t count) { return downloaded(count); }

}  // namespace progress_burst
