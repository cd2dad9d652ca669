// One start at a time makes or moves aside what stands in the app config folder (the lock file in
// its place): a start that has judged an entry must never move aside a lock file that another
// start has just made. The turn is an flock on the folder itself, or, where the folder gives none
// (NFS refuses an exclusive lock on a folder, which is never open for writing; some file systems
// keep no locks at all), a second abstract name of the folder (desktop/abstract_name), bound and
// never listened on; the kernel lets go of either with its holder however it ends.
//
// Only another start of the player's is waited for, and for a while only: anyone who may open
// the folder can lock it, and any local user can bind its name. A start that waits more than a
// moment says so, and one that cannot have the turn gets an error, and the claim decides.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "desktop/config_folder.hpp"

namespace desktop {

// Says on standard error, once for a start, that it waits for another start to finish with its
// folder: a start that waits at more than one step says it once.
class TurnWaitLine {
 public:
  void say(const std::filesystem::path& folder);

 private:
  bool said_ = false;
};

class FolderTurn {
 public:
  // Waits while another start (or anyone else) holds the folder's lock, or another start of this
  // user or of the folder's owner holds its name, up to start_patience. An error when the turn
  // cannot be had: held for longer, or its name held by another user or by someone the kernel
  // does not name. `folder` outlives the turn, whose lock is on the folder's descriptor.
  static core::Result<FolderTurn> take(const ConfigFolder& folder, TurnWaitLine& waiting);

  FolderTurn(FolderTurn&& other) noexcept;
  FolderTurn& operator=(FolderTurn&&) = delete;
  ~FolderTurn();

 private:
  explicit FolderTurn(int locked_dir) : locked_dir_(locked_dir) {}
  explicit FolderTurn(core::UniqueFd named) : named_(std::move(named)) {}

  int locked_dir_ = -1;   // the folder's descriptor, locked; the folder's own, not closed here
  core::UniqueFd named_;  // the socket that has the turn's name bound
};

}  // namespace desktop
