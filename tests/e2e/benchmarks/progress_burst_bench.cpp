// How the real page keeps up with a burst of `install-progress` events: the launcher's own page in
// its real window (WebKitGTK under Xvfb), the Downloads screen open on a running install, and
// events emitted from a native worker at a steady rate through the launcher's own emit path
// (progress_burst_host). The page's animation frames are timed with requestAnimationFrame and
// read back through WebKit's inspector. Prints figures; judges nothing.
//
// Run inside the stand-in's network and a display, by hand (never by CTest):
//   build/tests/support/standin/run-in-standin.sh xvfb-run -a
//     build/tests/e2e/benchmarks/progress_burst_bench [runs=5] [events-per-second=1000] [seconds=5]
// (one command line)
//
// Each run starts a fresh launcher signed in as a player who owns Boardroom Gambit, installs it
// from the Library (the stand-in sends the first piece of the file and then stalls, so the queue
// entry stays running), opens Downloads, records 2 s of idle frames, then asks for the burst.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_config.hpp"
#include "core/http/client.hpp"
#include "progress_burst.hpp"
#include "support/inspector.hpp"
#include "support/launcher_process.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

using namespace core;

namespace {

using namespace std::chrono_literals;
using standin::Body;
using standin::Reply;

const std::string platform(build_config::platform_host);
const std::string product = "boardroom-gambit";

struct Settings {
  int runs = 5;
  double per_second = 1000;
  double seconds = 5;
};

struct FrameFigures {
  std::size_t frames = 0;
  double p50 = 0, p99 = 0, max = 0;
};

struct RunFigures {
  std::string load_before, load_after;
  FrameFigures idle, burst;
  std::uint64_t emitted = 0, applied = 0;
  std::uint64_t row_updates = 0;  // renders of the running row's speed that reached the page
  std::string speed_shown;
  double emit_seconds = 0, behind_ms = 0;
  double delivery_ms = 0;  // first to last event applied, page clock
  double shown_ms = 0;     // last event applied to the first frame showing its figures
  double page_cpu = 0, launcher_cpu = 0;  // share of one core from the burst's start to the last frame
  std::string failure;
};

// CPU seconds used so far by this run's web process (WebKit's, which runs the page) and by the
// launcher's own process, told apart from other engineers' windows by the inspector address in
// their environment, which WebKit's child processes inherit.
struct CpuSeconds {
  double page = 0, launcher = 0;
};

CpuSeconds cpu_seconds(int inspector_port) {
  const std::string marker = "WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:" + std::to_string(inspector_port);
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  CpuSeconds used;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string environment = read_file_bytes(entry.path() / "environ");
    bool ours = false;
    for (std::size_t at = 0; at < environment.size() && !ours;) {
      const std::size_t end = std::min(environment.find('\0', at), environment.size());
      ours = environment.compare(at, end - at, marker) == 0;
      at = end + 1;
    }
    if (!ours) continue;
    // utime and stime are fields 14 and 15, after the command name in parentheses.
    const std::string stat = read_file_bytes(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
      if (index == 14) user = std::atof(field.c_str());
      if (index == 15) system = std::atof(field.c_str());
    }
    const std::string name = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
    const double seconds = (user + system) / tick;
    if (name.starts_with("WebKitWebProces")) used.page += seconds;
    else if (name.starts_with("progress_burst")) used.launcher += seconds;
  }
  return used;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Nearest rank.
double percentile(std::vector<double> values, double rank) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::ceil(rank / 100.0 * values.size()));
  return values[std::clamp<std::size_t>(at, 1, values.size()) - 1];
}

// Gaps between the frames that cover [from, to]: from the last frame at or before `from` to the
// first frame at or after `to`.
FrameFigures frame_gaps(const std::vector<double>& frames, double from, double to) {
  std::size_t first = 0, last = frames.size();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i] <= from) first = i;
    if (frames[i] >= to && last == frames.size()) last = i;
  }
  if (last == frames.size() && !frames.empty()) last = frames.size() - 1;
  std::vector<double> gaps;
  for (std::size_t i = first + 1; i <= last && i < frames.size(); ++i) gaps.push_back(frames[i] - frames[i - 1]);
  FrameFigures figures;
  figures.frames = gaps.size();
  figures.p50 = percentile(gaps, 50);
  figures.p99 = percentile(gaps, 99);
  figures.max = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
  return figures;
}

// The page's byte figure (formatBytes) for the megabyte range the burst ends in.
std::string megabytes(std::uint64_t bytes) { return std::to_string(std::llround(bytes / 1048576.0)) + " MB"; }

std::string quoted(const std::string& text) { return Json(text).dump(); }

std::string file_entry() {
  return R"({"platform":"linux-x86_64","name":"BoardroomGambit-1.9.0.AppImage","sha256":")" + std::string(64, 'a') +
         R"(","installer":"appimage","size":2097152})";
}

void route_platform(standin::Server& server) {
  server.route(platform, "/account/launcher/entitlements",
               Reply::json(200, R"({"entitlements":{")" + product + R"(":"owned"}})"));
  server.route(platform, "/account/api/downloads/" + product,
               Reply::json(200, R"({"version":"1.9.0","files":[)" + file_entry() + "]}"));
  server.route(platform, "/account/api/downloads/" + product + "/preview", Reply::text(404, "none"));
  // The platform hands the download to the object store, which sends one piece of the file (as
  // large as the pieces the HTTP client hands on, so that the pipeline reports it) and then stalls
  // far longer than any run: the install stays running.
  const std::string storage(build_config::object_storage_host);
  server.route(platform, "/account/launcher/download/" + product + "/linux-x86_64",
               Reply::redirect(302, standin::Server::url(storage, "/signed/bg.AppImage")));
  server.route(storage, "/signed/bg.AppImage",
               Reply{.body = Body::slow(std::string(2 << 20, 'x'), http::piece_size, std::chrono::hours(1))});
}

// The player's session as the launcher keeps it, in a config folder of its own.
std::string signed_in_config(const TempDir& config) {
  const auto file = config.write(std::string(build_config::identifier) + "/session.json",
                                 R"({"token":"bench-token","session":{"username":"bench-player","email":null,)"
                                 R"("provider":"discord","avatarUrl":null}})");
  ::chmod(file.c_str(), 0600);
  return config.path().string();
}

constexpr const char* click_tab = R"((name) => {
  const tab = [...document.querySelectorAll('nav[aria-label="Launcher"] button')]
    .find((button) => button.textContent.startsWith(name));
  if (!tab) return false;
  tab.click();
  return true;
})";

constexpr const char* click_install = R"((() => {
  const details = document.querySelector('button[aria-label="Details for Boardroom Gambit"]');
  const button = details?.closest('article')?.querySelector('.btn.p');
  if (button?.textContent !== 'Install' || button.disabled) return false;
  button.click();
  return true;
})())";

// The running row's progress text ("512 KB of 2 MB").
constexpr const char* row_text = "document.querySelector('.downloads .tbl tbody tr td:nth-child(2) .small')?.textContent";

// Counts the page's applied events beside its own listener (the bridge runs both for every event,
// in the same task) and times every animation frame.
constexpr const char* install_recorder = R"((() => {
  const s = (window.__bench = { frames: [], events: [], updates: 0, stop: false, started: 0 });
  window.__ROZAVUDI__.listen('install-progress', () => s.events.push(performance.now()));
  // Each change of the speed cell is one render of the running row that reached the screen's DOM.
  const speed = document.querySelector('.downloads .tbl tbody tr td:nth-child(3)');
  new MutationObserver(() => {
    s.updates += 1;
  }).observe(speed, { subtree: true, childList: true, characterData: true });
  const tick = (time) => {
    s.frames.push(time);
    if (!s.stop) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
})())";

// Waits for the frame in which every event has been applied and the row shows the last payload's
// figures, lets a few more frames pass, then stops recording and gives everything recorded.
constexpr const char* collect_figures = R"(async (count, finalText) => {
  const s = window.__bench;
  for (;;) {
    const time = await new Promise((resolve) => requestAnimationFrame(resolve));
    const row = document.querySelector('.downloads .tbl tbody tr td:nth-child(2) .small')?.textContent;
    if (s.events.length >= count && row === finalText) {
      s.shown = time;
      break;
    }
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  s.stop = true;
  const speed = document.querySelector('.downloads .tbl tbody tr td:nth-child(3)')?.textContent ?? '';
  return { frames: s.frames, events: s.events, updates: s.updates, started: s.started, shown: s.shown, speed };
})";

// On a failed step the failure names it, with what the page showed and what the stand-in was asked.
bool step(RunFigures& run, const Result<void>& outcome, const char* what, InspectorSession& page,
          const standin::Server& server) {
  if (outcome) return true;
  run.failure = std::string(what) + ": " + outcome.error();
  if (auto shown = page.evaluate("document.body.innerText", 5s)) run.failure += "\npage: " + shown->value.dump();
  for (const standin::RecordedRequest& request : server.requests())
    run.failure += "\nasked: " + request.host + request.target;
  return false;
}

RunFigures run_once(const Settings& settings, const std::string& host) {
  RunFigures run;
  run.load_before = load_average();
  standin::Server server;
  if (!server.started()) {
    run.failure = "the stand-in did not start: " + server.start_error();
    return run;
  }
  route_platform(server);
  const TempDir config;
  char rate[64], seconds[64];
  std::snprintf(rate, sizeof rate, "--burst-rate=%g", settings.per_second);
  std::snprintf(seconds, sizeof seconds, "--burst-seconds=%g", settings.seconds);
  LauncherProcess launcher({.arguments = {"--burst-product=" + product, rate, seconds},
                            .environment = {{"XDG_CONFIG_HOME", signed_in_config(config)}},
                            .executable = host,
                            .inspector = true});
  auto connected = InspectorSession::connect(launcher.inspector_port(), "/socket/1/1/WebPage", 60s);
  if (!connected) {
    run.failure = "inspector: " + connected.error() + "\n" + launcher.standard_error();
    return run;
  }
  InspectorSession& page = **connected;
  const std::string tab = std::string("(") + click_tab + ")";
  if (!step(run, page.wait_until("document.querySelector('.acct-name')?.textContent === 'bench-player'", 60s),
            "signed in", page, server))
    return run;
  if (!step(run, page.wait_until(tab + "('Library')", 20s), "library", page, server)) return run;
  if (!step(run, page.wait_until(click_install, 60s), "install", page, server)) return run;
  if (!step(run, page.wait_until(tab + "('Downloads')", 20s), "downloads", page, server)) return run;
  // Running, and the stalled download's first piece applied.
  if (!step(run, page.wait_until(std::string("(") + row_text + " ?? '').includes(' of ')", 60s), "running", page,
            server))
    return run;
  auto recorder = page.evaluate(install_recorder);
  if (!recorder || recorder->thrown) {
    run.failure = "recorder: " + (recorder ? recorder->value.dump() : recorder.error());
    return run;
  }

  std::this_thread::sleep_for(2s);  // idle frames, for comparison
  const CpuSeconds cpu_before = cpu_seconds(launcher.inspector_port());
  const auto burst_start = std::chrono::steady_clock::now();
  const auto timeout = std::chrono::milliseconds(static_cast<long>(settings.seconds * 1000) + 120'000);
  auto burst = page.evaluate(
      "(window.__bench.started = performance.now(), window.__ROZAVUDI__.invoke('progress_burst', {}))", timeout);
  if (!burst || burst->thrown) {
    run.failure = "burst: " + (burst ? burst->value.dump() : burst.error());
    return run;
  }
  run.emitted = burst->value.value("emitted", std::uint64_t{0});
  run.emit_seconds = burst->value.value("seconds", 0.0);
  run.behind_ms = burst->value.value("behindMs", 0.0);

  const std::uint64_t total = progress_burst::total(run.emitted);
  const std::string final_text = megabytes(total) + " of " + megabytes(total);
  const std::string collect =
      std::string("(") + collect_figures + ")(" + std::to_string(run.emitted) + ", " + quoted(final_text) + ")";
  auto collected = page.evaluate(collect, 120s);
  if (!collected || collected->thrown) {
    run.failure = "catching up: " + (collected ? collected->value.dump() : collected.error());
    return run;
  }
  const CpuSeconds cpu_after = cpu_seconds(launcher.inspector_port());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - burst_start).count();
  run.page_cpu = (cpu_after.page - cpu_before.page) / wall;
  run.launcher_cpu = (cpu_after.launcher - cpu_before.launcher) / wall;
  const auto frames = collected->value["frames"].get<std::vector<double>>();
  const auto events = collected->value["events"].get<std::vector<double>>();
  const double started = collected->value["started"].get<double>();
  const double shown_at = collected->value["shown"].get<double>();
  run.applied = events.size();
  run.row_updates = collected->value["updates"].get<std::uint64_t>();
  run.speed_shown = collected->value.value("speed", "");
  run.idle = frame_gaps(frames, started - 2000, started);
  if (!events.empty()) {
    run.delivery_ms = events.back() - events.front();
    run.shown_ms = shown_at - events.back();
    run.burst = frame_gaps(frames, events.front(), shown_at);
  }
  run.load_after = load_average();
  return run;
}

void print_run(int index, const RunFigures& run) {
  if (!run.failure.empty()) {
    std::printf("run %d: FAILED (%s) | load %s\n", index, run.failure.c_str(), run.load_before.c_str());
    return;
  }
  std::printf(
      "run %d | load %s -> %s\n"
      "  idle frames  %4zu gaps: p50 %6.1f ms  p99 %6.1f ms  max %6.1f ms\n"
      "  burst frames %4zu gaps: p50 %6.1f ms  p99 %6.1f ms  max %6.1f ms\n"
      "  events: %llu emitted in %.2f s (worst %.1f ms behind schedule), %llu applied over %.0f ms, "
      "last shown %.0f ms after it arrived; "
      "the speed cell changed %llu times, last %s\n"
      "  CPU while it lasted: web process %.0f %%, launcher process %.0f %% of one core\n",
      index, run.load_before.c_str(), run.load_after.c_str(), run.idle.frames, run.idle.p50, run.idle.p99, run.idle.max,
      run.burst.frames, run.burst.p50, run.burst.p99, run.burst.max, static_cast<unsigned long long>(run.emitted),
      run.emit_seconds, run.behind_ms, static_cast<unsigned long long>(run.applied), run.delivery_ms, run.shown_ms,
      static_cast<unsigned long long>(run.row_updates), run.speed_shown.c_str(), run.page_cpu * 100,
      run.launcher_cpu * 100);
  std::fflush(stdout);
}

void print_spread(const char* name, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  std::printf("  %-22s min %7.1f  median %7.1f  max %7.1f\n", name, values.front(), values[values.size() / 2],
              values.back());
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (argc > 1) settings.runs = std::max(1, std::atoi(argv[1]));
  if (argc > 2) settings.per_second = std::atof(argv[2]);
  if (argc > 3) settings.seconds = std::atof(argv[3]);
  if (!(settings.per_second > 0) || !(settings.seconds > 0)) {
    std::fprintf(stderr, "usage: %s [runs] [events-per-second] [seconds]\n", argv[0]);
    return 2;
  }
  std::printf("install-progress burst: %g events/s for %g s into the Downloads screen, %d runs; "
              "the payloads advance at %.1f MB/s\n",
              settings.per_second, settings.seconds, settings.runs, settings.per_second * progress_burst::step / 1048576.0);
  std::vector<double> p50s, p99s, maxes, idle_p99s, shown, page_cpu;
  for (int index = 1; index <= settings.runs; ++index) {
    const RunFigures run = run_once(settings, ROZAVUDI_PROGRESS_BURST_HOST_PATH);
    print_run(index, run);
    if (!run.failure.empty()) continue;
    p50s.push_back(run.burst.p50);
    p99s.push_back(run.burst.p99);
    maxes.push_back(run.burst.max);
    idle_p99s.push_back(run.idle.p99);
    shown.push_back(run.shown_ms);
    page_cpu.push_back(run.page_cpu * 100);
  }
  std::printf("over %zu runs (frame gaps during the burst, in ms):\n", p99s.size());
  print_spread("p50", p50s);
  print_spread("p99", p99s);
  print_spread("largest", maxes);
  print_spread("p99 before it (idle)", idle_p99s);
  print_spread("last shown after", shown);
  print_spread("web process CPU %", page_cpu);
  return p99s.empty() ? 1 : 0;
}
