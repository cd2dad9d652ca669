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

}  // namespace

std::string user_name(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "user " + std::to_string(uid);
}

std::vector<ForeignFolder> foreign_folders(std::span<const fs::path> folders) {
  std::vector<ForeignFolder> foreign;
  for (const fs::path& folder : folders) {
    const std::optional<Nearest> nearest = nearest_existing(folder);
    if (!nearest || may_keep_files_in(*nearest)) continue;
    // Both folders may wait to be made in one folder above them: it is named once.
    if (std::ranges::any_of(foreign, [&](const ForeignFolder& named) { return named.path == nearest->path; })) continue;
    foreign.push_back({nearest->path, nearest->status.st_uid, nearest->itself});
  }
  return foreign;
}

std::string foreign_folders_sentence(std::span<const ForeignFolder> folders) {
  const uid_t self = ::geteuid();
  const std::string self_name = user_name(self);
  std::string listed;
  std::string give_back;
  for (const ForeignFolder& folder : folders) {
    listed += (listed.empty() ? "" : ", ") + folder.path.string() + " (" + user_name(folder.owner) + ")";
    if (folder.launchers_own) give_back += " " + quoted(folder.path);
  }
  std::string sentence = "The folders that would hold the launcher's files belong to another user, not to " +
                         self_name + ": " + listed + ". Start the launcher as " +
                         (folders.empty() ? std::string("their owner") : user_name(folders.front().owner));
  // Root's leftovers in a player's home: the player may take them back instead.
  if (self != 0 && !give_back.empty())
    sentence += ", or give them back to " + self_name + " (as root: chown -R " + self_name + ":" + give_back + ")";
  return sentence + ".";
}

}  // namespace app
