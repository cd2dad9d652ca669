// The library as a player without an account sees it: how many games, how many installed, what
// the filter chips list, first with nothing installed, then with one AppImage installed before the
// start, and then once the platform publishes a newer build of it in its signed release manifest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "build_config.hpp"
#include "platform/manifest_test_key.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "test_keyed_launcher.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using standin::Reply;
using ::testing::HasSubstr;

const std::string platform_host(build_config::platform_host);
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

std::string manifest_with_long_reign(const std::string& version) {
  const std::string file = "LongReign-" + version + ".AppImage";
  return to_json_text(Json{
      {"schema", 2},
      {"channel", "stable"},
      {"generatedAt", "2026-12-01T10:00:00Z"},
      {"products",
       {{"vadu-zodid-desktop",
         {{"name", "Long Reign desktop app"},
          {"version", version},
          {"tag", "v" + version},
          {"publishedAt", "2026-12-01T09:00:00Z"},
          {"artifacts",
           {{"linux-x64",
             {{"name", file},
              {"kind", "appimage"},
              {"url", "https://" + platform_host + "/download/long-reign/" + file},
              {"size", 52428800},
              {"sha256", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}}}}}}}}}});
}

void publish_signed_manifest(standin::Server& platform, const ManifestTestKey& key, const std::string& manifest) {
  platform.route(platform_host, "/download/launcher/manifest.json", Reply::json(200, manifest));
  platform.route(platform_host, "/download/launcher/manifest.json.sig", Reply::text(200, key.sign_base64(manifest)));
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
  EXPECT_EQ(player->label_of(button("Updates")), "Updates 0"s);
  EXPECT_TRUE(player->sees(button("Play").in(card("Long Reign"))));

  ASSERT_TRUE(player->click(button("Installed")));
  ASSERT_TRUE(player->wait_until_gone(button("Details for Rarod Aruruz")));
  EXPECT_TRUE(player->sees(button("Details for Long Reign")));
  EXPECT_FALSE(player->sees(button("Details for Swing District")));

  // The platform publishes 1.1.0; the player asks for it on the game's page.
  publish_signed_manifest(platform, key, manifest_with_long_reign("1.1.0"));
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
