// Whose the launcher's folders are: a start as root with a player's folders (sudo -E) keeps
// nothing there, nor does a player's start in the folders that such a start of an earlier
// version left.
#include "app/folder_owners.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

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
      {"a player's home whose config and data folders root left (sudo of other programs)",
       [&](const fs::path& home) {
         give(home);
         fs::create_directories(home / "config");
         fs::create_directories(home / "data");
       },
       {""}},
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
    for (const ForeignFolder& folder : foreign_folders(folders_in(home.path()), home.path())) {
      found.push_back(fs::relative(folder.path, home.path()).string());
      if (found.back() == ".") found.back() = "";
      EXPECT_EQ(folder.owner, another_user);
    }
    EXPECT_EQ(found, row.foreign);
  }
}

// A player's start judges the folders by whether it can write there: a folder that shows another
// owner and yet takes the player's files is on a file system whose owners do not map. What it
// cannot write in is the player's to take back when it is the launcher's own folder or one inside
// the home; a folder of root's elsewhere (/ above a home that does not exist) is nobody's to give
// back, and the start goes on: it runs without its lock where it cannot make its folder.
TEST(FolderOwners, APlayerIsToldOnlyOfFoldersItCanTakeBack) {
  if (!root()) GTEST_SKIP() << "needs root to run as a player";
  const fs::perms root_only = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  // Made by root in the player's home, which the player owns; `mode` is the folder's.
  const auto roots = [](const fs::path& folder, fs::perms mode) {
    fs::create_directories(folder);
    fs::permissions(folder, mode);
  };
  const auto players = [](const fs::path& folder) {
    fs::create_directories(folder);
    (void)!::chown(folder.c_str(), another_user, another_user);
  };
  struct Row {
    std::string name;
    std::function<void(const fs::path& home)> make;
    std::string foreign;  // "path give_back" per folder, relative to the home
  };
  const Row rows[] = {
      {"the launcher's folder that a start as root left",
       [&](const fs::path& home) {
         players(home);
         players(home / "config");
         roots(home / "config/com.example.launcher", root_only);
       },
       "config/com.example.launcher 1;"},
      {"a folder that shows root and takes anyone's files",
       [&](const fs::path& home) {
         players(home);
         players(home / "config");
         roots(home / "config/com.example.launcher", fs::perms::all);
       },
       ""},
      {"a config folder of root's in the home, as sudo of another program leaves it",
       [&](const fs::path& home) {
         players(home);
         roots(home / "config", root_only);
       },
       "config 1;"},
      {"a home that does not exist", [](const fs::path&) {}, ""},
      {"a home of root's", [&](const fs::path& home) { roots(home, root_only); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir base;
    fs::permissions(base.path(), root_only);
    const fs::path home = base / "home";
    row.make(home);
    int found[2];
    ASSERT_EQ(::pipe(found), 0);
    run_as_user(another_user, [&] {
      std::string said;
      for (const ForeignFolder& folder : foreign_folders(folders_in(home), home))
        said += fs::relative(folder.path, home).string() + " " + std::to_string(folder.give_back) + ";";
      (void)!::write(found[1], said.data(), said.size());
      return 0;
    });
    ::close(found[1]);
    std::string said(4096, '\0');
    const ssize_t length = ::read(found[0], said.data(), said.size());
    ::close(found[0]);
    said.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    EXPECT_EQ(said, row.foreign);
  }
}

TEST(FolderOwners, TheSentenceSaysWhichFolderIsWhoseAndWhatToDo) {
  const std::string self = user_name(::geteuid());
  EXPECT_EQ(foreign_folders_sentence(std::vector<ForeignFolder>{{"/home/p", another_user, false}}),
            "The folders that would hold the launcher's files belong to another user, not to " + self +
                ": /home/p (nobody). Start the launcher as nobody.");
  if (!root()) return;
  // A player is never told to start as root: what root left in the player's home is theirs to take
  // back, and the exact command says how.
  const int said = run_as_user(another_user, [] {
    const std::vector<ForeignFolder> left = {{"/home/p/.config/com.example.launcher", 0, true},
                                             {"/home/p/it's", 0, true}};
    const std::vector<ForeignFolder> elsewhere = {{"/srv/shared", 0, false}, {"/home/p/.config", 0, true}};
    const std::string given_back =
        "The folders that would hold the launcher's files belong to another user, not to nobody: "
        "/home/p/.config/com.example.launcher (root), /home/p/it's (root). Give them back to nobody (as an "
        "administrator: chown -R nobody: '/home/p/.config/com.example.launcher' '/home/p/it'\\''s').";
    if (foreign_folders_sentence(left) != given_back) return 1;
    return foreign_folders_sentence(elsewhere).find("as root") == std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(said, 0);
}

}  // namespace
