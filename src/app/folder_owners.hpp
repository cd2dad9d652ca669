// Whose the launcher's folders are, judged before a start makes anything in them. Whatever a start
// makes in another user's folders belongs to the user it runs as: a start as root with a player's
// home (sudo -E) would leave the player's later starts folders and files that they can neither
// open nor replace. Such a start runs no launcher there.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace app {

struct ForeignFolder {
  std::filesystem::path path;  // the launcher's folder, or the nearest folder above it that exists
  uid_t owner;
  bool launchers_own;  // `path` is the launcher's folder itself, not a folder above it
};

// Of the launcher's folders (its config and data folders), those that this start must not keep
// its files in: for a start as root, every one of another user; for any other start, one of
// another user that this start cannot write in. Where a folder does not exist yet, the nearest
// folder above it is judged, as the one it would be made in. A user who can write in a folder that
// shows another owner is on a file system whose owners do not map (NFS without an id mapping,
// sshfs, CIFS without uid=), which is the player's own all the same.
std::vector<ForeignFolder> foreign_folders(std::span<const std::filesystem::path> folders);

// The user's login name, or "user <uid>" for an id that names no user here.
std::string user_name(uid_t uid);

// Which folder is whose, and what to do: start the launcher as their owner, or, for the launcher's
// own folders that an earlier start as root left, give them back.
std::string foreign_folders_sentence(std::span<const ForeignFolder> folders);

}  // namespace app
