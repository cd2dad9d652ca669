// Starting the launcher while it already runs: one launcher per app config folder. A second
// start on the same folders asks the running one for its window and ends; launchers on other
// folders run side by side; a launcher killed outright leaves nothing in the next one's way.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

#include "build_config.hpp"
#include "support/launcher_page.hpp"
#include "support/held_by_another_user.hpp"
#include "support/launcher_process.hpp"
#include "support/moved_entries.hpp"
#include "support/other_user.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_display.hpp"
#include "without_locks.hpp"
#include "support/wait_until.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string asked_forward = "Rozavudi is already running; its window was asked to come to the front.\n";
const std::string presented = "second start: window main presented";

std::string text_of(const fs::path& file) { return fs::exists(file) ? read_file_bytes(file) : ""; }

// A start in `home` that writes its end-to-end log to `log`.
LauncherOptions start_in(const fs::path& home, const fs::path& log, std::vector<std::string> arguments = {}) {
  return {.arguments = std::move(arguments),
          .environment = {{"ROZAVUDI_E2E_LOG", log.string()}},
          .inspector = true,
          .home = home};
}

fs::path config_dir_of(const fs::path& home) { return home / "config" / std::string(build_config::identifier); }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Only one launcher runs on the folders: a smoke test, which would run beside nothing else,
// refuses to start.
void expect_one_launcher(const fs::path& home, const std::map<std::string, std::string>& environment = {}) {
  LauncherProcess smoke({.arguments = {"--smoke"}, .environment = environment, .home = home});
  EXPECT_EQ(smoke.wait(60s), 101) << smoke.standard_error();
  EXPECT_EQ(smoke.standard_output(), "");
}

// Once the page runs, the launcher holds its folder and its event loop reads requests.
void wait_until_running(LauncherProcess& launcher) {
  auto page = connect_to_page(launcher.inspector_port());
  ASSERT_TRUE(page) << page.error() << "\n" << launcher.standard_error();
  ASSERT_FALSE(launcher.wait(0ms)) << launcher.standard_error();
}

// A second start on the same folders ends with 0 and one line, and the running launcher has
// brought its window forward (it logs that once it has done so).
void expect_asked_forward(const fs::path& home, const fs::path& running_log, LauncherOptions how = {}) {
  const TempDir logs;
  if (how.user) ::chown(logs.path().c_str(), *how.user, *how.user);
  LauncherOptions options = start_in(home, logs / "second.log");
  options.environment.insert(how.environment.begin(), how.environment.end());
  options.run_through = how.run_through;
  options.user = how.user;
  LauncherProcess second(options);
  ASSERT_EQ(second.wait(60s), 0) << second.standard_error();
  EXPECT_EQ(second.standard_error(), asked_forward);
  EXPECT_EQ(second.standard_output(), "");
  EXPECT_TRUE(wait_until([&] { return text_of(running_log).find(presented) != std::string::npos; }, 60s))
      << "the running launcher did not bring its window forward; its log: " << text_of(running_log);
  EXPECT_EQ(text_of(logs / "second.log"), "") << "the second start did nothing else";
}

TEST(SecondStart, OnTheSameFolderAsksTheRunningLauncherForItsWindowAndEnds) {
  const TempDir home, logs;
  LauncherProcess first(start_in(home.path(), logs / "first.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log"));
  EXPECT_FALSE(first.wait(0ms)) << "the first launcher runs on";
  // Its page still answers.
  auto page = InspectorSession::connect(first.inspector_port(), "/socket/1/1/WebPage", 60s);
  ASSERT_TRUE(page) << page.error();
  const auto capabilities = (*page)->evaluate("window.__ROZAVUDI__.invoke('launcher_capabilities', {})");
  ASSERT_TRUE(capabilities) << capabilities.error();
  EXPECT_FALSE(capabilities->thrown) << capabilities->value;
}

TEST(SecondStart, OnAnotherFolderRunsBesideTheFirst) {
  const TempDir first_home, second_home, logs;
  LauncherProcess first(start_in(first_home.path(), logs / "first.log"));
  LauncherProcess second(start_in(second_home.path(), logs / "second.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(second));
  EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
  EXPECT_EQ(text_of(logs / "first.log").find(presented), std::string::npos);
  EXPECT_EQ(text_of(logs / "second.log").find(presented), std::string::npos);
}

TEST(SecondStart, AfterTheFirstWasKilledOutrightRunsNormally) {
  const TempDir home, logs;
  const fs::path config = config_dir_of(home.path());
  {
    LauncherProcess killed(start_in(home.path(), logs / "killed.log"));
    ASSERT_NO_FATAL_FAILURE(wait_until_running(killed));
    killed.kill();  // SIGKILL: no exit path runs
  }
  EXPECT_TRUE(fs::exists(config / "launcher.lock"));
  EXPECT_TRUE(fs::is_socket(config / "launcher.sock")) << "the killed launcher's socket is still there";

  LauncherProcess next(start_in(home.path(), logs / "next.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(next));
  // The next launcher holds the folder and has put a socket of its own in place of the old one.
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "next.log"));
  EXPECT_FALSE(next.wait(0ms)) << next.standard_error();
}

// Neither mode starts beside a running launcher, whose state files it would write without its
// locks; neither brings the window forward: no player asked for it.
TEST(SecondStart, SmokeTestAndHeadlessUpdateDoNotRunBesideALauncher) {
  const TempDir home, logs;
  LauncherProcess first(start_in(home.path(), logs / "first.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  const std::string smoke_refused = "Rozavudi is already running; the smoke test cannot run beside it.\n";
  const std::string update_refused =
      "update-error Rozavudi is already running; close it, then start the update again.\n";
  struct Row {
    std::vector<std::string> arguments;
    int exit_code;
    std::string standard_error;
  };
  const Row rows[] = {
      {{"--smoke"}, 101, smoke_refused},
      {{"--headless-update"}, 0, update_refused},
      {{"--headless-update", "--smoke"}, 101, update_refused + smoke_refused},
  };
  for (const Row& row : rows) {
    LauncherProcess other({.arguments = row.arguments, .home = home.path()});
    EXPECT_EQ(other.wait(60s), row.exit_code) << row.arguments.front();
    EXPECT_EQ(other.standard_error(), row.standard_error) << row.arguments.front();
    EXPECT_EQ(other.standard_output(), "") << row.arguments.front();
  }
  EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
  // A windowed start after them is the first request the running launcher acts on.
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log"));
  const std::string log = text_of(logs / "first.log");
  EXPECT_EQ(log.find(presented), log.rfind(presented)) << log;
}

// Something other than a lock file of this user in the lock file's place (a link, a folder) is
// moved aside as it is, and the first start holds the lock: the starts after it find that launcher
// as with a lock file, and a smoke test does not run beside it.
TEST(SecondStart, ALinkOrAFolderInPlaceOfTheLockFileIsMovedAsideAndOneLauncherRuns) {
  struct Row {
    std::string name;
    std::function<void(const fs::path& config, const fs::path& outside)> make;
    std::function<bool(const fs::path& moved)> kept;
  };
  const Row rows[] = {
      {"a link",
       [](const fs::path& config, const fs::path& outside) {
         write_file_bytes(outside / "notes.txt", "the player's notes");
         fs::create_symlink(outside / "notes.txt", config / "launcher.lock");
       },
       [](const fs::path& moved) { return fs::is_symlink(moved); }},
      {"a folder",
       [](const fs::path& config, const fs::path&) { write_file_bytes(config / "launcher.lock/kept.txt", "kept"); },
       [](const fs::path& moved) { return read_file_bytes(moved / "kept.txt") == "kept"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home, outside, logs;
    const fs::path config = config_dir_of(home.path());
    fs::create_directories(config);
    row.make(config, outside.path());
    LauncherProcess first(start_in(home.path(), logs / "first.log"));
    ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
    const fs::path moved = config / "launcher.lock.moved-1";
    EXPECT_NE(first.standard_error().find("it was moved to " + moved.string() + "."), std::string::npos)
        << first.standard_error();
    EXPECT_TRUE(row.kept(moved));

    ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log"));
    LauncherProcess smoke({.arguments = {"--smoke"}, .home = home.path()});
    EXPECT_EQ(smoke.wait(60s), 101) << smoke.standard_error();
    EXPECT_EQ(smoke.standard_output(), "");
    EXPECT_FALSE(first.wait(0ms)) << "the first launcher runs on";
    EXPECT_EQ(count_of(text_of(logs / "first.log"), presented), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), row.name == "a link" ? 1 : 0);
    if (row.name == "a link") {
      EXPECT_EQ(read_file_bytes(outside / "notes.txt"), "the player's notes");
    }
  }
}

// The running launcher's lock file shows another owner (a network file system whose owners do
// not map, or a start as root with the player's home) while the launcher holds it. A held lock
// makes a second start whatever owner it shows: nothing is moved aside, and no second launcher
// runs on the folder.
TEST(SecondStart, ALockFileThatLooksForeignWhileHeldStillMakesASecondStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the lock file to another user";
  const TempDir home, logs;
  LauncherProcess first(start_in(home.path(), logs / "first.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  const fs::path config = config_dir_of(home.path());
  ASSERT_EQ(::chown((config / "launcher.lock").c_str(), 65534, 65534), 0);

  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log"));
  ASSERT_NO_FATAL_FAILURE(expect_one_launcher(home.path()));
  EXPECT_EQ(moved_entries(config), std::vector<std::string>{});
  EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
  EXPECT_EQ(count_of(text_of(logs / "first.log"), presented), 1u);
}

// A config folder copied with its files linked (cp -al, or a backup or sync tool) shares its lock
// file with the profile it came from, whose launcher holds it. The copy's start moves that lock
// file aside and runs a launcher of its own; each profile's later starts reach their own launcher.
TEST(SecondStart, ALockFileLinkedToAnotherRunningProfilesLockIsMovedAsideAndBothProfilesRun) {
  const TempDir this_home, other_home, logs;
  LauncherProcess other(start_in(other_home.path(), logs / "other.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(other));
  const fs::path this_config = config_dir_of(this_home.path());
  const fs::path other_config = config_dir_of(other_home.path());
  fs::create_directories(this_config);
  fs::create_hard_link(other_config / "launcher.lock", this_config / "launcher.lock");

  LauncherProcess this_one(start_in(this_home.path(), logs / "this.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(this_one));
  const fs::path moved = this_config / "launcher.lock.moved-1";
  EXPECT_NE(this_one.standard_error().find("it was moved to " + moved.string() + "."), std::string::npos)
      << this_one.standard_error();
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(this_home.path(), logs / "this.log"));
  // The other profile's lock still has this folder's moved name beside its own: its launcher
  // still holds the folder, and its own second start is presented there.
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(other_home.path(), logs / "other.log"));
  ASSERT_NO_FATAL_FAILURE(expect_one_launcher(this_home.path()));
  ASSERT_NO_FATAL_FAILURE(expect_one_launcher(other_home.path()));
  EXPECT_EQ(moved_entries(other_config), std::vector<std::string>{});
  EXPECT_EQ(count_of(text_of(logs / "this.log"), presented), 1u);
  EXPECT_EQ(count_of(text_of(logs / "other.log"), presented), 1u);
  EXPECT_FALSE(this_one.wait(0ms)) << this_one.standard_error();
  EXPECT_FALSE(other.wait(0ms)) << other.standard_error();
}

// A folder in the socket's place is moved aside as the lock file's odd entries are, and later
// starts ask for the window.
TEST(SecondStart, AFolderInPlaceOfTheSocketIsMovedAsideAndTheWindowIsAskedFor) {
  const TempDir home, logs;
  const fs::path config = config_dir_of(home.path());
  write_file_bytes(config / "launcher.sock/kept.txt", "kept");
  LauncherProcess first(start_in(home.path(), logs / "first.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  const fs::path moved = config / "launcher.sock.moved-1";
  EXPECT_EQ(first.standard_error(),
            "Something other than the launcher's socket stood in its place; it was moved to " + moved.string() + ".\n");
  EXPECT_EQ(read_file_bytes(moved / "kept.txt"), "kept");
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log"));
  EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
}

// Sixteen starts while the launcher is too busy to read fill its socket's queue (ten requests by
// the system's default). A start that finds it full has asked all the same, as the launcher is
// being asked already, and says that the window was asked for. The launcher is held still here,
// so that the queue fills however fast the machine.
TEST(SecondStart, ManyStartsAtOnceBesideABusyLauncherAllSayItWasAsked) {
  const TempDir home, logs;
  LauncherProcess first(start_in(home.path(), logs / "first.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  first.send_signal(SIGSTOP);
  std::vector<std::unique_ptr<LauncherProcess>> starts;
  for (int start = 0; start < 16; ++start)
    starts.push_back(std::make_unique<LauncherProcess>(LauncherOptions{.home = home.path()}));
  for (const auto& start : starts) {
    EXPECT_EQ(start->wait(60s), 0) << start->standard_error();
    EXPECT_EQ(start->standard_error(), asked_forward);
  }
  first.send_signal(SIGCONT);
  EXPECT_TRUE(wait_until([&] { return text_of(logs / "first.log").find(presented) != std::string::npos; }, 60s));
  ASSERT_NO_FATAL_FAILURE(expect_one_launcher(home.path()));
  EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
}

// Starts that end as a player ends them (a quit, or the process killed) never leave anything
// for the next start to move aside.
TEST(SecondStart, OrdinaryStartsAndStopsLeaveNoMovedEntry) {
  const TempDir home, logs;
  for (int start = 0; start < 20; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    LauncherProcess launcher(start_in(home.path(), logs / "launcher.log"));
    ASSERT_NO_FATAL_FAILURE(wait_until_running(launcher));
    EXPECT_EQ(launcher.standard_error(), "");
    if (start % 2 == 0) {
      launcher.send_signal(SIGTERM);  // as a session that ends asks it to quit
      EXPECT_EQ(launcher.wait(60s), 128 + SIGTERM) << launcher.standard_error();
    } else {
      launcher.kill();
    }
  }
  EXPECT_EQ(moved_entries(config_dir_of(home.path())), std::vector<std::string>{});
}

// A socket address holds about a hundred bytes, fewer than the path of a deep config folder's
// socket: the socket is made there all the same, and a second start brings the window forward.
TEST(SecondStart, AConfigFolderWhosePathHas200CharactersStillBringsTheWindowForward) {
  const TempDir outer, logs;
  const fs::path shallow = config_dir_of(outer.path() / "h");
  const fs::path home = outer.path() / ("h" + std::string(200 - shallow.native().size(), 'o'));
  ASSERT_EQ(config_dir_of(home).native().size(), 200u);
  LauncherProcess first(start_in(home, logs / "first.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  EXPECT_EQ(first.standard_error().find("Later starts cannot ask"), std::string::npos) << first.standard_error();
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home, logs / "first.log"));
  EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
}

// A link in place of the socket, to another profile's socket, is never followed: the second start
// says what stands there, and the other profile's launcher is not asked.
TEST(SecondStart, ALinkInPlaceOfTheSocketNeverAsksAnotherProfilesLauncher) {
  const TempDir this_home, other_home, logs;
  LauncherProcess this_one(start_in(this_home.path(), logs / "this.log"));
  LauncherProcess other(start_in(other_home.path(), logs / "other.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(this_one));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(other));
  const fs::path socket = config_dir_of(this_home.path()) / "launcher.sock";
  fs::remove(socket);
  fs::create_symlink(config_dir_of(other_home.path()) / "launcher.sock", socket);

  // Without a display, so that the start says it on standard error alone (refusal_window_test
  // shows the window that a display gets).
  LauncherOptions second_options = start_in(this_home.path(), logs / "second.log");
  second_options.environment["DISPLAY"] = "";
  LauncherProcess second(second_options);
  ASSERT_EQ(second.wait(60s), 0) << second.standard_error();
  EXPECT_EQ(second.standard_error(),
            "Rozavudi is already running; its window could not be asked to come to the front: A link stands in place "
            "of the launcher's socket, so the running launcher's window cannot be reached.\n");
  // A start on the other profile is the first request that its launcher acts on.
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(other_home.path(), logs / "other.log"));
  EXPECT_EQ(count_of(text_of(logs / "other.log"), presented), 1u) << text_of(logs / "other.log");
  EXPECT_EQ(count_of(text_of(logs / "this.log"), presented), 0u);
  EXPECT_FALSE(this_one.wait(0ms)) << this_one.standard_error();
}

// The running launcher's lock file made unreadable to its own user (as root cannot be kept out of
// a file, both launchers run without that power) cannot be probed; the first launcher answers on
// its socket, so the next start is a second start: nothing is moved aside, and the first
// launcher's socket stays its own.
TEST(SecondStart, AHeldLockMadeUnreadableToItsOwnerIsNeverMoved) {
  const TempDir home, logs;
  const LauncherOptions as_owner{.run_through = without_file_access_override_command()};
  LauncherOptions first_options = start_in(home.path(), logs / "first.log");
  first_options.run_through = as_owner.run_through;
  LauncherProcess first(first_options);
  ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
  const fs::path config = config_dir_of(home.path());
  fs::permissions(config / "launcher.lock", fs::perms::none);

  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log", as_owner));
  EXPECT_EQ(moved_entries(config), std::vector<std::string>{});
  EXPECT_EQ(count_of(text_of(logs / "first.log"), presented), 1u);
  EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
  // Once more: the first launcher's socket is still its own.
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log", as_owner));
  EXPECT_EQ(count_of(text_of(logs / "first.log"), presented), 2u);
}

// Where the file system gives no lock (NFS without its lock daemon, file systems that keep no
// locks), the first start takes the folder's claim and runs with no notice; the next ones are
// second starts.
TEST(SecondStart, AConfigFolderWhoseLocksAreRefusedStillHasOneLauncher) {
  for (const std::string error : {"ENOLCK", "EOPNOTSUPP"}) {
    SCOPED_TRACE(error);
    const TempDir home, logs;
    const fs::path config = config_dir_of(home.path());
    fs::create_directories(config);
    const auto refused = without_locks(error, {config});
    LauncherOptions first_options = start_in(home.path(), logs / "first.log");
    first_options.environment.insert(refused.begin(), refused.end());
    LauncherProcess first(first_options);
    ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
    EXPECT_EQ(first.standard_error(), "");

    ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log", {.environment = refused}));
    ASSERT_NO_FATAL_FAILURE(expect_one_launcher(home.path(), refused));
    EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
    EXPECT_EQ(count_of(text_of(logs / "first.log"), presented), 1u);
    EXPECT_EQ(text_of(logs / "first.log").find("notice"), std::string::npos);
  }
}

// What a start says once it has waited a moment for another start to finish with its folder.
std::string waiting_for_the_folder(const fs::path& config) {
  return "Waiting up to 10 seconds for another start of the launcher to finish setting up " + config.string() + ".\n";
}

// Any local user can bind the abstract names that stand for the player's config folder where its
// file system gives no lock, and can lock a folder that others may open. Such a hold is never
// taken for the player's launcher: the start runs (without lock or claim where it has neither,
// saying so), a lock on the folder keeps it waiting for a while only, and once the hold is gone
// later starts are asked forward.
TEST(SecondStart, WhatAnotherUserHoldsOfTheFolderNeverKeepsTheLauncherFromRunning) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the folder as another user";
  using Hold = HeldByAnotherUser::Hold;
  const std::string without_lock = "The launcher runs without its lock: ";
  const std::string claim_held = "Another user holds the launcher's claim on its folder.";
  struct Row {
    std::string name;
    std::string refused_locks;  // empty: locks work
    std::vector<Hold> holds;
    std::function<std::string(const fs::path& config)> said;
  };
  const Row rows[] = {
      {"the claim's name, bound and never listened on", "ENOLCK", {Hold::claim_bound},
       [&](const fs::path&) {
         return without_lock + "Could not lock the launcher's lock file: No locks available. " + claim_held + "\n";
       }},
      {"the turn's and the claim's names, bound", "EBADF", {Hold::turn_bound, Hold::claim_bound},
       [&](const fs::path&) {
         return without_lock + "Another user holds the launcher's turn at its folder. " + claim_held + "\n";
       }},
      {"a lock on the folder", "", {Hold::folder_lock}, waiting_for_the_folder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home, logs;
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                     fs::perms::group_read | fs::perms::others_read);
    const fs::path config = config_dir_of(home.path());
    fs::create_directories(config);
    std::vector<HeldByAnotherUser> holds;
    for (const Hold hold : row.holds) {
      auto held = HeldByAnotherUser::take(hold, config);
      ASSERT_TRUE(held) << held.error();
      holds.push_back(std::move(*held));
    }
    const auto refused = row.refused_locks.empty() ? std::map<std::string, std::string>{}
                                                   : without_locks(row.refused_locks, {config});
    LauncherOptions options = start_in(home.path(), logs / "first.log");
    options.environment.insert(refused.begin(), refused.end());
    LauncherProcess first(options);
    const std::string said = row.said(config);
    if (!wait_until([&] { return first.standard_error() == said; }, 60s)) {
      ADD_FAILURE() << "what it said: " << first.standard_error();
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(wait_until_running(first));
    EXPECT_EQ(first.standard_error(), said);

    holds.clear();
    ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "first.log", {.environment = refused}));
    EXPECT_FALSE(first.wait(0ms)) << first.standard_error();
  }
}

// What the player's start (as nobody) says of a folder of root's that is the player's to take back.
std::string given_back_by_root(const fs::path& folder) {
  return "The folders that would hold the launcher's files belong to another user, not to nobody: " +
         folder.string() + " (root). Give them back to nobody (as an administrator: chown -R nobody: '" +
         folder.string() + "').\n";
}

// Every entry below `folder` (itself included) that belongs to `user`.
std::vector<std::string> entries_of(const fs::path& folder, uid_t user) {
  std::vector<std::string> found;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0 && status.st_uid == user) found.push_back(".");
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (::lstat(entry.path().c_str(), &status) == 0 && status.st_uid == user)
      found.push_back(fs::relative(entry.path(), folder).string());
  return found;
}

// A start as root with a player's folders (sudo -E) makes nothing there, says whose the folders
// are, and ends with 77: what it made would be root's, and the player's later starts could neither
// open nor replace it. The player's own launcher runs, and a start as root beside it is a second
// start like the player's.
TEST(SecondStart, AStartAsRootWithAPlayersFoldersMakesNothingThere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const TempDir home, logs;
  ASSERT_EQ(::chown(home.path().c_str(), another_user, another_user), 0);
  ASSERT_EQ(::chown(logs.path().c_str(), another_user, another_user), 0);
  fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

  // Refusals are said on standard error alone without a display (refusal_window_test shows the
  // window that a display gets).
  LauncherProcess root_start({.environment = {{"DISPLAY", ""}}, .home = home.path()});
  EXPECT_EQ(root_start.wait(60s), 77) << root_start.standard_error();
  EXPECT_EQ(root_start.standard_error(),
            "The folders that would hold the launcher's files belong to another user, not to root: " +
                home.path().string() + " (nobody). Start the launcher as nobody.\n");
  EXPECT_EQ(entries_of(home.path(), 0), std::vector<std::string>{});
  EXPECT_EQ(tree_of(home.path()), std::vector<std::string>{});

  // The launcher's folder as a start as root of an earlier version left it: the player's start
  // says whose it is and what to do, and makes nothing either.
  const fs::path config = config_dir_of(home.path());
  fs::create_directories(config);
  ASSERT_EQ(::chown(config.parent_path().c_str(), another_user, another_user), 0);
  LauncherOptions player_options = start_in(home.path(), logs / "player.log");
  player_options.user = another_user;
  {
    LauncherOptions refused_options = player_options;
    refused_options.environment["DISPLAY"] = "";
    LauncherProcess refused(refused_options);
    EXPECT_EQ(refused.wait(60s), 77) << refused.standard_error();
    EXPECT_EQ(refused.standard_error(), given_back_by_root(config));
    EXPECT_EQ(tree_of(config), std::vector<std::string>{});
  }
  ASSERT_EQ(::chown(config.c_str(), another_user, another_user), 0);  // as the sentence says

  LauncherProcess player(player_options);
  ASSERT_NO_FATAL_FAILURE(wait_until_running(player));
  EXPECT_EQ(player.standard_error(), "");
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "player.log", {.user = another_user}));
  // Root beside the player's launcher: presented, and still nothing of root's in the folders.
  ASSERT_NO_FATAL_FAILURE(expect_asked_forward(home.path(), logs / "player.log"));
  EXPECT_EQ(count_of(text_of(logs / "player.log"), presented), 2u);
  EXPECT_EQ(entries_of(home.path(), 0), std::vector<std::string>{});
  EXPECT_FALSE(player.wait(0ms)) << player.standard_error();
}

// A player is never told to start a game launcher as root. A home that does not exist (the default
// of system users, or one that useradd named but never made) runs as a launcher without its lock
// that says so; a folder of root's inside the player's home, as sudo of another program leaves
// ~/.config, is the player's to take back, with the command that does it.
TEST(SecondStart, APlayerIsNeverToldToStartAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a player";
  ASSERT_FALSE(fs::exists("/nonexistent"));
  const auto as_player = [](const fs::path& home, const fs::path& log) {
    LauncherOptions options = start_in(home, log);
    options.user = another_user;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) options.environment[variable] = "";
    return options;
  };
  {
    const TempDir logs;
    ASSERT_EQ(::chown(logs.path().c_str(), another_user, another_user), 0);
    LauncherOptions options = as_player({}, logs / "launcher.log");
    options.environment["HOME"] = "/nonexistent";
    LauncherProcess launcher(options);
    ASSERT_NO_FATAL_FAILURE(wait_until_running(launcher));
    // GLib's own complaints about the missing home may follow.
    const std::string config = "/nonexistent/.config/" + std::string(build_config::identifier);
    EXPECT_TRUE(launcher.standard_error().starts_with(
        "The launcher runs without its lock: Could not create the app config folder " + config +
        ": /nonexistent does not exist, and this user may not make folders in / (Permission denied).\n"))
        << launcher.standard_error();
    EXPECT_EQ(launcher.standard_error().find("as root"), std::string::npos);
    EXPECT_TRUE(wait_until([&] { return text_of(logs / "launcher.log").find("window main notice: ") != std::string::npos; }, 60s));
  }
  const TempDir home, logs;
  ASSERT_EQ(::chown(home.path().c_str(), another_user, another_user), 0);
  ASSERT_EQ(::chown(logs.path().c_str(), another_user, another_user), 0);
  fs::create_directories(home / ".config");
  fs::permissions(home / ".config", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--smoke"}}) {
    LauncherOptions options = as_player(home.path(), logs / "launcher.log");
    options.arguments = arguments;
    options.environment["DISPLAY"] = "";  // the window that a display gets: refusal_window_test
    LauncherProcess refused(options);
    EXPECT_EQ(refused.wait(60s), 77) << refused.standard_error();
    EXPECT_EQ(refused.standard_error(), given_back_by_root(home / ".config"));
    EXPECT_EQ(refused.standard_error().find("as root"), std::string::npos);
  }
  EXPECT_EQ(tree_of(home.path()), std::vector<std::string>{".config"}) << "nothing was made";
}

// Pixels of dark text in the warning bar at the window's top, left of its close button: text as
// the window draws it elsewhere, not white on a selection's grey.
int dark_text_in_bar(X11Display& display, X11Display::Window window) {
  const auto picture = display.capture(window);
  if (!picture) return 0;
  int dark = 0;
  for (int y = 0; y < std::min(picture->height, 45); ++y)
    for (int x = 0; x < picture->width - 80; ++x) {
      const auto* pixel = reinterpret_cast<const unsigned char*>(picture->rgb.data()) + (y * picture->width + x) * 3;
      dark += std::max({pixel[0], pixel[1], pixel[2]}) < 100 ? 1 : 0;
    }
  return dark;
}

// A start with no home folder at all: neither lock nor claim can be had, and the launcher runs
// with its warning bar.
LauncherOptions start_without_home(const fs::path& log) {
  LauncherOptions options = start_in({}, log);
  options.environment["HOME"] = "";
  options.environment["XDG_CONFIG_HOME"] = "";
  options.environment["XDG_DATA_HOME"] = "";
  return options;
}

// Waits for the launcher's window and gives it the keyboard, as a click on it would.
void focus_launcher_window(X11Display& display, const LauncherProcess& launcher,
                           core::Result<X11Display::Window>& window) {
  ASSERT_TRUE(wait_until([&] { return (window = display.find_window("Rozavudi", launcher.pid())).has_value(); }, 60s))
      << window.error();
  ASSERT_TRUE(display.focus(*window));
}

// Where neither a lock nor a claim can be had (here: no home folder to keep the launcher's files
// in), the launcher runs, and says so in its window, not only on standard error.
TEST(SecondStart, ALauncherWithoutItsLockSaysSoInItsWindow) {
  const TempDir logs;
  LauncherProcess launcher(start_without_home(logs / "launcher.log"));
  ASSERT_NO_FATAL_FAILURE(wait_until_running(launcher));
  const std::string reason = "Could not resolve the app config directory: no home directory is set.";
  EXPECT_EQ(launcher.standard_error(), "The launcher runs without its lock: " + reason + "\n");
  EXPECT_TRUE(wait_until([&] { return text_of(logs / "launcher.log").find("window main notice: ") != std::string::npos; }, 60s));
  EXPECT_NE(text_of(logs / "launcher.log").find(reason), std::string::npos) << text_of(logs / "launcher.log");

  // Once the window has the keyboard, the page has it, not the bar's selectable text, which would
  // be drawn all selected (white on light grey): the bar reads like any other text.
  auto display = X11Display::open();
  ASSERT_TRUE(display) << display.error();
  core::Result<X11Display::Window> window = core::fail("not looked for yet");
  ASSERT_NO_FATAL_FAILURE(focus_launcher_window(**display, launcher, window));
  auto page = InspectorSession::connect(launcher.inspector_port(), "/socket/1/1/WebPage", 60s);
  ASSERT_TRUE(page) << page.error();
  EXPECT_TRUE((*page)->wait_until("document.hasFocus()", 30s)) << "the page does not have the window's focus";
  EXPECT_TRUE(wait_until([&] { return dark_text_in_bar(**display, *window) > 100; }, 30s))
      << "the bar's text is not drawn dark on the bar";
}

// The bar's text stays plain whatever the keyboard does, while the page loads and once it runs:
// Tab goes round the page's own controls and passes the bar by. Past the page's last control the
// page lets the keyboard go, as a web page in a browser does, and the next Tab brings it back to
// the first control.
TEST(SecondStart, TheKeyboardGoesRoundThePageAndLeavesTheWarningBarPlain) {
  const TempDir logs;
  LauncherProcess launcher(start_without_home(logs / "launcher.log"));
  auto display = X11Display::open();
  ASSERT_TRUE(display) << display.error();
  core::Result<X11Display::Window> window = core::fail("not looked for yet");
  ASSERT_NO_FATAL_FAILURE(focus_launcher_window(**display, launcher, window));
  // As early as the window takes keys: the page may have nothing to focus yet.
  ASSERT_TRUE((*display)->tap_key("Tab"));
  auto page = InspectorSession::connect(launcher.inspector_port(), "/socket/1/1/WebPage", 60s);
  ASSERT_TRUE(page) << page.error();
  ASSERT_TRUE((*page)->wait_until("document.querySelector('button') !== null", 60s));

  // The control of the page that has the keyboard, or "" when none has.
  const auto focused_control = [&]() -> std::string {
    const auto read = (*page)->evaluate(
        "(() => { const e = document.activeElement; if (!document.hasFocus() || !e || e === document.body) "
        "return ''; return e.tagName + ' ' + (e.getAttribute('aria-label') || e.textContent || '').trim(); })()");
    return read && read->value.is_string() ? read->value.get<std::string>() : "?";
  };
  std::string now = focused_control();
  const auto tab = [&] {
    const std::string before = now;
    return (*display)->tap_key("Tab") && wait_until([&] { return (now = focused_control()) != before; }, 30s);
  };
  if (now.empty()) {
    ASSERT_TRUE(tab()) << "a Tab does not reach the page";
  }
  const std::string first = now;
  std::vector<std::string> round{first};
  for (int taps = 0; taps < 60 && !now.empty(); ++taps) {
    ASSERT_TRUE(tab()) << "after " << now << " a Tab went nowhere";
    if (!now.empty()) round.push_back(now);
  }
  ASSERT_TRUE(tab()) << "past the page's last control, " << round.back() << ", the keyboard did not come back";
  EXPECT_EQ(now, first) << "the Tab after the page's last control, " << round.back();
  EXPECT_GT(round.size(), 3u) << "the round passed too few of the page's controls";
  EXPECT_TRUE(wait_until([&] { return dark_text_in_bar(**display, *window) > 100; }, 30s))
      << "the bar's text is drawn selected";
  // The mouse still selects it: a triple click takes the whole text.
  const auto origin = (*display)->origin_of(*window);
  ASSERT_TRUE(origin) << origin.error();
  const ScreenPoint on_text{origin->x + 60, origin->y + 22};
  ASSERT_TRUE((*display)->clicks_at({{on_text, 0ms}, {on_text, 80ms}, {on_text, 80ms}}));
  EXPECT_TRUE(wait_until([&] { return dark_text_in_bar(**display, *window) < 100; }, 30s))
      << "a triple click did not select the bar's text";
}

}  // namespace
