/*
 * Tests the install records, a JSON file in the host's config directory that maps product ids to a
 * version, an executable path relative to the install root, and an install time in milliseconds.
 * read_install_state reads records leniently in shape but returns nothing when any record is
 * malformed. record_install rewrites the whole file with mode 0600 and keeps earlier records.
 * installed_products and detect_installed_version count only records whose executable file exists,
 * and the stored records are never pruned.
 */
#include "library/install/install_records.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "core/clock.hpp"
#include "support/fake_host.hpp"
#include "support/file_facts.hpp"

using namespace core;
using namespace library;

namespace {

namespace fs = std::filesystem;

// Places an executable in the host's default install root.
void place(const FakeHost& host, std::string_view relative) { host.root().write("data/products/" + std::string(relative), "elf"); }

TEST(InstallRecords, NothingInstalledWithoutAFile) {
  auto host = make_fake_host();
  EXPECT_TRUE(read_install_state(*host).empty());
  EXPECT_TRUE(installed_products(*host).empty());
  EXPECT_EQ(to_json_text(to_json(installed_products(*host))), "{}");
  EXPECT_EQ(detect_installed_version(*host, "tower-field"), std::nullopt);
}

TEST(InstallRecords, ReadsLenientlyButRefusesTheWholeFileForOneBadRecord) {
  auto host = make_fake_host();
  struct Row {
    const char* file;
    std::string read;  // "id=version,executable,installedAt;" per record
  };
  const Row rows[] = {
      {R"({"a":{"version":"1","executable":"A/a","installedAt":5}})", "a=1,A/a,5;"},
      {R"({"a":{"executable":"A/a","version":"1","extra":[1]}})", "a=1,A/a,0;"},
      {R"({"a":["1","A/a"],"b":["2","B/b",7]})", "a=1,A/a,0;b=2,B/b,7;"},
      {R"({"a":["1","A/a"],"a":["2","B/b"]})", "a=2,B/b,0;"},  // the later record wins
      {R"({"a":{"version":"1"}})", ""},
      {R"({"a":{"version":"1","executable":"A/a","installedAt":null}})", ""},
      {R"({"a":{"version":"1","executable":"A/a","installedAt":-1}})", ""},
      {R"({"a":{"version":"1","executable":"A/a","installedAt":-0}})", "a=1,A/a,0;"},
      {R"({"a":{"version":"1","executable":"A/a","installedAt":-0.0}})", ""},
      {R"({"a":{"version":"1","version":"1","executable":"A/a"}})", ""},
      {R"({"a":{"version":"1","executable":"A/a"},"b":{}})", ""},
      {R"({"a":["1","A/a",1,2]})", ""},
      {R"([])", ""},
      {R"({} {})", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    // Each row overwrites the same file, so one row's contents cannot carry into the next.
    host->root().write("config/installs.json", row.file);
    std::string read;
    for (const auto& [id, record] : read_install_state(*host))
      read += id + "=" + record.version + "," + record.executable + "," + std::to_string(record.installed_at) + ";";
    EXPECT_EQ(read, row.read) << "file: " << row.file;
  }
}

// The "{broken" file is replaced, not merged, and the second record for the same id replaces the
// first. The checks cover mode 0600, no leftover ".tmp" file, an installedAt no earlier than the
// time taken before writing, and JSON with no spaces.
TEST(InstallRecords, RecordsOwnerOnlyAndReplacesAnEarlierRecord) {
  auto host = make_fake_host();
  // An unreadable file is replaced by one holding the new record only.
  host->root().write("config/installs.json", "{broken");
  const std::uint64_t before = unix_millis_now();
  ASSERT_TRUE(record_install(*host, "tower-field", "1.0.0", "TowerField/TowerField.AppImage"));
  ASSERT_TRUE(record_install(*host, "tower-field", "1.1.0", "TowerField/TowerField.AppImage"));
  const fs::path file = host->config_dir() / "installs.json";
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_FALSE(fs::exists(host->config_dir() / "installs.json.tmp"));
  const Json written = Json::parse(read_file_bytes(file));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written["tower-field"]["version"], "1.1.0");
  EXPECT_EQ(written["tower-field"]["executable"], "TowerField/TowerField.AppImage");
  EXPECT_GE(written["tower-field"]["installedAt"].get<std::uint64_t>(), before);
  EXPECT_EQ(to_json_text(written).find(' '), std::string::npos);  // compact
}

// A rewrite writes every record in full, so the older record gains "installedAt":0. Keys come out
// as version, executable, installedAt. The new time is read back, since it comes from the clock.
TEST(InstallRecords, AMissingInstalledAtIsWrittenBackAsZero) {
  auto host = make_fake_host();
  host->root().write("config/installs.json", R"({"qhr":{"version":"1","executable":"Q/q"}})");
  ASSERT_TRUE(record_install(*host, "tower-field", "2", "T/t"));
  EXPECT_EQ(host->root().read("config/installs.json"),
            R"({"qhr":{"version":"1","executable":"Q/q","installedAt":0},)"
            R"("tower-field":{"version":"2","executable":"T/t","installedAt":)" +
                std::to_string(read_install_state(*host)["tower-field"].installed_at) + "}}");
}

// Only tower-field has an executable on disk, so boardroom-gambit and "../outside" are stored but
// not counted. Placing the missing file later makes that record count again.
TEST(InstallRecords, CountsOnlyRecordsWhoseExecutableResolves) {
  auto host = make_fake_host();
  place(*host, "TowerField/TowerField.AppImage");
  ASSERT_TRUE(record_install(*host, "tower-field", "1.0.0", "TowerField/TowerField.AppImage"));
  ASSERT_TRUE(record_install(*host, "boardroom-gambit", "2.0.0", "BoardroomGambit/BoardroomGambit.AppImage"));
  ASSERT_TRUE(record_install(*host, "escape", "1", "../outside"));

  const InstallState installed = installed_products(*host);
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed.at("tower-field").version, "1.0.0");
  EXPECT_EQ(detect_installed_version(*host, "tower-field"), "1.0.0");
  EXPECT_EQ(detect_installed_version(*host, "boardroom-gambit"), std::nullopt);
  EXPECT_EQ(detect_installed_version(*host, "Tower-field"), std::nullopt);
  EXPECT_EQ(read_install_state(*host).size(), 3u);  // nothing is deleted

  // The record counts again once its executable is back.
  place(*host, "BoardroomGambit/BoardroomGambit.AppImage");
  EXPECT_EQ(detect_installed_version(*host, "boardroom-gambit"), "2.0.0");
}

// Sixteen threads each record five versions under their own id at the same time. Finding all 16
// ids shows that no write dropped another thread's record. writers.clear() joins every jthread
// before the count is read.
TEST(InstallRecords, TwoInstallsFinishingTogetherKeepBothRecords) {
  auto host = make_fake_host();
  std::vector<std::jthread> writers;
  for (int i = 0; i < 16; ++i) {
    writers.emplace_back([&host, i] {
      for (int round = 0; round < 5; ++round)
        EXPECT_TRUE(record_install(*host, "game-" + std::to_string(i), std::to_string(round), "G/g"));
    });
  }
  writers.clear();
  EXPECT_EQ(read_install_state(*host).size(), 16u);
}

TEST(InstallRecords, WriteFailuresSayWhichStep) {
  auto host = make_fake_host();
  // With no home directory set, the fake host cannot name a config directory, and that is the
  // first step's message.
  host->dirs_unavailable = true;
  EXPECT_EQ(record_install(*host, "qhr", "1", "Q/q").error(),
            "Could not resolve the app config directory: no home directory is set");
  host->dirs_unavailable = false;
  host->root().write("config", "a file where the folder belongs");
  const auto no_folder = record_install(*host, "qhr", "1", "Q/q");
  ASSERT_FALSE(no_folder);
  EXPECT_TRUE(no_folder.error().starts_with("Could not create the install state directory: ")) << no_folder.error();
  fs::remove(host->config_dir());
  // A directory occupying installs.json lets the folder step pass but fails the final step.
  fs::create_directories(host->config_dir() / "installs.json/x");
  const auto no_rename = record_install(*host, "qhr", "1", "Q/q");
  ASSERT_FALSE(no_rename);
  EXPECT_TRUE(no_rename.error().starts_with("Could not finalize the install state: ")) << no_rename.error();
}

}  // namespace
