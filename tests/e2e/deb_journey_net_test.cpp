// The ".deb" package of a game beside an install of the same game, as a player without an account
// meets it on Long Reign's page: while the game's AppImage downloads from the queue the package
// waits (greyed, with a hint that says why, and a click on it anyway does nothing), and the queue
// entry's figures stay its own; once nothing of the game is queued the package downloads into
// the player's Downloads folder, which opens. Saved again, it lands beside the first one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "download_figures.hpp"
#include "download_valve.hpp"
#include "long_reign_release.hpp"
#include "support/fake_opener.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "test_keyed_launcher.hpp"

namespace {

namespace fs = std::filesystem;
using standin::Reply;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(DebJourney, WaitsBesideAnInstallOfTheSameGameThenSavesToDownloads) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const ManifestTestKey key;
  const TestKeyedLauncher publisher_trusting(build_config::manifest_public_key, key.public_base64());
  // Sizes apart, so that the figures tell whose they are: 4 MB of AppImage, 3 MB of package.
  const std::string appimage = standin::generated_bytes(0, 8 * DownloadValve::piece);
  const std::string deb = standin::generated_bytes(7, 6 * DownloadValve::piece);
  const std::string appimage_file = "LongReign-1.0.0.AppImage", deb_file = "long-reign_1.0.0_amd64.deb";
  DownloadValve appimage_route;
  publish_long_reign(platform, key, "1.0.0",
                     {{"linux-x64", long_reign_artifact(appimage_file, "appimage", appimage)},
                      {"linux-deb", long_reign_artifact(deb_file, "deb", deb)}});
  platform.route(long_reign_host, long_reign_path(appimage_file), Reply{.body = appimage_route.body(appimage)});
  platform.route(long_reign_host, long_reign_path(deb_file), Reply{.body = standin::Body::text(deb)});
  // The desktop's file manager: records each folder it is asked to open.
  const FakeOpener file_manager;
  const TempDir home;
  fs::create_directories(home / "Downloads");
  LauncherProcess launcher({.environment = {{"PATH", file_manager.path_variable()}},
                            .executable = publisher_trusting.executable(),
                            .inspector = true,
                            .home = home.path()});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->click(button("Continue without signing in")));
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Details for Long Reign")));
  ASSERT_TRUE(player->wait_for(heading("Long Reign")));
  ASSERT_TRUE(player->wait_for(button("Download .deb")));
  EXPECT_EQ(player->is_enabled(button("Download .deb")), true);

  // The AppImage install runs from the queue: the package waits, and says why.
  ASSERT_TRUE(player->click(button("Install").in(main_area())));
  ASSERT_TRUE(player->wait_for_text("Downloading Long Reign desktop app 1.0.0", status_bar()));
  ASSERT_TRUE(wait_for_status_bar_percent(*player, 13));  // one piece of eight
  EXPECT_EQ(player->is_enabled(button("Download .deb")), false);
  EXPECT_EQ(player->tooltip_of(button("Download .deb")),
            "Wait until the download of this game in the queue has finished");
  ASSERT_TRUE(player->click_even_if_disabled(button("Download .deb")));

  // The queue entry's figures stay the AppImage's while more of it arrives.
  ASSERT_TRUE(player->click(button("Downloads").in(status_bar())));
  const Region row = card("Long Reign desktop app");
  ASSERT_TRUE(player->wait_for(text("512 KB of 4 MB").in(row)));
  appimage_route.let_through(1);
  ASSERT_TRUE(wait_for_status_bar_percent(*player, 25));
  EXPECT_EQ(download_row(*player, row).progress, "1 MB of 4 MB");
  appimage_route.open();
  ASSERT_TRUE(player->wait_for_toast("Installed Long Reign desktop app 1.0.0."));
  EXPECT_EQ(requests_to(platform, long_reign_path(deb_file)), 0) << "the click on the waiting package went nowhere";

  // Nothing of the game is queued now: the package downloads into Downloads, which opens.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Details for Long Reign")));
  ASSERT_TRUE(player->wait_for(button("Play").in(main_area())));
  EXPECT_EQ(player->tooltip_of(button("Download .deb")), std::nullopt);
  ASSERT_TRUE(player->click(button("Download .deb")));
  ASSERT_TRUE(player->wait_for_toast("Saved the Long Reign desktop app package to Downloads."));
  EXPECT_TRUE(read_file_bytes(home / "Downloads" / deb_file) == deb) << "the verified package is in Downloads";
  EXPECT_TRUE(player->wait_until([&] { return !file_manager.opened().empty(); }, "the Downloads folder to open"));
  EXPECT_EQ(file_manager.opened(), std::vector<std::string>{(home / "Downloads").string()});
  EXPECT_EQ(requests_to(platform, long_reign_path(deb_file)), 1);
  EXPECT_THAT(player->toasts_seen(), Not(Contains(HasSubstr("Wait until"))));
  EXPECT_TRUE(player->shows("No downloads running", status_bar())) << "the package stays outside the queue";

  // The other way round: while the package downloads, an install of the game waits for it, for
  // the two would report their progress as one.
  DownloadValve deb_again, appimage_again;
  platform.route(long_reign_host, long_reign_path(deb_file), Reply{.body = deb_again.body(deb)});
  platform.route(long_reign_host, long_reign_path(appimage_file), Reply{.body = appimage_again.body(appimage)});
  ASSERT_TRUE(player->click(button("Download .deb")));
  ASSERT_TRUE(player->wait_until([&] { return requests_to(platform, long_reign_path(deb_file)) == 2; },
                                 "the package to download again"));
  EXPECT_EQ(player->tooltip_of(button("Download .deb")), "The .deb download of this game is under way");
  ASSERT_TRUE(player->click(button("Reinstall")));
  EXPECT_EQ(player->wait_for_next_toast(), "Wait until the Long Reign desktop app .deb download has finished.");
  EXPECT_TRUE(player->shows("No downloads running", status_bar())) << "nothing was queued";
  deb_again.open();
  ASSERT_TRUE(player->wait_for_toast("Saved the Long Reign desktop app package to Downloads."));
  // The package saved first is the player's now: it stays, and the new one lands beside it.
  EXPECT_TRUE(read_file_bytes(home / "Downloads" / deb_file) == deb);
  EXPECT_TRUE(read_file_bytes(home / "Downloads/long-reign_1.0.0_amd64 (1).deb") == deb);
  EXPECT_EQ(std::distance(fs::directory_iterator(home / "Downloads"), fs::directory_iterator()), 2);
  ASSERT_TRUE(player->click(button("Reinstall")));
  ASSERT_TRUE(wait_for_status_bar_percent(*player, 13));
  ASSERT_TRUE(player->click(button("Downloads").in(status_bar())));
  EXPECT_EQ(download_row(*player, row).progress, "512 KB of 4 MB");
  appimage_again.open();
  ASSERT_TRUE(player->wait_for_toast("Installed Long Reign desktop app 1.0.0."));
}

}  // namespace
