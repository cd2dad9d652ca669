// What a launcher killed during a download leaves in the temporary folder, and what the next start
// does with it, while another launcher downloads into the same temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_config.hpp"
#include "digest.hpp"
#include "download_valve.hpp"
#include "driven_launcher.hpp"
#include "support/file_facts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "tower_field_install.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Reply;

const std::string storage(build_config::object_storage_host);

// The staged files of downloads in `temporary`: one per staging folder.
std::vector<fs::path> staged_files(const fs::path& temporary) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& folder : fs::directory_iterator(temporary, error)) {
    if (!folder.path().filename().string().starts_with("rozavudi-launcher-downloads-")) continue;
    for (const auto& file : fs::directory_iterator(folder.path(), error)) files.push_back(file.path());
  }
  return files;
}

// The staged file that holds the first piece of a download, other than those in `known`.
std::optional<fs::path> new_staged_piece(const fs::path& temporary, const std::vector<fs::path>& known) {
  for (const fs::path& file : staged_files(temporary)) {
    if (std::ranges::find(known, file) == known.end() && size_of(file) >= DownloadValve::piece) return file;
  }
  return std::nullopt;
}

TEST(DownloadStaging, TheNextStartRemovesWhatAKilledDownloadLeftAndADownloadElsewhereIsLeftAlone) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  const std::string game = standin::generated_bytes(0, 4 * DownloadValve::piece);
  DownloadValve own_route, other_route;
  server.route(storage, "/own/TowerField.AppImage", Reply{.body = own_route.body(game)});
  server.route(storage, "/other/TowerField.AppImage", Reply{.body = other_route.body(game)});
  // Shared by the launchers, and by no other test.
  const TempDir temporary, home, other_home;

  // A download held after its first piece, and the launcher killed: its half file stays behind.
  std::optional<fs::path> left_behind;
  {
    DrivenLauncher killed(home.path(), temporary.path());
    ASSERT_NO_FATAL_FAILURE(killed.connect());
    ASSERT_NO_FATAL_FAILURE(killed.start_install(tower_field_appimage_install("/own/TowerField.AppImage", game)));
    ASSERT_TRUE(wait_until([&] { return (left_behind = new_staged_piece(temporary.path(), {})).has_value(); }));
    killed.process().kill();
  }
  EXPECT_EQ(size_of(*left_behind), DownloadValve::piece);

  // The next start on the same folders removes it.
  DrivenLauncher restarted(home.path(), temporary.path());
  EXPECT_TRUE(wait_until([&] { return !fs::exists(left_behind->parent_path()); }))
      << "the killed download's folder is still there after the next start";
  ASSERT_NO_FATAL_FAILURE(restarted.connect());

  // Another launcher, on folders of its own, downloads into the same temporary folder. The
  // restarted launcher cleans up again before it stages a download of its own; once that
  // download's first piece is on disk, the clean-up is over, and the other download is whole.
  // Each download is held only briefly: a download that hears nothing for a minute stops.
  DrivenLauncher other(other_home.path(), temporary.path());
  ASSERT_NO_FATAL_FAILURE(other.connect());
  ASSERT_NO_FATAL_FAILURE(other.start_install(tower_field_appimage_install("/other/TowerField.AppImage", game)));
  std::optional<fs::path> other_file;
  ASSERT_TRUE(wait_until([&] { return (other_file = new_staged_piece(temporary.path(), {})).has_value(); }));
  ASSERT_NO_FATAL_FAILURE(restarted.start_install(tower_field_appimage_install("/own/TowerField.AppImage", game)));
  ASSERT_TRUE(wait_until([&] { return new_staged_piece(temporary.path(), {*other_file}).has_value(); }));
  EXPECT_EQ(size_of(*other_file), DownloadValve::piece) << "the other launcher's download was taken";

  // Both downloads end well, and leave nothing staged.
  other_route.open();
  own_route.open();
  EXPECT_EQ(other.outcome(), "install");
  EXPECT_EQ(restarted.outcome(), "install");
  EXPECT_TRUE(read_file_bytes(other.process().data_dir() / "products/TowerField/TowerField.AppImage") == game);
  EXPECT_TRUE(read_file_bytes(restarted.process().data_dir() / "products/TowerField/TowerField.AppImage") == game);
  EXPECT_TRUE(staged_files(temporary.path()).empty());
}

}  // namespace
