#include "desktop/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
  return *taken ? "free" : "held";
}

TEST(InstanceLock, HoldsOneLockPerFolderUntilItIsDropped) {
  const TempDir home;
  const fs::path folder = home / "config/com.example.launcher";
  auto first = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(*first) << "the folder is made, then locked";
  EXPECT_EQ(fs::status(folder / "launcher.lock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(state_of(folder), "held");
  EXPECT_EQ(state_of(home / "config/another"), "free") << "another folder has a lock of its own";
  first->reset();
  EXPECT_EQ(state_of(folder), "free");
}

TEST(InstanceLock, NeverFollowsALinkInPlaceOfTheLockFile) {
  const TempDir home;
  fs::create_directories(home / "app");
  fs::create_symlink(home / "elsewhere", home / "app/launcher.lock");
  const auto taken = InstanceLock::try_acquire(home / "app");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "Could not open the launcher's lock file: Too many levels of symbolic links.");
  EXPECT_FALSE(fs::exists(home / "elsewhere"));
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
    ::_exit(taken && *taken && (*taken)->fd() >= 3 ? 0 : 1);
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
  auto held = InstanceLock::try_acquire(folder).value();
  ASSERT_TRUE(held);
  auto other_folder = InstanceLock::try_acquire(home / "other").value();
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
