// The app config folder holds the player's session: it is the player's alone, and a start that
// cannot make it says which folder keeps it from doing so, and why.
#include "desktop/config_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "support/other_user.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

std::string octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(mode));
  return text;
}

TEST(ConfigFolder, AFreshFolderIsItsOwnersAloneAndTheFoldersAboveItKeepTheDefault) {
  const TempDir home;
  fs::create_directory(home / "default");  // the mode that any program's new folder gets here
  const auto folder = make_config_folder(home / "config/deeper/app");
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(mode_of(home / "config/deeper/app"), 0700u);
  EXPECT_EQ(mode_of(home / "config"), mode_of(home / "default"));
  EXPECT_EQ(mode_of(home / "config/deeper"), mode_of(home / "default"));
  EXPECT_EQ(folder->status.st_mode & 07777, 0700u) << "the status is the folder's as it is now";
}

// An existing folder of the launcher's own loses what others may do in it, and keeps what its
// owner may: a folder that its owner made read-only is never made writable. A folder of another
// owner (a network file system whose owners do not map) is not the start's to change, nor are
// the folders above it.
TEST(ConfigFolder, AnOwnFolderThatOthersCanOpenIsNarrowed) {
  struct Row {
    mode_t before;
    mode_t after;
    bool another_owner = false;
  };
  const Row rows[] = {{0755, 0700}, {0750, 0700}, {0701, 0700}, {0700, 0700},
                      {0555, 0500}, {02775, 02700}, {0755, 0755, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(octal(row.before) + (row.another_owner ? ", another owner's" : ""));
    if (row.another_owner && ::geteuid() != 0) continue;  // only root can give a folder away
    const TempDir home;
    const fs::path app = home / "config/app";
    fs::create_directories(app);
    ::chmod((home / "config").c_str(), 0755);
    ASSERT_EQ(::chmod(app.c_str(), row.before), 0);
    if (row.another_owner) {
      ASSERT_EQ(::chown(app.c_str(), another_user, another_user), 0);
    }
    const auto folder = make_config_folder(app);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(mode_of(app), row.after);
    EXPECT_EQ(folder->status.st_mode & 07777, row.after);
    EXPECT_EQ(mode_of(home / "config"), 0755u) << "the folder above it is left as it is";
  }
}

// Root writes any folder: the start runs as a user that permissions keep out (root without its
// power over them, or the user itself).
TEST(ConfigFolder, SaysWhichFolderKeepsItFromBeingMadeAndWhy) {
  struct Row {
    std::string name;
    std::function<void(const fs::path& home)> make;
    std::string config;  // below the home
    std::string reason;  // after "Could not create the app config folder <folder>: "; @ is the home
  };
  const Row rows[] = {
      {"a folder above it that cannot be written in",
       [](const fs::path& home) {
         fs::create_directories(home / "locked");
         fs::permissions(home / "locked", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "locked/app", "this user may not make folders in @/locked (Permission denied)."},
      {"folders above it missing, below one that cannot be written in",
       [](const fs::path& home) {
         fs::create_directories(home / "locked");
         fs::permissions(home / "locked", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "locked/config/app", "@/locked/config does not exist, and this user may not make folders in @/locked (Permission denied)."},
      {"a file in place of a folder above it",
       [](const fs::path& home) { write_file_bytes(home / "config", "a file"); },
       "config/deeper/app", "@/config is not a folder."},
      {"a link to nothing in place of a folder above it",
       [](const fs::path& home) { fs::create_symlink(home / "gone", home / "config"); },
       "config/app", "@/config is a link to @/gone, which does not exist."},
      {"a folder above it that cannot be looked into",
       [](const fs::path& home) {
         fs::create_directories(home / "closed/config");
         fs::permissions(home / "closed", fs::perms::none);
       },
       "closed/config/app", "this user may not look into @/closed (Permission denied)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home;
    row.make(home.path());
    const fs::path config = home / row.config;
    std::string expected = "Could not create the app config folder " + config.string() + ": " + row.reason;
    for (std::size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, home.path().string());
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    run_without_file_access_override([&] {
      const auto folder = make_config_folder(config);
      const std::string text = folder ? "made" : folder.error();
      (void)!::write(said[1], text.data(), text.size());
      return 0;
    });
    ::close(said[1]);
    std::string found;
    char bytes[512];
    for (ssize_t got; (got = ::read(said[0], bytes, sizeof bytes)) > 0;) found.append(bytes, static_cast<std::size_t>(got));
    ::close(said[0]);
    EXPECT_EQ(found, expected);
    std::error_code unseen;  // a folder closed to this user hides it from the test too
    EXPECT_FALSE(fs::exists(fs::symlink_status(config, unseen))) << "nothing was made";
  }
}

}  // namespace
