#include "app/folder_owners.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace app {

namespace {

// For the player to paste into a shell: a path in single quotes, its own single quotes closed
// around an escaped one.
std::string quoted(const fs::path& path) {
  std::string text = "'";
  for (const char c : path.native()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

struct Nearest {
  fs::path path;
  struct stat status;
  bool itself;
};

// The folder, or the nearest folder above it that exists; links are followed, as making the
// folder would follow them.
std::optional<Nearest> nearest_existing(const fs::path& folder) {
  fs::path path = folder;
  for (;;) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return Nearest{path, status, path == folder};
    if (errno != ENOENT || !path.has_relative_path()) return std::nullopt;
    path = path.parent_path();
  }
}

bool may_keep_files_in(const Nearest& nearest) {
  const uid_t self = ::geteuid();
  if (nearest.status.st_uid == self) return true;
  if (self == 0) return false;  // root writes anywhere: only the owner tells
  return ::faccessat(AT_FDCWD, nearest.path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Strictly below the home folder; a home of "/" holds nothing of its own.
bool is_inside(const fs::path& path, const std::optional<fs::path>& home) {
  if (!home) return false;
  const fs::path base = home->lexically_normal();
  if (!base.is_absolute() || base.relative_path().empty()) return false;
  const fs::path inside = path.lexically_normal().lexically_relative(base);
  return !inside.empty() && *inside.begin() != ".." && inside != ".";
}

// The name that the user database gave, as the homes were read from it.
std::string name_of(uid_t uid, std::span<const UserHome> homes) {
  const auto named = std::ranges::find(homes, uid, &UserHome::uid);
  return named != homes.end() ? named->name : user_name(uid);
}

}  // namespace

std::vector<ForeignFolder> foreign_folders(std::span<const fs::path> folders, const std::optional<fs::path>& home,
                                           std::span<const UserHome> homes) {
  std::vector<ForeignFolder> foreign;
  const auto add = [&](ForeignFolder folder) {
    // Both folders may wait to be made in one folder above them: it is named once.
    if (std::ranges::none_of(foreign, [&](const ForeignFolder& named) { return named.path == folder.path; }))
      foreign.push_back(std::move(folder));
  };
  const uid_t self = ::geteuid();
  // A start as root with a player's home (sudo -E) keeps nothing inside it, not even in the folders
  // there that root already owns (as sudo of another program leaves ~/.config): the player's later
  // starts could neither open nor replace what it made.
  struct stat home_status {};
  const bool players_home = self == 0 && home && ::stat(home->c_str(), &home_status) == 0 &&
                            S_ISDIR(home_status.st_mode) && home_status.st_uid != 0;
  for (const fs::path& folder : folders) {
    const std::optional<Nearest> nearest = nearest_existing(folder);
    // Another user's home is that user's to keep, whoever owns the folders in it, and even before
    // it exists (a user made without a home folder): root makes nothing there, and a player who
    // cannot write there is told whose it is.
    if (const auto holding = home_holding(folder, homes); holding && holding->user.uid != 0 &&
                                                          holding->user.uid != self &&
                                                          (self == 0 || !nearest || !may_keep_files_in(*nearest))) {
      add({holding->user.home, holding->user.uid, false});
      continue;
    }
    if (!nearest) continue;
    const bool inside_home = is_inside(nearest->path, home);
    if (players_home && nearest->status.st_uid == 0 && inside_home) {
      add({*home, home_status.st_uid, false});
      continue;
    }
    if (may_keep_files_in(*nearest)) continue;
    const bool give_back = nearest->itself || inside_home;
    if (self != 0 && !give_back && nearest->status.st_uid == 0) continue;
    add({nearest->path, nearest->status.st_uid, give_back});
  }
  return foreign;
}

std::string foreign_folders_sentence(std::span<const ForeignFolder> folders, std::span<const UserHome> homes) {
  const uid_t self = ::geteuid();
  const std::string self_name = user_name(self);
  std::string listed;
  std::string given_back;
  std::optional<std::string> start_as;
  for (const ForeignFolder& folder : folders) {
    listed += (listed.empty() ? "" : ", ") + folder.path.string() + " (" + name_of(folder.owner, homes) + ")";
    const std::optional<HomePlace> holding = home_holding(folder.path, homes);
    const bool in_others_home = holding && holding->user.uid != self && holding->user.uid != 0;
    // Only what lies inside this user's own home is theirs to take back; a chown -R of anything
    // else would hand them another user's files, or the system's.
    const bool in_own_home = holding && holding->user.uid == self && !holding->itself;
    std::optional<std::string> user;
    if (in_others_home) {
      user = holding->user.name;
    } else if (self != 0 && folder.give_back && in_own_home) {
      given_back += " " + quoted(folder.path);
    } else if (folder.owner != 0 && folder.owner != self) {
      // Root is told whose the folders are; a player is told to start as another user only where
      // the folder is that user's and not root's.
      user = name_of(folder.owner, homes);
    }
    if (user && !start_as) start_as = user;
  }
  std::string sentence = "The folders that would hold the launcher's files belong to another user, not to " +
                         self_name + ": " + listed + ".";
  const std::string give_back = "give them back to " + self_name + " (as an administrator: chown -R " + self_name +
                                ":" + given_back + ")";
  if (start_as && !given_back.empty())
    return sentence + " Start the launcher as " + *start_as + ", or " + give_back + ".";
  if (start_as) return sentence + " Start the launcher as " + *start_as + ".";
  if (!given_back.empty()) return sentence + " G" + give_back.substr(1) + ".";
  return sentence;
}

}  // namespace app
