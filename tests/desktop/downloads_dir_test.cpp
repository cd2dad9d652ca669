// The desktop's download folder, each case in a process of its own: GLib reads the user's folder
// settings and the home folder once per process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "desktop/downloads_dir.hpp"
#include "support/temp_dir.hpp"

using namespace desktop;

namespace {

namespace fs = std::filesystem;

TEST(DownloadsDir, IsTheFolderTheUsersSettingsNameElseDownloadsInTheHome) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process that runs a case makes its own folders; it removes them before it ends.
  const TempDir root;
  const fs::path home = root / "home";
  struct Row {
    const char* name;
    std::string settings;  // user-dirs.dirs; empty: none
    fs::path expected;
  };
  const Row rows[] = {
      {"no settings", "", home / "Downloads"},
      {"a folder named in the player's language",
       "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", home / "Téléchargements"},
      {"a folder outside the home", "XDG_DOWNLOAD_DIR=\"" + (root / "disk/Descargas").string() + "\"\n",
       root / "disk/Descargas"},
      {"settings without a download folder", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home / "Downloads"},
  };
  for (const Row& row : rows) {
    fs::remove_all(root / "config");
    if (!row.settings.empty()) root.write("config/user-dirs.dirs", row.settings);
    EXPECT_EXIT(
        {
          const bool found = ::setenv("HOME", home.c_str(), 1) == 0 &&
                             ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1) == 0 &&
                             downloads_dir() == row.expected && !fs::exists(row.expected);
          std::error_code ignored;
          fs::remove_all(root.path(), ignored);
          std::exit(found ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << row.name;
  }
}

}  // namespace
