// What asking whether a launcher runs on an app config folder can give, and who counts as one:
// the folder's lock file, its socket and its claim are each asked, and each tells a launcher of
// the folder from anything else by the same rule.
#pragma once

#include <sys/types.h>

namespace desktop {

enum class LauncherAnswer {
  answered,  // a launcher of this folder runs
  silent,    // none does
  unknown,   // something that may be one cannot be asked (another user's, or refused)
};

// Whether what `owner` holds (a socket, a claim) can be a launcher of a folder of `folder_owner`.
// The folder's owner tells whose files it holds, as it does for the lock file; one of this start's
// own user was made by a launcher of this user too (a start as root with the player's home).
bool is_launchers(uid_t owner, uid_t folder_owner);

}  // namespace desktop
