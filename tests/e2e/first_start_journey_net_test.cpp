// A player's first start, signed out: the sign-in screen, then on without an account to the home
// screen, which shows the launcher's own stories while the platform's feed is down; the choice is
// remembered, so the next start goes straight home.
#include <gtest/gtest.h>

#include <chrono>

#include "build_config.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono;
using standin::Reply;

const std::string platform_host(build_config::platform_host);

// The launcher's own stories carry their dates: they show from 13 November 2026 until 1 March 2027.
bool built_in_stories_are_current() {
  const auto now = system_clock::now();
  return now >= sys_days{year{2026} / November / 13} && now < sys_days{year{2027} / March / 1};
}

void expect_home_with_built_in_stories(Player& player) {
  ASSERT_TRUE(player.wait_for(heading("Jump back in")));
  if (!built_in_stories_are_current()) {
    EXPECT_FALSE(player.sees(heading("Stalwarts"))) << "the launcher's own stories are out of date";
    return;
  }
  ASSERT_TRUE(player.wait_for(heading("Stalwarts")));
  EXPECT_TRUE(player.sees(button("Get Boardroom Gambit")));
  ASSERT_TRUE(player.click(button("Show: 121 elections, 14 countries")));
  EXPECT_TRUE(player.wait_for(heading("121 elections in 14 countries")));
  EXPECT_TRUE(player.sees(button("Play free")));
  EXPECT_TRUE(player.sees(button("Show: Early access, free in your browser")));
  EXPECT_TRUE(player.sees(button("Show: State of the game, November 2026")));
}

TEST(FirstStartJourney, ContinuesWithoutSigningInAndIsRememberedAfterARestart) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  platform.route(platform_host, "/download/launcher/home.json", Reply::text(503, "Down for maintenance"));
  const TempDir home;

  {
    LauncherProcess launcher({.inspector = true, .home = home.path()});
    auto player = Player::attach(launcher);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->wait_for(heading("Sign in")));
    EXPECT_TRUE(player->sees(button("Sign in with Rozavudi Games")));
    EXPECT_TRUE(player->sees(button("Discord")));
    EXPECT_TRUE(player->sees(heading("Playable without an account")));

    ASSERT_TRUE(player->click(button("Continue without signing in")));
    ASSERT_TRUE(player->wait_until_gone(heading("Sign in")));
    ASSERT_NO_FATAL_FAILURE(expect_home_with_built_in_stories(*player));
    EXPECT_TRUE(player->sees(button("Sign in").in(sidebar())));
    ASSERT_TRUE(player->quit());
  }

  LauncherProcess again({.inspector = true, .home = home.path()});
  auto player = Player::attach(again);
  ASSERT_TRUE(player);
  ASSERT_NO_FATAL_FAILURE(expect_home_with_built_in_stories(*player));
  EXPECT_FALSE(player->sees(heading("Sign in")));
  EXPECT_TRUE(player->sees(button("Sign in").in(sidebar())));
}

}  // namespace
