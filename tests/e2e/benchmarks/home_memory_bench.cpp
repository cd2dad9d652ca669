// Memory of the launcher's whole process tree (the launcher and its WebKit child processes) on the
// sign-in screen and on the guest home screen once it has settled, next to a bare WebKitGTK window
// running at the same time under the same environment. Figures are proportional set sizes (Pss of
// /proc/PID/smaps_rollup summed over every process of the program's session): a page shared by
// several processes is split between them, so the libraries' share shrinks while other WebKit
// processes run on the machine; the anonymous part is printed beside it. Prints figures; judges
// nothing.
//
// Run it inside the stand-in's private network with nothing listening there, so the platform is
// unreachable and the home screen shows the fallback feed:
//   build/tests/support/standin/run-in-standin.sh xvfb-run -a build/tests/e2e/benchmarks/home_memory_bench
//       [--runs N] [--settle SECONDS] [--compositing] [--webkit]
// Both windows run as the end-to-end tests run them, with WebKit's compositing mode off; under Xvfb
// --compositing turns it on, which draws through Mesa's software GL and so counts its textures as
// process memory. --webkit also prints each web process's own categories (the inspector's Memory
// domain) at each measuring point.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/inspector.hpp"
#include "support/launcher_process.hpp"

namespace {

using namespace std::chrono_literals;

struct Options {
  int runs = 3;
  int settle_seconds = 10;
  bool compositing = false;
  bool webkit_categories = false;
};

struct ProcessMemory {
  pid_t pid = 0;
  std::string name;
  std::uint64_t pss = 0;  // bytes, and the three parts of it below
  std::uint64_t anon = 0;
  std::uint64_t file = 0;
  std::uint64_t shmem = 0;
};

struct TreeMemory {
  std::vector<ProcessMemory> processes;
  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const ProcessMemory& process : processes) sum += process.pss;
    return sum;
  }
  // The anonymous part alone: unlike the shared libraries' share, it does not move with how many
  // other WebKit processes run on the machine.
  std::uint64_t anon() const {
    std::uint64_t sum = 0;
    for (const ProcessMemory& process : processes) sum += process.anon;
    return sum;
  }
};

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The session id of a process (field 6 of /proc/PID/stat), or -1.
pid_t session_of(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  char state = 0;
  int parent = 0, group = 0, session = -1;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group, &session) != 4) return -1;
  return session;
}

std::uint64_t rollup_figure(const std::string& rollup, const std::string& name) {
  const auto at = rollup.find("\n" + name + ":");
  if (at == std::string::npos) return 0;
  return std::strtoull(rollup.c_str() + at + name.size() + 2, nullptr, 10) * 1024;
}

TreeMemory session_memory(pid_t session) {
  TreeMemory tree;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return tree;
  while (const dirent* entry = readdir(proc.get())) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || session_of(pid) != session) continue;
    const std::string base = "/proc/" + std::to_string(pid);
    const std::string rollup = "\n" + read_text(base + "/smaps_rollup");
    std::string name = read_text(base + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    tree.processes.push_back({pid, name, rollup_figure(rollup, "Pss"), rollup_figure(rollup, "Pss_Anon"),
                              rollup_figure(rollup, "Pss_File"), rollup_figure(rollup, "Pss_Shmem")});
  }
  std::sort(tree.processes.begin(), tree.processes.end(),
            [](const ProcessMemory& a, const ProcessMemory& b) { return a.pid < b.pid; });
  return tree;
}

void print_tree(const char* title, const TreeMemory& tree) {
  std::printf("    %-9s %7.1f MiB:", title, mib(tree.total()));
  for (const ProcessMemory& process : tree.processes)
    std::printf("  %s %.1f (anon %.1f, file %.1f, shmem %.1f)", process.name.c_str(), mib(process.pss),
                mib(process.anon), mib(process.file), mib(process.shmem));
  std::printf("\n");
}

// Resolves after the page has drawn a few more frames.
constexpr char frames_drawn[] =
    "new Promise((resolve) => { let left = 5;"
    " const step = () => (--left === 0 ? resolve(true) : requestAnimationFrame(step));"
    " requestAnimationFrame(step); })";

// Every picture of the document loaded and decodable, and the fonts it uses loaded.
constexpr char pictures_and_fonts_ready[] =
    "[...document.images].every((picture) => picture.complete && picture.naturalWidth > 0)"
    " && document.fonts.status === 'loaded'";

// Which file (or scaled copy) each picture shows, and its size in page pixels.
constexpr char pictures_shown[] =
    "[...document.images].filter((picture) => !picture.currentSrc.startsWith('data:'))"
    " .map((picture) => `${picture.currentSrc.split('/').pop()}"
    " ${picture.naturalWidth}x${picture.naturalHeight}`).join(', ')";

const std::string sign_in_settled = std::string("!!document.querySelector('button.guest') && ") + pictures_and_fonts_ready;
const std::string home_settled =
    std::string("!!document.querySelector('.story-picture img') && ") + pictures_and_fonts_ready;

// The web process's own view of its memory, by category, from one tracking update.
void print_webkit_categories(const char* title, InspectorSession& session) {
  if (!session.call("Memory.startTracking", Json::object(), 10s)) {
    std::printf("    %-9s (the Memory domain did not answer)\n", title);
    return;
  }
  const auto update = session.next_event("Memory.trackingUpdate", 10s);
  session.call("Memory.stopTracking", Json::object(), 10s);
  if (!update) {
    std::printf("    %-9s (no tracking update: %s)\n", title, update.error().c_str());
    return;
  }
  std::printf("    %-9s", title);
  for (const Json& category : (*update)["event"]["categories"])
    std::printf("  %s %.1f", category.value("type", "?").c_str(), mib(category.value("size", std::uint64_t{0})));
  std::printf(" MiB\n");
}

Result<std::unique_ptr<InspectorSession>> connect_page(const LauncherProcess& launcher) {
  return InspectorSession::connect(launcher.inspector_port(), "/socket/1/1/WebPage", 60s);
}

bool wait_for_output(const LauncherProcess& process, const std::string& text, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (process.standard_output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

struct Figures {
  std::uint64_t launcher = 0;
  std::uint64_t bare = 0;
  double ratio() const { return bare ? static_cast<double>(launcher) / static_cast<double>(bare) : 0; }
};

// Waits for the settled state and lets the window draw; the bare window is driven the same way,
// so that the inspector's own share weighs on both. Then leaves both inspectors, waits the fixed
// extra time and measures both trees at the same moment.
Result<Figures> measure_when(const char* title, std::unique_ptr<InspectorSession>& session,
                             const std::string& settled, const LauncherProcess& launcher, const LauncherProcess& bare,
                             const Options& options) {
  TRY_VOID(session->wait_until(settled, 60s));
  TRY(session->evaluate(frames_drawn, 30s));
  const Evaluation pictures = TRY(session->evaluate(pictures_shown));
  auto bare_session = TRY(connect_page(bare));
  TRY(bare_session->evaluate(frames_drawn, 30s));
  if (options.webkit_categories) {
    print_webkit_categories("webkit", *session);
    print_webkit_categories("bare", *bare_session);
  }
  session.reset();
  bare_session.reset();
  std::this_thread::sleep_for(std::chrono::seconds(options.settle_seconds));
  const TreeMemory launcher_tree = session_memory(launcher.pid());
  const TreeMemory bare_tree = session_memory(bare.pid());
  Figures figures{launcher_tree.total(), bare_tree.total()};
  std::printf("  %s: launcher %.1f MiB, bare window %.1f MiB, ratio %.2f (anonymous part: %.1f, %.1f, ratio %.2f)\n",
              title, mib(figures.launcher), mib(figures.bare), figures.ratio(), mib(launcher_tree.anon()),
              mib(bare_tree.anon()), static_cast<double>(launcher_tree.anon()) / static_cast<double>(bare_tree.anon()));
  if (pictures.value.is_string()) std::printf("    pictures  %s\n", pictures.value.get<std::string>().c_str());
  print_tree("launcher", launcher_tree);
  print_tree("bare", bare_tree);
  std::fflush(stdout);
  return figures;
}

Result<std::pair<Figures, Figures>> run_once(const Options& options) {
  std::map<std::string, std::string> environment;
  // The end-to-end helper turns compositing off for every window it starts; "0" turns it back on.
  environment["WEBKIT_DISABLE_COMPOSITING_MODE"] = options.compositing ? "0" : "1";
  LauncherProcess bare({.environment = environment,
                        .executable = std::filesystem::path(ROZAVUDI_BARE_WINDOW_PATH),
                        .inspector = true,
                        .own_session = true});
  LauncherProcess launcher({.environment = environment, .inspector = true, .own_session = true});
  if (!wait_for_output(bare, "loaded", 60s)) return fail("the bare window did not load its page");

  auto session = TRY(connect_page(launcher));
  const Figures sign_in = TRY(measure_when("sign-in", session, sign_in_settled, launcher, bare, options));

  session = TRY(connect_page(launcher));
  const Evaluation clicked = TRY(session->evaluate("document.querySelector('button.guest').click(), true"));
  if (clicked.thrown) return fail("could not choose \"Continue without signing in\"");
  const Figures home = TRY(measure_when("home", session, home_settled, launcher, bare, options));
  return std::pair{sign_in, home};
}

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--runs" && i + 1 < argc) options.runs = std::max(1, std::atoi(argv[++i]));
    else if (word == "--settle" && i + 1 < argc) options.settle_seconds = std::max(0, std::atoi(argv[++i]));
    else if (word == "--compositing") options.compositing = true;
    else if (word == "--webkit") options.webkit_categories = true;
    else std::fprintf(stderr, "ignored argument: %s\n", word.c_str());
  }
  return options;
}

void print_summary(const char* title, std::vector<double> ratios) {
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  std::printf("%s ratio: median %.2f, lowest %.2f, highest %.2f over %zu runs\n", title, ratios[ratios.size() / 2],
              ratios.front(), ratios.back(), ratios.size());
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const Options options = read_options(argc, argv);
  std::printf("home-screen memory: %d runs, %d s extra wait, compositing %s\n", options.runs, options.settle_seconds,
              options.compositing ? "on" : "off");
  std::vector<double> sign_in_ratios, home_ratios;
  for (int run = 1; run <= options.runs; ++run) {
    std::printf("run %d\n", run);
    std::fflush(stdout);
    const auto figures = run_once(options);
    if (!figures) {
      std::printf("  failed: %s\n", figures.error().c_str());
      continue;
    }
    sign_in_ratios.push_back(figures->first.ratio());
    home_ratios.push_back(figures->second.ratio());
    std::fflush(stdout);
  }
  print_summary("sign-in", sign_in_ratios);
  print_summary("home", home_ratios);
  return home_ratios.empty() ? 1 : 0;
}
