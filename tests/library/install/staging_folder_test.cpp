// The staging folders of game downloads: what the clean-up of killed downloads' leftovers removes
// and what it leaves, in a temporary folder of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "install_support.hpp"
#include "library/install/staging_folder.hpp"
#include "support/temp_dir.hpp"

using namespace library;

namespace {

namespace fs = std::filesystem;

const std::string ours = "rozavudi-launcher-downloads-";

TEST(StagingLeftovers, OnlyUnlockedFoldersOfOursThatHoldSomethingGo) {
  const TempDir temporary;
  const TempDir elsewhere({"saves/slot1.dat"});
  // Killed part-way: a half file, a folder, and a link out that must not be followed.
  temporary.write(ours + "a1B2c3/Game.AppImage", "half a game");
  temporary.write(ours + "a1B2c3/inner/deeper/piece", "x");
  fs::create_directory_symlink(elsewhere / "saves", temporary / (ours + "a1B2c3/inner/saves"));
  // In use by a download that is still running.
  core::TemporariesInUse in_use;
  auto running = StagingFolder::create(in_use, temporary.path());
  ASSERT_TRUE(running) << running.error();
  write_file_bytes(running->path() / "Game.AppImage", "a quarter of a game");
  // Just made, about to be locked: nothing is in it yet.
  fs::create_directory(temporary / (ours + "Zz9Yy8"));
  // Named like ours but not ours to clear: a link to a folder, a file, names of other shapes.
  fs::create_directory_symlink(elsewhere / "saves", temporary / (ours + "LiNk00"));
  temporary.write(ours + "file00", "not a folder");
  for (const std::string& name : {ours + "abc12", ours + "abc1234", ours + "ab-d_f", std::string("rozavudi-launcher-downloads"),
                                 std::string("rozavudi-launcher-update-a1b2c3"), std::string("x") + ours + "a1b2c3"})
    temporary.write(name + "/kept", "kept");
  // Another user's, where the test may hand a folder over.
  const bool other_user = ::geteuid() == 0;
  if (other_user) {
    temporary.write(ours + "0ther0/kept", "kept");
    ASSERT_EQ(::chown((temporary / (ours + "0ther0")).c_str(), 65534, 65534), 0);
  }
  std::vector<std::string> expected = tree_of(temporary.path());
  std::erase_if(expected, [](const std::string& entry) { return entry.starts_with(ours + "a1B2c3"); });
  const std::vector<std::string> elsewhere_before = tree_of(elsewhere.path());

  remove_staging_leftovers(temporary.path());

  EXPECT_EQ(tree_of(temporary.path()), expected);
  EXPECT_EQ(tree_of(elsewhere.path()), elsewhere_before);
  EXPECT_EQ(elsewhere.read("saves/slot1.dat"), "saves/slot1.dat");
  EXPECT_EQ(read_file_bytes(running->path() / "Game.AppImage"), "a quarter of a game");
  const fs::path running_path = running->path();
  running->remove();
  EXPECT_FALSE(fs::exists(running_path));
}

TEST(StagingLeftovers, AFolderBeingMadeIsNeverTakenFromItsDownload) {
  // Downloads make, fill and remove their folders while another launcher cleans up over and over:
  // a folder that is made but not yet locked must never be cleared away under its download.
  const TempDir temporary;
  core::TemporariesInUse in_use;
  std::atomic<bool> downloads_done = false;
  std::thread cleaner([&] {
    while (!downloads_done) remove_staging_leftovers(temporary.path());
  });
  std::atomic<int> lost = 0;
  std::vector<std::thread> downloads;
  for (int download = 0; download < 4; ++download) {
    downloads.emplace_back([&] {
      for (int round = 0; round < 1000; ++round) {
        auto folder = StagingFolder::create(in_use, temporary.path());
        if (!folder) {
          ++lost;
          continue;
        }
        const int file = ::openat(folder->fd(), "Game.AppImage", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0 || ::write(file, "bytes", 5) != 5 || !fs::exists(folder->path() / "Game.AppImage")) ++lost;
        if (file >= 0) ::close(file);
      }
    });
  }
  for (std::thread& download : downloads) download.join();
  downloads_done = true;
  cleaner.join();
  EXPECT_EQ(lost, 0);
  EXPECT_TRUE(tree_of(temporary.path()).empty()) << "every download removed its own folder";
}

}  // namespace
