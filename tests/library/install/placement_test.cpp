// Placing an AppImage where staging and the install root are on different file systems (a tmpfs
// temporary folder is common), through a part file of ours beside the game: what a full disk and
// an exit amid the copy leave (the earlier game, and nothing of ours), and what the next start
// sweeps. The file-system cases need root, for their mounts; the test enters a mount namespace
// of its own, so that nothing reaches the machine's mounts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/locked_temporary.hpp"
#include "library/install/download_file.hpp"
#include "library/install/placement.hpp"
#include "support/fake_host.hpp"
#include "support/file_facts.hpp"
#include "support/read_hold.hpp"
#include "support/temp_dir.hpp"
#include "support/test_mounts.hpp"

using namespace core;
using namespace library;

namespace {

namespace fs = std::filesystem;

const TemporaryNaming part_naming = part_files({}).naming;

// A staging folder and an install root, each a file system of its own.
class TwoFileSystems {
 public:
  explicit TwoFileSystems(std::string_view root_size = "64m") {
    if (const auto entered = enter_private_mounts(); !entered) {
      refusal_ = entered.error();
      return;
    }
    auto staging = TestMount::tmpfs(staging_.path());
    auto root = TestMount::tmpfs(root_.path(), root_size);
    if (!staging || !root) {
      refusal_ = !staging ? staging.error() : root.error();
      return;
    }
    mounts_.push_back(std::move(*staging));
    mounts_.push_back(std::move(*root));
  }

  // Why the mounts could not be made, if they could not.
  const std::optional<std::string>& refusal() const { return refusal_; }
  const TempDir& staging() const { return staging_; }
  const TempDir& root() const { return root_; }

 private:
  TempDir staging_, root_;
  std::vector<TestMount> mounts_;  // undone before the folders are removed
  std::optional<std::string> refusal_;
};

// The part files of ours in `folder`.
std::vector<std::string> part_files_in(const fs::path& folder) {
  std::vector<std::string> parts = names_in(folder);
  std::erase_if(parts, [](const std::string& name) { return !part_naming.matches(name); });
  return parts;
}

TEST(PlaceAppImageAcrossFileSystems, CopiesThroughAPartFileThatTakesTheGamesNameOnceWhole) {
  const TwoFileSystems places;
  if (places.refusal()) GTEST_SKIP() << *places.refusal();
  auto host = make_fake_host();
  const std::string game(3 * (std::size_t{8} << 20) + 5, 'g');  // more than one piece of the copy
  const fs::path staged = places.staging().write("TowerField.AppImage", game);
  ASSERT_TRUE(place_appimage(*host, staged, places.root().path(), "tower-field"));
  EXPECT_TRUE(read_file_bytes(places.root() / "TowerField/TowerField.AppImage") == game);
  EXPECT_EQ(mode_of(places.root() / "TowerField/TowerField.AppImage"), 0755u);
  EXPECT_EQ(tree_of(places.root().path()), (std::vector<std::string>{"TowerField", "TowerField/TowerField.AppImage"}));
}

TEST(PlaceAppImageAcrossFileSystems, AFullDiskLeavesTheEarlierGameAndNoPartFile) {
  const TwoFileSystems places("1m");
  if (places.refusal()) GTEST_SKIP() << *places.refusal();
  auto host = make_fake_host();
  places.root().write("TowerField/TowerField.AppImage", "version one");
  const fs::path staged = places.staging().write("TowerField.AppImage", std::string(std::size_t{4} << 20, 'g'));

  const auto placed = place_appimage(*host, staged, places.root().path(), "tower-field");
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error(), "Could not place the game: No space left on device");
  EXPECT_EQ(places.root().read("TowerField/TowerField.AppImage"), "version one");
  EXPECT_EQ(names_in(places.root() / "TowerField"), std::vector<std::string>{"TowerField.AppImage"});
}

TEST(PlaceAppImageAcrossFileSystems, TheExitAmidTheCopyTakesThePartFileAndLeavesTheEarlierGame) {
  const TwoFileSystems places;
  if (places.refusal()) GTEST_SKIP() << *places.refusal();
  auto host = make_fake_host();
  const fs::path game_folder = places.root() / "TowerField";
  places.root().write("TowerField/TowerField.AppImage", "version one");
  const std::string game(3 * (std::size_t{8} << 20), 'g');
  const fs::path staged = places.staging().write("TowerField.AppImage", game);
  auto hold = ReadHold::on(staged);
  if (!hold) GTEST_SKIP() << hold.error();

  // The copy waits at a read once a part file holds bytes: it is part-way, and stays there.
  std::optional<Result<void>> placed;
  std::thread placing([&] { placed = place_appimage(*host, staged, places.root().path(), "tower-field"); });
  const bool part_way = hold->hold_when([&] {
    const auto parts = part_files_in(game_folder);
    return parts.size() == 1 && size_of(game_folder / parts[0]) > 0;
  });
  const std::vector<std::string> before_exit = names_in(game_folder);
  host->runtime().temporaries().remove_all();
  const std::vector<std::string> after_exit = names_in(game_folder);
  hold->release();
  placing.join();

  ASSERT_TRUE(part_way) << "the copy never wrote into a part file of ours";
  EXPECT_EQ(before_exit.size(), 2u);
  EXPECT_EQ(after_exit, std::vector<std::string>{"TowerField.AppImage"}) << "the part file outlived the exit";
  ASSERT_TRUE(placed.has_value());
  EXPECT_FALSE(*placed) << "a copy into a part file the exit took went on to replace the game";
  EXPECT_EQ(places.root().read("TowerField/TowerField.AppImage"), "version one");
  EXPECT_EQ(names_in(game_folder), std::vector<std::string>{"TowerField.AppImage"});
}

TEST(PlacementLeftovers, OnlyUnlockedPartFilesOfOursInTheGamesFoldersGo) {
  const TempDir root;
  TemporariesInUse in_use;
  // Left by placements cut off with their launcher.
  const std::vector<std::string> leftovers = {"TowerField/.TowerField.AppImage.rozavudi-launcher-k1LLed.part",
                                              "LongReign/.LongReign.AppImage.rozavudi-launcher-000000.part"};
  for (const std::string& leftover : leftovers) root.write(leftover, "half a game");
  // Under way in another launcher: locked.
  fs::create_directories(root / "BoardroomGambit");
  auto placing = part_files(root / "BoardroomGambit").make(in_use, "BoardroomGambit.AppImage");
  ASSERT_TRUE(placing) << placing.error();
  // The games, the player's own files, and part-file names outside the games' folders.
  for (const char* kept : {"TowerField/TowerField.AppImage", "TowerField/saves/slot1.dat",
                           "TowerField/.notes.backup.part", "TowerField/TowerField.AppImage.part",
                           "Other/.Other.AppImage.rozavudi-launcher-k1LLed.part",
                           ".TowerField.AppImage.rozavudi-launcher-k1LLed.part"})
    root.write(kept, kept);
  std::vector<std::string> expected = tree_of(root.path());
  std::erase_if(expected, [&](const std::string& entry) { return std::ranges::count(leftovers, entry) > 0; });

  remove_placement_leftovers(root.path());

  EXPECT_EQ(tree_of(root.path()), expected);
  EXPECT_TRUE(fs::exists(placing->path()));
}

}  // namespace
