// The library as a player without an account sees it: how many games, how many installed, what
// the filter chips list, first with nothing installed, then with one AppImage installed before the
// start, and then once the platform publishes a newer build of it in its signed release manifest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "build_config.hpp"
#include "long_reign_release.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "test_keyed_launcher.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::HasSubstr;

const std::string identifier(build_config::identifier);

// Long Reign's desktop app, installed by an earlier run of the launcher.
void install_long_reign_before_the_start(const fs::path& home, const std::string& version) {
  const fs::path config = home / "config" / identifier;
  const fs::path root = home / "data" / identifier / "products";
  fs::create_directories(config);
  fs::create_directories(root / "LongReign");
  {
    std::ofstream(root / "LongReign" / "LongReign.AppImage") << "#!/bin/sh\nexit 0\n";
    std::ofstream(config / "installs.json")
        << to_json_text(Json{{"vadu-zodid-desktop",
                              {{"version", version},
                               {"executable", "LongReign/LongReign.AppImage"},
                               {"installedAt", 1765000000000}}}});
  }
  ::chmod((root / "LongReign" / "LongReign.AppImage").c_str(), 0755);
  ::chmod((config / "installs.json").c_str(), 0600);
}

bool open_library_as_a_guest(Player& player) {
  return player.click(button("Continue without signing in")) && player.click(button("Library").in(sidebar())) &&
         player.wait_for(heading("Library"));
}

TEST(LibraryJourney, CountsNothingAsInstalledWhileNothingIs) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  LauncherProcess launcher({.inspector = true});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);
  ASSERT_TRUE(open_library_as_a_guest(*player));

  // Without an account: Rarod Aruruz and the two browser games.
  ASSERT_TRUE(player->wait_for(button("Details for Swing District")));
  EXPECT_EQ(player->label_of(text("games,").in(main_area())), "3 games, 0 installed"s);
  EXPECT_EQ(player->label_of(button("Installed")), "Installed 0"s);
  EXPECT_EQ(player->label_of(button("Updates")), "Updates 0"s);
  EXPECT_THAT(player->read(card("Swing District")), HasSubstr("Play in browser"));

  ASSERT_TRUE(player->click(button("Installed")));
  ASSERT_TRUE(player->wait_until_gone(button("Details for Rarod Aruruz")));
  EXPECT_TRUE(player->shows("No games match.", main_area()));
  EXPECT_FALSE(player->sees(button("Details for Swing District")));
  EXPECT_FALSE(player->sees(button("Details for Long Reign")));

  // The search narrows the cards, never the counts.
  ASSERT_TRUE(player->click(button("All")));
  ASSERT_TRUE(player->type(field("Search your games"), "swing"));
  ASSERT_TRUE(player->wait_until_gone(button("Details for Long Reign")));
  EXPECT_TRUE(player->sees(button("Details for Swing District")));
  EXPECT_FALSE(player->sees(button("Details for Rarod Aruruz")));
  EXPECT_EQ(player->label_of(button("All")), "All 3"s);
  ASSERT_TRUE(player->clear(field("Search your games")));
  EXPECT_TRUE(player->wait_for(button("Details for Long Reign")));
  EXPECT_TRUE(player->sees(button("Details for Rarod Aruruz")));
}

TEST(LibraryJourney, CountsOneInstalledGameThenOffersItsNewBuild) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const ManifestTestKey key;
  const TestKeyedLauncher publisher_trusting(build_config::manifest_public_key, key.public_base64());
  const TempDir home;
  install_long_reign_before_the_start(home.path(), "1.0.0");
  LauncherProcess launcher({.executable = publisher_trusting.executable(), .inspector = true, .home = home.path()});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);
  ASSERT_TRUE(open_library_as_a_guest(*player));

  ASSERT_TRUE(player->wait_for(text("Installed 1.0.0").in(card("Long Reign"))));
  EXPECT_EQ(player->label_of(text("games,").in(main_area())), "3 games, 1 installed"s);
  EXPECT_EQ(player->label_of(button("Installed")), "Installed 1"s);
  // Nothing is published yet, so the release manifest gives no answer: whether the installed game
  // has an update is not known.
  EXPECT_EQ(player->label_of(button("Updates")), "Updates ?"s);
  EXPECT_TRUE(player->sees(button("Play").in(card("Long Reign"))));

  ASSERT_TRUE(player->click(button("Installed")));
  ASSERT_TRUE(player->wait_until_gone(button("Details for Rarod Aruruz")));
  EXPECT_TRUE(player->sees(button("Details for Long Reign")));
  EXPECT_FALSE(player->sees(button("Details for Swing District")));

  // The platform publishes 1.1.0; the player asks for it on the game's page.
  publish_long_reign(platform, key, "1.1.0",
                     {{"linux-x64", long_reign_artifact("LongReign-1.1.0.AppImage", "appimage", "a build not downloaded")}});
  ASSERT_TRUE(player->click(button("Details for Long Reign")));
  ASSERT_TRUE(player->wait_for(heading("Long Reign")));
  ASSERT_TRUE(player->click(button("Check for builds")));
  ASSERT_TRUE(player->wait_for_toast("Checking for new builds…"));
  ASSERT_TRUE(player->wait_for(button("Update").in(main_area())));

  ASSERT_TRUE(player->click(button("Library").in(main_area())));
  ASSERT_TRUE(player->wait_for(heading("Library")));
  EXPECT_EQ(player->label_of(text("games,").in(main_area())), "3 games, 1 installed"s);
  EXPECT_EQ(player->label_of(button("Updates")), "Updates 1"s);
  EXPECT_THAT(player->read(card("Long Reign")), HasSubstr("Update available"));
  EXPECT_THAT(player->read(card("Long Reign")), HasSubstr("Installed 1.0.0, new 1.1.0"));
  EXPECT_TRUE(player->sees(button("Update").in(card("Long Reign"))));

  ASSERT_TRUE(player->click(button("Updates")));
  ASSERT_TRUE(player->wait_until_gone(button("Details for Rarod Aruruz")));
  EXPECT_TRUE(player->sees(button("Details for Long Reign")));
  EXPECT_FALSE(player->sees(button("Details for Swing District")));
}

}  // namespace
