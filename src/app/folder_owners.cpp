#include "app/folder_owners.hpp"

#include <fcntl.h>
#include <pwd.h>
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

}  // namespace

std::string user_name(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "user " + std::to_string(uid);
}

std::vector<ForeignFolder> foreign_folders(std::span<const fs::path> folders, const std::optional<fs::path>& home) {
  std::vector<ForeignFolder> foreign;
  const auto add = [&](ForeignFolder folder) {
    // Both folders may wait to be made in one folder above them: it is named once.
    if (std::ranges::none_of(foreign, [&](const ForeignFolder& named) { return named.path == folder.path; }))
      foreign.push_back(std::move(folder));
  };
  // A start as root with a player's home (sudo -E) keeps nothing inside it, not even in the folders
  // there that root already owns (as sudo of another program leaves ~/.config): the player's later
  // starts could neither open nor replace what it made.
  struct stat home_status {};
  const bool players_home = ::geteuid() == 0 && home && ::stat(home->c_str(), &home_status) == 0 &&
                            S_ISDIR(home_status.st_mode) && home_status.st_uid != 0;
  for (const fs::path& folder : folders) {
    const std::optional<Nearest> nearest = nearest_existing(folder);
    if (!nearest) continue;
    const bool inside_home = is_inside(nearest->path, home);
    if (players_home && nearest->status.st_uid == 0 && inside_home) {
      add({*home, home_status.st_uid, false});
      continue;
    }
    if (may_keep_files_in(*nearest)) continue;
    const bool give_back = nearest->itself || inside_home;
    if (::geteuid() != 0 && !give_back && nearest->status.st_uid == 0) continue;
    add({nearest->path, nearest->status.st_uid, give_back});
  }
  return foreign;
}

std::string foreign_folders_sentence(std::span<const ForeignFolder> folders) {
  const uid_t self = ::geteuid();
  const std::string self_name = user_name(self);
  std::string listed;
  std::string given_back;
  std::optional<uid_t> start_as;
  for (const ForeignFolder& folder : folders) {
    listed += (listed.empty() ? "" : ", ") + folder.path.string() + " (" + user_name(folder.owner) + ")";
    // Root is told whose the folders are; a player is told to take back what is theirs, and to
    // start as another user only where the folder is that user's and not root's.
    if (self == 0 || (!folder.give_back && folder.owner != 0)) {
      if (!start_as) start_as = folder.owner;
    } else {
      given_back += " " + quoted(folder.path);
    }
  }
  std::string sentence = "The folders that would hold the launcher's files belong to another user, not to " +
                         self_name + ": " + listed + ".";
  const std::string give_back = "give them back to " + self_name + " (as an administrator: chown -R " + self_name +
                                ":" + given_back + ")";
  if (start_as && !given_back.empty()) return sentence + " Start the launcher as " + user_name(*start_as) + ", or " + give_back + ".";
  if (start_as) return sentence + " Start the launcher as " + user_name(*start_as) + ".";
  if (!given_back.empty()) return sentence + " G" + give_back.substr(1) + ".";
  return sentence;
}

}  // namespace app
