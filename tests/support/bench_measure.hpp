// What the benchmark programs measure: wall time, this process's resident memory, and a `curl -o`
// of the same file as the yardstick.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A "kB" figure of /proc/self/status, in bytes: "VmRSS:" now, "VmHWM:" the peak since the last reset.
inline std::uint64_t status_figure(std::string_view name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name)) return std::strtoull(line.c_str() + name.size(), nullptr, 10) * 1024;
  }
  return 0;
}

inline void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Seconds that `curl -sS -o <output> <url>` took, or -1 when it failed.
inline double timed_curl(const std::string& url, const std::string& output) {
  std::vector<std::string> words = {"curl", "-sS", "-o", output, url};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double took = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

}  // namespace bench
