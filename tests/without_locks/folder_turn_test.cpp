// The folder's turn, which makes making and repairing one start's at a time: the folder's lock
// where the folder takes one, its abstract name where it refuses locks (the program's flock is
// the stand-in of support/refused_flock). Only another start of the player's is waited for, and
// for a while only; a start that waits says so once.
#include "desktop/folder_turn.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/held_by_another_user.hpp"
#include "support/refused_flock/refused_locks.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

std::string waiting_line(const fs::path& folder) {
  return "Waiting up to 10 seconds for another start of the launcher to finish setting up " + folder.string() + ".\n";
}

// The two ends of a pipe, closed on exec.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) read_end = ends[0], write_end = ends[1];
  }
  ~Pipe() {
    ::close(read_end);
    ::close(write_end);
  }
  void close_write_end() { ::close(std::exchange(write_end, -1)); }
};

// Reads what `fd` gives until `done` holds of it, or the writer closes it (or, for a failing test
// only, nothing comes for a minute).
void read_until(int fd, std::string& text, const std::function<bool(const std::string&)>& done) {
  while (!done(text)) {
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, 60000) != 1) return;
    char bytes[512];
    const ssize_t got = ::read(fd, bytes, sizeof(bytes));
    if (got <= 0) return;
    text.append(bytes, static_cast<std::size_t>(got));
  }
}

// In a child: closes every descriptor above the standard streams but `kept`, so that no pipe end
// of another child stays open in this one.
void keep_only(std::vector<int> kept) {
  std::sort(kept.begin(), kept.end());
  unsigned from = 3;
  for (const int fd : kept) {
    if (static_cast<unsigned>(fd) > from) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
    from = static_cast<unsigned>(fd) + 1;
  }
  ::close_range(from, ~0U, 0);
}

// A process of this user that holds the folder's turn, as another start of the player's does,
// until the test lets go.
class AnotherStart {
 public:
  explicit AnotherStart(const fs::path& folder) {
    std::fflush(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
      keep_only({taken_.write_end, release_.read_end});
      const auto opened = open_config_folder(folder);
      if (!opened) ::_exit(1);
      TurnWaitLine unused;
      const auto turn = FolderTurn::take(*opened, unused);
      (void)!::write(taken_.write_end, turn ? "y" : "n", 1);
      char byte;
      (void)!::read(release_.read_end, &byte, 1);
      ::_exit(0);
    }
    taken_.close_write_end();
  }
  bool has_the_turn() const {
    char byte = 0;
    return ::read(taken_.read_end, &byte, 1) == 1 && byte == 'y';
  }
  void let_go() {
    release_.close_write_end();
    if (child_ > 0) ::waitpid(std::exchange(child_, -1), nullptr, 0);
  }
  ~AnotherStart() { let_go(); }

 private:
  Pipe taken_, release_;
  pid_t child_ = -1;
};

// A start that takes the turn in a child of its own: what it says on standard error, and whether
// it had the turn ("had") or the error it got.
class TakingStart {
 public:
  explicit TakingStart(const fs::path& folder) {
    std::fflush(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(said_.write_end, STDERR_FILENO);
      keep_only({result_.write_end});
      const auto opened = open_config_folder(folder);
      if (!opened) ::_exit(1);
      TurnWaitLine waiting;
      const auto turn = FolderTurn::take(*opened, waiting);
      const std::string result = turn ? "had" : turn.error();
      (void)!::write(result_.write_end, result.data(), result.size());
      ::_exit(0);
    }
    said_.close_write_end();
    result_.close_write_end();
  }
  // Waits until the start has said `line`, or has ended without it.
  const std::string& said_once_it_has_said(const std::string& line) {
    read_until(said_.read_end, said_text_, [&](const std::string& text) { return text.find(line) != std::string::npos; });
    return said_text_;
  }
  // Waits for the start to end: its result, and all it said.
  std::pair<std::string, std::string> finish() {
    std::string result;
    read_until(result_.read_end, result, [](const std::string&) { return false; });
    read_until(said_.read_end, said_text_, [](const std::string&) { return false; });
    if (child_ > 0) ::waitpid(std::exchange(child_, -1), nullptr, 0);
    return {result, said_text_};
  }
  ~TakingStart() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

 private:
  Pipe said_, result_;
  std::string said_text_;
  pid_t child_ = -1;
};

// Another start of the player's that holds the turn is waited for: the start says once that it
// waits, and has the turn once the other lets go.
TEST(FolderTurn, AnotherStartOfThePlayersIsWaitedForAndTheWaitIsSaidOnce) {
  for (const bool folder_locks : {true, false}) {
    SCOPED_TRACE(folder_locks ? "the folder's lock" : "the folder's name, where the folder refuses locks");
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    std::optional<RefusedLocks> refused;
    if (!folder_locks) refused.emplace(folder, "EBADF");
    AnotherStart other(folder);
    ASSERT_TRUE(other.has_the_turn());

    TakingStart start(folder);
    const std::string line = waiting_line(folder);
    ASSERT_EQ(start.said_once_it_has_said(line), line);
    other.let_go();
    const auto [result, said] = start.finish();
    EXPECT_EQ(result, "had");
    EXPECT_EQ(said, line) << "said once";
  }
}

// Anyone who may open the folder can lock it, and any local user can bind its name. Another
// user's name is never waited for; another user's lock cannot be told from a start's, and is
// waited for as long as a start's, and no longer.
TEST(FolderTurn, AnotherUsersHoldIsNeverWaitedForWithoutLimit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the folder as another user";
  struct Row {
    std::string name;
    HeldByAnotherUser::Hold hold;
    bool folder_locks;
    bool waits;
    std::string error;
  };
  const Row rows[] = {
      {"the folder's name", HeldByAnotherUser::Hold::turn_bound, false, false,
       "Another user holds the launcher's turn at its folder."},
      {"the folder's lock", HeldByAnotherUser::Hold::folder_lock, true, true,
       "Another start or another program has kept the launcher's folder locked for too long."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home;
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    std::optional<RefusedLocks> refused;
    if (!row.folder_locks) refused.emplace(folder, "EBADF");
    auto held = HeldByAnotherUser::take(row.hold, folder);
    ASSERT_TRUE(held) << held.error();

    TakingStart start(folder);
    if (row.waits) {
      EXPECT_EQ(start.said_once_it_has_said(waiting_line(folder)), waiting_line(folder));
    }
    const auto [result, said] = start.finish();
    EXPECT_EQ(result, row.error);
    EXPECT_EQ(said, row.waits ? waiting_line(folder) : "");
  }
}

}  // namespace
