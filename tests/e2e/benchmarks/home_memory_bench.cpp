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
//       [--runs N] [--settle SECONDS] [--compositing] [--webkit] [--browse] [--played] [--snapshots DIR]
// Both windows run as the end-to-end tests run them, with WebKit's compositing mode off; under Xvfb
// --compositing turns it on, which draws through Mesa's software GL and so counts its textures as
// process memory. --webkit also prints each web process's own categories (the inspector's Memory
// domain) and the launcher page's composited layers (its LayerTree domain) at each measuring point.
// --browse shows every story of the featured show once before the home screen is measured;
// --played starts the launcher with three web games played yesterday, so that "Jump back in"
// shows a tile for each. --snapshots saves what the window shows at each measuring point as
// DIR/sign-in.png and DIR/home.png, to compare the page's looks before and after a change (drawing
// them takes memory of its own: measure without).
//
// The bare window runs on an X display of its own (an Xvfb started here), alone as the launcher's
// window is on the benchmark's display: WebKit keeps the window-sized backing store of a view whose
// window has the input focus, but drops it ten seconds after the last update when another window
// has the focus, which would flatter the yardstick by 3.5 MiB.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sodium.h>

#include "build_config.hpp"
#include "support/inspector.hpp"
#include "support/launcher_process.hpp"

using namespace core;

namespace {

using namespace std::chrono_literals;

struct Options {
  int runs = 3;
  int settle_seconds = 10;
  bool compositing = false;
  bool webkit_categories = false;
  bool browse_stories = false;
  bool played_games = false;
  std::filesystem::path snapshots;  // a folder for a picture of the window at each measuring point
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

// Shows every story of the featured show once, each until its picture is drawn, then the first
// again: what a player does who looks through the show.
constexpr char every_story_shown[] = R"((async () => {
  const drawn = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const tabs = [...document.querySelectorAll('.story-tab')];
  for (const tab of [...tabs.slice(1), tabs[0]]) {
    tab.click();
    await drawn();
    await document.querySelector('.story-picture img').decode();
    await drawn();
  }
  return tabs.length;
})())";

// The play-time file of a player who played the three web games a guest has yesterday.
std::map<std::string, std::string> played_yesterday() {
  const auto yesterday = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(24))
                             .count();
  Json file = Json::object();
  for (const char* game : {"qhr", "ballotwright", "vadu-zodid"})
    file[game] = {{"milliseconds", 3'600'000}, {"lastPlayedAt", yesterday}};
  return {{"data/" + std::string(build_config::identifier) + "/playtime.json", file.dump()}};
}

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

// The page's composited layers as WebKit counts them (the inspector's LayerTree domain): their
// number, the memory of their backing stores, and the largest with why each is composited.
void print_layers(InspectorSession& session) {
  const auto document = session.call("DOM.getDocument", Json::object(), 10s);
  if (!document || !session.call("LayerTree.enable", Json::object(), 10s)) {
    std::printf("    layers    (the LayerTree domain did not answer)\n");
    return;
  }
  const auto found =
      session.call("LayerTree.layersForNode", {{"nodeId", (*document)["root"]["nodeId"]}}, 10s);
  if (!found) {
    std::printf("    layers    (%s)\n", found.error().c_str());
    return;
  }
  std::vector<Json> layers((*found)["layers"].begin(), (*found)["layers"].end());
  std::uint64_t total = 0;
  for (const Json& layer : layers) total += layer.value("memory", std::uint64_t{0});
  std::printf("    layers    %zu composited, %.1f MiB of backing stores\n", layers.size(), mib(total));
  std::sort(layers.begin(), layers.end(), [](const Json& a, const Json& b) {
    return a.value("memory", std::uint64_t{0}) > b.value("memory", std::uint64_t{0});
  });
  for (std::size_t i = 0; i < layers.size() && i < 4; ++i) {
    const Json& layer = layers[i];
    std::string reasons;
    if (auto why = session.call("LayerTree.reasonsForCompositingLayer", {{"layerId", layer["layerId"]}}, 10s))
      for (const auto& [reason, on] : (*why)["compositingReasons"].items())
        if (on == true) reasons += (reasons.empty() ? "" : ", ") + reason;
    std::printf("      %.1f MiB, %gx%g, %s\n", mib(layer.value("memory", std::uint64_t{0})),
                layer["bounds"].value("width", 0.0), layer["bounds"].value("height", 0.0),
                reasons.empty() ? "no reason given" : reasons.c_str());
  }
  session.call("LayerTree.disable", Json::object(), 10s);
}

// An Xvfb server of the benchmark's own; it picks a free display number and reports it.
class PrivateDisplay {
 public:
  static Result<std::unique_ptr<PrivateDisplay>> start() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return fail("could not make a pipe for Xvfb");
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto display = std::unique_ptr<PrivateDisplay>(new PrivateDisplay());
    const int spawned = posix_spawnp(&display->pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
      close(ends[0]);
      display->pid_ = -1;
      return fail("could not start Xvfb");
    }
    std::string number;
    pollfd readable{ends[0], POLLIN, 0};
    char c = 0;
    while (poll(&readable, 1, 10'000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    close(ends[0]);
    if (number.empty()) return fail("Xvfb did not report its display");
    display->name_ = ":" + number;
    return display;
  }
  ~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }

 private:
  PrivateDisplay() = default;
  pid_t pid_ = -1;
  std::string name_;
};

// The window's view as WebKit draws it (the inspector's Page.snapshotRect), saved as a PNG file.
void save_snapshot(InspectorSession& session, const std::filesystem::path& file) {
  const auto shot = session.call("Page.snapshotRect", {{"x", 0}, {"y", 0}, {"width", 1180}, {"height", 760},
                                                       {"coordinateSystem", "Viewport"}}, 30s);
  const std::string address = shot ? (*shot).value("dataURL", "") : "";
  const std::string prefix = "data:image/png;base64,";
  if (!address.starts_with(prefix)) {
    std::printf("    snapshot  (none: %s)\n", shot ? "not a PNG" : shot.error().c_str());
    return;
  }
  std::string png(address.size(), '\0');
  std::size_t size = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(png.data()), png.size(), address.data() + prefix.size(),
                        address.size() - prefix.size(), nullptr, &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    std::printf("    snapshot  (not Base64)\n");
    return;
  }
  std::ofstream(file, std::ios::binary).write(png.data(), static_cast<std::streamsize>(size));
  std::printf("    snapshot  %s\n", file.c_str());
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
  TreeMemory launcher;
  TreeMemory bare;
  double ratio() const { return static_cast<double>(launcher.total()) / static_cast<double>(bare.total()); }
  double anon_ratio() const { return static_cast<double>(launcher.anon()) / static_cast<double>(bare.anon()); }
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
  if (!options.snapshots.empty()) save_snapshot(*session, options.snapshots / (std::string(title) + ".png"));
  auto bare_session = TRY(connect_page(bare));
  TRY(bare_session->evaluate(frames_drawn, 30s));
  if (options.webkit_categories) {
    print_webkit_categories("webkit", *session);
    print_layers(*session);
    print_webkit_categories("bare", *bare_session);
  }
  session.reset();
  bare_session.reset();
  std::this_thread::sleep_for(std::chrono::seconds(options.settle_seconds));
  const Figures figures{session_memory(launcher.pid()), session_memory(bare.pid())};
  std::printf("  %s: launcher %.1f MiB, bare window %.1f MiB, ratio %.2f (anonymous part: %.1f, %.1f, ratio %.2f)\n",
              title, mib(figures.launcher.total()), mib(figures.bare.total()), figures.ratio(),
              mib(figures.launcher.anon()), mib(figures.bare.anon()), figures.anon_ratio());
  if (pictures.value.is_string()) std::printf("    pictures  %s\n", pictures.value.get<std::string>().c_str());
  print_tree("launcher", figures.launcher);
  print_tree("bare", figures.bare);
  std::fflush(stdout);
  return figures;
}

Result<std::pair<Figures, Figures>> run_once(const Options& options) {
  std::map<std::string, std::string> environment;
  // The end-to-end helper turns compositing off for every window it starts; "0" turns it back on.
  environment["WEBKIT_DISABLE_COMPOSITING_MODE"] = options.compositing ? "0" : "1";
  const auto display = TRY(PrivateDisplay::start());
  std::map<std::string, std::string> bare_environment = environment;
  bare_environment["DISPLAY"] = display->name();
  LauncherProcess bare({.environment = bare_environment,
                        .executable = std::filesystem::path(ROZAVUDI_BARE_WINDOW_PATH),
                        .inspector = true,
                        .own_session = true});
  LauncherProcess launcher({.environment = environment,
                            .inspector = true,
                            .own_session = true,
                            .files = options.played_games ? played_yesterday() : std::map<std::string, std::string>{}});
  if (!wait_for_output(bare, "loaded", 60s)) return fail("the bare window did not load its page. " + bare.standard_error());

  auto session = TRY(connect_page(launcher));
  const Figures sign_in = TRY(measure_when("sign-in", session, sign_in_settled, launcher, bare, options));

  session = TRY(connect_page(launcher));
  const Evaluation clicked = TRY(session->evaluate("document.querySelector('button.guest').click(), true"));
  if (clicked.thrown) return fail("could not choose \"Continue without signing in\"");
  if (options.browse_stories) {
    TRY_VOID(session->wait_until(home_settled, 60s));
    const Evaluation browsed = TRY(session->evaluate(every_story_shown, 60s));
    if (browsed.thrown) return fail("could not show every story: " + browsed.value.dump());
  }
  // The tiles' pictures are backgrounds, which no state tells loaded: the fixed wait covers them.
  const std::string settled =
      options.played_games ? home_settled + " && document.querySelectorAll('.continue-tile').length === 3" : home_settled;
  const Figures home = TRY(measure_when("home", session, settled, launcher, bare, options));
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
    else if (word == "--browse") options.browse_stories = true;
    else if (word == "--played") options.played_games = true;
    else if (word == "--snapshots" && i + 1 < argc) options.snapshots = argv[++i];
    else std::fprintf(stderr, "ignored argument: %s\n", word.c_str());
  }
  return options;
}

void print_summary(const char* title, const std::vector<Figures>& runs) {
  if (runs.empty()) return;
  std::vector<double> ratios, anon_ratios;
  for (const Figures& figures : runs) {
    ratios.push_back(figures.ratio());
    anon_ratios.push_back(figures.anon_ratio());
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(anon_ratios.begin(), anon_ratios.end());
  std::printf("%s ratio: median %.2f, lowest %.2f, highest %.2f over %zu runs (anonymous part: median %.2f)\n", title,
              ratios[ratios.size() / 2], ratios.front(), ratios.back(), ratios.size(),
              anon_ratios[anon_ratios.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const Options options = read_options(argc, argv);
  std::printf("home-screen memory: %d runs, %d s extra wait, compositing %s\n", options.runs, options.settle_seconds,
              options.compositing ? "on" : "off");
  std::vector<Figures> sign_in_runs, home_runs;
  for (int run = 1; run <= options.runs; ++run) {
    std::printf("run %d\n", run);
    std::fflush(stdout);
    const auto figures = run_once(options);
    if (!figures) {
      std::printf("  failed: %s\n", figures.error().c_str());
      continue;
    }
    sign_in_runs.push_back(figures->first);
    home_runs.push_back(figures->second);
    std::fflush(stdout);
  }
  print_summary("sign-in", sign_in_runs);
  print_summary("home", home_runs);
  return home_runs.empty() ? 1 : 0;
}
