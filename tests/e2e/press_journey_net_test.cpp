// Presses land where the player aimed them, on every control of the page. A double click on a
// waiting download's Cancel cancels that one, though the next row's Cancel moves up under the
// pointer; a double click on a failed download's "Try again" retries that one, though it fails
// again at once and the next row's "Try again" comes under the pointer. A button that changed by
// itself takes the next click at once: Play as an install ends, a story's Install once the player
// has switched to the story. And the keyboard keeps its place: after a mouse click on Install,
// Enter and Space start the game that the button turns into.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boardroom_account.hpp"
#include "build_config.hpp"
#include "digest.hpp"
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
using std::chrono::milliseconds;
using standin::RecordedRequest;
using standin::Reply;

const std::string platform_host(build_config::platform_host);
const std::string token = "tok-press-journey";

std::string download_path(const std::string& id) { return "/account/launcher/download/" + id + "/linux-x86_64"; }
std::string file_path(const std::string& id) { return "/files/" + id + ".AppImage"; }

// The player owns Boardroom Gambit and Tower Field, account-gated games: the account's release of
// each has `bytes` as its AppImage, and its account download is answered by `download`
// (Reply::redirect(302, file_path(id)) sends the launcher on to the file).
struct OwnedGame {
  std::string id;
  standin::Server::Handler download;
};

void serve_the_account(standin::Server& platform, const std::string& bytes, const std::vector<OwnedGame>& games) {
  platform.route(platform_host, "/account/launcher/entitlements", [](const RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"boardroom-gambit":"owned","tower-field":"owned"}})");
  });
  for (const OwnedGame& game : games) {
    const std::string release = to_json_text(Json{{"version", "1.9.0"},
                                                  {"files",
                                                   {{{"platform", "linux-x86_64"},
                                                     {"name", game.id + "-1.9.0.AppImage"},
                                                     {"sha256", sha256_hex(bytes)},
                                                     {"installer", "appimage"},
                                                     {"size", bytes.size()}}}}});
    platform.route(platform_host, "/account/api/downloads/" + game.id, [release](const RecordedRequest& request) {
      if (!sent_by(request, token)) return Reply::text(401, "who?");
      return Reply::json(200, release);
    });
    platform.route(platform_host, download_path(game.id), [download = game.download](const RecordedRequest& request) {
      if (!sent_by(request, token)) return Reply::text(401, "who?");
      return download(request);
    });
  }
}

standin::Server::Handler sent_to_the_file(const std::string& id) {
  return [id](const RecordedRequest&) { return Reply::redirect(302, file_path(id)); };
}

standin::Server::Handler refused() {
  return [](const RecordedRequest&) { return Reply::text(503, "not today"); };
}

// A few fresh starts of a journey whose second click must meet what came under the pointer: on
// a machine too loaded to change the screen between the two clicks, a run shows nothing.
template <class Journey>
void until_the_second_click_meets_it(const std::string& what, Journey journey) {
  bool met = false;
  for (int attempt = 0; attempt < 3 && !met; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(journey(met));
  }
  if (!met) GTEST_SKIP() << "the second click never met " << what;
}

// Long Reign's desktop app runs, held part-way; Boardroom Gambit and Tower Field, whose Installs
// the player clicked in quick succession, wait behind it. The player double-clicks Boardroom Gambit's Cancel: it goes, Tower Field's row moves up, and its
// Cancel comes under the pointer before the second click.
void cancel_with_a_double_click(milliseconds gap, bool& met) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const ManifestTestKey key;
  const TestKeyedLauncher publisher_trusting(build_config::manifest_public_key, key.public_base64());
  const FixtureGame game(4 * DownloadValve::piece);
  DownloadValve long_reign_route;
  const std::string appimage = "LongReign-1.0.0.AppImage";
  publish_long_reign(platform, key, "1.0.0", {{"linux-x64", long_reign_artifact(appimage, "appimage", game.bytes())}});
  platform.route(platform_host, long_reign_path(appimage), Reply{.body = long_reign_route.body(game.bytes())});
  serve_the_account(platform, game.bytes(),
                    {{"boardroom-gambit", sent_to_the_file("boardroom-gambit")}, {"tower-field", sent_to_the_file("tower-field")}});
  const TempDir home;
  SignedInStart start(home.path(), token, {.executable = publisher_trusting.executable()});
  Player* player = start.player();
  ASSERT_TRUE(player);

  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Details for Long Reign")));
  ASSERT_TRUE(player->wait_for(heading("Long Reign")));
  ASSERT_TRUE(player->click(button("Install").in(main_area())));
  ASSERT_TRUE(player->wait_for_text("Downloading Long Reign desktop app 1.0.0", status_bar()));
  // Two Installs side by side, clicked 0.1 s apart, both install.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click_run({{.target = button("Install").in(card("Boardroom Gambit"))},
                                 {.target = button("Install").in(card("Tower Field")), .after = milliseconds(100)}}));
  for (const char* title : {"Boardroom Gambit", "Tower Field"})
    ASSERT_TRUE(player->wait_for(button("Installing...").in(card(title))));
  ASSERT_TRUE(player->click(button("Downloads").in(sidebar())));
  ASSERT_TRUE(player->wait_for_text("1 running, 2 waiting", main_area()));

  ASSERT_TRUE(player->double_click(button("Cancel").in(card("Boardroom Gambit")), gap));
  met = player->pressed_on(1, button("Cancel").in(card("Tower Field")));
  // The page has had both clicks, and a Cancel takes effect as it is clicked.
  EXPECT_TRUE(player->shows("1 running, 1 waiting", main_area())) << player->read(main_area());
  EXPECT_FALSE(player->sees(text("Boardroom Gambit").in(main_area())));
  EXPECT_EQ(player->label_of(button("Cancel").in(card("Tower Field"))), "Cancel");
  EXPECT_EQ(requests_to(platform, download_path("boardroom-gambit")), 0);
}

TEST(PressJourney, ADoubleClickOnAWaitingDownloadsCancelCancelsThatOne) {
  for (const milliseconds gap : {milliseconds(250), milliseconds(400)}) {
    SCOPED_TRACE("clicks " + std::to_string(gap.count()) + " ms apart");
    until_the_second_click_meets_it("Tower Field's Cancel", [&](bool& met) { cancel_with_a_double_click(gap, met); });
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

// Boardroom Gambit's and Tower Field's downloads failed; Boardroom Gambit's fails again whenever it
// is tried, Tower Field's would succeed now. The player double-clicks Boardroom Gambit's "Try
// again": it is retried, fails again and goes to the end of the list, and Tower Field's "Try again"
// comes under the pointer before the second click.
void try_again_with_a_double_click(bool& met) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const FixtureGame game(2 * DownloadValve::piece);
  auto tower_field_asked = std::make_shared<std::atomic<int>>(0);
  serve_the_account(platform, game.bytes(),
                    {{"boardroom-gambit", refused()},
                     {"tower-field", [tower_field_asked](const RecordedRequest& request) {
                        if (tower_field_asked->fetch_add(1) == 0) return Reply::text(503, "not today");
                        return sent_to_the_file("tower-field")(request);
                      }}});
  platform.route(platform_host, file_path("tower-field"), Reply{.body = standin::Body::text(game.bytes())});
  const TempDir home;
  SignedInStart start(home.path(), token);
  Player* player = start.player();
  ASSERT_TRUE(player);

  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  for (const auto& [title, id] : {std::pair{"Boardroom Gambit", "boardroom-gambit"}, std::pair{"Tower Field", "tower-field"}}) {
    ASSERT_TRUE(player->click(button("Install").in(card(title))));
    ASSERT_TRUE(player->wait_until([&] { return requests_to(platform, download_path(id)) == 1; },
                                   std::string(title) + "'s download to be asked for"));
    ASSERT_TRUE(player->wait_for(button("Install").in(card(title))));
  }
  ASSERT_TRUE(player->click(button("Downloads").in(sidebar())));
  ASSERT_TRUE(player->wait_for_text("Nothing downloading", main_area()));
  const std::string before = player->read(main_area());
  ASSERT_LT(before.find("Boardroom Gambit"), before.find("Tower Field")) << before;

  ASSERT_TRUE(player->double_click(button("Try again").in(row("Boardroom Gambit")), milliseconds(250)));
  met = player->pressed_on(1, button("Try again").in(row("Tower Field")));
  ASSERT_TRUE(player->wait_until([&] { return requests_to(platform, download_path("boardroom-gambit")) == 2; },
                                 "Boardroom Gambit's download to be asked for again"));
  // Anything the second click started is in the queue by now, and the queue empties only once it
  // has ended: Tower Field installed, had it been retried.
  ASSERT_TRUE(player->wait_for_text("Nothing downloading", main_area()));
  EXPECT_EQ(requests_to(platform, download_path("tower-field")), 1);
  const std::string after = player->read(main_area());
  EXPECT_LT(after.find("Tower Field"), after.find("Boardroom Gambit")) << after;
  EXPECT_EQ(lines_holding(after, "Try again"), 2) << after;
}

TEST(PressJourney, ADoubleClickOnAFailedDownloadsTryAgainRetriesThatOne) {
  until_the_second_click_meets_it("Tower Field's Try again", [](bool& met) { try_again_with_a_double_click(met); });
}

// A player who owns Boardroom Gambit, whose download the test holds part-way (`route`); the
// launcher writes its end-to-end log to `log`. More routes may be added before the start.
struct HeldBoardroomDownload {
  standin::Server platform;
  FixtureGame game{3 * DownloadValve::piece};
  DownloadValve route;  // after the stand-in, as DownloadValve asks
  TempDir home, logs;
  fs::path log = logs / "e2e.log";
  std::optional<SignedInStart> start;

  HeldBoardroomDownload() {
    serve_the_account(platform, game.bytes(), {{"boardroom-gambit", sent_to_the_file("boardroom-gambit")}});
    platform.route(platform_host, file_path("boardroom-gambit"), Reply{.body = route.body(game.bytes())});
  }
  // Null once a test failure has been recorded.
  Player* start_the_launcher() {
    start.emplace(home.path(), token, SignedInOptions{.environment = {{"ROZAVUDI_E2E_LOG", log.string()}}});
    return start->player();
  }
  long games_started() const { return lines_holding(read_file_bytes(log), " spawn pid="); }
};

// The player clicks Install on Boardroom Gambit's library card; the button reads how far the
// install got, disabled, while the download is held after its first piece of three.
void install_from_the_library_card(Player& player) {
  const Region boardroom = card("Boardroom Gambit");
  ASSERT_TRUE(player.click(button("Library").in(sidebar())));
  ASSERT_TRUE(player.click(button("Install").in(boardroom)));
  const Target installing = button("Installing 33%").in(boardroom);
  ASSERT_TRUE(player.wait_for(installing));
  EXPECT_EQ(player.is_enabled(installing), false);
}

// Boardroom Gambit installs from its library card; once it is in, its button turns into Play by
// itself, and the player's single click a moment after starts the game.
TEST(PressJourney, AClickRightAfterAnInstallTurnedIntoPlayStartsTheGame) {
  for (const milliseconds moment : {milliseconds(120), milliseconds(350)}) {
    SCOPED_TRACE("a click " + std::to_string(moment.count()) + " ms after Play shows");
    HeldBoardroomDownload held;
    ASSERT_TRUE(held.platform.started()) << held.platform.start_error();
    Player* player = held.start_the_launcher();
    ASSERT_TRUE(player);

    ASSERT_NO_FATAL_FAILURE(install_from_the_library_card(*player));
    held.route.open();
    const Target play = button("Play").in(card("Boardroom Gambit"));
    ASSERT_TRUE(player->wait_for(play));
    ASSERT_TRUE(player->click_run({{.target = play, .after = moment}}));
    ASSERT_TRUE(player->wait_for_toast("Launched Boardroom Gambit."));
    ASSERT_TRUE(player->wait_until([&] { return held.game.started(); }, "the game to start"));
    EXPECT_EQ(held.games_started(), 1);
  }
}

// Two stories: the first reads the studio's news, the second offers Boardroom Gambit's install,
// its Install where the first story's button was. The player picks the second story in the index
// and clicks its Install 0.35 s later: the install starts.
TEST(PressJourney, AStorysInstallClickedRightAfterSwitchingToItInstalls) {
  HeldBoardroomDownload held;
  ASSERT_TRUE(held.platform.started()) << held.platform.start_error();
  const auto story = [](const char* id, const std::string& headline, int priority, Json action) {
    return Json{{"id", id},
                {"kind", "release"},
                {"game", "bg"},
                {"headline", headline},
                {"line", "Every market open, every day."},
                {"art", "bundled"},
                {"action", std::move(action)},
                {"starts", "2000-01-01T00:00:00Z"},
                {"ends", "2100-01-01T00:00:00Z"},
                {"priority", priority}};
  };
  // Headlines of one line each, so that both stories' buttons sit at one height.
  const Json slides = Json::array(
      {story("bg-notes", "The notes", 1, {{"type", "news"}, {"target", "/news/bg"}, {"label", "Read more"}}),
       story("bg-install", "The game", 2, {{"type", "install"}, {"target", "bg"}, {"label", "Install"}})});
  held.platform.route(platform_host, "/download/launcher/home.json",
                      Reply::json(200, to_json_text(Json{{"version", 1}, {"slides", slides}})));
  Player* player = held.start_the_launcher();
  ASSERT_TRUE(player);

  const Region show = card("The notes");
  ASSERT_TRUE(player->wait_for(button("Read more").in(show)));
  // Boardroom Gambit's release has answered once its library card offers the install.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->wait_for(button("Install").in(card("Boardroom Gambit"))));
  ASSERT_TRUE(player->click(button("Home").in(sidebar())));
  ASSERT_TRUE(player->click_run({{.target = button("Show: The game")},
                                 {.target = button("Read more").in(show), .after = milliseconds(350)}}));
  ASSERT_TRUE(player->pressed_on(1, button("Install").in(card("The game"))));
  ASSERT_TRUE(player->wait_until([&] { return requests_to(held.platform, download_path("boardroom-gambit")) == 1; },
                                 "Boardroom Gambit's download to start"));
  ASSERT_TRUE(player->wait_for_text("Downloading Boardroom Gambit 1.9.0", status_bar()));
}

// Boardroom Gambit installs after a click on its library card's Install. Once the button reads
// Play, Enter starts the game; once the game has ended and the button reads Play again, so does
// Space.
TEST(PressJourney, AfterAClickOnInstallTheKeyboardStartsThePlayItTurnsInto) {
  HeldBoardroomDownload held;
  ASSERT_TRUE(held.platform.started()) << held.platform.start_error();
  Player* player = held.start_the_launcher();
  ASSERT_TRUE(player);

  ASSERT_NO_FATAL_FAILURE(install_from_the_library_card(*player));
  held.route.open();
  const Region boardroom = card("Boardroom Gambit");
  const Target play = button("Play").in(boardroom);
  const auto start_with = [&](const std::string& key, long starts) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(player->wait_for(play));
    ASSERT_TRUE(player->wait_until([&] { return player->has_focus(play) == true; }, "Play to have the keyboard"));
    ASSERT_TRUE(player->press_key(key));
    ASSERT_TRUE(player->wait_until([&] { return held.games_started() == starts; }, "the game to start"));
  };
  ASSERT_NO_FATAL_FAILURE(start_with("Return", 1));
  // While the game runs the button reads "Now playing", disabled; it reads Play once the game ends.
  ASSERT_TRUE(player->wait_for(button("Now playing").in(boardroom)));
  held.game.let_end();
  ASSERT_NO_FATAL_FAILURE(start_with("space", 2));
}

}  // namespace
