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

#include "core/free_name.hpp"
#include "core/no_replace_rename.hpp"
#include "core/unique_fd.hpp"
#include "desktop/set_aside.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

class RefusedRenameFlags {
 public:
  RefusedRenameFlags() { ::setenv("ROZAVUDI_REFUSED_RENAME_FLAGS", "1", 1); }
  ~RefusedRenameFlags() { ::unsetenv("ROZAVUDI_REFUSED_RENAME_FLAGS"); }
};

void make_socket(const fs::path& path) {
  const int socket = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(socket);
}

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
    for (const Kind* taken : {static_cast<const Kind*>(nullptr), &kinds[0], &kinds[2], &kinds[3]}) {
      SCOPED_TRACE(from.name + " onto " + (taken ? taken->name : "a free name"));
      const TempDir dir;
      from.make(dir / "from");
      if (taken) taken->make(dir / "to");
      const std::vector<std::string> before_to = taken ? tree_of(dir / "to") : std::vector<std::string>{};
      const int error = core::rename_without_replacing(AT_FDCWD, (dir / "from").c_str(), AT_FDCWD, (dir / "to").c_str());
      if (taken) {
        EXPECT_EQ(error, EEXIST);
        EXPECT_TRUE(from.is(dir / "from")) << "the entry stays where it was";
        EXPECT_TRUE(taken->is(dir / "to")) << "what holds the name stays";
        EXPECT_EQ(tree_of(dir / "to"), before_to);
      } else {
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "from")));
        EXPECT_TRUE(from.is(dir / "to"));
      }
    }
  }
}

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
  const auto saved = core::rename_to_free_name(dir / "part", dir.path(), "Game.deb");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->filename(), "Game (1).deb");
  EXPECT_EQ(read_file_bytes(dir / "Game.deb"), "the player's");
}

}  // namespace
