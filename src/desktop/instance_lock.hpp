// One launcher per app config folder. The locks around each state file hold only inside one
// process; two launchers on the same folders would write each other's session, play-time ledger
// and installs. The launcher therefore holds an flock on a file in its config folder for its whole
// life. The kernel drops it with the last descriptor, so a launcher killed outright leaves
// nothing that the next start must clean up.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_fd.hpp"
#include "desktop/config_folder.hpp"

namespace desktop {

struct LockAttempt;

class InstanceLock {
 public:
  static constexpr std::string_view file_name = "launcher.lock";

  // Takes the lock of the open config folder, creating the file (owner-only, the folder owner's)
  // when missing. The lock is only ever taken on the folder's own lock file: a regular file of the
  // folder's owner (not of the user this start runs as) with no other name, or whose mark names
  // this folder (the holder writes into its file which folder it took the lock through, which
  // tells that folder's starts from those of a copy that links the file). While a launcher holds
  // what stands there, this start is a second start and nothing is moved, except a file with a
  // second name and another folder's mark, which is that folder's. Anything else in the file's
  // place (a link, a folder, a device, a file of another owner or one that cannot be opened) may
  // still be what a running launcher holds, changed behind its back: the folder's launcher is
  // asked first (desktop/running_launcher.hpp), and when none answers, the entry is moved aside to
  // the first free `launcher.lock.moved-N`, never followed or opened through, and a fresh file
  // takes its place. A launcher that answers makes this a second start, and so does one that
  // answers once this start holds the lock (it runs where the folder gave it no lock).
  // Making and moving aside are one start's at a time, under the folder's turn
  // (desktop/folder_turn.hpp); a turn that cannot be had is a folder that gives no lock.
  static LockAttempt try_acquire(const ConfigFolder& folder);

  // Takes over the lock that the run before this one (this process, before its exec) kept open.
  // `fd_text` is the variable's value; it counts only when it names a descriptor of this
  // folder's lock file on which this process then holds the lock, so a value set by anyone
  // else can never let a start skip the lock. A descriptor of the lock file that fails is
  // closed; any other descriptor is left as it is.
  // The lock file is marked as this folder's, as try_acquire marks it.
  static std::optional<InstanceLock> adopt(const ConfigFolder& folder, std::string_view fd_text);

  // Whether a launcher holds the folder's lock file, asked without taking it, creating, moving or
  // writing anything; false when the file cannot be opened for reading.
  static bool is_held_in(const ConfigFolder& folder);

  InstanceLock(InstanceLock&&) noexcept = default;
  InstanceLock& operator=(InstanceLock&&) noexcept = default;

  int fd() const { return fd_.get(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  InstanceLock(core::UniqueFd fd, std::filesystem::path folder) : fd_(std::move(fd)), folder_(std::move(folder)) {}

  core::UniqueFd fd_;
  std::filesystem::path folder_;
};

struct LockAttempt {
  // None, with neither `undecided` nor `no_lock`: another launcher runs on the folder.
  std::optional<InstanceLock> lock;
  // Something stands in the lock file's place that keeps this start from its lock, while what
  // may be a launcher holding it cannot be asked (a socket of another user, or one that refuses
  // the question): this start can tell neither way. Where it is and whose.
  struct Undecided {
    std::filesystem::path entry;
    uid_t owner;
  };
  std::optional<Undecided> undecided;
  // The folder gives this start no lock (the system keeps none there, the folder cannot be
  // written, what stands in the lock file's place cannot be moved, or the folder's turn to make
  // or move it cannot be had): the socket and the claim must decide. Why, in one sentence.
  std::optional<std::string> no_lock;
  // Where this start moved what stood in the lock file's place, for the player to find it.
  std::vector<std::filesystem::path> set_aside;
  // What stands in the lock file's place and could not be moved aside, and the system's reason:
  // it stays there, and the start says so.
  struct Stays {
    std::filesystem::path entry;
    std::string reason;
  };
  std::optional<Stays> stays;
};

}  // namespace desktop
