#include "desktop/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace core;
using namespace desktop;

namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Held, busy or failed, as a later start would find the folder.
std::string state_of(const fs::path& folder) {
  const auto taken = InstanceLock::try_acquire(folder);
  if (!taken) return "failed: " + taken.error();
  return taken->lock ? "free" : "held";
}

bool is_own_regular_file(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// Each process of `starts` takes the folder's lock at the same moment and holds what it got until
// all have tried: "L" for the lock, "H" for a lock found held, "F" for a failure.
std::string race_for_the_lock(const fs::path& folder, int starts) {
  int go[2], results[2], release[2];
  if (::pipe(go) != 0 || ::pipe(results) != 0 || ::pipe(release) != 0) return "no pipes";
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int i = 0; i < starts; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(go[1]);
      ::close(release[1]);
      char byte;
      (void)!::read(go[0], &byte, 1);  // ends when the parent closes its end: all start at once
      const auto taken = InstanceLock::try_acquire(folder);
      const char result = !taken ? 'F' : taken->lock ? 'L' : 'H';
      (void)!::write(results[1], &result, 1);
      (void)!::read(release[0], &byte, 1);
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(results[1]);
  ::close(release[0]);
  ::close(go[1]);
  std::string found;
  char result;
  while (found.size() < children.size() && ::read(results[0], &result, 1) == 1) found += result;
  ::close(release[1]);
  for (const pid_t child : children) ::waitpid(child, nullptr, 0);
  ::close(results[0]);
  std::sort(found.begin(), found.end());
  return found;
}

TEST(InstanceLock, HoldsOneLockPerFolderUntilItIsDropped) {
  const TempDir home;
  const fs::path folder = home / "config/com.example.launcher";
  auto first = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->lock) << "the folder is made, then locked";
  EXPECT_TRUE(first->set_aside.empty());
  EXPECT_EQ(fs::status(folder / "launcher.lock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(state_of(folder), "held");
  EXPECT_EQ(state_of(home / "config/another"), "free") << "another folder has a lock of its own";
  first->lock.reset();
  EXPECT_EQ(state_of(folder), "free");
}

// An entry in the lock file's place that is not a regular file of this user would leave every
// start without a lock, or lock a file elsewhere: it is moved aside as it is, and the lock is taken
// on a fresh file.
TEST(InstanceLock, MovesAsideWhatStandsInPlaceOfTheLockFileAndLocksAFreshOne) {
  const bool root = ::geteuid() == 0;
  struct Row {
    std::string name;
    std::function<void(const fs::path& folder, const fs::path& outside)> make;
    std::function<bool(const fs::path& moved)> kept;  // what was moved aside is as it was
    bool earlier_set_aside = false;
  };
  const auto is_link_to = [](const fs::path& moved, const fs::path& target) {
    return fs::is_symlink(moved) && fs::read_symlink(moved) == target;
  };
  const Row rows[] = {
      {"a link to a file elsewhere",
       [](const fs::path& folder, const fs::path& outside) {
         write_file_bytes(outside / "notes.txt", "the player's");
         fs::create_symlink(outside / "notes.txt", folder / "launcher.lock");
       },
       [&](const fs::path& moved) { return is_link_to(moved, moved.parent_path().parent_path() / "outside/notes.txt"); }},
      {"a link to nothing",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside / "missing", folder / "launcher.lock");
       },
       [&](const fs::path& moved) { return is_link_to(moved, moved.parent_path().parent_path() / "outside/missing"); }},
      {"a folder with something in it",
       [](const fs::path& folder, const fs::path&) { write_file_bytes(folder / "launcher.lock/kept.txt", "kept"); },
       [](const fs::path& moved) { return read_file_bytes(moved / "kept.txt") == "kept"; }},
      {"a folder, beside one moved aside before",
       [](const fs::path& folder, const fs::path&) {
         write_file_bytes(folder / "launcher.lock.moved-1/older.txt", "older");
         write_file_bytes(folder / "launcher.lock/kept.txt", "kept");
       },
       [](const fs::path& moved) {
         return read_file_bytes(moved / "kept.txt") == "kept" &&
                read_file_bytes(moved.parent_path() / "launcher.lock.moved-1/older.txt") == "older";
       },
       true},
      {"a fifo",
       [](const fs::path& folder, const fs::path&) { ::mkfifo((folder / "launcher.lock").c_str(), 0600); },
       [](const fs::path& moved) { return fs::is_fifo(fs::symlink_status(moved)); }},
      {"a file this user cannot open",
       [](const fs::path& folder, const fs::path&) {
         write_file_bytes(folder / "launcher.lock", "");
         fs::permissions(folder / "launcher.lock", fs::perms::none);
       },
       [](const fs::path& moved) { return fs::is_regular_file(fs::symlink_status(moved)); }},
      {"another user's file",
       [](const fs::path& folder, const fs::path&) {
         write_file_bytes(folder / "launcher.lock", "theirs");
         (void)!::chown((folder / "launcher.lock").c_str(), 65534, 65534);
       },
       [](const fs::path& moved) {
         struct stat status {};
         return ::lstat(moved.c_str(), &status) == 0 && status.st_uid == 65534 && read_file_bytes(moved) == "theirs";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Root opens any file, and only root can give one to another user.
    if (root == (row.name == "a file this user cannot open")) continue;
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    fs::create_directories(home / "outside");
    row.make(folder, home / "outside");
    const auto before_outside = std::distance(fs::directory_iterator(home / "outside"), {});

    auto taken = InstanceLock::try_acquire(folder);
    ASSERT_TRUE(taken) << taken.error();
    ASSERT_TRUE(taken->lock);
    const fs::path moved = folder / (row.earlier_set_aside ? "launcher.lock.moved-2" : "launcher.lock.moved-1");
    EXPECT_EQ(taken->set_aside, std::vector<fs::path>{moved});
    EXPECT_TRUE(is_own_regular_file(folder / "launcher.lock"));
    EXPECT_TRUE(row.kept(moved));
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "outside"), {}), before_outside)
        << "nothing was made or removed through a link";
    EXPECT_EQ(state_of(folder), "held");
  }
}

// Of starts released at the same moment on one folder, exactly one runs, whatever stands in the
// lock file's place: a start that judged the entry odd must not move aside the fresh file that
// another start has just locked, and a start that loses the race to make the file must not run
// unlocked.
TEST(InstanceLock, OneOfManyStartsAtOnceTakesTheLock) {
  struct Row {
    std::string name;
    std::function<void(const fs::path& folder)> make;
  };
  const Row rows[] = {
      {"nothing", [](const fs::path&) {}},
      {"a link", [](const fs::path& folder) { fs::create_symlink("elsewhere", folder / "launcher.lock"); }},
      {"a folder", [](const fs::path& folder) { fs::create_directories(folder / "launcher.lock"); }},
  };
  for (const Row& row : rows) {
    for (int round = 0; round < 20; ++round) {
      const TempDir home;
      fs::create_directories(home / "app");
      row.make(home / "app");
      EXPECT_EQ(race_for_the_lock(home / "app", 6), "HHHHHL") << row.name << ", round " << round;
    }
  }
}

// Without its lock only when the folder itself cannot be written.
TEST(InstanceLock, FailsOnlyWhenTheFolderCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
  struct Row {
    bool link_in_place;
    std::string error;
  };
  const Row rows[] = {
      {true, "Could not move aside what stands in place of the launcher's lock file: Permission denied."},
      {false, "Could not create the launcher's lock file: Permission denied."},
  };
  for (const Row& row : rows) {
    const TempDir home;
    fs::create_directories(home / "app");
    if (row.link_in_place) fs::create_symlink("elsewhere", home / "app/launcher.lock");
    fs::permissions(home / "app", fs::perms::owner_read | fs::perms::owner_exec);
    const auto taken = InstanceLock::try_acquire(home / "app");
    fs::permissions(home / "app", fs::perms::owner_all);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), row.error);
  }
}

// The restart's hand-over passes on no standard stream, so the lock must never be one, even for a
// launcher started with standard input closed.
TEST(InstanceLock, StaysOffTheStandardStreams) {
  const TempDir home;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(0);
    const auto taken = InstanceLock::try_acquire(home / "app");
    ::_exit(taken && taken->lock && taken->lock->fd() >= 3 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The restart after a self-update keeps its locked descriptor across exec and names it in the
// environment; anyone can set that variable, so only a descriptor on which the lock then holds
// for this process counts.
TEST(InstanceLock, TakesOverOnlyALockThatThisProcessHolds) {
  const TempDir home;
  const fs::path folder = home / "app";
  auto held = InstanceLock::try_acquire(folder).value().lock;
  ASSERT_TRUE(held);
  auto other_folder = InstanceLock::try_acquire(home / "other").value().lock;
  ASSERT_TRUE(other_folder);
  const UniqueFd other_file(::open("/dev/null", O_RDONLY | O_CLOEXEC));

  const std::string not_the_lock[] = {"",   "x",  "-1", "0",           "2",
                                      " 9", "9 ", "+9", "99999999999", std::to_string(other_file.get()),
                                      std::to_string(other_folder->fd())};
  for (const std::string& text : not_the_lock) EXPECT_FALSE(InstanceLock::adopt(folder, text)) << "'" << text << "'";
  EXPECT_TRUE(is_open(other_file.get())) << "a descriptor that is not the lock file is left alone";
  EXPECT_TRUE(is_open(other_folder->fd()));

  // The lock file opened afresh, as anyone may: the holder's lock stands against it.
  const int stranger = ::open((folder / "launcher.lock").c_str(), O_RDONLY);
  ASSERT_GE(stranger, 0);
  EXPECT_FALSE(InstanceLock::adopt(folder, std::to_string(stranger)));
  EXPECT_FALSE(is_open(stranger)) << "a descriptor of the lock file that failed is closed";

  // The holder's own description, as exec passes it on.
  const int kept = ::dup(held->fd());
  auto adopted = InstanceLock::adopt(folder, std::to_string(kept));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->fd(), kept);
  EXPECT_EQ(::fcntl(kept, F_GETFD), FD_CLOEXEC) << "nothing the new run starts inherits it";
  held.reset();
  EXPECT_EQ(state_of(folder), "held") << "the lock was never free";
  adopted.reset();
  EXPECT_EQ(state_of(folder), "free");
}

}  // namespace
