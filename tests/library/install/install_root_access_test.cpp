/*
 * Checks how the launcher chooses, stores and uses the folder that games are installed into.
 * `get_install_root` gives the host's `data_dir()/products` until a root has been saved.
 * `set_install_root` first trims its input and checks it against the path rules. It then refuses a
 * new folder while an install is recorded, creates the folder and probes it by writing a file that
 * it removes again. Only after all that does it store the path in `config/settings.json`. A null
 * value resets to the default, even while games are recorded. `is_installed` looks for a relative
 * game path under whichever root is current.
 */
#include "library/install/install_root_access.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/install/install_records.hpp"
#include "support/fake_host.hpp"

using namespace library;

namespace {

namespace fs = std::filesystem;

// The default root is answered as a plain string, without anything being written to the settings
// first.
TEST(GetInstallRoot, AnswersTheDefaultAsText) {
  auto host = make_fake_host();
  EXPECT_EQ(library::get_install_root(*host), (host->data_dir() / "products").string());
}

TEST(SetInstallRoot, SavesATrimmedFolderAfterTryingIt) {
  auto host = make_fake_host();
  const fs::path chosen = host->root() / "games/here";
  // Leading spaces and a trailing space and newline are trimmed, so the answer compares equal to
  // the untrimmed `chosen` path.
  const auto answer = library::set_install_root(*host, "  " + chosen.string() + " \n");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, chosen.string());
  EXPECT_TRUE(fs::is_directory(chosen));
  // The write probe succeeded, and the launcher removed its probe file afterwards.
  EXPECT_FALSE(fs::exists(chosen / ".rozavudi-write-test"));
  // The stored settings are exactly this one JSON object, with the path written verbatim.
  EXPECT_EQ(host->root().read("config/settings.json"), R"({"installRoot":")" + chosen.string() + R"("})");
  EXPECT_EQ(library::get_install_root(*host), chosen.string());

  // Null goes back to the default, and so does it while games are installed.
  host->root().write("games/here/TowerField/TowerField.AppImage", "elf");
  ASSERT_TRUE(record_install(*host, "tower-field", "1", "TowerField/TowerField.AppImage"));
  // A record exists from the line above, yet a reset to the default is still allowed.
  const auto reset = library::set_install_root(*host, std::nullopt);
  ASSERT_TRUE(reset) << reset.error();
  EXPECT_EQ(*reset, (host->data_dir() / "products").string());
  // A reset stores an explicit JSON null rather than dropping the key.
  EXPECT_EQ(host->root().read("config/settings.json"), R"({"installRoot":null})");
}

TEST(SetInstallRoot, RefusesWhileGamesAreInstalled) {
  auto host = make_fake_host();
  host->root().write("data/products/TowerField/TowerField.AppImage", "elf");
  ASSERT_TRUE(record_install(*host, "tower-field", "1", "TowerField/TowerField.AppImage"));
  const fs::path chosen = host->root() / "elsewhere";
  // The refusal comes before the folder is created and before the settings are written, as the two
  // checks below show.
  EXPECT_EQ(library::set_install_root(*host, chosen.string()).error(),
            "Uninstall your installed games first. They would not be found in a new folder.");
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_FALSE(fs::exists(host->config_dir() / "settings.json"));
}

// Rule failures return before the folder is created and before the settings are written.
TEST(SetInstallRoot, RefusesWhatTheRulesRefuseBeforeTouchingAnything) {
  auto host = make_fake_host();
  EXPECT_EQ(library::set_install_root(*host, "relative").error(),
            "Use a full path, such as D:\\Games or /home/you/games.");
  EXPECT_EQ(library::set_install_root(*host, "/usr/games").error(), "That is a system folder. Pick one of your own.");
  // The drive form passes the rules but names no folder on this system.
  EXPECT_EQ(library::set_install_root(*host, "D:\\Games").error(),
            "Use a full path, such as D:\\Games or /home/you/games.");
  // The rejected drive-form path was not created relative to the working directory either.
  EXPECT_FALSE(fs::exists("D:\\Games"));
  EXPECT_FALSE(fs::exists(host->config_dir() / "settings.json"));
}

TEST(SetInstallRoot, ReportsAFolderThatCannotBeMadeOrWritten) {
  auto host = make_fake_host();
  host->root().write("plain-file", "x");
  // The parent is a regular file, so creating a folder beneath it fails.
  const auto not_made = library::set_install_root(*host, (host->root() / "plain-file/games").string());
  ASSERT_FALSE(not_made);
  EXPECT_TRUE(not_made.error().starts_with("Could not create that folder: ")) << not_made.error();
  const auto on_file = library::set_install_root(*host, (host->root() / "plain-file").string());
  ASSERT_FALSE(on_file);
  // Either message is accepted, since the check can fail at the create step or at the folder
  // check.
  EXPECT_TRUE(on_file.error() == "That is not a folder." ||
              on_file.error().starts_with("Could not create that folder: "))
      << on_file.error();

  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directories(host->root() / "locked");
    ::chmod((host->root() / "locked").c_str(), 0500);
    EXPECT_EQ(library::set_install_root(*host, (host->root() / "locked").string()).error(),
              "The launcher cannot write to that folder.");
  }
  // A link planted under the probe's name is not written through.
  fs::create_directories(host->root() / "trap");
  // The link points at a path that does not exist, so any write through it would create `victim`.
  fs::create_symlink(host->root() / "victim", host->root() / "trap/.rozavudi-write-test");
  EXPECT_EQ(library::set_install_root(*host, (host->root() / "trap").string()).error(),
            "The launcher cannot write to that folder.");
  EXPECT_FALSE(fs::exists(host->root() / "victim"));
  EXPECT_FALSE(fs::exists(host->config_dir() / "settings.json"));
}

TEST(SetInstallRoot, ReportsAConfigFolderThatCannotBeResolved) {
  auto host = make_fake_host();
  // Without a config folder, even a reset to the default fails, because it still has to write the
  // settings.
  host->dirs_unavailable = true;
  EXPECT_EQ(library::set_install_root(*host, std::nullopt).error(),
            "Could not resolve the app config directory: no home directory is set");
}

TEST(IsInstalled, AsksSafeJoinInTheCurrentRoot) {
  auto host = make_fake_host();
  // The default `data/products` folder does not exist yet, so nothing is installed.
  EXPECT_FALSE(library::is_installed(*host, "TowerField/TowerField.AppImage"));  // no root yet
  host->root().write("data/products/TowerField/TowerField.AppImage", "elf");
  EXPECT_TRUE(library::is_installed(*host, "TowerField/TowerField.AppImage"));
  // This path resolves to the same file, but the `..` step is refused.
  EXPECT_FALSE(library::is_installed(*host, "../data/products/TowerField/TowerField.AppImage"));
  // A folder is not taken as an installed game.
  EXPECT_FALSE(library::is_installed(*host, "TowerField"));
}

}  // namespace
