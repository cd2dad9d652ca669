// Signing in through the browser as a player does: a stand-in for the system's browser (an
// `xdg-open` first in PATH) follows the platform's start page, which sends it back to the
// launcher's loopback listener with a one-time code. The player starts with one provider, changes
// their mind and finishes with Discord; then looks at their purchases, refreshes them while the
// platform fails, and signs out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "build_config.hpp"
#include "support/fake_opener.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"

namespace {

namespace fs = std::filesystem;
using standin::RecordedRequest;
using standin::Reply;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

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
  EXPECT_THAT(player->wait_for_next_toast(), StartsWith("The Rozavudi platform returned "));
  EXPECT_TRUE(player->sees(text("Rarod Aruruz: Single-player").in(main_area()))) << "the purchases stay";
  EXPECT_TRUE(player->sees(text("Boardroom Gambit").in(main_area())));

  ASSERT_TRUE(player->click(button("Sign out")));
  ASSERT_TRUE(player->wait_for_toast("Signed out."));
  ASSERT_TRUE(player->wait_for(heading("Sign in")));
  EXPECT_TRUE(player->sees(button("Continue without signing in")));
  EXPECT_FALSE(fs::exists(launcher.config_dir() / "session.json"));
  EXPECT_EQ(requests_to(platform.server, "/account/launcher/session"), 1);
}

}  // namespace
