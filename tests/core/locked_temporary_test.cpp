// Locked temporary items, the clean-up of unlocked leftovers and the removal at exit of the items
// in use, in a folder of the test's own: what goes, what stays, and that an item is never taken
// from the process that is making it nor anything removed that is no longer the item.
#include "core/locked_temporary.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_facts.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

// Items named after what they hold, as a package's part files are: ".Game.deb.mark-XXXXXX.part".
const TemporaryNaming naming{.before_subject = ".", .mark = ".mark-", .suffix = ".part"};
const std::string subject = "Game.deb";

TemporaryItems items_in(const fs::path& folder, TemporaryKind kind) {
  return {.folder = folder, .naming = naming, .kind = kind};
}

const char* kind_name(TemporaryKind kind) { return kind == TemporaryKind::file ? "file" : "folder"; }

TEST(TemporaryNaming, MatchesItsMarkSixLettersOrDigitsAndItsSuffixAfterAnySubject) {
  const TemporaryNaming unnamed{.mark = "mark-"};
  struct Row {
    const TemporaryNaming* naming;
    const char* name;
    bool matches;
  };
  const Row rows[] = {
      {&naming, ".Game.deb.mark-a1B2c3.part", true},
      {&naming, ".Other.deb.mark-000000.part", true},  // a sweep takes every subject
      {&naming, ".x.mark-a1B2c3.part", true},
      {&naming, "...mark-a1B2c3.part", true},  // the subject "."
      {&naming, "..mark-a1B2c3.part", false},  // no subject
      {&naming, ".mark-a1B2c3.part", false},
      {&naming, ".Game.deb.mark-a1B2c.part", false},
      {&naming, ".Game.deb.mark-a1B2c3d.part", false},
      {&naming, ".Game.deb.mark-a1-2c3.part", false},
      {&naming, ".Game.deb.mark-a1B2c3.par", false},
      {&naming, ".Game.deb.mark-a1B2c3.part.x", false},
      {&naming, "Game.deb.mark-a1B2c3.part", false},  // not hidden
      {&naming, ".Game.deb.Mark-a1B2c3.part", false},
      // The player's own, however much they look like part files: no mark.
      {&naming, ".notes.backup.part", false},
      {&naming, ".thesis.draft1.part", false},
      {&naming, ".photos.tar.2024ab.part", false},
      {&naming, ".Game.deb.a1B2c3.part", false},
      {&unnamed, "mark-a1B2c3", true},
      {&unnamed, "mark-a1B2c", false},
      {&unnamed, "xmark-a1B2c3", false},
      {&unnamed, "mark-a1B2c3x", false},
      {&unnamed, "mark-a1B2c3d", false},
  };
  for (const Row& row : rows) EXPECT_EQ(row.naming->matches(row.name), row.matches) << row.name;
  EXPECT_EQ(naming.name("Game.deb", "a1B2c3"), ".Game.deb.mark-a1B2c3.part");
  EXPECT_EQ(unnamed.name("", "a1B2c3"), "mark-a1B2c3");
}

TEST(LockedTemporary, IsNewLockedWhileHeldAndRemovedOrKept) {
  for (const TemporaryKind kind : {TemporaryKind::file, TemporaryKind::folder}) {
    const TempDir folder;
    TemporariesInUse in_use;
    const TemporaryItems items = items_in(folder.path(), kind);
    auto item = items.make(in_use, subject);
    ASSERT_TRUE(item) << kind_name(kind) << ": " << item.error();
    EXPECT_EQ(item->path().parent_path(), folder.path()) << kind_name(kind);
    EXPECT_TRUE(item->path().filename().string().starts_with(".Game.deb.mark-")) << item->path();
    EXPECT_TRUE(naming.matches(item->path().filename().string())) << item->path();
    struct stat info {};
    ASSERT_EQ(::lstat(item->path().c_str(), &info), 0);
    EXPECT_EQ(kind == TemporaryKind::file ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode), true) << kind_name(kind);
    EXPECT_EQ(info.st_mode & 0777, kind == TemporaryKind::file ? 0600u : 0700u) << kind_name(kind);
    EXPECT_FALSE(lockable(item->path())) << kind_name(kind) << ": locked while it is held";
    EXPECT_EQ(descriptors_on(item->path()).size(), 1u);
    for (const OpenDescriptor& open : descriptors_on(item->path())) EXPECT_TRUE(open.close_on_exec);

    auto second = items.make(in_use, subject);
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
  TemporariesInUse in_use;
  fs::path other;
  {
    auto item = items_in(folder.path(), TemporaryKind::file).make(in_use, subject);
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
    TemporariesInUse in_use;
    const TemporaryItems items = items_in(folder.path(), kind);
    const bool files = kind == TemporaryKind::file;
    // Left by killed processes: unlocked items of the naming and kind, of any subject.
    const std::vector<std::string> leftovers = {".Game.deb.mark-k1LLed.part", ".Other.deb.mark-000000.part"};
    for (const std::string& name : leftovers) {
      if (files) folder.write(name, "half a package");
      else folder.write(name + "/inner/piece", "half a package");
    }
    if (!files) fs::create_directory_symlink(elsewhere / "saves", folder / (leftovers[0] + "/inner/saves"));
    // In use: locked by its holder.
    auto held = items.make(in_use, subject);
    ASSERT_TRUE(held);
    if (!files) write_file_bytes(held->path() / "piece", "a quarter");
    // Named like ours but not ours to remove: the other kind, links, a second link to a file, a
    // folder that holds nothing, names of other shapes.
    if (files) folder.write(".Game.deb.mark-F0lder.part/kept", "kept");
    else folder.write(".Game.deb.mark-F1le00.part", "kept");
    fs::create_symlink(elsewhere / "saves/slot1.dat", folder / ".Game.deb.mark-L1nk00.part");
    fs::create_directory_symlink(elsewhere / "saves", folder / ".Game.deb.mark-L1nk01.part");
    if (files) {
      folder.write("player-copy.deb", "the player's");
      fs::create_hard_link(folder / "player-copy.deb", folder / ".Game.deb.mark-H4rd00.part");
      ASSERT_EQ(::mkfifo((folder / ".Game.deb.mark-F1f000.part").c_str(), 0600), 0);
    } else {
      fs::create_directory(folder / ".Game.deb.mark-Empty0.part");
    }
    // Names of other shapes: among them the player's own hidden files, and what an earlier
    // naming without the mark made.
    for (const char* name :
         {".Game.deb.mark-abc12.part", ".Game.deb.mark-abc1234.part", "Game.deb", ".Game.deb.mark-a1b2c3",
          ".mark-a1b2c3.part", "Game.deb.mark-a1b2c3.part", ".Game.deb.a1b2c3.part", ".notes.backup.part",
          ".thesis.draft1.part", ".photos.tar.2024ab.part"})
      folder.write(name, "kept");
    // Another user's, where the test may hand one over.
    if (::geteuid() == 0) {
      const fs::path foreign = files ? folder.write(".Game.deb.mark-0ther0.part", "kept")
                                     : folder.write(".Game.deb.mark-0ther0.part/kept", "kept").parent_path();
      ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    std::vector<std::string> expected = tree_of(folder.path());
    std::erase_if(expected, [&](const std::string& entry) {
      return std::ranges::any_of(leftovers, [&](const std::string& name) { return entry.starts_with(name); });
    });
    const std::vector<std::string> elsewhere_before = tree_of(elsewhere.path());

    items.remove_leftovers();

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
    TemporariesInUse in_use;
    const TemporaryItems items = items_in(folder.path(), kind);
    std::atomic<bool> makers_done = false;
    std::thread cleaner([&] {
      while (!makers_done) items.remove_leftovers();
    });
    std::atomic<int> lost = 0;
    std::vector<std::thread> makers;
    for (int maker = 0; maker < 4; ++maker) {
      makers.emplace_back([&] {
        for (int round = 0; round < 500; ++round) {
          auto item = items.make(in_use, subject);
          if (!item) {
            ++lost;
            continue;
          }
          const int file = kind == TemporaryKind::file
                               ? ::fcntl(item->fd(), F_DUPFD_CLOEXEC, 0)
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

TEST(LockedTemporary, IsMadeUnderOneNameOnly) {
  const TempDir folder;
  TemporariesInUse in_use;
  const TemporaryItems named = items_in(folder.path(), TemporaryKind::file);
  const TemporaryItems unnamed{.folder = folder.path(), .naming = {.mark = "mark-"}};
  for (const auto& [items, text] :
       {std::pair{&named, std::string()}, std::pair{&named, std::string("sub/Game.deb")},
        std::pair{&named, std::string("Game\0deb", 8)}, std::pair{&unnamed, std::string("Game.deb")}}) {
    const auto made = items->make(in_use, text);
    ASSERT_FALSE(made) << text;
    EXPECT_EQ(made.error(), "Invalid argument") << text;
  }
  EXPECT_TRUE(tree_of(folder.path()).empty());
}

TEST(TemporariesInUse, TheExitRemovesWhatIsInUseAndNothingThatIsNoLongerAnItem) {
  for (const TemporaryKind kind : {TemporaryKind::file, TemporaryKind::folder}) {
    const TempDir folder;
    TemporariesInUse in_use;
    const TemporaryItems items = items_in(folder.path(), kind);
    const bool files = kind == TemporaryKind::file;
    // In use, its user still writing.
    auto writing = items.make(in_use, subject);
    ASSERT_TRUE(writing);
    const int writer = files ? ::fcntl(writing->fd(), F_DUPFD_CLOEXEC, 0)
                             : ::openat(writing->fd(), "piece", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "bytes", 5), 5);
    // Moved to its final name, the exit coming before its user let go of it.
    auto committing = items.make(in_use, subject);
    ASSERT_TRUE(committing);
    fs::rename(committing->path(), folder / "Game.deb");
    // Moved and let go of.
    auto kept = items.make(in_use, subject);
    ASSERT_TRUE(kept);
    fs::rename(kept->path(), folder / "Kept.deb");
    kept->keep();
    // Moved, and its name taken by something else since.
    auto renamed = items.make(in_use, subject);
    ASSERT_TRUE(renamed);
    fs::rename(renamed->path(), folder / "Moved.deb");
    folder.write(renamed->path().filename().string(), "someone else's");
    // Removed by its user already.
    items.make(in_use, subject).value().remove();
    std::vector<std::string> expected = {"Game.deb", "Kept.deb", "Moved.deb", renamed->path().filename().string()};
    std::ranges::sort(expected);

    in_use.remove_all();

    EXPECT_EQ(tree_of(folder.path()), expected) << kind_name(kind);
    EXPECT_EQ(folder.read(renamed->path().filename().string()), "someone else's") << kind_name(kind);
    // Its user still has its descriptors and may go on writing into what is gone.
    struct stat info {};
    ASSERT_EQ(::fstat(writing->fd(), &info), 0) << kind_name(kind);
    EXPECT_EQ(info.st_nlink, 0u) << kind_name(kind);
    EXPECT_EQ(::write(writer, "more", 4), 4) << kind_name(kind);
    ::close(writer);
    // No item is made after the exit.
    const auto late = items.make(in_use, subject);
    ASSERT_FALSE(late) << kind_name(kind);
    EXPECT_EQ(late.error(), "Operation canceled") << kind_name(kind);
    // What the users do afterwards changes nothing.
    writing->remove();
    committing->keep();
    renamed->remove();
    EXPECT_EQ(tree_of(folder.path()), expected) << kind_name(kind);
  }
}

TEST(TemporariesInUse, AnItemTheExitCouldNotRemoveStaysItsOwnersToRemove) {
  // A folder nested deeper than any removal walks: the exit empties what it reaches and gives up.
  const TempDir folder;
  TemporariesInUse in_use;
  auto item = items_in(folder.path(), TemporaryKind::folder).make(in_use, subject);
  ASSERT_TRUE(item) << item.error();
  fs::path deepest = item->path();
  for (int depth = 0; depth < 24; ++depth) deepest /= "d";
  write_file_bytes(deepest / "piece", "bytes");
  write_file_bytes(item->path() / "shallow", "bytes");

  in_use.remove_all();
  EXPECT_TRUE(fs::exists(item->path()));
  EXPECT_FALSE(fs::exists(item->path() / "shallow"));

  // Once what kept it is gone, its owner's removal takes the rest.
  fs::remove_all(item->path() / "d");
  const fs::path path = item->path();
  item->remove();
  EXPECT_FALSE(fs::exists(path)) << "the exit left the item, and its owner could not remove it either";
}

TEST(TemporariesInUse, AnExitAmidUsersTakesTheirItemsAndNeverTheirFinishedFiles) {
  // Users make items, write into them and move them to a final name (files, every other round)
  // or keep them in use until their next item is made, over and over, when the exit comes:
  // afterwards the items that were in use are gone, every final file is whole, and nothing of
  // the naming is left.
  for (const TemporaryKind kind : {TemporaryKind::file, TemporaryKind::folder}) {
    const TempDir folder;
    TemporariesInUse in_use;
    const TemporaryItems items = items_in(folder.path(), kind);
    const bool files = kind == TemporaryKind::file;
    std::atomic<int> rounds = 0;
    std::atomic<int> failures = 0;
    std::vector<std::vector<std::string>> finished(4);
    std::vector<std::optional<LockedTemporary>> at_exit(4);  // what each had in use when it came
    std::vector<std::thread> users;
    for (int user = 0; user < 4; ++user) {
      users.emplace_back([&, user] {
        std::optional<LockedTemporary> in_hand;  // the round before's, still in use
        for (int round = 0;; ++round, ++rounds) {
          auto item = items.make(in_use, subject);
          if (!item) {
            if (item.error() != "Operation canceled") ++failures;
            if (in_hand) at_exit[user].emplace(std::move(*in_hand));
            return;
          }
          in_hand.reset();
          const std::string name = "final-" + std::to_string(user) + "-" + std::to_string(round);
          const int writer = files ? ::fcntl(item->fd(), F_DUPFD_CLOEXEC, 0)
                                   : ::openat(item->fd(), "piece", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          // A folder taken by the exit has no name to make a file in any more.
          if (writer < 0) continue;
          if (::write(writer, name.data(), name.size()) != static_cast<ssize_t>(name.size())) ++failures;
          ::close(writer);
          if (files && round % 2 == 0 && ::rename(item->path().c_str(), (folder / name).c_str()) == 0) {
            finished[user].push_back(name);
            item->keep();
          } else {
            in_hand.emplace(std::move(*item));
          }
        }
      });
    }
    // The users end only once the exit came: they are joined before any check may end the test.
    const bool under_way = wait_until([&] { return rounds >= 400; });
    in_use.remove_all();
    for (std::thread& user : users) user.join();

    ASSERT_TRUE(under_way) << kind_name(kind) << ": the users never got going";
    EXPECT_EQ(failures, 0) << kind_name(kind);
    for (const auto& item : at_exit) {
      if (!item) continue;
      EXPECT_FALSE(fs::exists(item->path())) << kind_name(kind) << ": an item in use outlived the exit";
    }
    std::vector<std::string> expected;
    for (const auto& names : finished) expected.insert(expected.end(), names.begin(), names.end());
    std::ranges::sort(expected);
    EXPECT_EQ(tree_of(folder.path()), expected) << kind_name(kind);
    for (const std::string& name : expected) EXPECT_EQ(folder.read(name), name) << kind_name(kind);
  }
}

}  // namespace
