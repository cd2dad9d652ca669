// Starting a game from the real launcher page, and what the launcher keeps of it at exit.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/launcher_page.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "support/x11_display.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A game that writes down its environment, then runs until the test lets it go.
struct GameFixture {
  GameFixture() {
    games.write("TowerField/tower-field.sh",
                "#!/bin/sh\n"
                "/usr/bin/env > '" + (seen / "env.tmp").string() + "' && /bin/mv '" + (seen / "env.tmp").string() +
                    "' '" + (seen / "env").string() + "'\n"
                // Ends when let go, when the test's folder is gone, or after a minute at most.
                "n=0\n"
                "while [ -d '" + seen.path().string() + "' ] && [ ! -e '" + (seen / "release").string() +
                    "' ] && [ $n -lt 1200 ]; do /bin/sleep 0.05; n=$((n + 1)); done\n");
    fs::permissions(games / "TowerField/tower-field.sh", fs::perms::owner_all);
  }
  ~GameFixture() { seen.write("release", ""); }

  TempDir games;
  TempDir seen;
  TempDir logs;
};

class GameFromThePage : public LauncherPageTest {
 protected:
  void SetUp() override {
    start({.environment = {{"ROZAVUDI_INSTALL_ROOT", game_.games.path().string()},
                           {"ROZAVUDI_E2E_LOG", (game_.logs / "e2e.log").string()},
                           {"ROZAVUDI_ACHIEVEMENTS_FILE", "/inherited/by/the/launcher.json"}}});
  }

  Evaluation invoke(const std::string& command, const Json& args) {
    return LauncherPageTest::invoke(command, to_json_text(args));
  }

  GameFixture game_;
};

TEST_F(GameFromThePage, RunsAndIsStillCountedWhenTheLauncherExits) {
  const Evaluation launched = invoke("launch_product", Json{{"productId", "tower-field"},
                                                            {"executable", "TowerField/tower-field.sh"},
                                                            {"handoffClientId", nullptr}});
  ASSERT_FALSE(launched.thrown) << launched.value;
  EXPECT_TRUE(launched.value.is_null());

  ASSERT_TRUE(wait_until([&] { return fs::exists(game_.seen / "env"); }));
  const std::string environment = game_.seen.read("env");
  EXPECT_NE(environment.find("\nROZAVUDI_ACHIEVEMENTS_FILE=" +
                             (launcher_->data_dir() / "achievements/tower-field.json").string() + "\n"),
            std::string::npos);
  EXPECT_EQ(environment.find("/inherited/by/the/launcher.json"), std::string::npos);
  EXPECT_EQ(environment.find("ROZAVUDI_LAUNCHER="), std::string::npos);

  const Json played = Json::parse(read_file_bytes(launcher_->config_dir() / "played.json"), nullptr, false);
  EXPECT_TRUE(played["tower-field"].is_number_unsigned()) << played;
  EXPECT_NE(game_.logs.read("e2e.log").find(" spawn pid="), std::string::npos);
  EXPECT_NE(game_.logs.read("e2e.log").find(" file=tower-field.sh\n"), std::string::npos);

  const Evaluation details = invoke("install_details", Json{{"productId", "tower-field"}});
  ASSERT_FALSE(details.thrown) << details.value;
  EXPECT_EQ(details.value["location"], fs::canonical(game_.games / "TowerField").string());
  EXPECT_EQ(details.value["sizeBytes"], fs::file_size(game_.games / "TowerField/tower-field.sh"));
  EXPECT_EQ(details.value["lastPlayedAt"], played["tower-field"]);

  const Evaluation running = invoke("playtime", Json::object());
  ASSERT_EQ(running.value["tower-field"]["running"], true) << running.value;
  const auto seen_by_page = running.value["tower-field"]["milliseconds"].get<std::uint64_t>();

  // Closing the launcher window ends the launcher; the game outlives it, and the exit hook
  // writes its session as still running, credited up to the exit.
  ASSERT_TRUE(close_window_titled("Rozavudi"));
  ASSERT_EQ(launcher_->wait(20s), 0) << launcher_->standard_error();
  const Json saved = Json::parse(read_file_bytes(launcher_->data_dir() / "playtime.json"), nullptr, false);
  EXPECT_EQ(saved["tower-field"]["running"], true) << saved;
  EXPECT_GE(saved["tower-field"]["milliseconds"].get<std::uint64_t>(), seen_by_page);
  EXPECT_TRUE(fs::exists(game_.seen / "env"));
}

// A log-out or shutdown sends SIGTERM: the launcher ends through its exit path as when its window
// closes, so the exit hook credits the running game up to that moment and writes it.
TEST_F(GameFromThePage, ATerminationSignalEndsThroughTheExitHook) {
  const Evaluation launched = invoke("launch_product", Json{{"productId", "tower-field"},
                                                            {"executable", "TowerField/tower-field.sh"},
                                                            {"handoffClientId", nullptr}});
  ASSERT_FALSE(launched.thrown) << launched.value;
  const Evaluation running = invoke("playtime", Json::object());
  ASSERT_EQ(running.value["tower-field"]["running"], true) << running.value;
  const auto seen_by_page = running.value["tower-field"]["milliseconds"].get<std::uint64_t>();

  launcher_->send_signal(SIGTERM);
  ASSERT_EQ(launcher_->wait(20s), 128 + SIGTERM) << launcher_->standard_error();
  const Json saved = Json::parse(read_file_bytes(launcher_->data_dir() / "playtime.json"), nullptr, false);
  EXPECT_EQ(saved["tower-field"]["running"], true) << saved;
  EXPECT_GE(saved["tower-field"]["milliseconds"].get<std::uint64_t>(), seen_by_page);
}

}  // namespace
