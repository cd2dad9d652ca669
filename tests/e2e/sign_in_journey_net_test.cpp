// Signing in through the browser as a player does: a stand-in for the system's browser (an
// `xdg-open` first in PATH) follows the platform's start page, which sends it back to the
// launcher's loopback listener with a one-time code. The player starts with one provider, changes
// their mind and finishes with Discord; then looks at their purchases, refreshes them while the
// platform fails, and signs out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "build_config.hpp"
#include "fixture_game.hpp"
#include "installed_before.hpp"
#include "support/fake_opener.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using standin::RecordedRequest;
using standin::Reply;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string platform_host(build_config::platform_host);

// The raw value of a query parameter, or empty.
std::string query_value(const std::string& target, const std::string& name) {
  const auto question = target.find('?');
  if (question == std::string::npos) return "";
  const std::string query = target.substr(question + 1);
  for (std::size_t at = 0; at <= query.size();) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string piece = query.substr(at, end - at);
    if (piece.starts_with(name + "=")) return piece.substr(name.size() + 1);
    at = end + 1;
  }
  return "";
}

// The platform's side of a sign-in: a start page per provider (only Discord's sign-in gets
// finished by the player), one-time codes, and the account's purchases, which can be made to fail.
class Platform {
 public:
  Platform() {
    server.route(platform_host, "/account/launcher/start", [this](const RecordedRequest& request) {
      if (query_value(request.target, "provider") != "discord")
        return Reply::text(200, "<!doctype html><title>Sign in to Rozavudi Games</title><form>...</form>", "text/html");
      // The player signs in with Discord; the platform sends the browser back to the launcher.
      return Reply::redirect(302, "http://127.0.0.1:" + query_value(request.target, "port") +
                                      "/callback?state=" + query_value(request.target, "state") + "&code=" + code);
    });
    server.route(platform_host, "/account/launcher/session", [this](const RecordedRequest& request) {
      if (request.body != R"({"code":")" + code + R"("})" || code_used_.exchange(true))
        return Reply::text(400, "unknown or used code");
      return Reply::json(200, R"({"token":"tok-journey-2","session":{"username":"ilse","provider":"discord"}})");
    });
    server.route(platform_host, "/account/launcher/entitlements", [this](const RecordedRequest& request) {
      if (request.header("authorization") != "Bearer tok-journey-2") return Reply::text(401, "who?");
      if (purchases_fail) return Reply::text(500, "database unavailable");
      return Reply::json(200, R"({"entitlements":{"qhr-singleplayer":"owned","boardroom-gambit":"owned"}})");
    });
  }

  standin::Server server;
  std::atomic<bool> purchases_fail = false;
  const std::string code = "discord-code-7f3a";

 private:
  std::atomic<bool> code_used_ = false;
};

TEST(SignInJourney, SignsInThroughTheBrowserSeesPurchasesRefreshesAndSignsOut) {
  Platform platform;
  ASSERT_TRUE(platform.server.started()) << platform.server.start_error();
  // The system's browser: opens the address it is given and follows redirects, as a browser tab
  // does, without keeping the launcher waiting.
  const FakeOpener browser("curl --silent --location --max-time 30 --output /dev/null \"$1\" &");
  LauncherProcess launcher({.environment = {{"PATH", browser.path_variable()}}, .inspector = true});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->wait_for(heading("Sign in")));

  // The player starts with the platform's own login, leaves that tab, and goes with Discord.
  ASSERT_TRUE(player->click(button("Sign in with Rozavudi Games")));
  ASSERT_TRUE(player->wait_for_toast("Finish signing in in your browser, then return to the launcher."));
  ASSERT_TRUE(player->wait_until(
      [&] { return std::ranges::any_of(browser.opened(), [](const std::string& page) { return page.find("provider=qhr") != std::string::npos; }); },
      "the browser to open the sign-in page"));
  ASSERT_TRUE(player->click(button("Discord")));
  ASSERT_TRUE(player->wait_for_toast("Signed in as ilse."));
  ASSERT_TRUE(player->wait_until_gone(heading("Sign in")));
  EXPECT_EQ(requests_to(platform.server, "/account/launcher/session"), 1) << "the one code must be exchanged once";
  EXPECT_THAT(player->toasts_seen(), Not(::testing::Contains(HasSubstr("could not be completed"))));

  ASSERT_TRUE(player->click(button("ilse").in(sidebar())));
  ASSERT_TRUE(player->wait_for(heading("Purchases")));
  EXPECT_TRUE(player->shows("Signed in with Discord", main_area()));
  ASSERT_TRUE(player->wait_for(text("Rarod Aruruz: Single-player").in(main_area())));
  EXPECT_TRUE(player->sees(text("Boardroom Gambit").in(main_area())));

  platform.purchases_fail = true;
  ASSERT_TRUE(player->click(button("Refresh purchases")));
  EXPECT_EQ(player->wait_for_next_toast(),
            "Your purchases could not be checked; the launcher will ask the platform again. The platform answered "
            "with an error.");
  EXPECT_TRUE(player->sees(text("Rarod Aruruz: Single-player").in(main_area()))) << "the purchases stay";
  EXPECT_TRUE(player->sees(text("Boardroom Gambit").in(main_area())));

  ASSERT_TRUE(player->click(button("Sign out")));
  ASSERT_TRUE(player->wait_for_toast("Signed out."));
  ASSERT_TRUE(player->wait_for(heading("Sign in")));
  EXPECT_TRUE(player->sees(button("Continue without signing in")));
  EXPECT_FALSE(fs::exists(launcher.config_dir() / "session.json"));
  EXPECT_EQ(requests_to(platform.server, "/account/launcher/session"), 1);
}

// Everything the player can see of the launcher's main area, lower-cased, for a text that
// must be said nowhere.
std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Boardroom Gambit, Tower Field and Long Reign's desktop app are installed; the player signs in
// while the platform fails to say what the account owns, and nothing was stored before. Every
// installed game stays listed and playable, no screen says "Not owned", and the library and the
// game pages say that the purchases could not be checked, with "Refresh purchases" (all readable
// in the smallest window).
TEST(SignInJourney, ASignInWhosePurchasesFailKeepsEveryInstalledGameListedAndPlayable) {
  Platform platform;
  ASSERT_TRUE(platform.server.started()) << platform.server.start_error();
  platform.purchases_fail = true;
  const FakeOpener browser("curl --silent --location --max-time 30 --output /dev/null \"$1\" &");
  const FixtureGame game(64 * 1024);
  const TempDir home;
  install_before_the_start(home.path(),
                           {{"boardroom-gambit", "BoardroomGambit/BoardroomGambit.AppImage", 1765000300000},
                            {"tower-field", "TowerField/TowerField.AppImage", 1765000200000},
                            {"vadu-zodid-desktop", "LongReign/LongReign.AppImage", 1765000100000}},
                           game.bytes());
  LauncherProcess launcher({.environment = {{"PATH", browser.path_variable()}}, .inspector = true, .home = home.path()});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->click(button("Discord")));
  ASSERT_TRUE(player->wait_for_toast("Signed in as ilse."));
  const std::string unchecked = "Your purchases could not be checked yet.";
  // Each screen, read in the smallest window.
  ASSERT_TRUE(player->resize(860, 600));
  const auto says_no_not_owned = [&player](const std::string& screen) {
    EXPECT_THAT(lower(player->read(main_area())), Not(HasSubstr("not owned"))) << screen;
    for (const std::string& fault : player->layout_faults()) ADD_FAILURE() << screen << ": " << fault;
  };

  // The library lists and counts every installed game, each with its Play.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text(unchecked).in(main_area())));
  EXPECT_TRUE(player->sees(button("Refresh purchases").in(main_area())));
  ASSERT_TRUE(player->wait_for_text("5 games, 3 installed", main_area()));
  for (const std::string title : {"Boardroom Gambit", "Tower Field", "Long Reign"})
    EXPECT_EQ(player->is_enabled(button("Play").in(card(title))), true) << title;
  EXPECT_TRUE(player->sees(text("Desktop build ownership not checked").in(card("Rarod Aruruz"))));
  says_no_not_owned("the library");

  // The game pages offer Play, and say that the purchases could not be checked.
  for (const std::string title : {"Boardroom Gambit", "Tower Field"}) {
    ASSERT_TRUE(player->click(button("Details for " + title)));
    ASSERT_TRUE(player->wait_for(heading(title)));
    EXPECT_EQ(player->is_enabled(button("Play").in(main_area())), true) << title;
    EXPECT_TRUE(player->shows(unchecked, main_area())) << title;
    EXPECT_TRUE(player->sees(button("Refresh purchases").in(main_area()))) << title;
    EXPECT_FALSE(player->shows("Buy", main_area())) << title;
    says_no_not_owned(title + "'s page");
    ASSERT_TRUE(player->click(button("Library").in(main_area())));
  }

  // Home jumps back into them; the store and the account claim nothing either.
  ASSERT_TRUE(player->click(button("Home").in(sidebar())));
  for (const std::string title : {"Boardroom Gambit", "Tower Field", "Long Reign"})
    EXPECT_TRUE(player->wait_for(button("Play").in(card(title)))) << title;
  says_no_not_owned("Home");
  ASSERT_TRUE(player->click(button("Store").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text(unchecked).in(main_area())));
  says_no_not_owned("the store");
  ASSERT_TRUE(player->click(button("ilse").in(sidebar())));
  ASSERT_TRUE(player->wait_for(text(unchecked).in(main_area())));
  says_no_not_owned("the account");

  // And they play.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Play").in(card("Tower Field"))));
  ASSERT_TRUE(player->wait_for_toast("Launched Tower Field."));
  ASSERT_TRUE(player->wait_until([&] { return game.started(); }, "the game to start"));
  game.let_end();

  // Once the platform answers, the library reads as for any player who owns Boardroom Gambit.
  platform.purchases_fail = false;
  ASSERT_TRUE(player->click(button("Refresh purchases").in(main_area())));
  ASSERT_TRUE(player->wait_for_toast("Purchases refreshed."));
  ASSERT_TRUE(player->wait_until_gone(text(unchecked).in(main_area())));
  EXPECT_TRUE(player->sees(button("Details for Boardroom Gambit")));
}

}  // namespace
