// One launcher per app config folder. The locks around each state file hold only inside one
// process; two launchers on the same folders would write each other's session, play-time ledger
// and installs. The launcher therefore holds an flock on a file in its config folder for its whole
// life. The kernel drops it with the last descriptor, so a launcher killed outright leaves
// nothing that the next start must clean up.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace desktop {

class InstanceLock {
 public:
  static constexpr std::string_view file_name = "launcher.lock";
  // Names the descriptor that a restarting launcher keeps open across its exec for the next run.
  static constexpr std::string_view handover_variable = "ROZAVUDI_INSTANCE_LOCK_FD";

  // Takes the lock of `config_dir`, creating the folder and the file (owner-only) when missing.
  // Nothing when another process holds it; a failure when the file cannot be opened or locked.
  static core::Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& config_dir);

  // Takes over the lock that the run before this one (this process, before its exec) kept open.
  // `fd_text` is the variable's value; it counts only when it names a descriptor of this
  // folder's lock file on which this process then holds the lock, so a value set by anyone
  // else can never let a start skip the lock. A descriptor of the lock file that fails is
  // closed; any other descriptor is left as it is.
  static std::optional<InstanceLock> adopt(const std::filesystem::path& config_dir, std::string_view fd_text);

  InstanceLock(InstanceLock&&) noexcept = default;
  InstanceLock& operator=(InstanceLock&&) noexcept = default;

  int fd() const { return fd_.get(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  InstanceLock(core::UniqueFd fd, std::filesystem::path folder) : fd_(std::move(fd)), folder_(std::move(folder)) {}

  core::UniqueFd fd_;
  std::filesystem::path folder_;
};

}  // namespace desktop
