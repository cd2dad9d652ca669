// Whose the launcher's folders are, judged before a start makes anything in them. Whatever a start
// makes in another user's folders belongs to the user it runs as: a start as root with a player's
// home (sudo -E) would leave the player's later starts folders and files that they can neither
// open nor replace. Such a start runs no launcher there.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/user_homes.hpp"

namespace app {

struct ForeignFolder {
  std::filesystem::path path;  // the launcher's folder, the nearest folder above it that exists,
                               // or the home of another user that holds it
  uid_t owner;
  // The user this start runs as may take it back: it is the launcher's own folder, or one inside
  // the user's home (left by an earlier start as root, or by another program run with sudo).
  bool give_back;
};

// Of the launcher's folders (its config and data folders), those that this start must not keep
// its files in. Where a folder does not exist yet, the nearest folder above it is judged, as the
// one it would be made in. `homes` is the user database (user_homes_with).
// - A folder at or below the home of another user (by `homes`, not root's): named by that home
//   and user, for a start as root always, for any other start where it cannot write there.
// - A start as root: every one of another user, and, with the home of another user (sudo -E), the
//   home itself for any folder inside it, root's own folders there too.
// - Any other start: one of another user that it cannot write in, when it is the launcher's own
//   folder, inside `home`, or of a user other than root (whom the start could be run as). A
//   folder of root's elsewhere (/ for a home that does not exist) is no one's to give back: the
//   start goes on, and runs without its lock where the folder cannot be made. A user who can
//   write in a folder that shows another owner is on a file system whose owners do not map (NFS
//   without an id mapping, sshfs, CIFS without uid=), which is the player's own all the same.
std::vector<ForeignFolder> foreign_folders(std::span<const std::filesystem::path> folders,
                                           const std::optional<std::filesystem::path>& home,
                                           std::span<const UserHome> homes);

// Which folder is whose, and what to do: start the launcher as the user whose home holds them, or
// as their owner, or give them back. Whatever the folders say, the sentence gives back (chown)
// only what lies strictly inside a home of this user's by `homes`: never a folder of another
// user's home, nor "/", a system folder or root's home. A start that is not root is never told to
// start as root.
std::string foreign_folders_sentence(std::span<const ForeignFolder> folders, std::span<const UserHome> homes);

}  // namespace app
