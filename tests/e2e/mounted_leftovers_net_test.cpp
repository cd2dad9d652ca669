// A folder of the player's mounted inside a leftover of the launcher's own shape in the temporary
// folder (a staging folder, a self-update's download folder): the start's clean-up and the
// downloads' own clean-ups take what is the leftover's own and leave every file of the mounted
// folder, and so does the quit. The test runs inside the stand-in's private mount namespace, so
// its bind mounts reach nothing outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "download_valve.hpp"
#include "driven_launcher.hpp"
#include "support/fake_opener.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_mounts.hpp"
#include "support/wait_until.hpp"
#include "support/x11_display.hpp"
#include "test_keyed_launcher.hpp"
#include "tower_field_install.hpp"

namespace {

namespace fs = std::filesystem;
using standin::Reply;

const std::string storage(build_config::object_storage_host);

// The player's files below `folder` that no longer hold what they held (each its own name).
std::vector<std::string> touched(const TempDir& folder, const std::vector<std::string>& files) {
  std::vector<std::string> changed;
  for (const std::string& file : files) {
    std::error_code error;
    if (!fs::is_regular_file(folder / file, error) || folder.read(file) != file) changed.push_back(file);
  }
  return changed;
}

// An entry of `folder` named with `prefix`, other than `known`, that holds `inside`.
std::optional<fs::path> new_entry_holding(const fs::path& folder, const std::string& prefix, const fs::path& known,
                                          const std::string& inside) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path() == known || !entry.path().filename().string().starts_with(prefix)) continue;
    if (fs::exists(entry.path() / inside, error)) return entry.path();
  }
  return std::nullopt;
}

TEST(MountedInsideLeftovers, ThePlayersFilesSurviveAStartTheDownloadsAndTheQuit) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  const std::string bytes = standin::generated_bytes(4, 4 * DownloadValve::piece);
  DownloadValve appimage_route, update_route;
  server.route(storage, "/own/TowerField.AppImage", Reply{.body = appimage_route.body(bytes)});
  server.route(update_host, manifest_path, Reply::json(200, update_manifest("0.9.1", "unchecked", package_url)));
  server.route(update_host, package_path, Reply{.body = update_route.body(bytes)});
  const std::vector<std::string> photos = {"Pictures/1.jpg", "Pictures/2.jpg", "Pictures/3.jpg"};
  const std::vector<std::string> songs = {"Music/a.ogg", "Music/b.ogg"};
  const TempDir home, temporary, downloads;
  const TempDir player({"Pictures/1.jpg", "Pictures/2.jpg", "Pictures/3.jpg", "Music/a.ogg", "Music/b.ogg"});
  // Leftovers of the launcher's shape, as a killed launcher leaves them, with a folder of the
  // player's mounted inside each beside the leftover's own file.
  const fs::path staging = temporary / "rozavudi-launcher-downloads-Ab3dEf";
  const fs::path update = temporary / "rozavudi-launcher-update-Gh4iJk";
  temporary.write("rozavudi-launcher-downloads-Ab3dEf/TowerField.AppImage", "half a game");
  temporary.write("rozavudi-launcher-update-Gh4iJk/package", "half an update");
  fs::create_directories(staging / "m");
  fs::create_directories(update / "m");
  auto pictures = TestMount::bind(player / "Pictures", staging / "m");
  ASSERT_TRUE(pictures) << pictures.error();
  auto music = TestMount::bind(player / "Music", update / "m");
  ASSERT_TRUE(music) << music.error();
  // The start cleans the downloads folder after the temporary folder: once this leftover of a
  // package download is gone, the start's clean-up of staging folders is over.
  const fs::path package_leftover = downloads.write(".Old.deb.rozavudi-launcher-k1LLed.part", "half a package");
  const FakeOpener file_manager;
  const std::map<std::string, std::string> settings{
      {"config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.path().string() + "\"\n"}};

  DrivenLauncher launcher(home.path(), temporary.path(), {{"PATH", file_manager.path_variable()}}, settings);
  ASSERT_TRUE(wait_until([&] { return !fs::exists(package_leftover); })) << "the start cleaned up nothing";
  EXPECT_EQ(touched(player, photos), std::vector<std::string>{}) << "the start's clean-up took the player's files";

  // Each download cleans up its sort before it makes its own folder: once that folder holds the
  // first piece, the clean-up is over.
  ASSERT_NO_FATAL_FAILURE(launcher.connect());
  ASSERT_NO_FATAL_FAILURE(launcher.start_install(tower_field_appimage_install("/own/TowerField.AppImage", bytes)));
  ASSERT_TRUE(wait_until([&] {
    return new_entry_holding(temporary.path(), "rozavudi-launcher-downloads-", staging, "TowerField.AppImage")
        .has_value();
  }));
  ASSERT_NO_FATAL_FAILURE(
      launcher.start("window.__ROZAVUDI__.plugin('updater', 'download_and_install', {event: 'update-e2e'})"));
  ASSERT_TRUE(wait_until(
      [&] { return new_entry_holding(temporary.path(), "rozavudi-launcher-update-", update, "package").has_value(); }));
  EXPECT_EQ(touched(player, photos), std::vector<std::string>{}) << "a staging clean-up took the player's files";
  EXPECT_EQ(touched(player, songs), std::vector<std::string>{}) << "an update's clean-up took the player's files";
  // What was the leftovers' own went; the folders that hold a mounted one stay.
  EXPECT_FALSE(fs::exists(staging / "TowerField.AppImage"));
  EXPECT_FALSE(fs::exists(update / "package"));
  EXPECT_TRUE(fs::is_directory(staging / "m"));
  EXPECT_TRUE(fs::is_directory(update / "m"));

  ASSERT_TRUE(close_window_titled("Rozavudi"));
  ASSERT_EQ(launcher.process().wait(std::chrono::seconds(30)), 0) << launcher.process().standard_error();
  EXPECT_EQ(touched(player, photos), std::vector<std::string>{}) << "the quit took the player's files";
  EXPECT_EQ(touched(player, songs), std::vector<std::string>{}) << "the quit took the player's files";
}

}  // namespace
