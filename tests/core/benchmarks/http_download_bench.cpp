// Download throughput of our HTTP stack next to the curl command line tool, over loopback HTTPS
// from the stand-in: the body goes nowhere, hashed with SHA-256 on a worker thread as the
// install pipeline does. Prints figures; judges nothing. libsodium's SHA-256 is portable C and
// slower than loopback TLS here, so an OpenSSL line (SHA extensions where the CPU has them) shows
// what the HTTP stack gives when the hash keeps up.
#include <openssl/evp.h>
#include <signal.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "core/http/stream_to_worker.hpp"
#include "support/bench_measure.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;

namespace {



// Rates are decimal megabytes of the byte count: 1024 MiB is 1073741824 bytes, which in 2 s gives
// about 536.9 MB/s. main calls this only after checking that no download time was negative.
double megabytes_per_second(std::uint64_t bytes, double seconds) { return bytes / seconds / 1e6; }

// Peak resident memory since the last reset, in bytes (Linux: VmHWM, reset through clear_refs).


struct Run {
  // -1 marks a failed run; best() ignores any time that is not above zero, so such a run never
  // counts as the fastest.
  double seconds = -1;
  // Rise of the peak resident figure over the resident figure taken just before the download; 0
  // when the peak is not higher.
  std::uint64_t memory_growth = 0;
};

// Chooses which digest, if any, the body callback feeds, so the same download path can be timed
// with and without hashing.
enum class Hash { none, libsodium, openssl };

// Lets unique_ptr free the EVP context on every return from run_wrapper, including the early
// failure returns.
struct EvpContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Downloads url once through stream_to_worker with a 900 s limit and redirects followed, and times
// it from just before the request until it returns. Both digest states are set up whatever the
// mode, so the modes differ only in the update call inside the callback. A client or digest setup
// failure, a transport error or a byte count other than size gives a default Run with seconds -1.
Run run_wrapper(const std::string& url, std::uint64_t size, Hash hash) {
  auto client = http::Client::create({.time_limit = std::chrono::seconds(900), .follow_redirects = true});
  if (!client) return {};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::unique_ptr<EVP_MD_CTX, EvpContextDeleter> evp(EVP_MD_CTX_new());
  if (!evp || EVP_DigestInit_ex(evp.get(), EVP_sha256(), nullptr) != 1) return {};
  std::uint64_t received = 0;
  // Resident size is read and the peak is reset right before the start, so the later peak reflects
  // this download and not earlier runs.
  const std::uint64_t before = bench::status_figure("VmRSS:");
  bench::reset_peak_resident();
  const auto start = bench::Clock::now();
  // Returning true keeps the transfer going; received counts every piece in every mode, because it
  // is needed for the length check.
  const auto result = http::stream_to_worker(*client, {.address = url}, {}, [&](std::string_view piece) {
    if (hash == Hash::libsodium)
      crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    if (hash == Hash::openssl) EVP_DigestUpdate(evp.get(), piece.data(), piece.size());
    received += piece.size();
    return true;
  });
  // The time and the peak are read before the result is checked, so writing the failure message is
  // not part of the figure.
  const double took = bench::seconds_since(start);
  const std::uint64_t peak = bench::status_figure("VmHWM:");
  if (!result || received != size) {
    std::fprintf(stderr, "download failed: %s\n", result ? "short body" : result.error().text.c_str());
    return {};
  }
  // The comparison keeps the unsigned subtraction from wrapping around when the peak is not above
  // the starting figure.
  return Run{took, peak > before ? peak - before : 0};
}

// Times libsodium SHA-256 with no network involved: one generated piece of http::piece_size bytes
// is hashed again and again until at least size bytes are covered. The digest is finalised and
// thrown away; only the time is returned.
double run_hash_alone(std::uint64_t size) {
  const std::string piece = standin::generated_bytes(0, http::piece_size);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  const auto start = bench::Clock::now();
  for (std::uint64_t done = 0; done < size; done += piece.size())
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return bench::seconds_since(start);
}

// Returns the smallest positive time over runs calls, or -1 when none gave one, for example when
// runs is 0 or every download failed.
double best(int runs, const std::function<double()>& measure) {
  double fastest = -1;
  for (int i = 0; i < runs; ++i) {
    const double took = measure();
    if (took > 0 && (fastest < 0 || took < fastest)) fastest = took;
  }
  return fastest;
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments are the body size in MiB (1024 when absent) and the number of runs (3 when absent);
  // text that is not a number reads as 0.
  const std::uint64_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  // Shifting by 20 turns MiB into bytes: 1024 becomes 1073741824.
  const std::uint64_t size = mebibytes << 20;
  // Both libraries are set up before the first client is made or the first digest runs.
  if (!http::init_http() || sodium_init() < 0) return 1;

  standin::Server server;
  if (!server.started()) {
    std::fprintf(stderr, "%s\n", server.start_error().c_str());
    return 1;
  }
  const std::string host(build_config::object_storage_host);
  // The body is generated on the fly, size bytes long, and served under the object storage host.
  server.route(host, "/bench.bin", standin::Reply{.body = standin::Body::generated(size)});
  const std::string url = standin::Server::url(host, "/bench.bin");

  std::printf("body: %llu MiB over loopback HTTPS from the stand-in, best of %d runs\n",
              static_cast<unsigned long long>(mebibytes), runs);
  // curl goes first, writing to /dev/null, so its rate is the base that every other line is
  // divided by.
  const double curl = best(runs, [&] { return bench::timed_curl(url, "/dev/null"); });
  std::uint64_t growth_plain = 0;
  std::uint64_t growth_hashed = 0;
  std::uint64_t growth_openssl = 0;
  // The largest memory growth over all runs is kept, not just the one from the fastest run.
  const auto measure = [&](Hash hash, std::uint64_t& growth) {
    return best(runs, [&] {
      const Run run = run_wrapper(url, size, hash);
      growth = std::max(growth, run.memory_growth);
      return run.seconds;
    });
  };
  const double plain = measure(Hash::none, growth_plain);
  const double hashed = measure(Hash::libsodium, growth_hashed);
  const double openssl = measure(Hash::openssl, growth_openssl);
  // The hash-only figure is not in the failure check below, because it does no download.
  const double hash_only = best(runs, [&] { return run_hash_alone(size); });
  // A negative figure means every run of that measurement failed.
  if (curl < 0 || plain < 0 || hashed < 0 || openssl < 0) {
    std::fprintf(stderr, "a download failed (is curl installed?)\n");
    return 1;
  }
  const double curl_rate = megabytes_per_second(size, curl);
  const auto line = [&](const char* what, double seconds, std::uint64_t growth) {
    const double rate = megabytes_per_second(size, seconds);
    // The ratio is against curl: 450 MB/s against curl's 500 MB/s prints 0.900.
    std::printf("%-44s %9.1f MB/s  %5.3f of curl", what, rate, rate / curl_rate);
    // A growth of 0 is left out of the line entirely.
    if (growth > 0) std::printf("  peak memory growth %.1f MB", growth / 1e6);
    std::printf("\n");
  };
  std::printf("%-44s %9.1f MB/s\n", "curl -o /dev/null", curl_rate);
  line("our client, worker thread doing nothing", plain, growth_plain);
  line("our client, SHA-256 (libsodium) on worker", hashed, growth_hashed);
  line("our client, SHA-256 (OpenSSL) on worker", openssl, growth_openssl);
  std::printf("%-44s %9.1f MB/s\n", "SHA-256 (libsodium) alone, in memory", megabytes_per_second(size, hash_only));
  return 0;
}
