// Whose the launcher's folders are: a start as root with a player's folders (sudo -E) keeps
// nothing there, nor does a player's start in the folders that such a start of an earlier
// version left.
#include "app/folder_owners.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// What `work` gives, worked out in a child process as `uid`.
std::string said_as(uid_t uid, const std::function<std::string()>& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  run_as_user(uid, [&] {
    const std::string said = work();
    (void)!::write(pipe_ends[1], said.data(), said.size());
    return 0;
  });
  ::close(pipe_ends[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t length; (length = ::read(pipe_ends[0], buffer, sizeof(buffer))) > 0;)
    said.append(buffer, static_cast<std::size_t>(length));
  ::close(pipe_ends[0]);
  return said;
}

// "path owner give_back;" per folder, the path relative to `base`.
std::string listed(const std::vector<ForeignFolder>& folders, const fs::path& base) {
  std::string text;
  for (const ForeignFolder& folder : folders)
    text += fs::relative(folder.path, base).string() + " " + std::to_string(folder.owner) + " " +
            std::to_string(folder.give_back) + ";";
  return text;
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
    const auto homes = user_homes_with(home.path());
    for (const ForeignFolder& folder : foreign_folders(folders_in(home.path()), home.path(), homes)) {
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
    const std::string said = said_as(another_user, [&] {
      std::string text;
      for (const ForeignFolder& folder : foreign_folders(folders_in(home), home, user_homes_with(home)))
        text += fs::relative(folder.path, home).string() + " " + std::to_string(folder.give_back) + ";";
      return text;
    });
    EXPECT_EQ(said, row.foreign);
  }
}

TEST(FolderOwners, TheSentenceSaysWhichFolderIsWhoseAndWhatToDo) {
  const std::string self = user_name(::geteuid());
  const std::vector<UserHome> homes = {{another_user, "nobody", "/home/p"}};
  EXPECT_EQ(foreign_folders_sentence(std::vector<ForeignFolder>{{"/home/p", another_user, false}}, homes),
            "The folders that would hold the launcher's files belong to another user, not to " + self +
                ": /home/p (nobody). Start the launcher as nobody.");
  if (!root()) return;
  // A player is never told to start as root: what root left in the player's home is theirs to take
  // back, and the exact command says how.
  const int said = run_as_user(another_user, [&] {
    const std::vector<ForeignFolder> left = {{"/home/p/.config/com.example.launcher", 0, true},
                                             {"/home/p/it's", 0, true}};
    const std::vector<ForeignFolder> elsewhere = {{"/srv/shared", 0, false}, {"/home/p/.config", 0, true}};
    const std::string given_back =
        "The folders that would hold the launcher's files belong to another user, not to nobody: "
        "/home/p/.config/com.example.launcher (root), /home/p/it's (root). Give them back to nobody (as an "
        "administrator: chown -R nobody: '/home/p/.config/com.example.launcher' '/home/p/it'\\''s').";
    if (foreign_folders_sentence(left, homes) != given_back) return 1;
    return foreign_folders_sentence(elsewhere, homes).find("as root") == std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(said, 0);
}

// A user of the test's database: a relative home lies in the test's folder.
struct TestUser {
  uid_t uid;
  std::string name;
  std::string home;
};

std::vector<UserHome> database(const std::vector<TestUser>& users, const fs::path& base) {
  std::vector<UserHome> homes;
  for (const TestUser& user : users)
    homes.push_back({user.uid, user.name, user.home.starts_with("/") ? fs::path(user.home) : base / user.home});
  return homes;
}

constexpr fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

// A folder (and the folders above it) made by root; `owner` takes the folder itself.
void folder_of(const fs::path& folder, uid_t owner, fs::perms mode = open_to_all) {
  fs::create_directories(folder);
  fs::permissions(folder, mode);
  (void)!::chown(folder.c_str(), owner, owner);
}

// Whose home a folder lies in is the user database's to say, not only $HOME's owner: a home that
// does not exist yet has no owner, and root's own $HOME says nothing of a config folder that the
// environment names inside a player's home.
TEST(FolderOwners, RootKeepsNothingAtOrBelowAnotherUsersHome) {
  if (!root()) GTEST_SKIP() << "needs root to give folders to other users";
  constexpr uid_t player = 4321;
  struct Row {
    std::string name;
    std::vector<TestUser> users;
    std::function<void(const fs::path& base)> make;
    std::string config, data, home;  // relative to the test's folder
    std::string foreign;             // "path owner give_back;" per folder
  };
  const Row rows[] = {
      {"a player's home that does not exist yet (a user made without a home folder)",
       {{player, "player", "home/player"}},
       [](const fs::path& base) { fs::create_directories(base / "home"); },
       "home/player/.config/app", "home/player/.local/share/app", "home/player",
       "home/player 4321 0;"},
      {"a config folder named in a player's home whose ~/.config is root's, with root's own home",
       {{player, "player", "home/player"}},
       [](const fs::path& base) {
         folder_of(base / "home/player", player);
         folder_of(base / "home/player/.config", 0);
         fs::create_directories(base / "root");
       },
       "home/player/.config/app", "root/.local/share/app", "root", "home/player 4321 0;"},
      {"a link into a player's home",
       {{player, "player", "home/player"}},
       [](const fs::path& base) {
         folder_of(base / "home/player/.config", 0);
         fs::create_directories(base / "root");
         fs::create_directory_symlink(base / "home/player/.config", base / "root/linked");
       },
       "root/linked/app", "root/.local/share/app", "root", "home/player 4321 0;"},
      {"a home written with a trailing separator, and a folder named through ..",
       {{player, "player", "home/player/"}},
       [](const fs::path& base) { fs::create_directories(base / "home/other"); },
       "home/other/../player/./.config/app", "home/other/data", "home/other", "home/player 4321 0;"},
      {"a system user's home, as /var/www",
       {{33, "www-data", "var/www"}},
       [](const fs::path& base) { fs::create_directories(base / "var/www"); },
       "var/www/.config/app", "var/data", "var", "var/www 33 0;"},
      {"nested homes: the deepest one tells",
       {{player, "player", "srv"}, {4322, "other", "srv/other"}},
       [](const fs::path& base) { fs::create_directories(base / "srv"); },
       "srv/other/.config/app", "srv/data/app", "root", "srv/other 4322 0;srv 4321 0;"},
      {"a home of / holds nothing",
       {{998, "systemd-network", "/"}},
       [](const fs::path& base) { fs::create_directories(base / "root"); },
       "root/.config/app", "root/.local/share/app", "root", ""},
      {"a home of root's (uid 0) inside a player's is root's",
       {{player, "player", "home"}, {0, "toor", "home/admin"}},
       [](const fs::path& base) { fs::create_directories(base / "home/admin"); },
       "home/admin/.config/app", "home/admin/.local/share/app", "home/admin", ""},
      {"a home that root shares with a player is root's",
       {{player, "player", "shared"}, {0, "root", "shared"}},
       [](const fs::path& base) { fs::create_directories(base / "shared"); },
       "shared/.config/app", "shared/.local/share/app", "shared", ""},
      {"a folder beside a player's home, whose name only begins like it",
       {{player, "player", "home/player"}},
       [](const fs::path& base) { fs::create_directories(base / "home/player2"); },
       "home/player2/.config/app", "home/player2/.local/share/app", "home/player2", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir base;
    row.make(base.path());
    const std::vector<fs::path> folders = {base / row.config, base / row.data};
    const auto foreign = foreign_folders(folders, base / row.home, database(row.users, base.path()));
    EXPECT_EQ(listed(foreign, base.path()), row.foreign);
  }
}

// The user database as the system gives it feeds the rule: nobody's home (/nonexistent on
// Debian, which other system users share) is theirs even though it does not exist, and nothing of
// root's is made there.
TEST(FolderOwners, RootReadsTheHomesFromTheSystemsUserDatabase) {
  if (!root()) GTEST_SKIP() << "only root is kept out of every other user's home";
  const std::vector<UserHome> homes = user_homes_with(std::nullopt);
  const auto nobody = std::ranges::find(homes, another_user, &UserHome::uid);
  ASSERT_NE(nobody, homes.end()) << "the user database has no user " << another_user;
  ASSERT_FALSE(fs::exists(nobody->home)) << nobody->home;
  const std::vector<fs::path> folders = {nobody->home / ".config/app"};
  const auto foreign = foreign_folders(folders, std::nullopt, homes);
  ASSERT_EQ(foreign.size(), 1u);
  EXPECT_EQ(foreign[0].path, nobody->home);
  const auto sharing = [&](const UserHome& user) { return user.uid == foreign[0].owner && user.home == nobody->home; };
  EXPECT_TRUE(foreign[0].owner != 0 && std::ranges::any_of(homes, sharing)) << "user " << foreign[0].owner;
}

// A player whose home is another user's (sudo -E -u player) may not keep its files there; it is
// that user's home, whoever owns its folders, and the player is told whose it is.
TEST(FolderOwners, APlayerInAnotherUsersHomeIsToldWhoseHomeItIs) {
  if (!root()) GTEST_SKIP() << "needs root to run as a player";
  constexpr uid_t other = 65533;
  struct Row {
    std::string name;
    std::function<void(const fs::path& base)> make;
    std::string home;     // relative to the test's folder
    std::string foreign;  // "path owner give_back;" per folder
  };
  const Row rows[] = {
      {"another user's home that the player may look into",
       [](const fs::path& base) {
         folder_of(base / "other", other);
         folder_of(base / "other/config", other);
       },
       "other", "other 65533 0;"},
      {"another user's home that the player may not look into",
       [](const fs::path& base) { folder_of(base / "other", other, fs::perms::owner_all); }, "other",
       "other 65533 0;"},
      {"another user's home whose config folder is root's",
       [](const fs::path& base) {
         folder_of(base / "other", other);
         folder_of(base / "other/config", 0);
       },
       "other", "other 65533 0;"},
      {"its own home whose config folder is root's, as sudo of another program leaves it",
       [](const fs::path& base) {
         folder_of(base / "player", another_user);
         folder_of(base / "player/config", 0);
       },
       "player", "player/config 0 1;"},
      {"a home that it shares with another user, as system users share /nonexistent",
       [](const fs::path& base) { folder_of(base / "shared", 0); }, "shared", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir base;
    fs::permissions(base.path(), open_to_all);
    row.make(base.path());
    const auto homes = database({{another_user, "nobody", "player"},
                                 {other, "other", "other"},
                                 {other, "other", "shared"},
                                 {another_user, "nobody", "shared"}},
                                base.path());
    const fs::path home = base / row.home;
    EXPECT_EQ(said_as(another_user, [&] { return listed(foreign_folders(folders_in(home), home, homes), base.path()); }),
              row.foreign);
  }
}

// The sentence gives back (chown -R) only what lies inside the player's own home, whatever it is
// handed: "/", root's home or another user's home taken by the player would hand the player the
// system's or that user's files. Another user's home is that user's: start the launcher as them.
TEST(FolderOwners, TheSentenceGivesBackOnlyWhatLiesInThePlayersOwnHome) {
  if (!root()) GTEST_SKIP() << "needs root to run as a player";
  const std::vector<UserHome> homes = {
      {another_user, "nobody", "/home/p"}, {65533, "other", "/home/other"}, {0, "root", "/root"}};
  const std::string opening = "The folders that would hold the launcher's files belong to another user, not to nobody: ";
  struct Row {
    std::vector<ForeignFolder> folders;
    std::string advice;  // what follows the list of folders
  };
  const Row rows[] = {
      {{{"/home/p/.config", 0, true}}, " Give them back to nobody (as an administrator: chown -R nobody: '/home/p/.config')."},
      {{{"/", 0, true}}, ""},
      {{{"/home", 0, true}}, ""},
      {{{"/home/p", 0, true}}, ""},
      {{{"/root/.config", 0, true}}, ""},
      {{{"/srv/shared", 0, true}}, ""},
      {{{"/home/other/.config", 65533, true}}, " Start the launcher as other."},
      {{{"/home/other/.config", 0, true}}, " Start the launcher as other."},
      {{{"/home/p/../other/.config", 0, true}}, " Start the launcher as other."},
      {{{"/home/other", 65533, false}}, " Start the launcher as other."},
      {{{"/srv/theirs", 65533, false}}, " Start the launcher as other."},
      {{{"/home/other/.config", 0, true}, {"/home/p/.local/share", 0, true}},
       " Start the launcher as other, or give them back to nobody (as an administrator: chown -R nobody: "
       "'/home/p/.local/share')."},
  };
  for (const Row& row : rows) {
    std::string list;
    for (const ForeignFolder& folder : row.folders)
      list += (list.empty() ? "" : ", ") + folder.path.string() + " (" + (folder.owner == 0 ? "root" : "other") + ")";
    const std::string expected = opening + list + "." + row.advice;
    EXPECT_EQ(said_as(another_user, [&] { return foreign_folders_sentence(row.folders, homes); }), expected)
        << row.folders.front().path;
  }
}

}  // namespace
