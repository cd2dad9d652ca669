// Locked temporary items and the clean-up of unlocked leftovers, in a folder of the test's own:
// what goes, what stays, and that an item is never taken from the process that is making it.
#include "core/locked_temporary.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

const TemporaryNaming naming{".Game.deb.", ".part"};

// Every entry below `folder`, relative and sorted.
std::vector<std::string> tree_of(const fs::path& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    entries.push_back(it->path().lexically_relative(folder).string());
  std::ranges::sort(entries);
  return entries;
}

// Whether another open file description could lock the item now.
bool lockable(const fs::path& item) {
  const int fd = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

const char* kind_name(TemporaryKind kind) { return kind == TemporaryKind::file ? "file" : "folder"; }

TEST(TemporaryNaming, MatchesItsPrefixSixLettersOrDigitsAndItsSuffix) {
  struct Row {
    const char* name;
    bool matches;
  };
  const Row rows[] = {
      {".Game.deb.a1B2c3.part", true},   {".Game.deb.000000.part", true},    {".Game.deb.a1B2c.part", false},
      {".Game.deb.a1B2c3d.part", false}, {".Game.deb.a1-2c3.part", false},   {".Game.deb.a1B2c3.par", false},
      {"Game.deb.a1B2c3.part", false},   {".Game.deb.a1B2c3.part.x", false}, {".game.deb.a1B2c3.part", false},
  };
  for (const Row& row : rows) EXPECT_EQ(naming.matches(row.name), row.matches) << row.name;
}

TEST(LockedTemporary, IsNewLockedWhileHeldAndRemovedOrKept) {
  for (const TemporaryKind kind : {TemporaryKind::file, TemporaryKind::folder}) {
    const TempDir folder;
    auto item = LockedTemporary::create(folder.path(), naming, kind);
    ASSERT_TRUE(item) << kind_name(kind) << ": " << item.error();
    EXPECT_EQ(item->path().parent_path(), folder.path()) << kind_name(kind);
    EXPECT_TRUE(naming.matches(item->path().filename().string())) << item->path();
    struct stat info {};
    ASSERT_EQ(::lstat(item->path().c_str(), &info), 0);
    EXPECT_EQ(kind == TemporaryKind::file ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode), true) << kind_name(kind);
    EXPECT_EQ(info.st_mode & 0777, kind == TemporaryKind::file ? 0600u : 0700u) << kind_name(kind);
    EXPECT_FALSE(lockable(item->path())) << kind_name(kind) << ": locked while it is held";

    auto second = LockedTemporary::create(folder.path(), naming, kind);
    ASSERT_TRUE(second);
    EXPECT_NE(second->path(), item->path()) << kind_name(kind) << ": a fresh name each time";
    if (kind == TemporaryKind::folder) write_file_bytes(item->path() / "inner/piece", "bytes");
    const fs::path removed = item->path();
    item->remove();
    EXPECT_FALSE(fs::exists(removed)) << kind_name(kind);

    const fs::path kept = second->path();
    second->keep();
    EXPECT_TRUE(fs::exists(kept)) << kind_name(kind);
    EXPECT_TRUE(lockable(kept)) << kind_name(kind) << ": the lock went with keep()";
    second->remove();
    EXPECT_TRUE(fs::exists(kept)) << kind_name(kind) << ": a kept item is no longer the holder's to remove";
  }
}

TEST(LockedTemporary, RemovesOnlyWhatStillHasItsName) {
  // The holder's file was renamed to its final place and something else took the name: dropping
  // the holder leaves both.
  const TempDir folder;
  fs::path other;
  {
    auto item = LockedTemporary::create(folder.path(), naming, TemporaryKind::file);
    ASSERT_TRUE(item);
    fs::rename(item->path(), folder / "Game.deb");
    other = folder.write(item->path().filename().string(), "someone else's");
  }
  EXPECT_EQ(tree_of(folder.path()), (std::vector<std::string>{other.filename().string(), "Game.deb"}));
}

TEST(UnlockedLeftovers, OnlyUnlockedItemsOfTheNamingAndKindGo) {
  for (const TemporaryKind kind : {TemporaryKind::file, TemporaryKind::folder}) {
    const TempDir folder;
    const TempDir elsewhere({"saves/slot1.dat"});
    const bool files = kind == TemporaryKind::file;
    // Left by killed processes: unlocked items of the naming and kind.
    const std::vector<std::string> leftovers = {".Game.deb.k1LLed.part", ".Game.deb.000000.part"};
    for (const std::string& name : leftovers) {
      if (files) folder.write(name, "half a package");
      else folder.write(name + "/inner/piece", "half a package");
    }
    if (!files) fs::create_directory_symlink(elsewhere / "saves", folder / (leftovers[0] + "/inner/saves"));
    // In use: locked by its holder.
    auto held = LockedTemporary::create(folder.path(), naming, kind);
    ASSERT_TRUE(held);
    if (!files) write_file_bytes(held->path() / "piece", "a quarter");
    // Named like ours but not ours to remove: the other kind, links, a second link to a file, a
    // folder that holds nothing, names of other shapes.
    if (files) folder.write(".Game.deb.F0lder.part/kept", "kept");
    else folder.write(".Game.deb.F1le00.part", "kept");
    fs::create_symlink(elsewhere / "saves/slot1.dat", folder / ".Game.deb.L1nk00.part");
    fs::create_directory_symlink(elsewhere / "saves", folder / ".Game.deb.L1nk01.part");
    if (files) {
      folder.write("player-copy.deb", "the player's");
      fs::create_hard_link(folder / "player-copy.deb", folder / ".Game.deb.H4rd00.part");
      ASSERT_EQ(::mkfifo((folder / ".Game.deb.F1f000.part").c_str(), 0600), 0);
    } else {
      fs::create_directory(folder / ".Game.deb.Empty0.part");
    }
    for (const char* name : {".Game.deb.abc12.part", ".Game.deb.abc1234.part", "Game.deb", ".Game.deb.a1b2c3"})
      folder.write(name, "kept");
    // Another user's, where the test may hand one over.
    if (::geteuid() == 0) {
      const fs::path foreign = files ? folder.write(".Game.deb.0ther0.part", "kept")
                                     : folder.write(".Game.deb.0ther0.part/kept", "kept").parent_path();
      ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    std::vector<std::string> expected = tree_of(folder.path());
    std::erase_if(expected, [&](const std::string& entry) {
      return std::ranges::any_of(leftovers, [&](const std::string& name) { return entry.starts_with(name); });
    });
    const std::vector<std::string> elsewhere_before = tree_of(elsewhere.path());

    remove_unlocked_leftovers(folder.path(), kind, naming);

    EXPECT_EQ(tree_of(folder.path()), expected) << kind_name(kind);
    EXPECT_EQ(tree_of(elsewhere.path()), elsewhere_before) << kind_name(kind);
    EXPECT_EQ(elsewhere.read("saves/slot1.dat"), "saves/slot1.dat") << kind_name(kind);
    if (files) {
      EXPECT_EQ(folder.read("player-copy.deb"), "the player's");
    }
  }
}

TEST(UnlockedLeftovers, AnItemBeingMadeIsNeverTakenFromItsMaker) {
  // Makers make, use and remove items while another process cleans up over and over: an item
  // that is made but not yet locked must never be taken away under its maker. A file is swept
  // even when empty, so only the maker's check after its lock keeps it.
  for (const TemporaryKind kind : {TemporaryKind::file, TemporaryKind::folder}) {
    const TempDir folder;
    std::atomic<bool> makers_done = false;
    std::thread cleaner([&] {
      while (!makers_done) remove_unlocked_leftovers(folder.path(), kind, naming);
    });
    std::atomic<int> lost = 0;
    std::vector<std::thread> makers;
    for (int maker = 0; maker < 4; ++maker) {
      makers.emplace_back([&] {
        for (int round = 0; round < 500; ++round) {
          auto item = LockedTemporary::create(folder.path(), naming, kind);
          if (!item) {
            ++lost;
            continue;
          }
          const int file = kind == TemporaryKind::file
                               ? ::dup(item->fd())
                               : ::openat(item->fd(), "piece", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          if (file < 0 || ::write(file, "bytes", 5) != 5) ++lost;
          if (file >= 0) ::close(file);
          struct stat info {};
          if (::fstat(item->fd(), &info) != 0 || info.st_nlink == 0 || !fs::exists(item->path())) ++lost;
        }
      });
    }
    for (std::thread& maker : makers) maker.join();
    makers_done = true;
    cleaner.join();
    EXPECT_EQ(lost, 0) << kind_name(kind);
    EXPECT_TRUE(tree_of(folder.path()).empty()) << kind_name(kind) << ": every maker removed its own item";
  }
}

}  // namespace
