// The store as a player without an account sees it: with the platform's catalogue priced in
// euros, every price on the store and on a game's add-on rows is in euros; with the catalogue out
// of reach, the store says that it shows the last known prices, and a paid game that the built-in
// catalogue does not price reads as such, never "Free". And as a signed-in player sees it
// in the smallest window while everything is free for a while.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "boardroom_account.hpp"
#include "build_config.hpp"
#include "support/launcher_process.hpp"
#include "signed_in_start.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

namespace {

using standin::Reply;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string platform_host(build_config::platform_host);
const std::string catalog_path = "/account/api/catalog";

const std::string euro_catalog = R"({
  "products": [
    {"id": "almanac", "game": "ballotwright", "name": "Full Almanac",
     "description": "Every election of every country, and those added later.", "priceCents": 349, "currency": "eur"},
    {"id": "pack-france", "game": "ballotwright", "name": "France", "description": "9 elections",
     "priceCents": 89, "currency": "eur"},
    {"id": "pack-japan", "game": "ballotwright", "name": "Japan", "description": "8 elections",
     "priceCents": 89, "currency": "eur"},
    {"id": "pack-chile", "game": "ballotwright", "name": "Chile", "description": "7 elections",
     "priceCents": 89, "currency": "eur"},
    {"id": "boardroom-gambit", "game": "boardroom-gambit", "name": "Boardroom Gambit", "description": "",
     "priceCents": 1299, "currency": "eur"},
    {"id": "qhr-singleplayer", "game": "quiet-harbor", "name": "Rarod Aruruz: Single-player", "description": "",
     "priceCents": 1299, "currency": "eur"}
  ],
  "subscriptions": [
    {"id": "backer", "name": "Backer", "priceCents": 300, "interval": "month", "currency": "eur",
     "grants": ["almanac"]},
    {"id": "backer-plus", "name": "Backer+", "priceCents": 999, "interval": "month", "currency": "eur",
     "grants": ["boardroom-gambit", "qhr-singleplayer", "sandbox", "almanac"]}
  ],
  "subscriptionsAvailable": true
})";

// The lines of a screen's text that hold `needle`.
std::vector<std::string> lines_with(const std::string& screen, std::string_view needle) {
  std::vector<std::string> found;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);)
    if (line.find(needle) != std::string::npos) found.push_back(line);
  return found;
}

bool open_store_as_a_guest(Player& player) {
  return player.click(button("Continue without signing in")) && player.click(button("Store").in(sidebar())) &&
         player.wait_for(heading("Store"));
}

TEST(StoreJourney, ShowsEveryPriceOfAEuroCatalogueInEuros) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  platform.route(platform_host, catalog_path, Reply::json(200, euro_catalog));
  LauncherProcess launcher({.inspector = true});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);
  ASSERT_TRUE(open_store_as_a_guest(*player));

  ASSERT_TRUE(player->wait_for(text("Full Almanac").in(main_area())));
  const std::string store = player->read(main_area());
  EXPECT_THAT(store, Not(HasSubstr("Could not reach the store just now.")));
  EXPECT_THAT(store, HasSubstr("€12.99"));
  EXPECT_THAT(store, HasSubstr("€3.49"));
  EXPECT_THAT(store, HasSubstr("€0.89 each"));
  EXPECT_THAT(store, HasSubstr("€9.99 / month"));
  EXPECT_THAT(lines_with(store, "$"), IsEmpty()) << "one currency on one screen";

  ASSERT_TRUE(player->click(button("Details for Swing District")));
  ASSERT_TRUE(player->wait_for(heading("Add-ons and editions")));
  const std::string game = player->read(main_area());
  EXPECT_THAT(game, HasSubstr("€3.49"));
  EXPECT_THAT(game, HasSubstr("€0.89 each"));
  EXPECT_THAT(lines_with(game, "$"), IsEmpty());
}

TEST(StoreJourney, SaysSoWhenTheCatalogueIsOutOfReachAndCallsNoPaidGameFree) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  platform.route(platform_host, catalog_path, Reply::text(503, "Service unavailable"));
  LauncherProcess launcher({.inspector = true});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);
  ASSERT_TRUE(open_store_as_a_guest(*player));

  ASSERT_TRUE(player->wait_for(text("Could not reach the store just now.").in(main_area())));
  EXPECT_TRUE(player->shows("These are the last known prices; the store page shows the current ones.", main_area()));
  EXPECT_TRUE(player->sees(text("Full Almanac").in(main_area())));
  // Tower Field needs a purchase, and the built-in catalogue has no price for it.
  const std::vector<std::string> tower_field = player->cells_of(card("Tower Field"));
  ASSERT_EQ(tower_field.size(), 4u) << player->capture("Tower Field's row");
  EXPECT_EQ(tower_field[1], "Price on the store page");
  EXPECT_THAT(tower_field, Not(::testing::Contains(HasSubstr("Free"))));
  EXPECT_TRUE(player->sees(button("Buy").in(card("Tower Field"))));
  // A game that really is free still says so.
  EXPECT_EQ(player->cells_of(card("Long Reign")).at(1), "Free");
}

TEST(StoreJourney, InTheSmallestWindowTheFreePeriodKeepsEachGameBadgeToTwoLines) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const std::string token = "tok-free-week";
  platform.route(platform_host, catalog_path, Reply::json(200, euro_catalog));
  platform.route(platform_host, "/account/launcher/entitlements", [token](const standin::RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{}})");
  });
  platform.route(platform_host, "/account/api/free-access",
                 Reply::json(200, R"({"on":true,"endsAt":"2105-10-01T03:59:00Z"})"));
  const TempDir home;
  SignedInStart start(home.path(), token);
  Player* player = start.player();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->click(button("Store").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text("Full Almanac").in(main_area())));

  // The smallest window, the narrowest that keeps a game's state beside its price, and the default.
  for (const auto& [width, height] : {std::pair{860, 600}, std::pair{1101, 700}, std::pair{1180, 760}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    ASSERT_TRUE(player->resize(width, height));
    for (const std::string game : {"Rarod Aruruz", "Swing District", "Boardroom Gambit", "Tower Field"}) {
      const Target badge = text("Free until").in(card(game));
      ASSERT_TRUE(player->wait_for(badge)) << game;
      const auto lines = player->lines_of(badge);
      ASSERT_TRUE(lines) << game;
      EXPECT_LE(*lines, 2) << game << "'s badge at " << size << ": " << player->capture(game + " badge");
    }
    for (const std::string& fault : player->layout_faults()) ADD_FAILURE() << "the store at " << size << ": " << fault;
  }
}

}  // namespace
