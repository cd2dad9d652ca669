// One launcher on a config folder whose file system gives no lock (NFS without its lock daemon,
// file systems that keep no locks, NFS with it, which still refuses a lock on a folder): this
// program's flock refuses locks below the folder that a test names (support/refused_flock), and
// its listen and renameat2 can hold a start up where a busy machine would. The first start to take
// the folder's claim runs, and the next start asks it for its window, however slow the first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/instance_claim.hpp"
#include "desktop/present_channel.hpp"
#include "support/held_by_another_user.hpp"
#include "support/moved_entries.hpp"
#include "support/other_user.hpp"
#include "support/refused_flock/refused_locks.hpp"
#include "support/temp_dir.hpp"
#include "support/test_mounts.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

const std::string asked_forward = "Rozavudi is already running; its window was asked to come to the front.\n";

LauncherFolders folders_in(const fs::path& home) {
  return {home / "config/com.example.launcher", home / "data/com.example.launcher", home};
}

fs::path config_of(const fs::path& home) { return home / "config/com.example.launcher"; }

// The two ends of a pipe.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int ends[2];
    if (::pipe(ends) == 0) read_end = ends[0], write_end = ends[1];
  }
  ~Pipe() {
    ::close(read_end);
    ::close(write_end);
  }
  void close_write_end() { ::close(std::exchange(write_end, -1)); }
};

// What a start in a child of its own became, as it reports it on the test's pipe: one that runs
// holds the folder by its lock ('L') or its claim ('C'), or by neither, saying so ('N'), and has
// its socket; 'x' for one that runs in any other way, 'S' for a start that ended.
char report_of(const InstanceClaim& claim) {
  if (!claim.present_socket) return 'x';
  if (claim.lock && !claim.claim && !claim.notice) return 'L';
  if (claim.claim && !claim.lock && !claim.notice) return 'C';
  if (!claim.lock && !claim.claim && claim.notice) return 'N';
  return 'x';
}

struct Start {
  pid_t pid = -1;
  fs::path error_file;
};

// A start in a child of its own. `before` runs there first (an environment of its own, a wait).
// It writes its index and report to `reports`; one that ends as a second start exits with its
// code, and one that runs keeps what it holds until the test closes the write end of `hold`,
// then ends with 201 when a window was asked for meanwhile, else 200.
Start start_in_child(int index, const fs::path& home, const RunModes& modes, const fs::path& logs, const Pipe& reports,
                     const Pipe& hold, const std::function<void()>& before = {}) {
  const fs::path error_file = logs / ("start-" + std::to_string(index) + ".txt");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child != 0) return {child, error_file};
  ::close(hold.write_end);
  if (!std::freopen(error_file.c_str(), "w", stderr)) ::_exit(120);
  if (before) before();
  auto claim = claim_instance(modes, folders_in(home), std::nullopt);
  const auto* second = std::get_if<SecondStart>(&claim);
  const char report[2] = {static_cast<char>('0' + index), second ? 'S' : report_of(std::get<InstanceClaim>(claim))};
  (void)!::write(reports.write_end, report, 2);
  if (second) ::_exit(second->exit_code);
  pollfd wait_for{hold.read_end, POLLIN, 0};
  (void)::poll(&wait_for, 1, 60000);
  const bool asked = desktop::take_present_requests(std::get<InstanceClaim>(claim).present_socket.get());
  ::_exit(asked ? 201 : 200);
}

struct Ended {
  int exit_code = -1;
  std::string standard_error;
};

Ended finish(const Start& start) {
  int status = 0;
  ::waitpid(start.pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file_bytes(start.error_file)};
}

// The next report on the pipe: which start, and what it became.
std::pair<int, char> next_report(const Pipe& reports) {
  char report[2] = {0, 0};
  if (::read(reports.read_end, report, 2) != 2) return {-1, 0};
  return {report[0] - '0', report[1]};
}

TEST(ClaimWithoutLocks, TheFirstStartRunsAndTheNextAsksItForItsWindow) {
  for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
    SCOPED_TRACE(error);
    const TempDir home, logs;
    const RefusedLocks refused(home.path(), error);
    Pipe reports, hold;
    const Start first = start_in_child(0, home.path(), {}, logs.path(), reports, hold);
    EXPECT_EQ(next_report(reports), std::make_pair(0, 'C')) << "the first start runs, holding the folder's claim";

    const struct {
      RunModes modes;
      int exit_code;
      std::string said;
    } later[] = {
        {{}, 0, asked_forward},
        {{.smoke = true}, 101, "Rozavudi is already running; the smoke test cannot run beside it.\n"},
    };
    for (const auto& start : later) {
      const Ended ended = finish(start_in_child(1, home.path(), start.modes, logs.path(), reports, hold));
      EXPECT_EQ(next_report(reports), std::make_pair(1, 'S'));
      EXPECT_EQ(ended.exit_code, start.exit_code);
      EXPECT_EQ(ended.standard_error, start.said);
    }
    hold.close_write_end();
    const Ended ended = finish(first);
    EXPECT_EQ(ended.exit_code, 201) << "the window was asked for";
    EXPECT_EQ(ended.standard_error, "");
  }
}

// A start of the player's own that has bound the claim's name but does not listen yet holds it: a
// start beside it waits for its holder to listen, is presented by it, and never runs a second
// launcher.
TEST(ClaimWithoutLocks, AStartSlowToListenIsWaitedForAndPresentsTheOther) {
  const TempDir home, logs;
  const RefusedLocks refused(home.path(), "ENOLCK");
  Pipe reports, hold, go;
  // Both starts wait for one moment to begin; each is 3 s late to listen, as the first to bind is.
  const auto at_once = [&] {
    ::setenv("ROZAVUDI_HELD_LISTEN_MS", "3000", 1);
    ::close(go.write_end);
    char byte;
    (void)!::read(go.read_end, &byte, 1);
  };
  const Start starts[] = {start_in_child(0, home.path(), {}, logs.path(), reports, hold, at_once),
                          start_in_child(1, home.path(), {}, logs.path(), reports, hold, at_once)};
  go.close_write_end();
  std::map<int, char> became;
  for (int i = 0; i < 2; ++i) became.insert(next_report(reports));
  ASSERT_EQ(became.size(), 2u);
  const int runner = became[0] == 'C' ? 0 : 1;
  const int second = 1 - runner;
  EXPECT_EQ(became[runner], 'C');
  EXPECT_EQ(became[second], 'S') << "two launchers ran";
  const Ended presented = finish(starts[second]);
  EXPECT_EQ(presented.exit_code, 0);
  EXPECT_EQ(presented.standard_error, asked_forward);
  hold.close_write_end();
  EXPECT_EQ(finish(starts[runner]).exit_code, 201) << "the window was asked for";
}

// Where files lock but the folder does not (NFS with its lock daemon refuses an exclusive lock on
// what is not open for writing, as a folder never is), a start that has judged a link in the lock
// file's place odd and is about to move it holds the folder's turn, which keeps another start from
// making a lock file there until the move is done: only the link is moved, and one launcher runs.
TEST(ClaimWithoutLocks, AStartNeverMovesAsideALockFileThatAnotherStartMade) {
  const TempDir home, logs;
  const fs::path config = config_of(home.path());
  fs::create_directories(config);
  fs::create_symlink("elsewhere", config / "launcher.lock");
  const RefusedLocks refused(home.path(), "EBADF");
  Pipe reports, hold, said, until;
  const Start mover = start_in_child(0, home.path(), {}, logs.path(), reports, hold, [&] {
    ::setenv("ROZAVUDI_HELD_RENAME", "launcher.lock", 1);
    ::setenv("ROZAVUDI_HELD_RENAME_SAID", std::to_string(said.write_end).c_str(), 1);
    ::setenv("ROZAVUDI_HELD_RENAME_UNTIL", std::to_string(until.read_end).c_str(), 1);
    ::close(until.write_end);
  });
  char byte = 0;
  ASSERT_EQ(::read(said.read_end, &byte, 1), 1) << "the first start is about to move the link";
  const Start other = start_in_child(1, home.path(), {}, logs.path(), reports, hold, [&] { ::close(until.write_end); });
  // The other start has its turn only once the mover has moved the link. Before that, it may finish
  // only where it moves things on its own; the mover is let go on either.
  pollfd reported{reports.read_end, POLLIN, 0};
  (void)::poll(&reported, 1, 3000);
  until.close_write_end();

  std::map<int, char> became;
  for (int i = 0; i < 2; ++i) became.insert(next_report(reports));
  hold.close_write_end();
  finish(mover);
  finish(other);
  EXPECT_EQ(std::count_if(became.begin(), became.end(), [](const auto& start) { return start.second == 'L'; }), 1)
      << became[0] << became[1];
  EXPECT_EQ(std::count_if(became.begin(), became.end(), [](const auto& start) { return start.second == 'S'; }), 1)
      << became[0] << became[1];
  EXPECT_EQ(moved_entries(config), std::vector<std::string>{"launcher.lock.moved-1"});
  EXPECT_TRUE(fs::is_symlink(config / "launcher.lock.moved-1")) << "only the link was moved";
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(config / "launcher.lock")));
}

// Where locks are refused, another user may bind the claim's name for the player's folder, and
// listen on it or not. Neither is the player's launcher: the start runs without lock or claim,
// says so, and still has its socket, so that later starts are presented.
TEST(ClaimWithoutLocks, AClaimThatAnotherUserHoldsNeitherStopsNorSplitsThePlayersStarts) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take the name as another user";
  for (const auto hold : {HeldByAnotherUser::Hold::claim_listening, HeldByAnotherUser::Hold::claim_bound}) {
    SCOPED_TRACE(hold == HeldByAnotherUser::Hold::claim_bound ? "bound only" : "listened on");
    const TempDir home, logs;
    const fs::path config = config_of(home.path());
    fs::create_directories(config);
    auto held = HeldByAnotherUser::take(hold, config);
    ASSERT_TRUE(held) << held.error();

    const RefusedLocks refused(home.path(), "ENOLCK");
    Pipe reports, hold_open;
    const Start first = start_in_child(0, home.path(), {}, logs.path(), reports, hold_open);
    EXPECT_EQ(next_report(reports), std::make_pair(0, 'N')) << "it runs, with its socket and the warning";
    const Ended second = finish(start_in_child(1, home.path(), {}, logs.path(), reports, hold_open));
    EXPECT_EQ(next_report(reports), std::make_pair(1, 'S'));
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.standard_error, asked_forward);
    hold_open.close_write_end();
    const Ended ended = finish(first);
    EXPECT_EQ(ended.exit_code, 201) << "the window was asked for";
    EXPECT_EQ(ended.standard_error,
              "The launcher runs without its lock: Could not lock the launcher's lock file: No locks available. "
              "Another user holds the launcher's claim on its folder.\n");
  }
}

// What stands in the lock file's place is moved aside where locks are refused too, and the start
// says so; where nothing can move it (here a file mounted there, on a file system that takes no
// rename flags), it stays, and the start says what stays and why. Either way the claim keeps one
// launcher on the folder.
TEST(ClaimWithoutLocks, WhatStandsInTheLockFilesPlaceIsMovedOrSaidToStay) {
  if (const auto entered = enter_private_mounts(); !entered) GTEST_SKIP() << entered.error();
  ::setenv("ROZAVUDI_REFUSED_RENAME_FLAGS", "1", 1);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  for (const bool mounted : {false, true}) {
    SCOPED_TRACE(mounted ? "a file mounted in its place" : "a link in its place");
    const TempDir home, logs, elsewhere;
    const fs::path config = config_of(home.path());
    fs::create_directories(config);
    std::optional<TestMount> mount;
    if (mounted) {
      // Another user's, so that it is no lock file of the folder's.
      write_file_bytes(elsewhere / "file", "the player's");
      ASSERT_EQ(::chown((elsewhere / "file").c_str(), another_user, another_user), 0);
      write_file_bytes(config / "launcher.lock", "");
      auto made = TestMount::bind(elsewhere / "file", config / "launcher.lock");
      ASSERT_TRUE(made) << made.error();
      mount.emplace(std::move(*made));
    } else {
      fs::create_symlink("elsewhere", config / "launcher.lock");
    }
    const RefusedLocks refused(home.path(), "ENOLCK");
    Pipe reports, hold;
    const Start first = start_in_child(0, home.path(), {}, logs.path(), reports, hold);
    EXPECT_EQ(next_report(reports), std::make_pair(0, 'C'));
    hold.close_write_end();
    const Ended ended = finish(first);
    const fs::path lock_file = config / "launcher.lock";
    if (mounted) {
      EXPECT_EQ(ended.standard_error,
                "Something other than the launcher's lock file stands in its place and could not be moved aside: "
                "Device or resource busy. It stays at " + lock_file.string() +
                    "; remove it once no launcher runs on these folders.\n");
      EXPECT_EQ(read_file_bytes(lock_file), "the player's");
      EXPECT_EQ(moved_entries(config), std::vector<std::string>{});
    } else {
      EXPECT_EQ(ended.standard_error, "Something other than the launcher's lock file stood in its place; it was moved "
                                      "to " + (config / "launcher.lock.moved-1").string() + ".\n");
      EXPECT_TRUE(fs::is_symlink(config / "launcher.lock.moved-1"));
    }
  }
  ::unsetenv("ROZAVUDI_REFUSED_RENAME_FLAGS");
}

}  // namespace
