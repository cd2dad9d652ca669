// How long the `playtime` command takes to answer while the ledger is saved often and the disk is
// busy: a session runs, the flush thread saves every few milliseconds, and another thread keeps
// writing and syncing large files on the same disk. Prints the answer times; judges nothing.
//   build/tests/library/benchmarks/playtime_bench [seconds] [flush interval ms]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "library/play/activity.hpp"
#include "support/bench_measure.hpp"
#include "support/fake_host.hpp"

namespace {

// Writes and syncs 8 MiB pieces until told to stop: the disk load of a game being installed.
void load_the_disk(const std::filesystem::path& file, const std::atomic<bool>& stop) {
  const std::string piece(8 << 20, 'x');
  while (!stop) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    for (int i = 0; i < 8 && !stop; ++i) {
      if (::write(fd, piece.data(), piece.size()) < 0) break;
      ::fsync(fd);
    }
    ::close(fd);
  }
}

double percentile(std::vector<double> sorted, double share) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const int flush_ms = argc > 2 ? std::atoi(argv[2]) : 5;
  auto host = make_fake_host();
  library::activity::setup(host, std::chrono::milliseconds(flush_ms));
  library::activity::start(*host, "qhr");  // every flush has something to write

  std::atomic<bool> stop = false;
  std::thread disk([&] { load_the_disk(host->root().path() / "load.bin", stop); });

  std::vector<double> answers_ms;
  const auto start = bench::Clock::now();
  while (bench::seconds_since(start) < seconds) {
    const auto asked = bench::Clock::now();
    const auto answer = library::playtime(*host, "main");
    answers_ms.push_back(bench::seconds_since(asked) * 1000);
    if (!answer) std::fprintf(stderr, "playtime failed: %s\n", answer.error().c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  disk.join();

  std::sort(answers_ms.begin(), answers_ms.end());
  std::printf("playtime answers: %zu over %.0f s, flush every %d ms, disk loaded\n", answers_ms.size(), seconds,
              flush_ms);
  std::printf("  median %.3f ms, 99th percentile %.3f ms, 99.9th %.3f ms, worst %.3f ms\n",
              percentile(answers_ms, 0.5), percentile(answers_ms, 0.99), percentile(answers_ms, 0.999),
              answers_ms.empty() ? 0 : answers_ms.back());
  return 0;
}
