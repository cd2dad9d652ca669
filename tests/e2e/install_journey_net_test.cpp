// Installing through the queue as a signed-in player does: Long Reign's desktop app from its game
// page over a slow route, with the Downloads screen and the status bar following the bytes as they
// arrive; Boardroom Gambit, started meanwhile, waits behind it and runs once it is done; then the
// installed game is played and its play time shows on its page and its card.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "build_config.hpp"
#include "download_figures.hpp"
#include "download_valve.hpp"
#include "fixture_game.hpp"
#include "log_lines.hpp"
#include "long_reign_release.hpp"
#include "signed_in_start.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "test_keyed_launcher.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using standin::RecordedRequest;
using standin::Reply;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

const std::string platform_host(build_config::platform_host);
const std::string token = "tok-install-journey";

// The account side of Boardroom Gambit, which the player owns: the account's release of it, and
// the account download, which sends the launcher on to the file.
const std::string boardroom_file = "BoardroomGambit-1.9.0.AppImage";
const std::string boardroom_download = "/account/launcher/download/boardroom-gambit/linux-x86_64";
const std::string boardroom_file_path = "/files/boardroom-gambit/" + boardroom_file;

void serve_the_account(standin::Server& platform, const std::string& boardroom, standin::Body boardroom_body) {
  const auto signed_in = [](const RecordedRequest& request) { return request.header("authorization") == "Bearer " + token; };
  platform.route(platform_host, "/account/launcher/entitlements", [=](const RecordedRequest& request) {
    if (!signed_in(request)) return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"boardroom-gambit":"owned"}})");
  });
  const std::string release = to_json_text(Json{
      {"version", "1.9.0"},
      {"files",
       {{{"platform", "linux-x86_64"},
         {"name", boardroom_file},
         {"sha256", sha256_hex(boardroom)},
         {"installer", "appimage"},
         {"size", boardroom.size()}}}}});
  platform.route(platform_host, "/account/api/downloads/boardroom-gambit", [=](const RecordedRequest& request) {
    if (!signed_in(request)) return Reply::text(401, "who?");
    return Reply::json(200, release);
  });
  platform.route(platform_host, boardroom_download, [=](const RecordedRequest& request) {
    if (!signed_in(request)) return Reply::text(401, "who?");
    return Reply::redirect(302, boardroom_file_path);
  });
  platform.route(platform_host, boardroom_file_path, Reply{.body = std::move(boardroom_body)});
}

int percent_after(std::uint64_t pieces, std::uint64_t of) {
  return static_cast<int>((pieces * 200 + of) / (2 * of));  // rounded half up, as the page rounds
}

TEST(InstallJourney, InstallsThroughTheQueueOverASlowRouteSecondWaitsThenPlays) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const ManifestTestKey key;
  const TestKeyedLauncher publisher_trusting(build_config::manifest_public_key, key.public_base64());
  constexpr std::uint64_t pieces = 16;
  const FixtureGame game(pieces * DownloadValve::piece);
  const std::string boardroom = standin::generated_bytes(0, 3 * DownloadValve::piece);
  DownloadValve long_reign_route, boardroom_route;
  const std::string appimage = "LongReign-1.0.0.AppImage";
  publish_long_reign(platform, key, "1.0.0", {{"linux-x64", long_reign_artifact(appimage, "appimage", game.bytes())}});
  platform.route(platform_host, long_reign_path(appimage), Reply{.body = long_reign_route.body(game.bytes())});
  serve_the_account(platform, boardroom, boardroom_route.body(boardroom));
  const TempDir home;
  SignedInStart start(home.path(), token, {.executable = publisher_trusting.executable()});
  Player* player = start.player();
  ASSERT_TRUE(player);

  // Long Reign's page offers the install; the player takes it.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Details for Long Reign")));
  ASSERT_TRUE(player->wait_for(heading("Long Reign")));
  ASSERT_TRUE(player->click(button("Install").in(main_area())));

  // It runs at once; the status bar follows it, and so does the Downloads screen.
  ASSERT_TRUE(player->wait_for_text("Downloading Long Reign desktop app 1.0.0", status_bar()));
  ASSERT_TRUE(wait_for_status_bar_percent(*player, percent_after(1, pieces)));
  ASSERT_TRUE(player->click(button("Downloads").in(status_bar())));
  ASSERT_TRUE(player->wait_for(heading("Downloads")));
  EXPECT_TRUE(player->shows("1 running, 0 waiting", main_area()));
  const Region long_reign_row = card("Long Reign desktop app");
  EXPECT_EQ(download_row(*player, long_reign_row).progress, "512 KB of 8 MB");
  EXPECT_EQ(download_row(*player, long_reign_row).control, "Downloading");

  // A second piece: the speed and the time left show.
  long_reign_route.let_through(1);
  ASSERT_TRUE(wait_for_status_bar_percent(*player, percent_after(2, pieces)));
  const DownloadRow earlier = download_row(*player, long_reign_row);
  EXPECT_EQ(earlier.progress, "1 MB of 8 MB");
  EXPECT_THAT(earlier.speed, MatchesRegex(R"([0-9]+\.[0-9] MB/s)"));
  EXPECT_THAT(earlier.remaining, MatchesRegex(R"([0-9]+(\.[0-9])? (s|min|h))"));
  EXPECT_THAT(player->read(status_bar()), HasSubstr(earlier.speed)) << "the status bar shows the speed too";

  // Boardroom Gambit, started meanwhile, waits behind it.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Details for Boardroom Gambit")));
  ASSERT_TRUE(player->wait_for(heading("Boardroom Gambit")));
  ASSERT_TRUE(player->click(button("Install").in(main_area())));
  ASSERT_TRUE(player->wait_for(button("Installing...").in(main_area())));
  ASSERT_TRUE(player->click(button("Downloads").in(sidebar())));
  ASSERT_TRUE(player->wait_for_text("1 running, 1 waiting", main_area()));
  const Region boardroom_row = card("Boardroom Gambit");
  const DownloadRow waiting = download_row(*player, boardroom_row);
  EXPECT_EQ(waiting.progress, "Waiting for the current download");
  EXPECT_EQ(waiting.speed, "-");
  EXPECT_EQ(waiting.remaining, "-");
  EXPECT_EQ(waiting.control, "Cancel");
  EXPECT_THAT(player->read(status_bar()), HasSubstr("Downloading Long Reign desktop app 1.0.0"));
  EXPECT_THAT(player->read(status_bar()), HasSubstr("1 more waiting"));
  EXPECT_EQ(requests_to(platform, boardroom_download), 0) << "the second download must not start yet";

  // More bytes: the bar, the speed and the time left move. A burst of pieces after a slow one
  // changes the speed whatever the machine's pace; one more piece at a time until it shows.
  long_reign_route.let_through(4);
  std::uint64_t arrived = 6;
  ASSERT_TRUE(wait_for_status_bar_percent(*player, percent_after(arrived, pieces)));
  DownloadRow later = download_row(*player, long_reign_row);
  while ((later.speed == earlier.speed || later.remaining == earlier.remaining) && arrived < pieces - 1) {
    long_reign_route.let_through(1);
    ASSERT_TRUE(wait_for_status_bar_percent(*player, percent_after(++arrived, pieces)));
    later = download_row(*player, long_reign_row);
  }
  EXPECT_NE(later.progress, earlier.progress);
  EXPECT_NE(later.speed, earlier.speed);
  EXPECT_NE(later.remaining, earlier.remaining);
  EXPECT_THAT(later.progress, HasSubstr(" of 8 MB"));
  EXPECT_EQ(download_row(*player, boardroom_row).progress, "Waiting for the current download");

  // The rest arrives: Long Reign is done, and Boardroom Gambit starts.
  long_reign_route.open();
  ASSERT_TRUE(player->wait_for_toast("Installed Long Reign desktop app 1.0.0."));
  ASSERT_TRUE(player->wait_for(heading("Finished")));
  EXPECT_THAT(player->read(main_area()), ContainsRegex(R"(Long Reign desktop app 1\.0\.0\s+Installed, files checked)"));
  ASSERT_TRUE(player->wait_for_text("1 running, 0 waiting", main_area()));
  EXPECT_EQ(download_row(*player, boardroom_row).control, "Downloading");
  EXPECT_TRUE(player->wait_until([&] { return requests_to(platform, boardroom_download) == 1; },
                                 "Boardroom Gambit's download to start"));
  EXPECT_FALSE(player->shows("more waiting", status_bar()));
  boardroom_route.open();
  ASSERT_TRUE(player->wait_for_toast("Installed Boardroom Gambit 1.9.0."));
  ASSERT_TRUE(player->wait_for_text("Nothing downloading", main_area()));
  EXPECT_THAT(player->read(main_area()), ContainsRegex(R"(Boardroom Gambit 1\.9\.0\s+Installed, files checked)"));
  EXPECT_TRUE(player->shows("No downloads running", status_bar()));

  const fs::path placed = start.launcher().data_dir() / "products" / "LongReign" / "LongReign.AppImage";
  EXPECT_TRUE(read_file_bytes(placed) == game.bytes()) << "the published file is the one installed";

  // The game's button now plays it; the play-time poll shows it running, then counted.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Details for Long Reign")));
  ASSERT_TRUE(player->click(button("Play").in(main_area())));
  ASSERT_TRUE(player->wait_for_toast("Launched Long Reign desktop app."));
  ASSERT_TRUE(player->wait_until([&] { return game.started(); }, "the game to start"));
  EXPECT_EQ(game.started_in(), placed.parent_path().string());
  // The button says at once that the game runs; the activity panel once the poll has said so.
  ASSERT_TRUE(player->wait_for_text("Playtime on this device < 1 min", main_area()));
  EXPECT_TRUE(player->shows("Now playing", main_area()));

  ASSERT_TRUE(player->click(button("Library").in(main_area())));
  const Region long_reign_card = card("Long Reign");
  ASSERT_TRUE(player->wait_for(text("Now playing").in(long_reign_card)));
  EXPECT_TRUE(player->sees(text("< 1 min").in(long_reign_card)));
  game.let_end();
  ASSERT_TRUE(player->wait_for(text("Installed 1.0.0").in(long_reign_card)));
  EXPECT_FALSE(player->sees(text("Now playing").in(long_reign_card)));
  EXPECT_TRUE(player->sees(text("< 1 min").in(long_reign_card))) << "the play time stays";
}

// An eager player clicks Boardroom Gambit's Play again and again as soon as its install has
// turned into it, 0.3 s apart: the first click starts the game, and the engine counts the others
// as the run's second and third clicks, which start nothing more. The game starts once, whenever
// the clicks land.
TEST(InstallJourney, ClicksOnPlayRightAfterTheInstallStartTheGameOnce) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const FixtureGame game(3 * DownloadValve::piece);
  serve_the_account(platform, game.bytes(), standin::Body::text(game.bytes()));
  const TempDir home, logs;
  const fs::path log = logs / "e2e.log";
  SignedInStart start(home.path(), token, {.environment = {{"ROZAVUDI_E2E_LOG", log.string()}}});
  Player* player = start.player();
  ASSERT_TRUE(player);

  // The game page, opened once the account's release has answered, shows Install from the start.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->wait_for(button("Install").in(card("Boardroom Gambit"))));
  ASSERT_TRUE(player->click(button("Details for Boardroom Gambit")));
  ASSERT_TRUE(player->wait_for(heading("Boardroom Gambit")));
  ASSERT_TRUE(player->click(button("Install").in(main_area())));
  const Target play = button("Play").in(main_area());
  ASSERT_TRUE(player->wait_for(play));
  using std::chrono::milliseconds;
  // The player sees Play a moment after the page shows it.
  ASSERT_TRUE(player->click_repeatedly(play, {milliseconds(150), milliseconds(300), milliseconds(300)}));

  ASSERT_TRUE(player->wait_for_toast("Launched Boardroom Gambit."));
  ASSERT_TRUE(player->wait_until([&] { return game.started(); }, "the game to start"));
  ASSERT_TRUE(player->wait_for(button("Now playing").in(main_area())));
  EXPECT_EQ(lines_holding(read_file_bytes(log), " spawn pid="), 1) << read_file_bytes(log);
  EXPECT_EQ(std::ranges::count(player->toasts_seen(), std::string("Launched Boardroom Gambit.")), 1);
  game.let_end();
  ASSERT_TRUE(player->wait_for(play));
}

}  // namespace
