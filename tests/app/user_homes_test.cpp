// The homes of the system's user database, as the rule on whose folders reads them.
#include "app/user_homes.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "support/other_user.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

TEST(UserHomes, AreTheDatabasesUsersWithAHomeOtherThanTheRootFolder) {
  const std::vector<UserHome> homes = read_user_homes();
  ASSERT_FALSE(homes.empty());
  for (const UserHome& user : homes) {
    SCOPED_TRACE(user.name);
    EXPECT_NE(user.home, fs::path("/"));
    const passwd* entry = ::getpwnam(user.name.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(user.uid, entry->pw_uid);
    EXPECT_EQ(user.home, fs::path(entry->pw_dir).lexically_normal());
  }
  const passwd* root = ::getpwuid(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::ranges::count(homes, fs::path(root->pw_dir), &UserHome::home) > 0, fs::path(root->pw_dir) != "/");
}

// $HOME counts as a home of the player's own where it is the player's folder, wherever the
// database puts the player's home; root's homes are only the database's.
TEST(UserHomes, TakeThePlayersOwnHomeFolderBeside) {
  const TempDir home;
  const std::vector<UserHome> homes = user_homes_with(home.path());
  const bool listed = std::ranges::count(homes, home.path(), &UserHome::home) > 0;
  EXPECT_EQ(listed, ::geteuid() != 0);
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(home.path().c_str(), another_user, another_user), 0);
  const int taken = run_as_user(another_user, [&] {
    const std::vector<UserHome> theirs = user_homes_with(home.path());
    const auto own = std::ranges::find(theirs, home.path(), &UserHome::home);
    return own != theirs.end() && own->uid == another_user ? 0 : 1;
  });
  EXPECT_EQ(taken, 0);
}

}  // namespace
