// Whose the launcher's folders are: a start as root with a player's folders (sudo -E) keeps
// nothing there, nor does a player's start in the folders that such a start of an earlier
// version left.
#include "app/folder_owners.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/other_user.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

bool root() { return ::geteuid() == 0; }

// The folders as the environment would name them: config and data, below `home`.
std::vector<fs::path> folders_in(const fs::path& home) {
  return {home / "config/com.example.launcher", home / "data/com.example.launcher"};
}

TEST(FolderOwners, RootKeepsNothingInAnotherUsersFolders) {
  if (!root()) GTEST_SKIP() << "needs root to give folders to another user";
  struct Row {
    std::string name;
    std::function<void(const fs::path& home)> make;
    std::vector<std::string> foreign;  // relative to the home folder
  };
  const auto give = [](const fs::path& path) {
    fs::create_directories(path);
    ASSERT_EQ(::chown(path.c_str(), another_user, another_user), 0);
  };
  const Row rows[] = {
      {"root's own folders", [](const fs::path& home) { fs::create_directories(home / "config"); }, {}},
      {"a player's home with none of the launcher's folders yet", [&](const fs::path& home) { give(home); }, {""}},
      {"a player's config and data folders",
       [&](const fs::path& home) {
         give(home / "config");
         give(home / "data");
       },
       {"config", "data"}},
      {"the launcher's folders of a player",
       [&](const fs::path& home) {
         give(home / "config/com.example.launcher");
         give(home / "data/com.example.launcher");
       },
       {"config/com.example.launcher", "data/com.example.launcher"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home;
    row.make(home.path());
    std::vector<std::string> found;
    for (const ForeignFolder& folder : foreign_folders(folders_in(home.path()))) {
      found.push_back(fs::relative(folder.path, home.path()).string());
      if (found.back() == ".") found.back() = "";
      EXPECT_EQ(folder.owner, another_user);
      EXPECT_EQ(folder.launchers_own, found.back().ends_with("com.example.launcher"));
    }
    EXPECT_EQ(found, row.foreign);
  }
}

// A player's start judges the folders by whether it can write there: a folder that shows another
// owner and yet takes the player's files is on a file system whose owners do not map.
TEST(FolderOwners, APlayerKeepsNothingInFoldersThatRootLeft) {
  if (!root()) GTEST_SKIP() << "needs root to run as a player";
  struct Row {
    std::string name;
    fs::perms mode;
    bool foreign;
  };
  const Row rows[] = {
      {"root's folder that the player cannot write in", fs::perms::owner_all | fs::perms::group_read |
                                                            fs::perms::group_exec | fs::perms::others_read |
                                                            fs::perms::others_exec,
       true},
      {"a folder that shows root and takes anyone's files", fs::perms::all, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir home;
    fs::permissions(home.path(), fs::perms::all);
    const std::vector<fs::path> folders = folders_in(home.path());
    fs::create_directories(folders[0]);
    fs::permissions(folders[0], row.mode);
    fs::create_directories(folders[1]);
    ASSERT_EQ(::chown(folders[1].c_str(), another_user, another_user), 0);
    ASSERT_EQ(::chown(folders[1].parent_path().c_str(), another_user, another_user), 0);
    const int found = run_as_user(another_user, [&] {
      const auto foreign = foreign_folders(folders);
      if (foreign.empty()) return 0;
      return foreign.size() == 1 && foreign[0].path == folders[0] && foreign[0].owner == 0 ? 1 : 2;
    });
    EXPECT_EQ(found, row.foreign ? 1 : 0);
  }
}

TEST(FolderOwners, TheSentenceSaysWhichFolderIsWhoseAndWhatToDo) {
  const std::string self = user_name(::geteuid());
  EXPECT_EQ(foreign_folders_sentence(std::vector<ForeignFolder>{{"/home/p", another_user, false}}),
            "The folders that would hold the launcher's files belong to another user, not to " + self +
                ": /home/p (nobody). Start the launcher as nobody.");
  if (!root()) return;
  const int said = run_as_user(another_user, [] {
    const std::vector<ForeignFolder> left = {{"/home/p/.config/com.example.launcher", 0, true},
                                             {"/home/p/it's", 0, true}};
    return foreign_folders_sentence(left) ==
                   "The folders that would hold the launcher's files belong to another user, not to nobody: "
                   "/home/p/.config/com.example.launcher (root), /home/p/it's (root). Start the launcher as root, "
                   "or give them back to nobody (as root: chown -R nobody: '/home/p/.config/com.example.launcher' "
                   "'/home/p/it'\\''s')."
               ? 0
               : 1;
  });
  EXPECT_EQ(said, 0);
}

}  // namespace
