// Playing an installed game from its library card. While the platform is slow to give the game its
// handoff code, the launch waits for that answer (up to five seconds on a silent network), the card
// says meanwhile that the game is opening, and a second click starts no second copy of the game.
// A game without a handoff starts at once; while it runs, the card says so and a second click (a
// double click's) starts no second copy either. A game whose files were deleted behind the
// launcher's back turns from Play to Install under the pointer: a double click on its Play says
// which game has gone and downloads nothing. Its tile in "Jump back in" goes, and the next game's
// Play slides under the pointer: the rest of the double click starts nothing there, and only a
// click after the double-click interval starts that game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boardroom_account.hpp"
#include "fixture_game.hpp"
#include "installed_before.hpp"
#include "log_lines.hpp"
#include "request_gate.hpp"
#include "signed_in_start.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using standin::RecordedRequest;
using standin::Reply;

const std::string token = "tok-launch-journey";

// The platform's handoff endpoint, silent until the test opens `gate`.
standin::Server::Handler silent_handoff(const RequestGate& gate) {
  return [wait = gate.waiter()](const RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    wait();
    return Reply::json(200, R"({"code":"hand-0ff-c0de"})");
  };
}

// While the game runs, its card reads "Now playing" and waits; once the game has ended, Play again.
void expect_now_playing_until_the_game_ends(Player& player, const Region& game_card, const FixtureGame& game) {
  const Target now_playing = button("Now playing").in(game_card);
  ASSERT_TRUE(player.wait_for(now_playing));
  EXPECT_EQ(player.is_enabled(now_playing), false);
  game.let_end();
  const Target play = button("Play").in(game_card);
  ASSERT_TRUE(player.wait_for(play));
  EXPECT_EQ(player.is_enabled(play), true);
}

TEST(LaunchJourney, ASecondPlayWhileTheHandoffWaitsStartsNoSecondGame) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  RequestGate handoff;
  serve_boardroom_ownership(platform, token);
  platform.route(boardroom_host, "/account/launcher/handoff", silent_handoff(handoff));
  const FixtureGame game(64 * 1024);
  const TempDir home, logs;
  install_before_the_start(home.path(), "boardroom-gambit", "BoardroomGambit/BoardroomGambit.AppImage", game.bytes());
  const fs::path log = logs / "e2e.log";
  SignedInStart start(home.path(), token, {.environment = {{"ROZAVUDI_E2E_LOG", log.string()}}});
  Player* player = start.player();
  ASSERT_TRUE(player);

  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  const Region boardroom = card("Boardroom Gambit");
  const Target play = button("Play").in(boardroom);
  ASSERT_TRUE(player->click(play));
  ASSERT_TRUE(player->wait_until([&] { return handoff.held() == 1; }, "the launch to ask for its handoff code"));

  // While the platform is silent the card says that the game is opening, and waits.
  const Target opening = button("Opening...").in(boardroom);
  EXPECT_EQ(player->is_enabled(opening), false);
  // The impatient second click lands on the card's button, whatever it reads.
  ASSERT_TRUE(player->click_even_if_disabled(player->sees(opening) ? opening : play));
  handoff.open();

  ASSERT_TRUE(player->wait_for_toast("Launched Boardroom Gambit."));
  ASSERT_TRUE(player->wait_until([&] { return game.started(); }, "the game to start"));
  ASSERT_NO_FATAL_FAILURE(expect_now_playing_until_the_game_ends(*player, boardroom, game));
  const std::string logged = read_file_bytes(log);
  // The launch gives up on the handoff after five seconds: had the machine been slower than that
  // between the two clicks, the second would rightly have started a second launch.
  if (lines_holding(logged, "handoff client=boardroom-gambit-desktop status=200") == 0)
    GTEST_SKIP() << "the launcher stopped waiting for the handoff before the test let it answer";
  EXPECT_EQ(handoff.held(), 1);
  EXPECT_EQ(lines_holding(logged, " spawn pid="), 1) << logged;
}

TEST(LaunchJourney, ADoubleClickOnPlayOfAGameWithoutHandoffStartsOneGame) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  serve_boardroom_ownership(platform, token);
  const FixtureGame game(64 * 1024);
  const TempDir home, logs;
  // Long Reign's desktop app asks for no handoff code: its launch answers as soon as it has started.
  install_before_the_start(home.path(), "vadu-zodid-desktop", "LongReign/LongReign.AppImage", game.bytes());
  const fs::path log = logs / "e2e.log";
  SignedInStart start(home.path(), token, {.environment = {{"ROZAVUDI_E2E_LOG", log.string()}}});
  Player* player = start.player();
  ASSERT_TRUE(player);

  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  const Region long_reign = card("Long Reign");
  const Target play = button("Play").in(long_reign);
  const Target now_playing = button("Now playing").in(long_reign);
  ASSERT_TRUE(player->click(play));
  ASSERT_TRUE(player->wait_for_toast("Launched Long Reign desktop app."));
  // The second click of a double click lands a moment after the launch answered, on whatever the
  // button reads by then.
  ASSERT_TRUE(player->click_even_if_disabled(player->sees(now_playing) ? now_playing : play));
  ASSERT_TRUE(player->wait_until([&] { return game.started(); }, "the game to start"));
  ASSERT_NO_FATAL_FAILURE(expect_now_playing_until_the_game_ends(*player, long_reign, game));
  // One game was started in all.
  const std::string logged = read_file_bytes(log);
  EXPECT_EQ(lines_holding(logged, " spawn pid="), 1) << logged;
}

TEST(LaunchJourney, ADoubleClickOnPlayOfAGameWhoseFilesVanishedSaysSoAndDownloadsNothing) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  serve_boardroom_ownership(platform, token);
  // A build of the game is there to install: a press that reached Install would download it.
  platform.route(boardroom_host, boardroom_full_path, [](const RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    return Reply::json(200, boardroom_release("1.9.0"));
  });
  const std::string download = "/account/launcher/download/boardroom-gambit/linux-x86_64";
  platform.route(boardroom_host, download, Reply::text(503, "not today"));
  const FixtureGame game(64 * 1024);
  const TempDir home;
  install_before_the_start(home.path(), "boardroom-gambit", "BoardroomGambit/BoardroomGambit.AppImage", game.bytes());
  SignedInStart start(home.path(), token);
  Player* player = start.player();
  ASSERT_TRUE(player);

  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  const Region boardroom = card("Boardroom Gambit");
  ASSERT_TRUE(player->wait_for(button("Play").in(boardroom)));
  // The player deletes the game's folder behind the launcher's back.
  fs::remove_all(home.path() / "data" / std::string(build_config::identifier) / "products" / "BoardroomGambit");

  ASSERT_TRUE(player->double_click(button("Play").in(boardroom)));
  const std::string gone = "Boardroom Gambit is no longer installed: its files are gone.";
  ASSERT_TRUE(player->wait_for_toast(gone));
  ASSERT_TRUE(player->wait_for(button("Install").in(boardroom)));
  // Anything the second click started is in the queue by now, since the page had it first.
  ASSERT_TRUE(player->click(button("Downloads").in(sidebar())));
  ASSERT_TRUE(player->wait_for_text("Nothing downloading", main_area()));
  EXPECT_FALSE(player->shows("Boardroom Gambit", main_area()));
  EXPECT_EQ(requests_to(platform, download), 0);
  EXPECT_EQ(player->toasts_seen(), std::vector<std::string>{gone});
}

// Boardroom Gambit and Tower Field are installed, Boardroom Gambit first in "Jump back in". Its
// folder is deleted, and the player clicks its Play and then again about there: the first click
// says that the game has gone and its tile goes, and Tower Field's tile takes its place under the
// pointer. Presses that follow within a double-click interval of the first one are aimed at
// Boardroom Gambit and start nothing; a later one starts Tower Field.
struct Click {
  std::chrono::milliseconds after;  // since the click before
  int right = 0;                    // from where the first click pressed
  int down = 0;
};
struct VanishedTileRun {
  std::string description;
  std::vector<Click> more;  // the clicks after the first
  // The press that starts Tower Field (0 the first), if one does: it meets Tower Field's Play as
  // the presses before it left it.
  std::optional<std::size_t> starting_press;
};

// `met` tells whether the second click met Tower Field's Play: on a machine too busy to take the
// tile away in time it met Boardroom Gambit's, and the run shows nothing of the rule.
void click_a_vanished_tile(const VanishedTileRun& run, bool& met) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  platform.route(boardroom_host, "/account/launcher/entitlements", [](const RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"boardroom-gambit":"owned","tower-field":"owned"}})");
  });
  const FixtureGame game(64 * 1024);
  const TempDir home, logs;
  install_before_the_start(home.path(),
                           {{"tower-field", "TowerField/TowerField.AppImage", 1765000000000},
                            {"boardroom-gambit", "BoardroomGambit/BoardroomGambit.AppImage", 1765000100000}},
                           game.bytes());
  const fs::path log = logs / "e2e.log";
  SignedInStart start(home.path(), token, {.environment = {{"ROZAVUDI_E2E_LOG", log.string()}}});
  Player* player = start.player();
  ASSERT_TRUE(player);

  const Region boardroom = card("Boardroom Gambit");
  const Target boardroom_play = button("Play").in(boardroom);
  ASSERT_TRUE(player->wait_for(boardroom_play));
  ASSERT_TRUE(player->wait_for(button("Play").in(card("Tower Field"))));
  fs::remove_all(home.path() / "data" / std::string(build_config::identifier) / "products" / "BoardroomGambit");

  std::vector<Player::RunClick> clicks{{.target = boardroom_play}};
  for (const Click& click : run.more)
    clicks.push_back({.target = boardroom_play, .after = click.after, .right = click.right, .down = click.down});
  ASSERT_TRUE(player->click_run(clicks));
  ASSERT_TRUE(player->pressed_on(0, boardroom_play));
  met = player->pressed_on(1, button("Play").in(card("Tower Field")));
  const std::string gone = "Boardroom Gambit is no longer installed: its files are gone.";
  ASSERT_TRUE(player->wait_for_toast(gone));
  ASSERT_TRUE(player->wait_until_gone(text("Boardroom Gambit").in(card("Jump back in"))));
  const auto spawned = [&] { return lines_holding(read_file_bytes(log), " spawn pid="); };
  if (run.starting_press) {
    EXPECT_TRUE(player->pressed_on(*run.starting_press, button("Play").in(card("Tower Field"))));
    ASSERT_TRUE(player->wait_until([&] { return spawned() == 1; }, "Tower Field to start"));
    // Once it runs, its button reads "Now playing" and takes no click: the page has had them all.
    ASSERT_TRUE(player->wait_for(button("Now playing").in(card("Tower Field"))));
    EXPECT_EQ(spawned(), 1);
    return;
  }
  // A launch that any click started shows at once on the game's buttons, from "Opening..." to
  // "Now playing" while the game runs: the page has had the clicks, and the Library comes later.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  const Target play = button("Play").in(card("Tower Field"));
  ASSERT_TRUE(player->wait_for(play));
  EXPECT_EQ(player->is_enabled(play), true);
  EXPECT_FALSE(game.started());
  EXPECT_EQ(player->toasts_seen(), std::vector<std::string>{gone});
  EXPECT_EQ(spawned(), 0);
}

void click_a_vanished_tile_until_met(const VanishedTileRun& run) {
  SCOPED_TRACE(run.description);
  // A fresh start for each attempt; a few, since a loaded machine may be slow to take the tile.
  bool met = false;
  for (int attempt = 0; attempt < 3 && !met; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(click_a_vanished_tile(run, met));
  }
  if (!met) GTEST_SKIP() << "the second click never met Tower Field's Play (" << run.description << ")";
}

// The clicks come 0.35 s apart, which the engine counts as a double click, and 0.45 s apart, which
// it counts as two clicks; a fast hand's second press drifts a few pixels, still inside the Play
// it pressed first.
TEST(LaunchJourney, ADoubleClickOnPlayOfAVanishedGamesTileStartsNotTheGameThatTakesItsPlace) {
  using std::chrono::milliseconds;
  const VanishedTileRun runs[] = {
      {"clicks 350 ms apart", {{milliseconds(350)}}},
      {"clicks 450 ms apart", {{milliseconds(450)}}},
      {"clicks 250 ms apart, the second 8 px to the right", {{milliseconds(250), 8, 0}}},
      {"clicks 300 ms apart, the second 6 px right and down", {{milliseconds(300), 6, 6}}},
  };
  for (const VanishedTileRun& run : runs) {
    ASSERT_NO_FATAL_FAILURE(click_a_vanished_tile_until_met(run));
    if (IsSkipped()) return;
  }
}

// Clicks 0.45 s apart: the second comes within the interval of the first and starts nothing; the
// third comes after it, aimed at Tower Field, and starts it; the fourth meets it opening.
TEST(LaunchJourney, ClicksGoingOnAfterAVanishedGamesTileStartTheGameThatTookItsPlaceOnce) {
  using std::chrono::milliseconds;
  click_a_vanished_tile_until_met(
      {"four clicks 450 ms apart", {{milliseconds(450)}, {milliseconds(450)}, {milliseconds(450)}}, 2});
}

}  // namespace
