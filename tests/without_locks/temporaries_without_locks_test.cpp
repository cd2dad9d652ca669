// Temporary items on a file system that refuses locks: NFS refuses an exclusive lock on what is
// not open for writing (a folder cannot be), others refuse every lock. Files are locked, and
// probed, open for writing, so that on NFS they are swept as anywhere else. This program's flock is the
// stand-in of support/refused_flock, which refuses locks below the folder that a test names, so
// the program stands apart from the layers' own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/locked_temporary.hpp"
#include "support/file_facts.hpp"
#include "support/refused_flock/refused_locks.hpp"
#include "support/temp_dir.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

TEST(TemporariesWithoutLocks, AreMadeUsedAndRemovedAndSweptOnlyWhereTheyCanBeLocked) {
  struct Row {
    const char* error;
    TemporaryKind kind;
    bool locked;  // whether its maker holds a lock all the same, and so the clean-up's probe
  };
  const Row rows[] = {
      {"EBADF", TemporaryKind::folder, false},      {"EBADF", TemporaryKind::file, true},
      {"ENOLCK", TemporaryKind::folder, false},     {"ENOLCK", TemporaryKind::file, false},
      {"EOPNOTSUPP", TemporaryKind::folder, false}, {"EOPNOTSUPP", TemporaryKind::file, false},
  };
  for (const Row& row : rows) {
    const std::string name = std::string(row.error) + (row.kind == TemporaryKind::file ? " file" : " folder");
    const TempDir folder;
    TemporariesInUse in_use;
    const TemporaryItems items{.folder = folder.path(), .naming = {.mark = "ours-"}, .kind = row.kind};
    const auto fill = [&](const fs::path& item) {
      if (row.kind == TemporaryKind::file) write_file_bytes(item, "bytes");
      else write_file_bytes(item / "piece", "bytes");
    };
    {
      const RefusedLocks refused(folder.path(), row.error);
      auto item = items.make(in_use, {});
      ASSERT_TRUE(item) << name << ": " << item.error();
      fill(item->path());
      // Left by a process killed on such a file system: made and filled, as unlocked as ours.
      const fs::path leftover = folder / "ours-k1LLed";
      fill(leftover);

      // Where the maker could not lock its item, a clean-up cannot tell either from an item in use,
      // and takes neither. Where it could (a file on NFS, open for writing), the clean-up's probe
      // locks as the maker does, and the leftover goes.
      std::vector<std::string> both = {item->path().filename().string(), "ours-k1LLed"};
      std::ranges::sort(both);
      const std::vector<std::string> left_by_clean_up =
          row.locked ? std::vector<std::string>{item->path().filename().string()} : both;
      items.remove_leftovers();
      EXPECT_EQ(names_in(folder.path()), left_by_clean_up) << name;

      // Its user removes it, and so does an exit.
      const fs::path removed = item->path();
      item->remove();
      EXPECT_FALSE(fs::exists(removed)) << name;
      auto in_use_at_exit = items.make(in_use, {});
      ASSERT_TRUE(in_use_at_exit) << name;
      fill(in_use_at_exit->path());
      in_use.remove_all();
      const std::vector<std::string> left_by_exit =
          row.locked ? std::vector<std::string>{} : std::vector<std::string>{"ours-k1LLed"};
      EXPECT_EQ(names_in(folder.path()), left_by_exit) << name;
    }
    // Where the file system keeps locks after all, the item was made without one, or with one.
    TemporariesInUse later;
    auto item = [&] {
      const RefusedLocks refused(folder.path(), row.error);
      return items.make(later, {});
    }();
    ASSERT_TRUE(item) << name;
    EXPECT_EQ(lockable(item->path()), !row.locked) << name;
  }
}

}  // namespace
