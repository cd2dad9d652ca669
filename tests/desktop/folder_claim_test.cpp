// The claim on a config folder where the folder gives no lock: one holder at a time, let go of
// with the process, and told apart from a claim that another user holds.
#include "desktop/folder_claim.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/other_user.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

struct stat status_of(const fs::path& folder) {
  struct stat status {};
  ::stat(folder.c_str(), &status);
  return status;
}

std::string state_of(const struct stat& folder) {
  const auto taken = FolderClaim::take(folder);
  if (!taken) return "failed: " + taken.error();
  return *taken ? "free" : "held";
}

TEST(FolderClaim, OneHolderPerFolderUntilItsProcessLetsGo) {
  const TempDir home;
  fs::create_directories(home / "app");
  fs::create_directories(home / "other");
  const struct stat folder = status_of(home / "app");
  EXPECT_EQ(FolderClaim::ask(folder), LauncherAnswer::silent);
  auto claim = FolderClaim::take(folder);
  ASSERT_TRUE(claim && *claim) << (claim ? "" : claim.error());
  EXPECT_EQ(FolderClaim::ask(folder), LauncherAnswer::answered);
  EXPECT_EQ(state_of(folder), "held");
  EXPECT_EQ(state_of(status_of(home / "other")), "free") << "another folder has a claim of its own";

  // A holder killed outright leaves nothing behind: the kernel lets go of the name with it.
  claim->reset();
  std::fflush(nullptr);
  int taken[2];
  ASSERT_EQ(::pipe(taken), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    auto held = FolderClaim::take(folder);
    (void)!::write(taken[1], held && *held ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(taken[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(state_of(folder), "held");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(state_of(folder), "free");
  ::close(taken[0]);
  ::close(taken[1]);
}

// The names are seen by every user of the machine: one that another user took first is no
// launcher of this folder, and no start takes it for one.
TEST(FolderClaim, AClaimOfAnotherUserIsNoLauncher) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take the name as another user";
  const TempDir home;
  fs::create_directories(home / "app");
  const struct stat folder = status_of(home / "app");
  int taken[2], done[2];
  ASSERT_EQ(::pipe(taken), 0);
  ASSERT_EQ(::pipe(done), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(taken[0]);
    ::close(done[1]);
    const int code = run_as_user(another_user, [&] {
      auto held = FolderClaim::take(folder);
      (void)!::write(taken[1], held && *held ? "y" : "n", 1);
      char byte;
      (void)!::read(done[0], &byte, 1);
      return 0;
    });
    ::_exit(code);
  }
  ::close(taken[1]);
  ::close(done[0]);
  char byte = 0;
  ASSERT_EQ(::read(taken[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(FolderClaim::ask(folder), LauncherAnswer::silent) << "no launcher of this folder holds it";
  EXPECT_EQ(state_of(folder), "failed: Another user holds the launcher's claim on its folder.");
  ::close(done[1]);
  ::waitpid(child, nullptr, 0);
  ::close(taken[0]);
}

// Every start that asks leaves a connection behind; the holder takes them, so that the queue
// never fills and every later start still gets its answer.
TEST(FolderClaim, StartsThatAskNeverFillTheHoldersQueue) {
  const TempDir home;
  fs::create_directories(home / "app");
  const struct stat folder = status_of(home / "app");
  auto claim = FolderClaim::take(folder);
  ASSERT_TRUE(claim && *claim);
  for (int start = 0; start < 1000; ++start) {
    ASSERT_EQ(FolderClaim::ask(folder), LauncherAnswer::answered) << "start " << start;
    take_connections((*claim)->fd());
  }
  const int waiting = ::accept4((*claim)->fd(), nullptr, nullptr, SOCK_CLOEXEC);
  EXPECT_EQ(waiting, -1) << "nothing was left waiting";
  EXPECT_EQ(errno, EAGAIN);
}

// The restart after a self-update keeps the claim open across exec and names it in the
// environment; anyone can set that variable, so only the claim of this folder that this process
// holds counts.
TEST(FolderClaim, TakesOverOnlyThisFoldersClaimThatThisProcessHolds) {
  const TempDir home;
  fs::create_directories(home / "app");
  fs::create_directories(home / "other");
  const struct stat folder = status_of(home / "app");
  auto claim = FolderClaim::take(folder);
  auto other = FolderClaim::take(status_of(home / "other"));
  ASSERT_TRUE(claim && *claim && other && *other);
  const core::UniqueFd file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const core::UniqueFd unbound(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::string not_the_claim[] = {"",
                                       "x",
                                       "0",
                                       "2",
                                       " 9",
                                       std::to_string(file.get()),
                                       std::to_string(unbound.get()),
                                       std::to_string((*other)->fd())};
  for (const std::string& text : not_the_claim) {
    EXPECT_FALSE(FolderClaim::adopt(folder, text)) << "'" << text << "'";
  }
  EXPECT_NE(::fcntl((*other)->fd(), F_GETFD), -1) << "a descriptor that is not this claim is left alone";

  const int kept = ::dup((*claim)->fd());
  auto adopted = FolderClaim::adopt(folder, std::to_string(kept));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(::fcntl(kept, F_GETFD), FD_CLOEXEC) << "nothing the new run starts inherits it";
  claim->reset();
  EXPECT_EQ(state_of(folder), "held") << "the claim was never free";
  adopted.reset();
  EXPECT_EQ(state_of(folder), "free");
}

}  // namespace
