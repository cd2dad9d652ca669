// Whose home a path lies in, by the user database. $HOME and a folder's owner say only part of it:
// a home that does not exist yet has no owner, and a config folder may be named inside another
// user's home while $HOME is the start's own. What a start as root makes in a player's home is
// root's, and the player's later starts can neither open nor replace it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {

struct UserHome {
  uid_t uid;
  std::string name;
  std::filesystem::path home;  // absolute, lexically normal, never "/"
};

// The user's login name, or "user <uid>" for an id that names no user here.
std::string user_name(uid_t uid);

// Every user that the database enumerates (getpwent through NSS: /etc/passwd and whatever else
// nsswitch.conf lists) whose home is an absolute path other than "/". A home of "/" (systemd's
// system users have it) holds nothing of its own; "/nonexistent" and the like count, as nothing
// of another user's belongs there either.
std::vector<UserHome> read_user_homes();

// The database's homes, and, for a start that is not root, `home` ($HOME) as this user's own where
// it is a folder of this user's: a player whose home the database names elsewhere still takes
// back what was left in it.
std::vector<UserHome> user_homes_with(const std::optional<std::filesystem::path>& home);

struct HomePlace {
  UserHome user;
  bool itself;  // the path is that home, not something inside it
};

// The user whose home holds `path` (the home itself or anything below it). Where homes nest, the
// deepest one tells, and of equal homes (system users share /nonexistent or /bin) root's (any uid
// 0), then this user's own, then the first listed: whatever lies in root's home is root's, and a
// home that this user shares is not another user's to it. The path and each home are compared as
// written (lexically normal) and as resolved up to what exists, so that a link into a home leads
// inside it.
std::optional<HomePlace> home_holding(const std::filesystem::path& path, std::span<const UserHome> homes);

}  // namespace app
