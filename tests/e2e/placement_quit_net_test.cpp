// The player quits while an AppImage is being placed from a tmpfs temporary folder into an install
// root on another file system: the copy into the game's folder is held part-way (its reads wait),
// and the launcher that ends then leaves no partial game beside the game's place, nor anything in
// the temporary folder. The test runs inside the stand-in's private mount namespace, so its tmpfs
// mounts reach nothing outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "download_valve.hpp"
#include "driven_launcher.hpp"
#include "support/file_facts.hpp"
#include "support/read_hold.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_mounts.hpp"
#include "support/wait_until.hpp"
#include "support/x11_display.hpp"
#include "tower_field_install.hpp"

namespace {

namespace fs = std::filesystem;
using standin::Reply;

const std::string storage(build_config::object_storage_host);

// The files of `folder` other than `game`.
std::vector<std::string> others_than(const fs::path& folder, const std::string& game) {
  std::vector<std::string> names = names_in(folder);
  std::erase(names, game);
  return names;
}

// The staged file of a download under way in `temporary`, once it holds a piece.
std::optional<fs::path> staged_piece(const fs::path& temporary) {
  std::error_code error;
  for (const auto& folder : fs::directory_iterator(temporary, error)) {
    const fs::path staged = folder.path() / "TowerField.AppImage";
    if (size_of(staged) >= DownloadValve::piece) return staged;
  }
  return std::nullopt;
}

TEST(QuitMidPlacement, APlacementOntoAnotherFileSystemLeavesNoPartialGame) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  // Larger than one piece of the placement's copy, so that the copy reads more than once.
  const std::string game = standin::generated_bytes(6, 48 * DownloadValve::piece);
  DownloadValve route;
  server.route(storage, "/own/TowerField.AppImage", Reply{.body = route.body(game)});
  const TempDir home, temporary, root;
  auto temporary_file_system = TestMount::tmpfs(temporary.path());
  ASSERT_TRUE(temporary_file_system) << temporary_file_system.error();
  auto root_file_system = TestMount::tmpfs(root.path());
  ASSERT_TRUE(root_file_system) << root_file_system.error();
  const fs::path game_folder = root / "TowerField";

  DrivenLauncher launcher(home.path(), temporary.path(), {{"ROZAVUDI_INSTALL_ROOT", root.path().string()}});
  ASSERT_NO_FATAL_FAILURE(launcher.connect());
  ASSERT_NO_FATAL_FAILURE(launcher.start_install(tower_field_appimage_install("/own/TowerField.AppImage", game)));
  std::optional<fs::path> staged;
  ASSERT_TRUE(wait_until([&] { return (staged = staged_piece(temporary.path())).has_value(); }));
  auto hold = ReadHold::on(*staged);
  if (!hold) GTEST_SKIP() << hold.error();

  // The download ends, and the copy into the game's folder waits at a read once it wrote something.
  route.open();
  std::vector<std::string> part_way;
  ASSERT_TRUE(hold->hold_when([&] {
    part_way = others_than(game_folder, "TowerField.AppImage");
    return part_way.size() == 1 && size_of(game_folder / part_way[0]) > 0;
  })) << "the copy never wrote part of the game into its folder: " << testing::PrintToString(names_in(game_folder));
  EXPECT_LT(size_of(game_folder / part_way[0]), game.size());

  ASSERT_TRUE(close_window_titled("Rozavudi"));
  ASSERT_EQ(launcher.process().wait(std::chrono::seconds(30)), 0) << launcher.process().standard_error();
  EXPECT_EQ(names_in(game_folder), std::vector<std::string>{}) << "the quit left part of the game in its folder";
  EXPECT_EQ(names_in(temporary.path()), std::vector<std::string>{}) << "the staging folder outlived the quit";
}

}  // namespace
