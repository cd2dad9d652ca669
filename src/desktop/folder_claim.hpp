// One launcher per app config folder where the file system gives no lock: NFS without its lock
// daemon, a file system that keeps no locks, a read-only folder that holds no lock file yet. The
// folder is claimed instead by a listening socket in the kernel's abstract namespace, named after
// the folder's identity (its device and inode). Binding a name succeeds for one socket only, and
// the kernel lets go of it with the process, so a claim is never left behind for a later start to
// judge. A name that is bound is held, whether its socket listens yet or not.
//
// Abstract names are seen by every user of the machine (within one network namespace), so the
// holder of a name is told by the user of its socket (desktop/abstract_name): a launcher of this
// folder holds it only when the socket is of the folder's owner or of this start's own user.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "desktop/launcher_answer.hpp"

namespace desktop {

class FolderClaim {
 public:
  // `folder` is the config folder's status (fstat). A claim held by someone who is not a launcher
  // of this folder (listened on or only bound), by someone the kernel does not name, or a system
  // that refuses the socket, is an error, at once; none when a launcher of this folder holds the
  // claim already. A launcher's start that has bound the name but does not listen yet is waited
  // for, up to start_patience (desktop/start_patience), and then counts as holding it: a slow
  // start never makes another run beside it.
  static core::Result<std::optional<FolderClaim>> take(const struct stat& folder);

  // Whether a launcher of the folder holds its claim, without taking it. A claim that another user
  // took is no launcher of this folder (silent); a holder whose queue is too full to take the
  // question is unknown.
  static LauncherAnswer ask(const struct stat& folder);

  // Takes over the claim that the run before this one (this process, before its exec) kept open;
  // `fd_text` is the hand-over variable's value. It counts only when it names a listening socket
  // of this process bound to this folder's name, which then is this process's alone. Any other
  // descriptor is left as it is.
  static std::optional<FolderClaim> adopt(const struct stat& folder, std::string_view fd_text);

  FolderClaim(FolderClaim&&) noexcept = default;
  FolderClaim& operator=(FolderClaim&&) noexcept = default;

  // Listening and non-blocking: the connections of starts that asked wait on it until
  // take_connections() closes them.
  int fd() const { return socket_.get(); }

 private:
  explicit FolderClaim(core::UniqueFd socket) : socket_(std::move(socket)) {}
  core::UniqueFd socket_;
};

// Accepts and closes what waits on a claim's socket, without blocking: a start learns all it
// needs from connecting, and what it leaves must not fill the queue for the starts after it.
void take_connections(int claim_socket);

}  // namespace desktop
