// A player with a full account walks through every screen of the real window at its smallest
// size (860x600) and at its default size (1180x760): nothing may scroll sideways, no text may run
// out of its box, no word may be cut where it would fit, and no field or disc may vanish.
// Runs inside the stand-in's private network, which answers for the platform and the code host.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "build_config.hpp"
#include "platform/manifest_test_key.hpp"
#include "release_manifest.hpp"
#include "support/fake_opener.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "test_keyed_launcher.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Body;
using standin::Reply;

const std::string platform(build_config::platform_host);
const std::string code_host(build_config::code_host);
const std::string code_api(build_config::code_api_host);
const std::string storage(build_config::object_storage_host);
// A name with no place to break, and purchases whose ids have none either.
const std::string name = "Quintessentially_Unbreakable_Marguerite_Okonkwo_Villanueva_2026";
const std::string long_entitlement = "founderseditionsignedartbookandsoundtrackbundle2026limitedrun";

const std::string qhr_notes = "https://" + code_host + "/rozavudi/qhr-client/releases/tag/v2.11.0";
// A broken download's address comes back in its error sentence, unbroken.
const std::string missing_build_path =
    "/builds/tower-field/1.2.0/linux/TowerField-1.2.0-x86_64-desktop-build-signed-for-this-account.AppImage";

const std::string missing_package_path =
    "/rozavudi/qhr-client/releases/download/v2.11.0/qhr-client_2.11.0_amd64-desktop-package-for-debian-and-ubuntu.deb";

std::string sha_of(char c) { return std::string(64, c); }

std::string qhr_and_long_reign() {
  const std::string qhr_files = "https://" + code_host + "/rozavudi/qhr-client/releases/download/";
  const Json deb{{"name", "qhr-client_2.11.0_amd64.deb"},
                 {"kind", "deb"},
                 {"url", "https://" + code_host + missing_package_path},
                 {"sha256", sha_of('e')}};
  return release_manifest(
      {{"qhr",
        manifest_release("Rarod Aruruz", "2.11.0",
                         {{"linux-x64", appimage_artifact("QHRClient_2.11.0_amd64.AppImage",
                                                          qhr_files + "v2.11.0/QHRClient_2.11.0_amd64.AppImage", 'a')},
                          {"linux-deb", deb}},
                         {{"publishedAt", "2026-11-12T05:07:02Z"}, {"notesUrl", qhr_notes}})},
       {"vadu-zodid-desktop",
        manifest_release(
            "Long Reign", "1.4.0",
            {{"linux-x64",
              appimage_artifact(
                  "LongReign-1.4.0.AppImage",
                  "https://" + code_host + "/rozavudi/long-reign/releases/download/v1.4.0/LongReign-1.4.0.AppImage",
                  'b')}})}},
      {{"qhr",
        manifest_release(
            "Rarod Aruruz", "2.12.0-preview.3",
            {{"linux-x64",
              appimage_artifact("QHRClient_2.12.0-preview.3_amd64.AppImage",
                                qhr_files + "v2.12.0-preview.3/QHRClient_2.12.0-preview.3_amd64.AppImage", 'c')}})}});
}

std::string patch_notes() {
  Json releases = Json::array();
  const std::string bodies[] = {
      "## Changes\n- Coalition talks no longer stall when a party leader resigns mid-negotiation.\n"
      "- Ballot counts on the results map refresh without reopening the district view.\n"
      "- **Sandbox** scenarios keep their custom rules after a save and reload.\n"
      "Full changelog: https://" + std::string(build_config::code_host) + "/rozavudi/qhr-client/compare/v2.10.4...v2.11.0",
      "- Fixed a crash when joining a lobby from an invitation link.",
      "- Faster start-up on machines with many saved campaigns.",
  };
  const char* versions[] = {"v2.11.0", "v2.10.4", "v2.10.3"};
  const char* dates[] = {"2026-11-12T05:07:02Z", "2026-11-04T05:00:00Z", "2026-10-28T05:00:00Z"};
  for (int i = 0; i < 3; ++i)
    releases.push_back(Json{{"tag_name", versions[i]}, {"published_at", dates[i]}, {"body", bodies[i]}});
  return to_json_text(releases);
}

struct WindowSize {
  int width;
  int height;
};
constexpr WindowSize smallest{860, 600};
constexpr WindowSize default_size{1180, 760};

class SmallWindowJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.start_error();
    route_platform();
    place_installed_games();
    launcher_ = std::make_unique<LauncherProcess>(LauncherOptions{
        .environment = {{"PATH", browser_.path_variable()}},
        .executable = publisher_trusting_.executable(),
        .inspector = true,
        .home = home_.path()});
    player_ = Player::attach(*launcher_);
    ASSERT_TRUE(player_);
  }

  void route_platform() {
    publish_release_manifest(server_, key_, qhr_and_long_reign());
    server_.route(update_host, manifest_path,
                  Reply::json(200, to_json_text(Json{
                                       {"version", "0.9.1"},
                                       {"notes", "Faster downloads, a steadier install queue and clearer messages when "
                                                 "the platform cannot be reached."},
                                       {"pub_date", "2026-11-20T12:00:00Z"},
                                       {"platforms", {{"linux-x86_64", {{"signature", "c2ln"}, {"url", package_url}}}}}})));
    server_.route(platform, "/account/launcher/session", [](const standin::RecordedRequest& request) {
      if (request.body != R"({"code":"journey-code"})") return Reply::text(400, "unknown code");
      return Reply::json(200, to_json_text(Json{
                                  {"token", "journey-token"},
                                  {"session", {{"username", name}, {"provider", "qhr"}, {"email", name + "@example.com"}}}}));
    });
    server_.route(platform, "/account/launcher/entitlements",
                  Reply::json(200, to_json_text(Json{{"entitlements",
                                                      {{"qhr-singleplayer", "owned"},
                                                       {"boardroom-gambit", "owned"},
                                                       {"tower-field", "owned"},
                                                       {"almanac", "owned"},
                                                       {long_entitlement, "owned"},
                                                       {"backer-wall-" + long_entitlement, "owned"}}}})));
    for (const auto& [id, file, version] : {std::tuple{"boardroom-gambit", "BoardroomGambit", "1.9.0"},
                                             std::tuple{"tower-field", "TowerField", "1.2.0"}}) {
      server_.route(platform, std::string("/account/api/downloads/") + id,
                    Reply::json(200, to_json_text(Json{{"version", version},
                                                       {"files",
                                                        {{{"platform", "linux-x86_64"},
                                                          {"name", std::string(file) + ".AppImage"},
                                                          {"sha256", sha_of('d')},
                                                          {"installer", "appimage"},
                                                          {"size", 67062558}}}}})));
    }
    server_.route(code_api, "/repos/rozavudi/qhr-client/releases", Reply::json(200, patch_notes()));
    // Boardroom Gambit downloads for the whole journey; Tower Field's build is gone.
    server_.route(platform, "/account/launcher/download/boardroom-gambit/linux-x86_64",
                  Reply::redirect(302, standin::Server::url(storage, "/builds/boardroom-gambit/BoardroomGambit.AppImage")));
    server_.route(storage, "/builds/boardroom-gambit/BoardroomGambit.AppImage",
                  Reply{.body = Body{.generated_size = 67062558, .piece_size = 16 * 1024,
                                     .pause_between_pieces = 250ms}});
    server_.route(platform, "/account/launcher/download/tower-field/linux-x86_64",
                  Reply::redirect(302, standin::Server::url(storage, missing_build_path)));
    server_.route(storage, missing_build_path, Reply::text(404, "Not Found"));
    server_.route(code_host, missing_package_path, Reply::text(404, "Not Found"));
  }

  // Installed by the launcher into its default install folder: Rarod Aruruz 2.10.4, whose folder
  // the launcher does not manage on this system, and Long Reign's desktop app 1.3.0.
  void place_installed_games() {
    const fs::path config = fs::path("config") / std::string(build_config::identifier);
    const fs::path data = fs::path("data") / std::string(build_config::identifier);
    home_.write((config / "installs.json").string(),
                R"({"qhr":{"version":"2.10.4","executable":"QHRClient/qhrclient.AppImage","installedAt":1731387000000},)"
                R"("vadu-zodid-desktop":{"version":"1.3.0","executable":"LongReign/LongReign.AppImage",)"
                R"("installedAt":1731387000000}})");
    home_.write((data / "products/QHRClient/qhrclient.AppImage").string(), std::string(64 * 1024, 'x'));
    home_.write((data / "products/LongReign/LongReign.AppImage").string(), std::string(64 * 1024, 'x'));
  }

  // Every fault of the screen as shown now, with where the player was.
  void expect_sound_layout(const std::string& where, WindowSize size) {
    const std::string at = where + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
    for (const std::string& fault : player_->layout_faults()) ADD_FAILURE() << at << ": " << fault;
  }

  bool open_tab(const std::string& tab) { return player_->click(button(tab).in(sidebar())); }
  bool back_to_the_library() { return player_->click(button("Library").in(main_area())); }

  // Every screen of a signed-in player, each once its content has come.
  void walk_every_screen(WindowSize size) {
    ASSERT_TRUE(open_tab("Home"));
    ASSERT_TRUE(player_->wait_for(heading("Jump back in")));
    expect_sound_layout("the home screen", size);

    ASSERT_TRUE(open_tab("Library"));
    ASSERT_TRUE(player_->wait_for(button("Details for Swing District")));
    expect_sound_layout("the library", size);

    ASSERT_TRUE(player_->click(button("Details for Rarod Aruruz")));
    ASSERT_TRUE(player_->wait_for(text("Coalition talks no longer stall").in(main_area())));
    ASSERT_TRUE(player_->wait_for(heading("Add-ons and editions")));
    ASSERT_TRUE(player_->wait_for(heading("Desktop builds")));
    ASSERT_TRUE(player_->wait_for(text("Managed by the launcher").in(main_area())));
    expect_sound_layout("the game page of an installed game", size);

    // The Debian package is gone too; its address comes back in the toast. The toast of the walk
    // before may still be up with the same words: the same text set again keeps that toast's time,
    // so it could go away just after the click. The player waits for it to go first.
    ASSERT_TRUE(player_->wait_until_gone(text(missing_package_path).in(toast_area())));
    ASSERT_TRUE(player_->click(button("Download .deb")));
    ASSERT_TRUE(player_->wait_for(text(missing_package_path).in(toast_area())));
    expect_sound_layout("a long toast", size);

    ASSERT_TRUE(back_to_the_library());
    ASSERT_TRUE(player_->click(button("Details for Long Reign")));
    ASSERT_TRUE(player_->wait_for(text("/LongReign").in(main_area())));
    expect_sound_layout("the game page of a browser game with its desktop app", size);

    ASSERT_TRUE(back_to_the_library());
    ASSERT_TRUE(player_->click(button("Details for Swing District")));
    ASSERT_TRUE(player_->wait_for(heading("Where you can play")));
    expect_sound_layout("the game page of a browser game", size);

    ASSERT_TRUE(open_tab("Store"));
    ASSERT_TRUE(player_->wait_for(heading("Support the studio")));
    expect_sound_layout("the store", size);

    // The pointer stays on the account button: hovered and open at once.
    ASSERT_TRUE(player_->click(button(name).in(sidebar())));
    ASSERT_TRUE(player_->wait_for(heading("Purchases")));
    ASSERT_TRUE(player_->wait_for(text(long_entitlement).in(main_area())));
    expect_sound_layout("the account screen", size);

    ASSERT_TRUE(open_tab("Downloads"));
    ASSERT_TRUE(player_->wait_for(field("New install folder")));
    expect_sound_layout("the Downloads screen", size);
  }

  const ManifestTestKey key_;
  const TestKeyedLauncher publisher_trusting_{build_config::manifest_public_key, key_.public_base64()};
  const TempDir home_;
  // The browser of this machine: it follows the sign-in start page back to the launcher's listener
  // with a code, as the platform would once the player has logged in, and opens nothing else.
  const FakeOpener browser_{
      "case \"$1\" in *'/account/launcher/start?'*) ;; *) exit 0 ;; esac\n"
      "port=$(printf '%s' \"$1\" | sed -n 's/.*[?&]port=\\([0-9]*\\).*/\\1/p')\n"
      "state=$(printf '%s' \"$1\" | sed -n 's/.*[?&]state=\\([^&]*\\).*/\\1/p')\n"
      "exec curl --silent --max-time 30 --output /dev/null \"http://127.0.0.1:$port/callback?state=$state&code=journey-code\""};
  standin::Server server_;
  std::unique_ptr<LauncherProcess> launcher_;
  std::unique_ptr<Player> player_;
};

TEST_F(SmallWindowJourney, EveryScreenFitsTheSmallestAndTheDefaultWindow) {
  // New here: the sign-in screen, with the launcher's own update offered above it.
  ASSERT_TRUE(player_->wait_for(heading("Playable without an account")));
  ASSERT_TRUE(player_->wait_for(text("Rozavudi 0.9.1 is available.")));
  expect_sound_layout("the sign-in screen", default_size);
  ASSERT_TRUE(player_->resize(smallest.width, smallest.height));
  expect_sound_layout("the sign-in screen", smallest);

  ASSERT_TRUE(player_->click(button("Sign in with Rozavudi Games")));
  ASSERT_TRUE(player_->wait_for_toast("Signed in as " + name + "."));
  expect_sound_layout("the sign-in toast", smallest);

  // What fills the Downloads screen: a build that is gone (it fails at once), an install that
  // runs throughout and an update that waits behind it.
  ASSERT_TRUE(open_tab("Library"));
  ASSERT_TRUE(player_->click(button("Details for Tower Field")));
  ASSERT_TRUE(player_->click(button("Install").in(main_area())));
  ASSERT_TRUE(player_->wait_for_toast(missing_build_path));
  ASSERT_TRUE(back_to_the_library());
  ASSERT_TRUE(player_->click(button("Details for Boardroom Gambit")));
  ASSERT_TRUE(player_->click(button("Install").in(main_area())));
  ASSERT_TRUE(player_->wait_for(text("Installing").in(main_area())));
  ASSERT_TRUE(back_to_the_library());
  ASSERT_TRUE(player_->click(button("Details for Long Reign")));
  ASSERT_TRUE(player_->click(button("Update").in(main_area())));
  ASSERT_TRUE(open_tab("Downloads"));
  ASSERT_TRUE(player_->wait_for(text("1 running, 1 waiting")));

  ASSERT_NO_FATAL_FAILURE(walk_every_screen(smallest));
  ASSERT_TRUE(player_->resize(default_size.width, default_size.height));
  ASSERT_NO_FATAL_FAILURE(walk_every_screen(default_size));
}

}  // namespace
