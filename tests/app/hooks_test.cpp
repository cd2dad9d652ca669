#include "app/hooks.hpp"

#include <gtest/gtest.h>

#include "library/install/download_file.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

using namespace desktop;
using namespace app;

namespace {

using namespace std::chrono_literals;

TEST(LauncherPlugins, RegistersTheSelfUpdaterThenTheProcessPlugin) {
  const auto plugins = launcher_plugins(std::nullopt, std::make_shared<RestartRequest>());
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins[0]->name(), "updater");
  EXPECT_EQ(plugins[1]->name(), "process");
}

// Without the updater plugin's set-up the run fails at its first step; it still ends with an
// exit request for code 0 and one error line.
TEST(HeadlessSetup, ReturnsAtOnceAndEndsTheRunWithExitCodeZero) {
  const auto host = make_fake_host();
  testing::internal::CaptureStderr();
  setup_headless_update(host);
  const bool ended = wait_until([&] { return host->exit_code().has_value(); });
  const std::string standard_error = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended) << standard_error;
  EXPECT_EQ(host->exit_code(), 0);
  EXPECT_EQ(standard_error, "update-error The self-updater is not set up.\n");
}

// A placement cut off with its launcher left its part file in the game's folder: the next start
// removes it, and leaves the game.
TEST(LauncherSetup, RemovesWhatAPlacementCutOffLeftInTheInstallRoot) {
  const auto host = make_fake_host();
  const std::filesystem::path game_folder = host->data_dir() / "products/TowerField";
  const TempDir& root = host->root();
  const std::filesystem::path leftover =
      root.write("data/products/TowerField/.TowerField.AppImage.rozavudi-launcher-k1LLed.part", "half a game");
  root.write("data/products/TowerField/TowerField.AppImage", "the game");
  setup_launcher(host);
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(leftover); }));
  EXPECT_EQ(names_in(game_folder), std::vector<std::string>{"TowerField.AppImage"});
}

// A download under way when the loop ends is cut off with the process: the exit hook removes
// its part file first, and only at the loop's last event.
TEST(ExitHook, RemovesThePartFileOfADownloadUnderWay) {
  const auto host = make_fake_host();
  const TempDir downloads;
  auto file = library::DownloadFile::create({downloads.path(), "Game.deb"}, host->runtime().temporaries());
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->write("a quarter"));
  on_run_event(host, RunEvent::exit_requested);
  EXPECT_TRUE(std::filesystem::exists(file->path()));
  on_run_event(host, RunEvent::exit);
  EXPECT_FALSE(std::filesystem::exists(file->path()));
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
}

}  // namespace
