/*
 * Checks how the settings reader turns the stored settings file into an optional install root, and
 * how settings serialize back. The fake host gives each test its own config folder. Every failure
 * case here falls back to an unset root instead of failing: an absent or malformed file, a folder
 * in the file's place, or a host that cannot give its folders.
 */
#include "library/folders/settings.hpp"

#include <gtest/gtest.h>

#include "support/fake_host.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

TEST(Settings, ReadsTheSavedRootAndFallsBackToTheDefault) {
  auto host = make_fake_host();
  EXPECT_EQ(library::read_settings(*host).install_root, std::nullopt);  // no file yet
  struct Row {
    const char* file;
    std::optional<std::string> install_root;
  };
  // Each row overwrites the same file before a fresh read, so no row depends on another; a
  // repeated key or a non-string value leaves the root unset.
  const Row rows[] = {
      {R"({"installRoot":"/home/me/games"})", "/home/me/games"},
      {R"({"other":1,"installRoot":"/g"})", "/g"},
      {R"(["/g"])", "/g"},
      {R"({"installRoot":null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"installRoot":"/a","installRoot":"/b"})", std::nullopt},  // a repeated key: not valid
      {R"({"installRoot":5})", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    host->root().write("config/settings.json", row.file);
    EXPECT_EQ(library::read_settings(*host).install_root, row.install_root) << "file: " << row.file;
  }
}

TEST(Settings, AFolderInPlaceOfTheFileReadsAsTheDefault) {
  auto host = make_fake_host();
  fs::create_directories(host->config_dir() / "settings.json");
  EXPECT_EQ(library::read_settings(*host).install_root, std::nullopt);
  // A host that cannot give its folders also reads as the default.
  host->dirs_unavailable = true;
  EXPECT_EQ(library::read_settings(*host).install_root, std::nullopt);
}

TEST(Settings, WritesCompactlyWithNullForUnset) {
  EXPECT_EQ(to_json_text(library::to_json(library::Settings{"/g"})), R"({"installRoot":"/g"})");
  EXPECT_EQ(to_json_text(library::to_json(library::Settings{})), R"({"installRoot":null})");
}

}  // namespace
