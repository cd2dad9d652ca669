// Temporary folders with something mounted inside them or on them: neither the clean-up of
// leftovers nor the exit nor the owner's removal ever reaches into what is mounted, and the item
// then stays until nothing is mounted there any more. Needs root, for the mounts; the test enters
// a mount namespace of its own, so that nothing reaches the machine's mounts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/locked_temporary.hpp"
#include "support/temp_dir.hpp"
#include "support/test_mounts.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

enum class Mounted {
  folder_of_the_same_file_system,  // a bind mount: only the mount tells it from the item's own folders
  other_file_system,
  on_the_item_itself,
};

enum class Remover { clean_up, exit };

const std::vector<std::string> photos = {"photos/1.jpg", "photos/2.jpg", "photos/3.jpg"};

TEST(TemporariesOnMounts, WhatIsMountedInsideOrOnAnItemStaysAndSoDoesTheItem) {
  if (const auto entered = enter_private_mounts(); !entered) GTEST_SKIP() << entered.error();
  struct Row {
    const char* name;
    Mounted mounted;
    Remover remover;
  };
  const Row rows[] = {
      {"a folder of the same file system inside a leftover", Mounted::folder_of_the_same_file_system,
       Remover::clean_up},
      {"another file system inside a leftover", Mounted::other_file_system, Remover::clean_up},
      {"a folder mounted on a leftover", Mounted::on_the_item_itself, Remover::clean_up},
      {"a folder of the same file system inside an item at exit", Mounted::folder_of_the_same_file_system,
       Remover::exit},
      {"another file system inside an item at exit", Mounted::other_file_system, Remover::exit},
      {"a folder mounted on an item at exit", Mounted::on_the_item_itself, Remover::exit},
  };
  for (const Row& row : rows) {
    const TempDir folder;
    const TempDir player({"photos/1.jpg", "photos/2.jpg", "photos/3.jpg"});
    TemporariesInUse in_use;
    const TemporaryItems items{.folder = folder.path(), .naming = {.mark = "mark-"}, .kind = TemporaryKind::folder};
    std::optional<LockedTemporary> held;
    fs::path item = folder / "mark-k1LLed";
    if (row.remover == Remover::exit) {
      held.emplace(items.make(in_use).value());
      item = held->path();
    }
    // The item's own, nested as a staging folder's would be, beside the folder that is mounted.
    write_file_bytes(item / "own/piece", "ours");
    const fs::path mounted_at = row.mounted == Mounted::on_the_item_itself ? item : item / "own/m";
    fs::create_directories(mounted_at);
    auto mount = row.mounted == Mounted::other_file_system ? TestMount::tmpfs(mounted_at, "1m")
                                                           : TestMount::bind(player / "photos", mounted_at);
    ASSERT_TRUE(mount) << mount.error();
    if (row.mounted == Mounted::other_file_system) {
      for (const std::string& photo : photos) write_file_bytes(mounted_at / fs::path(photo).filename(), photo);
    }

    if (row.remover == Remover::clean_up) items.remove_leftovers();
    else in_use.remove_all();

    for (const std::string& photo : photos) {
      const fs::path file = row.mounted == Mounted::other_file_system ? mounted_at / fs::path(photo).filename()
                                                                      : player / photo;
      EXPECT_EQ(read_file_bytes(file), photo) << row.name << ": " << file;
    }
    EXPECT_TRUE(fs::exists(item)) << row.name;
    if (row.mounted != Mounted::on_the_item_itself) {
      EXPECT_FALSE(fs::exists(item / "own/piece")) << row.name << ": the item's own files go all the same";
    }

    // Once nothing is mounted there, what is left of the item goes: by the next clean-up, or by
    // its owner, for whom the exit left it.
    mount->unmount();
    if (row.remover == Remover::clean_up) items.remove_leftovers();
    else held->remove();
    EXPECT_FALSE(fs::exists(item)) << row.name;
  }
}

}  // namespace
