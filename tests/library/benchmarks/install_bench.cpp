// Installing a large AppImage through install_release over loopback HTTPS from the stand-in,
// next to the curl command line tool saving the same file, in the same run: throughput of each
// and the launcher's peak resident memory growth while it installs. Prints figures; judges
// nothing.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "library/install/install_release.hpp"
#include "library/install/sha256.hpp"
#include "support/bench_measure.hpp"
#include "support/fake_host.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

using namespace core;
using namespace desktop;
using namespace library;

namespace {

namespace fs = std::filesystem;



// Times one curl download of the URL into output, then deletes the copy so the next run starts
// without it and the disk holds at most one copy. A failed removal is ignored. A negative time
// from bench::timed_curl is passed on unchanged, and main reads it as a failed download.
double run_curl(const std::string& url, const fs::path& output) {
  const double took = bench::timed_curl(url, output.string());
  std::error_code ignored;
  fs::remove(output, ignored);
  return took;
}

// Figures of one install. seconds stays -1 when the install failed, and main checks for that
// value.
struct Run {
  double seconds = -1;
  std::uint64_t memory_growth = 0;
};

// Memory growth is the peak resident size (VmHWM) after the install minus the resident size
// (VmRSS) before it. The peak is reset first so that an earlier run's peak does not count. For
// example, 40 MB before and a 72 MB peak give 32 MB. A peak that is not above the starting size
// gives 0.
Run run_install(Host& host, const InstallRequest& request) {
  const std::uint64_t before = bench::status_figure("VmRSS:");
  bench::reset_peak_resident();
  const auto start = bench::Clock::now();
  const auto result = install_release(host, request);
  const double took = bench::seconds_since(start);
  const std::uint64_t peak = bench::status_figure("VmHWM:");
  if (!result) {
    std::fprintf(stderr, "install failed: %s\n", result.error().c_str());
    return {};
  }
  return Run{took, peak > before ? peak - before : 0};
}

std::string digest_of_generated(std::uint64_t size) {
  auto hash = Sha256::create();
  std::string piece;
  for (std::uint64_t offset = 0; offset < size; offset += piece.size()) {
    piece.clear();
    standin::append_generated_bytes(piece, offset, static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, 4 << 20)));
    hash->update(piece);
  }
  return hash->hex_digest();
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument is the size in MiB (1024 if absent) and the second is the number of runs (3
  // if absent).
  const std::uint64_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  // Shifting by 20 turns MiB into bytes, so 1024 gives 1073741824.
  const std::uint64_t size = mebibytes << 20;

  // Before any thread: the launcher's folders, staging included, in one temporary folder on the
  // disk, where curl writes its copy too.
  const TempDir work;
  fs::create_directories(work / "tmp");
  ::setenv("TMPDIR", (work / "tmp").c_str(), 1);
  ::unsetenv("ROZAVUDI_INSTALL_ROOT");
  ::unsetenv("ROZAVUDI_E2E_LOG");
  if (!http::init_http()) return 1;

  standin::Server server;
  if (!server.started()) {
    std::fprintf(stderr, "%s\n", server.start_error().c_str());
    return 1;
  }
  const std::string host_name(build_config::object_storage_host);
  server.route(host_name, "/bench/TowerField.AppImage", standin::Reply{.body = standin::Body::generated(size)});
  const std::string url = standin::Server::url(host_name, "/bench/TowerField.AppImage");
  const std::string digest = digest_of_generated(size);

  auto host = make_fake_host();
  const InstallRequest request{.product_id = "tower-field", .version = "1.0.0", .url = url, .sha256 = digest,
                               .file_name = "TowerField.AppImage", .kind = "appimage"};

  std::printf("AppImage of %llu MiB over loopback HTTPS from the stand-in, best of %d runs\n",
              static_cast<unsigned long long>(mebibytes), runs);
  double curl = -1;
  double launcher = -1;
  std::uint64_t growth = 0;
  for (int i = 0; i < runs; ++i) {  // interleaved, so that both meet the same machine
    const double curl_run = run_curl(url, work / "curl.out");
    const Run run = run_install(*host, request);
    if (curl_run < 0 || run.seconds < 0) {
      std::fprintf(stderr, "a download failed (is curl installed?)\n");
      return 1;
    }
    // Each tool keeps its shortest time, but the memory growth kept is the largest seen over all
    // runs.
    if (curl < 0 || curl_run < curl) curl = curl_run;
    if (launcher < 0 || run.seconds < launcher) launcher = run.seconds;
    growth = std::max(growth, run.memory_growth);
  }
  // Rates are in decimal megabytes per second: 1073741824 bytes in 2 s give about 536.9 MB/s.
  const double curl_rate = size / curl / 1e6;
  const double launcher_rate = size / launcher / 1e6;
  std::printf("%-52s %9.1f MB/s\n", "curl -o <file>", curl_rate);
  std::printf("%-52s %9.1f MB/s  %5.3f of curl\n", "install_release (download, SHA-256, placement)", launcher_rate,
              launcher_rate / curl_rate);
  std::printf("%-52s %9.1f MB\n", "peak resident memory growth during install_release", growth / 1e6);
  return 0;
}
