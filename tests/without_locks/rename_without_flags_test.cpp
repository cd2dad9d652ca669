// Moving entries aside on a file system that takes no rename flags (NFS, CIFS, FUSE): this
// program's renameat2 refuses RENAME_NOREPLACE as they do (support/refused_flock), and still
// nothing that holds a name is ever replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <latch>
#include <thread>

#include "core/free_name.hpp"
#include "core/no_replace_rename.hpp"
#include "core/unique_fd.hpp"
#include "desktop/set_aside.hpp"
#include "support/other_user.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Sets the variable for as long as the object lives and unsets it in its destructor, so a test
// that fails an assertion part way still leaves later tests with the flags as before.
class RefusedRenameFlags {
 public:
  RefusedRenameFlags() { ::setenv("ROZAVUDI_REFUSED_RENAME_FLAGS", "1", 1); }
  ~RefusedRenameFlags() { ::unsetenv("ROZAVUDI_REFUSED_RENAME_FLAGS"); }
};

// Binding a datagram socket leaves a socket entry at `path`; closing the descriptor afterwards
// keeps that entry, which is what the test then moves. The assertion inside returns only from this
// function, not from the test.
void make_socket(const fs::path& path) {
  const int socket = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(socket);
}

// Each of the five kinds is moved once onto a free name and once onto each of three taken names (a
// file, a folder, an empty folder), twenty cases in all, each in a fresh directory.
TEST(RenameWithoutFlags, MovesEveryKindOfEntryAndReplacesNothing) {
  const RefusedRenameFlags refused;
  struct Kind {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> is;
  };
  const Kind kinds[] = {
      {"a file", [](const fs::path& path) { write_file_bytes(path, "moved"); },
       [](const fs::path& path) { return read_file_bytes(path) == "moved"; }},
      {"a link", [](const fs::path& path) { fs::create_symlink("nowhere", path); },
       [](const fs::path& path) { return fs::is_symlink(path) && fs::read_symlink(path) == "nowhere"; }},
      {"a folder", [](const fs::path& path) { write_file_bytes(path / "inside", "moved"); },
       [](const fs::path& path) { return read_file_bytes(path / "inside") == "moved"; }},
      {"an empty folder", [](const fs::path& path) { fs::create_directory(path); },
       [](const fs::path& path) { return fs::is_directory(fs::symlink_status(path)) && fs::is_empty(path); }},
      {"a socket", make_socket, [](const fs::path& path) { return fs::is_socket(fs::symlink_status(path)); }},
  };
  for (const Kind& from : kinds) {
    // A null pointer stands for a free name; entries 0, 2 and 3 of `kinds` are the file, the
    // folder and the empty folder that can hold the target name.
    for (const Kind* taken : {static_cast<const Kind*>(nullptr), &kinds[0], &kinds[2], &kinds[3]}) {
      SCOPED_TRACE(from.name + " onto " + (taken ? taken->name : "a free name"));
      const TempDir dir;
      from.make(dir / "from");
      if (taken) taken->make(dir / "to");
      // The target's tree is taken before the rename so that a refused move can be checked to have
      // put nothing into a folder that holds the name.
      const std::vector<std::string> before_to = taken ? tree_of(dir / "to") : std::vector<std::string>{};
      // The call gives an errno value: 0 when moved, EEXIST when the name was taken.
      const int error = core::rename_without_replacing(AT_FDCWD, (dir / "from").c_str(), AT_FDCWD, (dir / "to").c_str());
      if (taken) {
        EXPECT_EQ(error, EEXIST);
        EXPECT_TRUE(from.is(dir / "from")) << "the entry stays where it was";
        EXPECT_TRUE(taken->is(dir / "to")) << "what holds the name stays";
        EXPECT_EQ(tree_of(dir / "to"), before_to);
      } else {
        EXPECT_EQ(error, 0);
        // symlink_status, so that a moved link is not followed to its missing target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "from")));
        EXPECT_TRUE(from.is(dir / "to"));
      }
    }
  }
}

// set_aside picks the first free "moved-N" name: "moved-1" is already taken here, so the folder
// goes whole to "moved-2" and the older entry is left alone.
TEST(RenameWithoutFlags, SetsEntriesAsideAndSavesUnderFreeNames) {
  const RefusedRenameFlags refused;
  const TempDir dir;
  write_file_bytes(dir / "launcher.lock/kept", "kept");
  write_file_bytes(dir / "launcher.lock.moved-1", "older");
  const core::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto moved = desktop::set_aside(folder.get(), "launcher.lock");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, "launcher.lock.moved-2");
  EXPECT_EQ(read_file_bytes(dir / "launcher.lock.moved-2/kept"), "kept");
  EXPECT_EQ(read_file_bytes(dir / "launcher.lock.moved-1"), "older");

  write_file_bytes(dir / "Game.deb", "the player's");
  write_file_bytes(dir / "part", "downloaded");
  // "Game.deb" is taken, so the number goes between the stem and the extension: "Game (1).deb".
  const auto saved = core::rename_to_free_name(dir / "part", dir.path(), "Game.deb");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->filename(), "Game (1).deb");
  EXPECT_EQ(read_file_bytes(dir / "Game.deb"), "the player's");
}

// The player's start moves root's file out of the player's own folder, where the system refuses
// to link another user's file (fs.protected_hardlinks, Debian's default): the move needs no link.
TEST(RenameWithoutFlags, SetsAsideAnotherUsersFileWithoutLinkingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a player";
  const RefusedRenameFlags refused;
  const TempDir dir;
  // The folder is the other user's, so that user may rename entries in it, even root's file.
  ASSERT_EQ(::chown(dir.path().c_str(), another_user, another_user), 0);
  write_file_bytes(dir / "launcher.lock", "root's");
  ::chmod((dir / "launcher.lock").c_str(), 0600);
  const int moved = run_as_user(another_user, [&] {
    const core::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto aside = desktop::set_aside(folder.get(), "launcher.lock");
    // The result holds an optional name; only a present name equal to "launcher.lock.moved-1"
    // gives 0.
    return aside && *aside && **aside == "launcher.lock.moved-1" ? 0 : 1;
  });
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(tree_of(dir.path()), std::vector<std::string>{"launcher.lock.moved-1"});
  struct stat status {};
  ASSERT_EQ(::stat((dir / "launcher.lock.moved-1").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  // One link and root as owner: the file was renamed, not linked to a new name and then unlinked
  // from the old one.
  EXPECT_EQ(status.st_nlink, 1u);
}

// Two starts move one entry aside while a third makes a fresh file under the name. The second
// mover never removes a name that the first has moved the entry from: the fresh file that stands
// there by then keeps its name, the moved entry has one name only, and every file keeps exactly
// one name, whichever of them each rename took.
TEST(RenameWithoutFlags, MovesRacingForOneNameLoseNoFileAndGiveNoneTwoNames) {
  const RefusedRenameFlags refused;
  // Five hundred rounds, so that many interleavings of the two movers and the creator are tried.
  for (int round = 0; round < 500; ++round) {
    const TempDir dir;
    write_file_bytes(dir / "launcher.lock", "old");
    const core::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const core::UniqueFd old(::open((dir / "launcher.lock").c_str(), O_RDONLY | O_CLOEXEC));
    core::UniqueFd fresh;
    // Three arrivals: the two movers and this thread are let go at the same moment.
    std::latch start(3);
    {
      std::jthread movers[] = {std::jthread([&] {
                                 start.arrive_and_wait();
                                 (void)desktop::set_aside(folder.get(), "launcher.lock");
                               }),
                               std::jthread([&] {
                                 start.arrive_and_wait();
                                 (void)desktop::set_aside(folder.get(), "launcher.lock");
                               })};
      start.arrive_and_wait();
      // The name is taken until a mover has moved the old file, so the exclusive create is retried
      // up to a thousand times; it may never succeed, and `fresh` then stays empty.
      for (int tries = 0; tries < 1000 && !fresh; ++tries)
        fresh = core::UniqueFd(::openat(folder.get(), "launcher.lock", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    }
    struct stat status {};
    ASSERT_EQ(::fstat(old.get(), &status), 0);
    // The old file is checked through its descriptor, since which name it ended under depends on
    // which rename won.
    ASSERT_EQ(status.st_nlink, 1u) << "round " << round << ": the moved file has " << status.st_nlink << " names";
    if (fresh) {
      ASSERT_EQ(::fstat(fresh.get(), &status), 0);
      ASSERT_EQ(status.st_nlink, 1u) << "round " << round << ": the fresh file has " << status.st_nlink << " names";
    }
    std::size_t files = 0;
    // Names starting with "launcher.lock" include the "moved-N" ones: the old file plus the fresh
    // one when it was made.
    for (const std::string& name : names_in(dir.path())) files += name.starts_with("launcher.lock") ? 1 : 0;
    ASSERT_EQ(files, fresh ? 2u : 1u) << "round " << round;
  }
}

}  // namespace
