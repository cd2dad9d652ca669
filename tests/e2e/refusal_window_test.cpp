// A start that ends without the launcher's window (it may not run on its folders, or the running
// launcher's window cannot be asked for) says why in a window of its own on a display, since a
// start from the desktop's menu shows no standard error, and ends once the player has closed it.
// The smoke test and a start without a display say it on standard error alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "build_config.hpp"
#include "support/launcher_page.hpp"
#include "support/launcher_process.hpp"
#include "support/other_user.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "support/x11_display.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t made_player = 4321;
const std::string made_player_name = "rozavudi-player";

fs::path config_dir_of(const fs::path& home) { return home / "config" / std::string(build_config::identifier); }

constexpr fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

// One way to end without a window: what the test makes for it, how the start is run, and what it
// says and ends with.
struct Ending {
  std::string name;
  std::function<void(const fs::path& base, LauncherOptions& start)> prepare;
  std::function<std::string(const fs::path& base)> line;
  int exit_code;
};

// A player's start (as nobody) whose ~/.config is root's, as sudo of another program leaves it.
void players_config_left_to_root(const fs::path& base, LauncherOptions& start) {
  fs::permissions(base, open_to_all);
  const fs::path home = base / "home";
  fs::create_directories(home / ".config");
  fs::permissions(home / ".config", open_to_all);
  ASSERT_EQ(::chown(home.c_str(), another_user, another_user), 0);
  start.home = home;
  start.user = another_user;
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) start.environment[variable] = "";
}

// A start as root with the home of a user of the user database whose home folder was never made.
// The database is the machine's with that user added, mounted over /etc/passwd for the start alone.
void root_with_a_home_not_made_yet(const fs::path& base, LauncherOptions& start) {
  fs::permissions(base, open_to_all);
  fs::create_directories(base / "home");
  const fs::path passwd = base / "passwd";
  write_file_bytes(passwd, read_file_bytes("/etc/passwd") + made_player_name + ":x:" + std::to_string(made_player) +
                               ":" + std::to_string(made_player) + "::" + (base / "home" / made_player_name).string() +
                               ":/bin/sh\n");
  fs::permissions(passwd,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  start.home = base / "home" / made_player_name;
  // A mount namespace of the start's own (unshare makes its mounts private), in which the shell
  // mounts the database and runs the launcher in its place.
  const std::string mount_and_run = "mount --bind \"$0\" /etc/passwd && exec \"$@\"";
  start.run_through = {"/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c", mount_and_run, passwd.string()};
}

const Ending endings[] = {
    {"a player's ~/.config left to root", players_config_left_to_root,
     [](const fs::path& base) {
       const std::string folder = (base / "home/.config").string();
       return "The folders that would hold the launcher's files belong to another user, not to nobody: " + folder +
              " (root). Give them back to nobody (as an administrator: chown -R nobody: '" + folder + "').";
     },
     77},
    {"root with the home of a user whose home was never made", root_with_a_home_not_made_yet,
     [](const fs::path& base) {
       return "The folders that would hold the launcher's files belong to another user, not to root: " +
              (base / "home" / made_player_name).string() + " (" + made_player_name + "). Start the launcher as " +
              made_player_name + ".";
     },
     77},
};

// What a run leaves in the test's folder besides what the test made there.
std::vector<std::string> made_by_the_start(const fs::path& base, const std::vector<std::string>& before) {
  std::vector<std::string> made;
  for (const std::string& entry : tree_of(base))
    if (std::ranges::find(before, entry) == before.end()) made.push_back(entry);
  return made;
}

// The window titled as the launcher's that the process shows, once it shows one; an error once the
// process has ended without one.
core::Result<X11Display::Window> window_of(X11Display& display, LauncherProcess& start) {
  core::Result<X11Display::Window> window = core::fail("no window was looked for");
  wait_until([&] { return (window = display.find_window("Rozavudi", start.pid())) || start.wait(0ms); }, 60s);
  if (!window && start.wait(0ms)) return core::fail("the start ended without a window: " + start.standard_error());
  return window;
}

TEST(RefusalWindow, AStartThatMayNotRunSaysWhyInAWindowAndEndsOnceItIsClosed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's folders";
  auto display = X11Display::open();
  ASSERT_TRUE(display) << display.error();
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const TempDir base;
    LauncherOptions options;
    ASSERT_NO_FATAL_FAILURE(ending.prepare(base.path(), options));
    const std::vector<std::string> before = tree_of(base.path());
    const std::string line = ending.line(base.path()) + "\n";

    LauncherProcess start(options);
    const auto window = window_of(**display, start);
    ASSERT_TRUE(window) << window.error();
    EXPECT_FALSE(start.wait(0ms)) << "the start ended while its window was shown";
    EXPECT_EQ(start.standard_error(), line);
    ASSERT_TRUE((*display)->focus(*window));
    ASSERT_TRUE((*display)->tap_key("Return"));
    EXPECT_EQ(start.wait(60s), ending.exit_code) << start.standard_error();
    EXPECT_EQ(made_by_the_start(base.path(), before), std::vector<std::string>{});

    // The smoke test and a start without a display end at once, with the line alone.
    for (const bool smoke : {true, false}) {
      SCOPED_TRACE(smoke ? "--smoke" : "no display");
      LauncherOptions unseen = options;
      if (smoke) unseen.arguments = {"--smoke"};
      else unseen.environment["DISPLAY"] = "";
      LauncherProcess ended(unseen);
      EXPECT_EQ(ended.wait(60s), ending.exit_code) << ended.standard_error();
      EXPECT_EQ(ended.standard_error(), line);
      EXPECT_EQ(ended.standard_output(), "");
    }
    EXPECT_EQ(made_by_the_start(base.path(), before), std::vector<std::string>{});
  }
}

// A second start whose running launcher cannot be asked for its window (something else stands in
// place of its socket) brings nothing to the front, and says so in a window; it ends with 0 as a
// second start does.
TEST(RefusalWindow, ASecondStartThatCannotAskForTheWindowSaysSoInAWindow) {
  auto display = X11Display::open();
  ASSERT_TRUE(display) << display.error();
  const TempDir home;
  LauncherProcess running({.inspector = true, .home = home.path()});
  auto page = connect_to_page(running.inspector_port());
  ASSERT_TRUE(page) << page.error() << "\n" << running.standard_error();
  const fs::path socket = config_dir_of(home.path()) / "launcher.sock";
  fs::remove(socket);
  fs::create_directory(socket);

  LauncherProcess second({.home = home.path()});
  const auto window = window_of(**display, second);
  ASSERT_TRUE(window) << window.error();
  EXPECT_FALSE(second.wait(0ms)) << "the start ended while its window was shown";
  EXPECT_EQ(second.standard_error(),
            "Rozavudi is already running; its window could not be asked to come to the front: A folder stands in "
            "place of the launcher's socket, so the running launcher's window cannot be reached.\n");
  ASSERT_TRUE((*display)->focus(*window));
  ASSERT_TRUE((*display)->tap_key("Escape"));
  EXPECT_EQ(second.wait(60s), 0) << second.standard_error();
  EXPECT_FALSE(running.wait(0ms)) << running.standard_error();
}

}  // namespace
