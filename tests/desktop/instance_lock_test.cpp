#include "desktop/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "config_folder_steps.hpp"
#include "desktop/folder_claim.hpp"
#include "desktop/present_channel.hpp"
#include "support/other_user.hpp"
#include "support/moved_entries.hpp"
#include "support/test_mounts.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace core;
using namespace desktop;

namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Held, busy or failed, as a later start would find the folder.
std::string state_of(const fs::path& folder) {
  const auto taken = try_acquire(folder);
  if (!taken) return "failed: " + taken.error();
  return taken->lock ? "free" : "held";
}

struct stat status_of(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

bool same_file(const fs::path& a, const fs::path& b) {
  const struct stat first = status_of(a), second = status_of(b);
  return first.st_ino != 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A lock file as the folder's launcher makes it: a regular file of the folder's owner, with no
// other name.
bool is_folders_lock_file(const fs::path& path) {
  const struct stat status = status_of(path);
  return S_ISREG(status.st_mode) && status.st_uid == status_of(path.parent_path()).st_uid && status.st_nlink == 1;
}

bool root() { return ::geteuid() == 0; }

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
      const auto taken = try_acquire(folder);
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
  auto first = try_acquire(folder);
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
  // Which user can set the row up: root opens any file, and only root can give one away.
  enum class Who { anyone, root_only, others_only };
  struct Row {
    std::string name;
    std::function<void(const fs::path& folder, const fs::path& outside)> make;
    std::function<bool(const fs::path& moved)> kept;  // what was moved aside is as it was
    bool earlier_set_aside = false;
    Who who = Who::anyone;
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
       [](const fs::path& moved) { return fs::is_regular_file(fs::symlink_status(moved)); },
       false,
       Who::others_only},
      {"another user's file",
       [](const fs::path& folder, const fs::path&) {
         write_file_bytes(folder / "launcher.lock", "theirs");
         ASSERT_EQ(::chown((folder / "launcher.lock").c_str(), 65534, 65534), 0);
       },
       [](const fs::path& moved) { return status_of(moved).st_uid == 65534 && read_file_bytes(moved) == "theirs"; },
       false,
       Who::root_only},
      // A copy that links its files (cp -al, backup and sync tools) shares its lock file with the
      // profile it came from; locking it would lock that profile too.
      {"a file with a second name elsewhere",
       [](const fs::path& folder, const fs::path& outside) {
         write_file_bytes(outside / "launcher.lock", "the other profile's");
         fs::create_hard_link(outside / "launcher.lock", folder / "launcher.lock");
       },
       [](const fs::path& moved) {
         return same_file(moved, moved.parent_path().parent_path() / "outside/launcher.lock") &&
                read_file_bytes(moved) == "the other profile's";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.who == (root() ? Who::others_only : Who::root_only)) continue;
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    fs::create_directories(home / "outside");
    row.make(folder, home / "outside");
    const auto before_outside = std::distance(fs::directory_iterator(home / "outside"), {});

    auto taken = try_acquire(folder);
    ASSERT_TRUE(taken) << taken.error();
    ASSERT_TRUE(taken->lock);
    const fs::path moved = folder / (row.earlier_set_aside ? "launcher.lock.moved-2" : "launcher.lock.moved-1");
    EXPECT_EQ(taken->set_aside, std::vector<fs::path>{moved});
    EXPECT_TRUE(is_folders_lock_file(folder / "launcher.lock"));
    EXPECT_TRUE(row.kept(moved));
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "outside"), {}), before_outside)
        << "nothing was made or removed through a link";
    EXPECT_EQ(state_of(folder), "held");
  }
}

// A launcher holds its lock file whatever the file comes to look like while it runs: given to
// another owner (as on a network file system whose owners do not map, or by root), made
// read-only, or linked into a copy of the folder. A later start is then a second start: it moves
// nothing aside and takes no lock of its own.
TEST(InstanceLock, NeverMovesAsideALockFileThatALauncherHolds) {
  struct Row {
    std::string name;
    std::function<void(const fs::path& lock_file, const fs::path& outside)> change;
    bool root_only = false;
  };
  const Row rows[] = {
      {"given to another owner",
       [](const fs::path& lock_file, const fs::path&) { ASSERT_EQ(::chown(lock_file.c_str(), 65534, 65534), 0); },
       true},
      {"made read-only", [](const fs::path& lock_file, const fs::path&) { fs::permissions(lock_file, fs::perms::owner_read); }},
      {"linked into a copy of the folder",
       [](const fs::path& lock_file, const fs::path& outside) {
         fs::create_hard_link(lock_file, outside / "launcher.lock");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.root_only && !root()) continue;
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(home / "outside");
    auto holder = try_acquire(folder);
    ASSERT_TRUE(holder && holder->lock);
    row.change(folder / "launcher.lock", home / "outside");

    for (int start = 0; start < 3; ++start) EXPECT_EQ(state_of(folder), "held");
    EXPECT_EQ(moved_entries(folder), std::vector<std::string>{});
    struct stat held {};
    ASSERT_EQ(::fstat(holder->lock->fd(), &held), 0);
    const struct stat named = status_of(folder / "launcher.lock");
    EXPECT_TRUE(named.st_dev == held.st_dev && named.st_ino == held.st_ino) << "the held file keeps its name";
  }
}

// A lock file with a second name in another profile's folder (a copy made with cp -al, or by a
// backup or sync tool that links files) is that profile's as much as this one's. This folder's
// start takes a lock file of its own, whether the other profile's launcher runs or not, and the
// other profile's lock stands as it was.
TEST(InstanceLock, ALockFileSharedWithAnotherProfileIsMovedAsideEvenWhileThatProfileRuns) {
  for (const bool other_runs : {true, false}) {
    SCOPED_TRACE(other_runs ? "the other profile runs" : "the other profile does not run");
    const TempDir home;
    const fs::path folder = home / "this", other = home / "other";
    auto other_holder = try_acquire(other);
    ASSERT_TRUE(other_holder && other_holder->lock);
    if (!other_runs) other_holder->lock.reset();
    fs::create_directories(folder);
    fs::create_hard_link(other / "launcher.lock", folder / "launcher.lock");

    auto taken = try_acquire(folder);
    ASSERT_TRUE(taken) << taken.error();
    ASSERT_TRUE(taken->lock) << "this profile starts";
    EXPECT_EQ(taken->set_aside, std::vector<fs::path>{folder / "launcher.lock.moved-1"});
    EXPECT_TRUE(same_file(folder / "launcher.lock.moved-1", other / "launcher.lock"));
    EXPECT_TRUE(is_folders_lock_file(folder / "launcher.lock"));
    EXPECT_EQ(state_of(folder), "held");
    EXPECT_EQ(state_of(other), other_runs ? "held" : "free") << "the other profile is as it was";
    EXPECT_EQ(moved_entries(other), std::vector<std::string>{});
    EXPECT_TRUE(same_file(folder / "launcher.lock.moved-1", other / "launcher.lock"))
        << "the other profile keeps its lock file, which still has this folder's moved name";
  }
}

// A backup that links the live folder's files (cp -al into a snapshot) gives the lock file a
// second name every time it runs; the folder that the file came from keeps it, held or not, and
// never piles up moved entries.
TEST(InstanceLock, ALockFileThatABackupLinkedStaysThisFoldersOwn) {
  const TempDir home;
  const fs::path folder = home / "app";
  auto holder = try_acquire(folder);
  ASSERT_TRUE(holder && holder->lock);
  for (int backup = 0; backup < 5; ++backup) {
    fs::create_directories(home / ("backup-" + std::to_string(backup)));
    fs::create_hard_link(folder / "launcher.lock", home / ("backup-" + std::to_string(backup)) / "launcher.lock");
    EXPECT_EQ(state_of(folder), "held");
    holder->lock.reset();
    auto again = try_acquire(folder);
    ASSERT_TRUE(again && again->lock);
    EXPECT_TRUE(again->set_aside.empty());
    holder = std::move(again);
  }
  EXPECT_EQ(status_of(folder / "launcher.lock").st_nlink, 6u);
  EXPECT_EQ(moved_entries(folder), std::vector<std::string>{});
  EXPECT_EQ(state_of(home / "backup-0"), "free") << "a start in the snapshot takes a file of its own";
  EXPECT_EQ(moved_entries(home / "backup-0"), std::vector<std::string>{"launcher.lock.moved-1"});
  EXPECT_EQ(state_of(folder), "held");
}

// Whose files the folder holds is told by the folder's owner, not by the user this start runs
// as: on network file systems whose owners do not map every file shows one owner that is not the
// effective user, and a start as root with the player's home (sudo -E) runs as another user.
TEST(InstanceLock, JudgesTheLockFileByTheFolderOwner) {
  if (!root()) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t owner = 65534;
  struct Row {
    std::string name;
    uid_t lock_file_owner;
    bool moved;
  };
  const Row rows[] = {
      {"a lock file of the folder's owner", owner, false},
      {"a lock file of this user in another user's folder", 0, true},
      {"a lock file of a third user", 65533, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
    write_file_bytes(folder / "launcher.lock", "");
    ASSERT_EQ(::chown((folder / "launcher.lock").c_str(), row.lock_file_owner, row.lock_file_owner), 0);
    const auto first_file = status_of(folder / "launcher.lock").st_ino;

    auto taken = try_acquire(folder);
    ASSERT_TRUE(taken && taken->lock) << (taken ? "" : taken.error());
    EXPECT_EQ(taken->set_aside.size(), row.moved ? 1u : 0u);
    EXPECT_EQ(status_of(folder / "launcher.lock").st_ino == first_file, !row.moved);
    EXPECT_EQ(status_of(folder / "launcher.lock").st_uid, owner) << "a fresh lock file is the folder owner's";
    EXPECT_EQ(state_of(folder), "held");
    taken->lock.reset();
    // Every later start, as root or as the owner, finds the folder's own lock file.
    for (int start = 0; start < 20; ++start) EXPECT_EQ(state_of(folder), "free");
    EXPECT_EQ(moved_entries(folder).size(), row.moved ? 1u : 0u);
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
    std::size_t moved;       // entries moved aside by all the starts together
    bool root_only = false;  // only root can give a file or a folder away
  };
  const Row rows[] = {
      {"nothing", [](const fs::path&) {}, 0},
      {"nothing, in another user's folder",
       [](const fs::path& folder) { ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); }, 0, true},
      {"a link", [](const fs::path& folder) { fs::create_symlink("elsewhere", folder / "launcher.lock"); }, 1},
      {"a folder", [](const fs::path& folder) { fs::create_directories(folder / "launcher.lock"); }, 1},
      {"a file with a second name",
       [](const fs::path& folder) {
         write_file_bytes(folder / "elsewhere", "");
         fs::create_hard_link(folder / "elsewhere", folder / "launcher.lock");
       },
       1},
      {"a read-only file",
       [](const fs::path& folder) {
         write_file_bytes(folder / "launcher.lock", "");
         fs::permissions(folder / "launcher.lock", fs::perms::owner_read);
       },
       root() ? 0u : 1u},  // root writes it all the same
      {"another user's file",
       [](const fs::path& folder) {
         write_file_bytes(folder / "launcher.lock", "");
         ASSERT_EQ(::chown((folder / "launcher.lock").c_str(), 65534, 65534), 0);
       },
       1, true},
  };
  for (const Row& row : rows) {
    if (row.root_only && !root()) continue;
    for (int round = 0; round < 20; ++round) {
      const TempDir home;
      fs::create_directories(home / "app");
      row.make(home / "app");
      EXPECT_EQ(race_for_the_lock(home / "app", 6), "HHHHHL") << row.name << ", round " << round;
      EXPECT_EQ(moved_entries(home / "app").size(), row.moved) << row.name << ", round " << round;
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
    const auto taken = try_acquire(home / "app");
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
    const auto taken = try_acquire(home / "app");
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
  auto held = try_acquire(folder).value().lock;
  ASSERT_TRUE(held);
  auto other_folder = try_acquire(home / "other").value().lock;
  ASSERT_TRUE(other_folder);
  const UniqueFd other_file(::open("/dev/null", O_RDONLY | O_CLOEXEC));

  const std::string not_the_lock[] = {"",   "x",  "-1", "0",           "2",
                                      " 9", "9 ", "+9", "99999999999", std::to_string(other_file.get()),
                                      std::to_string(other_folder->fd())};
  for (const std::string& text : not_the_lock) EXPECT_FALSE(adopt(folder, text)) << "'" << text << "'";
  EXPECT_TRUE(is_open(other_file.get())) << "a descriptor that is not the lock file is left alone";
  EXPECT_TRUE(is_open(other_folder->fd()));

  // The lock file opened afresh, as anyone may: the holder's lock stands against it.
  const int stranger = ::open((folder / "launcher.lock").c_str(), O_RDONLY);
  ASSERT_GE(stranger, 0);
  EXPECT_FALSE(adopt(folder, std::to_string(stranger)));
  EXPECT_FALSE(is_open(stranger)) << "a descriptor of the lock file that failed is closed";

  // The holder's own description, as exec passes it on.
  const int kept = ::dup(held->fd());
  auto adopted = adopt(folder, std::to_string(kept));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->fd(), kept);
  EXPECT_EQ(::fcntl(kept, F_GETFD), FD_CLOEXEC) << "nothing the new run starts inherits it";
  held.reset();
  EXPECT_EQ(state_of(folder), "held") << "the lock was never free";
  adopted.reset();
  EXPECT_EQ(state_of(folder), "free");
}

// A launcher's lock file changed behind its back so that a later start cannot probe it: made
// unreadable, given away and made unreadable, replaced by a link to another running profile's lock
// file, or removed and something else put in its place. The running launcher answers on its
// socket: the start is a second start, nothing is moved, and the launcher keeps its socket. With
// no launcher to answer, the entry is moved aside.
TEST(InstanceLock, AsksTheLaunchersSocketBeforeMovingAsideWhatItCannotProbe) {
  struct Row {
    std::string name;
    std::function<void(const fs::path& lock_file, const fs::path& other_profile)> change;
    bool root_only = false;
  };
  const Row rows[] = {
      {"made unreadable", [](const fs::path& lock_file, const fs::path&) { fs::permissions(lock_file, fs::perms::none); }},
      {"given to another user and made unreadable",
       [](const fs::path& lock_file, const fs::path&) {
         ASSERT_EQ(::chown(lock_file.c_str(), another_user, another_user), 0);
         fs::permissions(lock_file, fs::perms::none);
       },
       true},
      {"replaced by a link to another running profile's lock file",
       [](const fs::path& lock_file, const fs::path& other_profile) {
         // As `ln -f` does it: a new name, then renamed over the old one.
         fs::create_hard_link(other_profile / "launcher.lock", lock_file.parent_path() / "new-link");
         fs::rename(lock_file.parent_path() / "new-link", lock_file);
       }},
      {"removed, and a folder put in its place",
       [](const fs::path& lock_file, const fs::path&) {
         fs::remove(lock_file);
         fs::create_directories(lock_file);
       }},
  };
  for (const bool launcher_runs : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name + (launcher_runs ? ", its launcher runs" : ", no launcher runs"));
      if (row.root_only && !root()) continue;
      const TempDir home;
      const fs::path folder = home / "app";
      auto other_profile = try_acquire(home / "other");
      ASSERT_TRUE(other_profile && other_profile->lock);
      auto holder = try_acquire(folder);
      ASSERT_TRUE(holder && holder->lock);
      auto socket = bind_present_socket(folder);
      ASSERT_TRUE(socket) << socket.error();
      if (!launcher_runs) {
        holder->lock.reset();
        socket->fd.reset();  // a leftover: bound by nobody any more
      }
      row.change(folder / "launcher.lock", home / "other");

      // Root opens whatever it likes: the later start runs as root without that power, as the
      // launcher's own user, who cannot open a file of mode 000.
      std::string found;
      int pipe_ends[2];
      ASSERT_EQ(::pipe(pipe_ends), 0);
      run_without_file_access_override([&] {
        const std::string state = state_of(folder);
        (void)!::write(pipe_ends[1], state.data(), state.size());
        return 0;
      });
      ::close(pipe_ends[1]);
      char bytes[256];
      for (ssize_t got; (got = ::read(pipe_ends[0], bytes, sizeof bytes)) > 0;) found.append(bytes, got);
      ::close(pipe_ends[0]);

      if (launcher_runs) {
        EXPECT_EQ(found, "held");
        EXPECT_EQ(moved_entries(folder), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_socket(present_socket_path(folder))) << "the launcher's socket stays";
      } else {
        EXPECT_EQ(found, "free");
        EXPECT_EQ(moved_entries(folder), std::vector<std::string>{"launcher.lock.moved-1"});
      }
      EXPECT_EQ(state_of(home / "other"), "held") << "the other profile keeps its lock";
    }
  }
}

// Something that may be a launcher holding the entry, but cannot be asked (a bound socket of
// another user): the start can tell neither way, moves nothing and takes no lock.
TEST(InstanceLock, NeitherMovesNorLocksWhenWhatMayHoldTheEntryCannotBeAsked) {
  if (!root()) GTEST_SKIP() << "only root can give the socket to another user";
  const TempDir home;
  const fs::path folder = home / "app";
  fs::create_directories(folder / "launcher.lock");
  auto socket = bind_present_socket(folder);
  ASSERT_TRUE(socket) << socket.error();
  ASSERT_EQ(::chown(present_socket_path(folder).c_str(), another_user, another_user), 0);
  ASSERT_EQ(::chown((folder / "launcher.lock").c_str(), another_user, another_user), 0);

  const auto taken = try_acquire(folder);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_FALSE(taken->lock);
  ASSERT_TRUE(taken->undecided);
  EXPECT_EQ(taken->undecided->entry, folder / "launcher.lock");
  EXPECT_EQ(taken->undecided->owner, another_user);
  EXPECT_EQ(moved_entries(folder), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_directory(folder / "launcher.lock"));
}

// A launcher that runs where the folder gave it no lock (its file system keeps none), or whose
// lock file was removed behind its back, answers on its socket or holds the folder's claim: a
// start that takes the lock file all the same is a second start.
TEST(InstanceLock, ALaunchersSocketOrClaimMakesASecondStartOfTheLockFilesHolder) {
  for (const bool by_claim : {false, true}) {
    SCOPED_TRACE(by_claim ? "the folder's claim" : "the socket");
    const TempDir home;
    const fs::path folder = home / "app";
    fs::create_directories(folder);
    std::optional<PresentSocket> socket;
    std::optional<FolderClaim> claim;
    if (by_claim) {
      struct stat status {};
      ASSERT_EQ(::stat(folder.c_str(), &status), 0);
      claim = std::move(FolderClaim::take(status).value());
      ASSERT_TRUE(claim);
    } else {
      socket = bind_present_socket(folder).value();
    }
    EXPECT_EQ(state_of(folder), "held");
    EXPECT_EQ(moved_entries(folder), std::vector<std::string>{});
    if (socket) {
      EXPECT_TRUE(fs::is_socket(present_socket_path(folder)));
    }
    socket.reset();
    claim.reset();
    EXPECT_EQ(state_of(folder), "free") << "once it has gone";
  }
}

// A launcher that ran before this version took over its lock after a self-update without writing
// the mark; a backup that links the file later must not have the folder's own starts move it.
TEST(InstanceLock, TakingOverALockMarksItsFile) {
  const TempDir home;
  const fs::path folder = home / "app";
  auto held = try_acquire(folder).value().lock;
  ASSERT_TRUE(held);
  ASSERT_EQ(::ftruncate(held->fd(), 0), 0);  // as an earlier version left it
  auto adopted = adopt(folder, std::to_string(::dup(held->fd())));
  ASSERT_TRUE(adopted);
  held.reset();
  EXPECT_FALSE(read_file_bytes(folder / "launcher.lock").empty());
  fs::create_directories(home / "backup");
  fs::create_hard_link(folder / "launcher.lock", home / "backup/launcher.lock");
  EXPECT_EQ(state_of(folder), "held");
  EXPECT_EQ(moved_entries(folder), std::vector<std::string>{});
}

// On a file system mounted read-only the lock file cannot be opened for writing; a lock needs no
// write, and nothing there can be moved aside: the start locks the file it can read.
TEST(InstanceLock, LocksTheLockFileOfAReadOnlyFileSystem) {
  const TempDir home;
  const fs::path folder = home / "app";
  ASSERT_TRUE(try_acquire(folder).value().lock);  // the lock file exists, free
  const int result = run_without_file_access_override([&] {
    // A mount namespace of this child's own, in which the folder is a read-only mount.
    if (!enter_private_mounts() || ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return 10;
    if (::open((folder / "probe").c_str(), O_WRONLY | O_CREAT, 0600) >= 0 || errno != EROFS) return 11;
    auto taken = try_acquire(folder);
    if (!taken) return 1;
    if (!taken->lock) return 2;
    return state_of(folder) == "held" ? 0 : 3;
  });
  if (result == 10) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(result, 0);
}

}  // namespace
