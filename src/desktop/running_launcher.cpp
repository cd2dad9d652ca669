/*
 * Combines the two ways a launcher can show that it runs on a folder: its socket is asked first,
 * then the folder's claim, and the first that answers decides.
 */
#include "desktop/running_launcher.hpp"

#include "desktop/folder_claim.hpp"
#include "desktop/present_channel.hpp"

namespace desktop {

LauncherAnswer ask_running_launcher(int dir, const struct stat& folder) {
  const LauncherAnswer socket = ask_present_socket(dir, folder.st_uid);
  if (socket == LauncherAnswer::answered) return socket;
  const LauncherAnswer claim = FolderClaim::ask(folder);
  if (claim == LauncherAnswer::answered) return claim;
  // Neither answered: an unknown from either one outweighs silent.
  return socket == LauncherAnswer::unknown || claim == LauncherAnswer::unknown ? LauncherAnswer::unknown
                                                                               : LauncherAnswer::silent;
}

}  // namespace desktop
