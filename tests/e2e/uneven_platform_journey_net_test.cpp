// A signed-in player who owns Boardroom Gambit on a day when the platform comes and goes. A lookup
// that fails is no answer: "Check for builds" against a failing platform keeps the builds shown
// and says why, while an answer of no release still takes them away. A launcher started while the
// platform is out of reach says that it could not check the builds, the updates or the release
// notes, and once the platform is back the builds, the release manifest with its notes, the store
// and the purchases come back when the player returns to the window, without a restart. While
// nobody knows what the player owns, no screen says that it is nothing, and none sells what the
// player may own; "Refresh purchases" against the failing platform says so in plain words. A
// free-access status that the platform fails to give is asked again as other failed loads are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "boardroom_account.hpp"
#include "build_config.hpp"
#include "platform/manifest_test_key.hpp"
#include "release_manifest.hpp"
#include "support/launcher_process.hpp"
#include "signed_in_start.hpp"
#include "support/player.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "test_keyed_launcher.hpp"

namespace {

using namespace std::chrono_literals;
using standin::RecordedRequest;
using standin::Reply;

const std::string token = "tok-uneven-day";
// The toast of a check for builds that met the failing platform names the game.
const std::string failure_sentence =
    "Could not check builds of Boardroom Gambit: The Rozavudi platform returned 500 Internal Server Error.";

// What the platform does with the account's release lookups.
enum class Lookups { answer, fail, none };

// Serves the player's account, with the release lookups answering as `lookups` says: 1.9.0 and
// 2.0.0-preview.1, a 500, or a 404 (no release for this account).
void serve_the_account(standin::Server& platform, const std::atomic<Lookups>& lookups) {
  serve_boardroom_ownership(platform, token);
  const auto release = [&lookups](const std::string& version) {
    return [&lookups, version](const RecordedRequest& request) {
      if (!sent_by(request, token)) return Reply::text(401, "who?");
      switch (lookups.load()) {
        case Lookups::answer: return Reply::json(200, boardroom_release(version));
        case Lookups::fail: return Reply::text(500, "upstream went away");
        case Lookups::none: return Reply::text(404, "no release for this account");
      }
      return Reply::text(500, "?");
    };
  };
  platform.route(boardroom_host, boardroom_full_path, release("1.9.0"));
  platform.route(boardroom_host, boardroom_preview_path, release("2.0.0-preview.1"));
}

long lookups_received(const standin::Server& platform) {
  return requests_to(platform, boardroom_full_path) + requests_to(platform, boardroom_preview_path);
}

const Region builds = card("Desktop builds");

// The player leaves the window and comes back now and then, as players do, until `asked` holds
// (for three minutes at the most): the page asks again with its next feed load, at most once a
// minute on focus.
void come_back_until(Player& player, const std::function<bool()>& asked) {
  for (const auto give_up = std::chrono::steady_clock::now() + 3min;
       !asked() && std::chrono::steady_clock::now() < give_up;) {
    ASSERT_TRUE(player.leave_and_come_back());
    std::this_thread::sleep_for(2s);  // a player's pace, not a wait for the page
  }
}

bool open_boardroom_gambit(Player& player) {
  return player.click(button("Library").in(sidebar())) && player.click(button("Details for Boardroom Gambit")) &&
         player.wait_for(heading("Boardroom Gambit"));
}

// Clicks "Check for builds" and waits until the platform has had both lookups it started.
bool check_for_builds(Player& player, const standin::Server& platform) {
  const long before = lookups_received(platform);
  return player.click(button("Check for builds").in(builds)) &&
         player.wait_until([&] { return lookups_received(platform) >= before + 2; }, "the two lookups to reach the platform");
}

TEST(UnevenPlatformJourney, CheckForBuildsAgainstAFailingPlatformKeepsTheBuildsAndSaysWhy) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  std::atomic<Lookups> lookups{Lookups::answer};
  serve_the_account(platform, lookups);
  const TempDir home;
  SignedInStart start(home.path(), token);
  Player* player = start.player();
  ASSERT_TRUE(player);

  ASSERT_TRUE(open_boardroom_gambit(*player));
  ASSERT_TRUE(player->wait_for(button("Install Full 1.9.0").in(builds)));
  EXPECT_TRUE(player->sees(button("Install Preview 2.0.0-preview.1").in(builds)));

  // The platform fails the lookups: the page keeps both builds and says why.
  lookups = Lookups::fail;
  ASSERT_TRUE(check_for_builds(*player, platform));
  ASSERT_TRUE(player->wait_for_toast(failure_sentence));
  EXPECT_TRUE(player->sees(button("Install Full 1.9.0").in(builds)));
  EXPECT_TRUE(player->sees(button("Install Preview 2.0.0-preview.1").in(builds)));
  EXPECT_FALSE(player->shows("No Full build available", main_area()));

  // Back again: the check finds the same builds.
  lookups = Lookups::answer;
  ASSERT_TRUE(check_for_builds(*player, platform));
  ASSERT_TRUE(player->wait_for_toast("Checking for new builds…"));
  EXPECT_TRUE(player->sees(button("Install Full 1.9.0").in(builds)));
  EXPECT_TRUE(player->sees(button("Install Preview 2.0.0-preview.1").in(builds)));

  // The platform answers that this account has no release: that is an answer.
  lookups = Lookups::none;
  ASSERT_TRUE(check_for_builds(*player, platform));
  ASSERT_TRUE(player->wait_for(text("No Full build available").in(main_area())));
  EXPECT_TRUE(player->wait_until_gone(heading("Desktop builds")));

  ASSERT_TRUE(player->click(button("Library").in(main_area())));
  ASSERT_TRUE(player->wait_for(heading("Library")));
  EXPECT_EQ(player->is_enabled(button("No Full build available").in(card("Boardroom Gambit"))), false);
  EXPECT_THAT(player->toasts_seen(), ::testing::Contains(failure_sentence));
}

// A catalogue that tells itself apart from the built-in one.
const std::string live_catalog = R"({
  "products": [
    {"id": "boardroom-gambit", "game": "boardroom-gambit", "name": "Boardroom Gambit", "description": "",
     "priceCents": 1299, "currency": "eur"}
  ],
  "subscriptions": [],
  "subscriptionsAvailable": false
})";

const std::string qhr_notes_url = "https://" + std::string(build_config::code_host) + "/rozavudi/qhr-client/releases/tag/v2.11.0";
const std::string qhr_note = "Harbour maps load twice as fast on older machines.";

// The signed release manifest: Rarod Aruruz 2.11.0 with its release notes, and Long Reign's
// desktop app 1.4.0, each an AppImage for Linux; and the notes of Rarod Aruruz on the code host.
void serve_the_release_manifest(standin::Server& platform, const ManifestTestKey& key) {
  const auto appimage = [](const std::string& name) {
    return appimage_artifact(name, "https://" + std::string(build_config::code_host) + "/rozavudi/builds/" + name);
  };
  publish_release_manifest(
      platform, key,
      release_manifest(
          {{"qhr",
            manifest_release("Rarod Aruruz", "2.11.0", {{"linux-x64", appimage("QHRClient_2.11.0_amd64.AppImage")}},
                             {{"publishedAt", "2026-11-12T05:07:02Z"}, {"notesUrl", qhr_notes_url}})},
           {"vadu-zodid-desktop",
            manifest_release("Long Reign", "1.4.0", {{"linux-x64", appimage("LongReign-1.4.0.AppImage")}})}}));
  const core::Json notes = core::Json::array(
      {core::Json{{"tag_name", "v2.11.0"}, {"published_at", "2026-11-12T05:07:02Z"}, {"body", "- " + qhr_note}}});
  platform.route(std::string(build_config::code_api_host), "/repos/rozavudi/qhr-client/releases",
                 Reply::json(200, core::to_json_text(notes)));
}

// The player also owns Rarod Aruruz, whose desktop build comes from the release manifest.
void serve_both_games(standin::Server& platform) {
  platform.route(boardroom_host, "/account/launcher/entitlements", [](const RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"boardroom-gambit":"owned","qhr-singleplayer":"owned"}})");
  });
}

// Long Reign's desktop app 1.4.0, installed by an earlier run into the default install folder.
void place_long_reign(const TempDir& home) {
  const std::string id(build_config::identifier);
  home.write("config/" + id + "/installs.json",
             R"({"vadu-zodid-desktop":{"version":"1.4.0","executable":"LongReign/LongReign.AppImage",)"
             R"("installedAt":1731387000000}})");
  home.write("data/" + id + "/products/LongReign/LongReign.AppImage", std::string(64 * 1024, 'x'));
}

TEST(UnevenPlatformJourney, AnOfflineStartGetsItsBuildsAndStoreBackOnceThePlatformReturns) {
  const ManifestTestKey key;
  const TestKeyedLauncher publisher_trusting{build_config::manifest_public_key, key.public_base64()};
  const TempDir home;
  place_long_reign(home);
  const auto launcher = publisher_trusting.executable();
  std::atomic<Lookups> lookups{Lookups::answer};
  {
    // An earlier run, online: the page keeps the purchases it was told of.
    standin::Server platform;
    ASSERT_TRUE(platform.started()) << platform.start_error();
    serve_the_account(platform, lookups);
    serve_both_games(platform);
    serve_the_release_manifest(platform, key);
    SignedInStart start(home.path(), token, {.executable = launcher});
    Player* player = start.player();
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->click(button("Library").in(sidebar())));
    ASSERT_TRUE(player->wait_for(button("Install").in(card("Boardroom Gambit"))));
    ASSERT_TRUE(player->wait_for(button("Install").in(card("Rarod Aruruz"))));
    ASSERT_TRUE(player->wait_for(text("Up to date").in(card("Long Reign"))));
    ASSERT_TRUE(player->quit());
  }

  // This run starts with nothing listening where the platform should be, in the smallest window.
  SignedInStart start(home.path(), token, {.executable = launcher, .smallest_window = true});
  Player* player = start.player();
  ASSERT_TRUE(player);
  // Nothing was checked, and the home screen does not say that the games published no notes.
  ASSERT_TRUE(player->wait_for(text("Could not load the release notes just now.").in(card("What changed"))));
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  const Target not_checked = button("Could not check builds").in(card("Boardroom Gambit"));
  ASSERT_TRUE(player->wait_for(not_checked));
  EXPECT_EQ(player->is_enabled(not_checked), false);
  EXPECT_FALSE(player->shows("No Full build available", main_area()));
  ASSERT_TRUE(player->wait_for(text("Could not check for updates").in(card("Long Reign"))));
  EXPECT_FALSE(player->shows("Up to date", main_area()));
  // Nor does the Updates chip count the updates that it could not see.
  EXPECT_TRUE(player->sees(button("Updates ?")));
  EXPECT_FALSE(player->sees(button("Updates 0")));
  EXPECT_TRUE(player->sees(button("Play in browser").in(card("Rarod Aruruz"))));
  for (const std::string& fault : player->layout_faults()) ADD_FAILURE() << "library: " << fault;
  ASSERT_TRUE(player->click(button("Details for Boardroom Gambit")));
  ASSERT_TRUE(player->wait_for(button("Could not check builds").in(main_area())));
  for (const std::string& fault : player->layout_faults()) ADD_FAILURE() << "game page: " << fault;
  ASSERT_TRUE(player->click(button("Store").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text("Could not reach the store just now.").in(main_area())));

  // The platform comes back; the player returns to the window now and then.
  standin::Server back;
  ASSERT_TRUE(back.started()) << back.start_error();
  serve_the_account(back, lookups);
  serve_both_games(back);
  serve_the_release_manifest(back, key);
  back.route(boardroom_host, "/account/api/catalog", Reply::json(200, live_catalog));
  serve_boardroom_story(back);
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  const auto asked_again = [&back] { return lookups_received(back) > 0 && requests_to(back, release_manifest_path) > 0; };
  ASSERT_NO_FATAL_FAILURE(come_back_until(*player, asked_again));
  ASSERT_GT(lookups_received(back), 0) << "the page never asked for the builds again";
  ASSERT_GT(requests_to(back, release_manifest_path), 0) << "the page never asked for the release manifest again";
  ASSERT_TRUE(player->wait_for(button("Install").in(card("Boardroom Gambit"))));
  ASSERT_TRUE(player->wait_for(button("Install").in(card("Rarod Aruruz"))));
  ASSERT_TRUE(player->wait_for(text("Up to date").in(card("Long Reign"))));
  EXPECT_TRUE(player->sees(button("Updates 0")));

  ASSERT_TRUE(player->click(button("Store").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text("€12.99").in(main_area())));
  EXPECT_FALSE(player->shows("Could not reach the store just now.", main_area()));
  // The home screen's story of the game offers its install to the player who owns it.
  ASSERT_TRUE(player->click(button("Home").in(sidebar())));
  EXPECT_TRUE(player->wait_for(button("Install").in(card(boardroom_story))));
  // The release notes follow the manifest, without "Check for builds".
  EXPECT_TRUE(player->wait_for(text(qhr_note).in(card("What changed"))));
}

// Free access is off: the games that the player owns show only through the purchases.
void serve_free_access_off(standin::Server& platform) {
  platform.route(boardroom_host, "/account/api/free-access", Reply::json(200, R"({"on":false,"endsAt":null})"));
}

TEST(UnevenPlatformJourney, PurchasesThatFailedAtStartComeBackOnceThePlatformReturns) {
  // Signed in on this machine, but no run of the launcher has stored the purchases yet; this one
  // starts with nothing listening where the platform should be.
  const TempDir home;
  SignedInStart start(home.path(), token);
  Player* player = start.player();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->wait_for(button("Details for Swing District")));
  EXPECT_FALSE(player->sees(button("Details for Boardroom Gambit")));
  ASSERT_TRUE(player->click(button("Store").in(sidebar())));
  // The player may own it: the store does not sell it meanwhile.
  ASSERT_TRUE(player->wait_for(text("Not checked").in(card("Boardroom Gambit"))));
  EXPECT_FALSE(player->sees(button("Buy").in(card("Boardroom Gambit"))));

  // The platform comes back; the player returns to the window now and then.
  standin::Server back;
  ASSERT_TRUE(back.started()) << back.start_error();
  std::atomic<Lookups> lookups{Lookups::answer};
  serve_the_account(back, lookups);
  serve_both_games(back);
  serve_free_access_off(back);
  const std::string entitlements_path = "/account/launcher/entitlements";
  ASSERT_NO_FATAL_FAILURE(
      come_back_until(*player, [&back, &entitlements_path] { return requests_to(back, entitlements_path) > 0; }));
  ASSERT_GT(requests_to(back, entitlements_path), 0) << "the page never asked for the purchases again";

  // Without "Refresh purchases": the store knows what the player owns, and the library lists it.
  ASSERT_TRUE(player->wait_for(text("Owned").in(card("Boardroom Gambit"))));
  EXPECT_FALSE(player->sees(text("Not checked").in(card("Boardroom Gambit"))));
  EXPECT_TRUE(player->sees(text("Owned").in(card("Rarod Aruruz"))));
  EXPECT_FALSE(player->sees(button("Buy").in(card("Rarod Aruruz"))));
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->wait_for(button("Install").in(card("Boardroom Gambit"))));
  EXPECT_THAT(player->toasts_seen(), ::testing::Not(::testing::Contains("Purchases refreshed.")));
}

// Signed in on this machine, no purchases stored, and nothing listening where the platform should
// be: what the player owns is unknown. Home, Account and Store say that the purchases could not be
// checked yet, each with "Refresh purchases", and none claims that there are none (all readable
// in the smallest window). The player comes back to the window 20 s after the failed load, well
// inside the minute between feed loads, and the owned games are there.
TEST(UnevenPlatformJourney, UnknownPurchasesAreClaimedNowhereAndComeBackOnAFocus20SecondsLater) {
  const TempDir home;
  SignedInStart start(home.path(), token, {.smallest_window = true});
  Player* player = start.player();
  ASSERT_TRUE(player);
  const std::string unchecked = "Your purchases could not be checked yet.";
  ASSERT_TRUE(player->wait_for(text(unchecked).in(card("Your account"))));
  // The load had failed by the time the page said so.
  const auto failed_by = std::chrono::steady_clock::now();
  const auto claims_nothing = [&player](const std::string& screen) {
    for (const std::string claim : {"No purchases", "No backer tier"})
      EXPECT_FALSE(player->shows(claim, main_area())) << screen << " says " << claim;
    EXPECT_TRUE(player->sees(button("Refresh purchases").in(main_area()))) << screen;
    for (const std::string& fault : player->layout_faults()) ADD_FAILURE() << screen << ": " << fault;
  };
  claims_nothing("Home");
  ASSERT_TRUE(player->click(button("mara").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text(unchecked).in(main_area())));
  claims_nothing("Account");
  ASSERT_TRUE(player->click(button("Store").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text(unchecked).in(main_area())));
  claims_nothing("Store");

  standin::Server back;
  ASSERT_TRUE(back.started()) << back.start_error();
  std::atomic<Lookups> lookups{Lookups::answer};
  serve_the_account(back, lookups);
  serve_both_games(back);
  serve_free_access_off(back);
  // The player's pace: back at the window 20 s after the failed load.
  std::this_thread::sleep_until(failed_by + 20s);
  ASSERT_TRUE(player->leave_and_come_back());
  ASSERT_TRUE(player->wait_until([&back] { return requests_to(back, "/account/launcher/entitlements") > 0; },
                                 "the page to ask for the purchases again"));
  ASSERT_TRUE(player->wait_for(text("Owned").in(card("Boardroom Gambit"))));
  EXPECT_TRUE(player->sees(text("Owned").in(card("Rarod Aruruz"))));
  EXPECT_FALSE(player->shows(unchecked, main_area()));
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  EXPECT_TRUE(player->wait_for(button("Install").in(card("Boardroom Gambit"))));
}

// Swing District's almanac and one country pack, which the player owns.
const std::string almanac_and_a_pack = R"({"entitlements":{"almanac":"owned","pack-canada":"owned"}})";

// Signed in on this machine with no purchases stored, and the platform fails the purchases
// request (a server error, or an answer that is no entitlements at all) while it answers the
// rest. Swing District's page neither says whether the player owns its add-ons nor sells them,
// and says why, with "Refresh purchases"; so does the store, and the library says so too.
// "Refresh purchases" pressed while the platform still fails says in plain words that the
// purchases could not be checked; once the platform answers, the page shows what the player owns.
TEST(UnevenPlatformJourney, PurchasesThatFailSellNothingThePlayerMayOwnAndRefreshSaysSoPlainly) {
  struct Row {
    const char* what;
    Reply failure;
    std::string toast;
  };
  const std::string not_checked = "Your purchases could not be checked; the launcher will ask the platform again.";
  const Row rows[] = {
      {"a server error", Reply::text(500, "upstream went away"), not_checked + " The platform answered with an error."},
      {"garbage", Reply::json(200, R"({"entitlements":{"almanac":"owned",7:"owned"}})"),
       not_checked + " The platform\u2019s answer could not be read."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    standin::Server platform;
    ASSERT_TRUE(platform.started()) << platform.start_error();
    std::atomic<bool> failing{true};
    platform.route(boardroom_host, "/account/launcher/entitlements", [&](const RecordedRequest& request) {
      if (!sent_by(request, token)) return Reply::text(401, "who?");
      return failing ? row.failure : Reply::json(200, almanac_and_a_pack);
    });
    serve_free_access_off(platform);
    serve_boardroom_story(platform);
    const TempDir home;
    SignedInStart start(home.path(), token);
    Player* player = start.player();
    ASSERT_TRUE(player);
    const std::string unchecked = "Your purchases could not be checked yet.";
    ASSERT_TRUE(player->wait_for(text(unchecked).in(card("Your account"))));

    ASSERT_TRUE(player->click(button("Library").in(sidebar())));
    ASSERT_TRUE(player->wait_for(text(unchecked).in(main_area())));
    EXPECT_TRUE(player->sees(button("Refresh purchases").in(main_area())));
    ASSERT_TRUE(player->click(button("Details for Swing District")));
    ASSERT_TRUE(player->wait_for(heading("Swing District")));
    EXPECT_TRUE(player->sees(text("Until they are, this page cannot tell which add-ons of Swing District you own.")));
    for (const std::string addon : {"Full Almanac", "Country packs"}) {
      EXPECT_TRUE(player->shows("Not checked", card(addon))) << addon;
      EXPECT_FALSE(player->shows("$", card(addon))) << addon;
    }
    for (const std::string offer : {"Buy", "Choose"})
      EXPECT_FALSE(player->sees(button(offer).in(main_area()))) << offer;

    ASSERT_TRUE(player->click(button("Store").in(sidebar())));
    ASSERT_TRUE(player->wait_for(text(unchecked).in(main_area())));
    for (const std::string item : {"Boardroom Gambit", "Rarod Aruruz", "Full Almanac", "Country packs"})
      EXPECT_TRUE(player->shows("Not checked", card(item))) << item;
    for (const std::string offer : {"Buy", "Choose"})
      EXPECT_FALSE(player->sees(button(offer).in(main_area()))) << offer;
    EXPECT_TRUE(player->sees(button("Refresh purchases").in(main_area())));

    // Still failing: the game page's own "Refresh purchases" says so, in plain words.
    ASSERT_TRUE(player->click(button("Library").in(sidebar())));
    ASSERT_TRUE(player->click(button("Details for Swing District")));
    ASSERT_TRUE(player->wait_for(heading("Swing District")));
    const long asked = requests_to(platform, "/account/launcher/entitlements");
    ASSERT_TRUE(player->click(button("Refresh purchases").in(main_area())));
    ASSERT_TRUE(player->wait_for_toast(row.toast));
    EXPECT_GT(requests_to(platform, "/account/launcher/entitlements"), asked);
    for (const std::string& toast : player->toasts_seen())
      for (const std::string client_text : {"HTTP", "url (", "invalid entitlements", "column"})
        EXPECT_EQ(toast.find(client_text), std::string::npos) << toast;

    // The platform answers: the page shows the almanac and the pack as the player's.
    failing = false;
    ASSERT_TRUE(player->click(button("Refresh purchases").in(main_area())));
    ASSERT_TRUE(player->wait_for_toast("Purchases refreshed."));
    ASSERT_TRUE(player->wait_for(text("Owned").in(card("Full Almanac"))));
    EXPECT_TRUE(player->shows("You own 1", card("Country packs")));
    EXPECT_TRUE(player->sees(button("Choose").in(card("Country packs"))));
    EXPECT_FALSE(player->shows(unchecked, main_area()));
    ASSERT_TRUE(player->quit());
  }
}

// The platform answers the free-access status with a server error, or with 404 (it has no
// status to give), while the feed answers and the store catalogue fails once. A server error is a
// failure: the player back at the window 20 s after the first loads (inside the minute between
// feed loads, past the 15 s after which what failed is asked again) makes the page ask for the
// status again, as for the catalogue. A 404 is an answer: that return asks for the catalogue
// alone, whose answer the store then shows.
TEST(UnevenPlatformJourney, AFreeAccessStatusThatFailsIsAskedAgainOnAReturnWhileA404IsNot) {
  struct Row {
    int status;
    bool asked_again;
  };
  const Row rows[] = {{503, true}, {404, false}};
  const std::string free_access_path = "/account/api/free-access";
  const std::string catalog_path = "/account/api/catalog";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    standin::Server platform;
    ASSERT_TRUE(platform.started()) << platform.start_error();
    std::atomic<Lookups> lookups{Lookups::answer};
    serve_the_account(platform, lookups);
    serve_boardroom_story(platform);
    platform.route(boardroom_host, free_access_path, Reply::json(row.status, R"({"on":true})"));
    std::atomic<int> catalogs{0};
    platform.route(boardroom_host, catalog_path, [&catalogs](const RecordedRequest&) {
      return ++catalogs == 1 ? Reply::text(500, "upstream went away") : Reply::json(200, live_catalog);
    });
    const TempDir home;
    SignedInStart start(home.path(), token);
    Player* player = start.player();
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->wait_until(
        [&] { return requests_to(platform, free_access_path) > 0 && requests_to(platform, catalog_path) > 0; },
        "the first loads to reach the platform"));
    const auto loaded = std::chrono::steady_clock::now();
    ASSERT_TRUE(player->click(button("Store").in(sidebar())));
    ASSERT_TRUE(player->wait_for(text("Could not reach the store just now.").in(main_area())));
    const long free_asked = requests_to(platform, free_access_path);

    std::this_thread::sleep_until(loaded + 20s);  // the player's pace, not a wait for the page
    ASSERT_TRUE(player->leave_and_come_back());
    ASSERT_TRUE(player->wait_for(text("€12.99").in(main_area())));
    if (row.asked_again) {
      EXPECT_TRUE(player->wait_until([&] { return requests_to(platform, free_access_path) > free_asked; },
                                     "the page to ask for the free-access status again"));
    } else {
      // Had the 404 counted as a failure, the status would have been asked in the same round as
      // the catalogue and before it, well before the catalogue's answer was on the screen.
      EXPECT_EQ(requests_to(platform, free_access_path), free_asked);
    }
    ASSERT_TRUE(player->quit());
  }
}

}  // namespace
