// Launch rules that need no platform: argument checks, the handoff answer, the game's
// environment and the desktop-app refusals.
#include "library/launch/launch.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "library/launch/launch_env.hpp"
#include "support/fake_host.hpp"

using namespace library;

namespace {

namespace fs = std::filesystem;
using library::HandoffOutcome;

// Each row pairs a response body with what parse_handoff_code must return. The result is the value
// of the last top-level "code" key, trimmed of blanks, and it counts only if it is a non-empty
// string of at most 512 bytes. Nested "code" keys are ignored. A body that is not one JSON object,
// including one followed by trailing text, gives no code. For example, 512 'c' with three blanks
// on each side trims back to 512 and passes, while 513 'c' fails.
TEST(ParseHandoffCode, TakesATrimmedCodeOfAtMost512Bytes) {
  struct Row {
    std::string body;
    std::optional<std::string> code;
  };
  // longest sits exactly at the limit. The rows below probe it with blank padding and with one
  // byte more.
  const std::string longest(512, 'c');
  const Row rows[] = {
      {R"({"code":"abc-123"})", "abc-123"},
      {R"({"code":" \t abc \n","expires":30})", "abc"},
      {R"({"code":"x","code":"y"})", "y"},
      {R"({"code":"x","expires":30,"code":5})", std::nullopt},  // the later value counts, even when unusable
      {R"({"code":5,"other":{"code":"x"},"code":"y"})", "y"},
      {R"({"code":")" + longest + R"("})", longest},
      {R"({"code":"   )" + longest + R"(   "})", longest},
      {R"({"code":")" + longest + R"(c"})", std::nullopt},
      {R"({"code":"   "})", std::nullopt},
      {R"({"code":""})", std::nullopt},
      {R"({"code":123})", std::nullopt},
      {R"({"code":null})", std::nullopt},
      {R"({"token":"abc"})", std::nullopt},
      {R"(["abc"])", std::nullopt},
      {R"("abc")", std::nullopt},
      {"", std::nullopt},
      {R"({"code":"abc"} trailing)", std::nullopt},
  };
  // Streaming the body into the failure message shows which row broke.
  for (const Row& row : rows) EXPECT_EQ(library::parse_handoff_code(row.body), row.code) << row.body;
}

// launch_env returns ordered pairs. The launcher marker and the version always come first, and the
// handoff code is appended as a third pair only when one is given.
TEST(LaunchEnv, SetsTheLauncherVariablesInOrder) {
  using Pairs = std::vector<library::EnvPair>;
  EXPECT_EQ(library::launch_env("0.9.0", std::nullopt),
            (Pairs{{"ROZAVUDI_LAUNCHER", "1"}, {"ROZAVUDI_LAUNCHER_VERSION", "0.9.0"}}));
  EXPECT_EQ(
      library::launch_env("0.9.0", "abc"),
      (Pairs{{"ROZAVUDI_LAUNCHER", "1"}, {"ROZAVUDI_LAUNCHER_VERSION", "0.9.0"}, {"ROZAVUDI_HANDOFF_CODE", "abc"}}));
}

// game_environment drops each inherited entry whose name is exactly one of the launcher's
// variables. It keeps the other entries in their order and then appends its own.
// ROZAVUDI_LAUNCHERS survives because removal matches whole names, not prefixes.
TEST(GameEnvironment, ReplacesTheLauncherVariables) {
  const std::vector<std::string> inherited = {
      "PATH=/usr/bin",
      "ROZAVUDI_ACHIEVEMENTS_FILE=/somewhere/else.json",
      "ROZAVUDI_HANDOFF_CODE=inherited-code",
      "ROZAVUDI_LAUNCHER=1",
      "ROZAVUDI_LAUNCHER_VERSION=0.1.0",
      "ROZAVUDI_LAUNCHERS=kept",
      "ROZAVUDI_PLATFORM_API=https://rozavudi.com",
  };
  const std::vector<std::string> kept = {"PATH=/usr/bin", "ROZAVUDI_LAUNCHERS=kept",
                                         "ROZAVUDI_PLATFORM_API=https://rozavudi.com"};
  const fs::path file = "/data/achievements/tower-field.json";
  struct Row {
    const char* name;
    HandoffOutcome handoff;
    std::optional<fs::path> achievements;
    std::vector<std::string> added;
  };
  // The achievements entry comes before the launcher variables. The launcher variables are added
  // only when a handoff took place, and the code only when the handoff produced one. Inherited
  // launcher variables are removed even when there was no handoff.
  const Row rows[] = {
      {"no handoff, no achievements file", HandoffOutcome{false, std::nullopt}, std::nullopt, {}},
      {"no handoff, an achievements file", HandoffOutcome{false, std::nullopt}, file, {"ROZAVUDI_ACHIEVEMENTS_FILE=" + file.string()}},
      {"handoff without a code",
       HandoffOutcome{true, std::nullopt},
       std::nullopt,
       {"ROZAVUDI_LAUNCHER=1", "ROZAVUDI_LAUNCHER_VERSION=0.9.0"}},
      {"handoff with a code",
       HandoffOutcome{true, std::string("fresh-code")},
       file,
       {"ROZAVUDI_ACHIEVEMENTS_FILE=" + file.string(), "ROZAVUDI_LAUNCHER=1", "ROZAVUDI_LAUNCHER_VERSION=0.9.0",
        "ROZAVUDI_HANDOFF_CODE=fresh-code"}},
  };
  for (const Row& row : rows) {
    // The expected list is the filtered inheritance followed by the row's additions, so order is
    // checked as well as content.
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), row.added.begin(), row.added.end());
    EXPECT_EQ(library::game_environment(inherited, row.handoff, row.achievements, "0.9.0"), expected) << row.name;
  }
}

// Every row fails some argument check. Product ids may not exceed 64 characters, contain an
// underscore or be empty. Client ids may not be empty, exceed 64 characters or contain a dot. The
// row with two 64-character ids passes both id checks and only then meets the missing install
// directory.
TEST(LaunchProduct, ChecksItsArgumentsFirst) {
  auto host = make_fake_host();
  struct Row {
    std::string product;
    std::string executable;
    std::optional<std::string> client;
    std::string error;
  };
  const Row rows[] = {
      {std::string(65, 'a'), "x", std::nullopt, "Invalid product id."},
      {"tower_field", "x", std::nullopt, "Invalid product id."},
      {"", "x", std::nullopt, "Invalid product id."},
      {"tower-field", "x", "", "Invalid handoff client id."},
      {"tower-field", "x", std::string(65, 'c'), "Invalid handoff client id."},
      {"tower-field", "x", "client.id", "Invalid handoff client id."},
      {std::string(64, 'a'), "x", std::string(64, 'c'), "The install directory does not exist yet."},
      {"tower-field", "", std::nullopt, "No executable is configured for this build."},
      {"tower-field", "/bin/sh", std::nullopt, "Executable paths must be relative to the install root."},
      {"tower-field", "./game", std::nullopt, "Executable paths may not contain . or .. segments."},
  };
  for (const Row& row : rows) {
    // "launched" stands in for success so that every row compares as a plain string.
    const auto launched = launch_product(*host, row.product, row.executable, row.client);
    EXPECT_EQ(launched ? "launched" : launched.error(), row.error) << row.product << " " << row.executable;
  }
  // No row succeeds, so no played.json may appear in the config folder.
  EXPECT_FALSE(fs::exists(host->config_dir() / "played.json"));
}

// start_game_process refuses a path with no parent directory before trying to start it. When the
// start itself fails, it appends the operating system's error text to its message.
TEST(StartGameProcess, ReportsWhatCannotStart) {
  const TempDir games;
  // The script is written as a plain file, so starting it fails with permission denied.
  games.write("TowerField/not-executable", "#!/bin/sh\n");
  EXPECT_EQ(start_game_process("game", {}, std::nullopt, "0.9.0").error(),
            "The game executable has no parent directory.");
  EXPECT_EQ(start_game_process(games / "TowerField/not-executable", {}, std::nullopt, "0.9.0").error(),
            "Could not start the game: Permission denied");
}

// Every product gets "not installed", even an id that is not well formed. Only a client id that is
// empty or contains a space is reported differently, so the client check runs before the app
// lookup.
TEST(LaunchDesktopApp, NeverFindsAnApp) {
  struct Row {
    const char* product;
    std::optional<std::string> client;
    const char* error;
  };
  const Row rows[] = {
      {"vadu-zodid-desktop", std::nullopt, "That app is not installed on this computer."},
      {"not a product id!", std::nullopt, "That app is not installed on this computer."},
      {"vadu-zodid-desktop", "bad id", "Invalid handoff client id."},
      {"vadu-zodid-desktop", "", "Invalid handoff client id."},
      {"vadu-zodid-desktop", "long-reign", "That app is not installed on this computer."},
  };
  for (const Row& row : rows) EXPECT_EQ(launch_desktop_app(row.product, row.client).error(), row.error) << row.product;
}

}  // namespace
