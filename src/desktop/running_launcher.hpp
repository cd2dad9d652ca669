// Asking whether a launcher runs on an app config folder, for the starts that its lock cannot
// tell: one whose lock file cannot be opened or is linked elsewhere, one whose folder gives no
// lock at all, and one that finds a socket in place when it has just taken the lock. A launcher
// answers on its socket in the folder, and, where the folder gives no lock, holds the folder's
// claim (desktop/folder_claim.hpp); asking does neither anything to it nor bring its window up.
#pragma once

#include <sys/stat.h>

#include "desktop/launcher_answer.hpp"

namespace desktop {

// `dir` is the config folder, open; `folder` its status.
LauncherAnswer ask_running_launcher(int dir, const struct stat& folder);

}  // namespace desktop
