// Whether this start becomes the launcher of its app config folder, and what a start that finds
// another launcher there does instead: it starts no second core on the same folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/run_modes.hpp"
#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "desktop/instance_lock.hpp"

namespace app {

struct InstanceClaim {
  // None when the folder could not be locked at all (no home folder, a config folder that
  // cannot be written, a file system without locks): the launcher then runs as it did before
  // there was a lock, after saying so.
  std::optional<desktop::InstanceLock> lock;
  core::UniqueFd present_socket;  // where later starts ask for the window; closed when it could not be made
};

// Another launcher holds the folder; this start ends with the code.
struct SecondStart {
  int exit_code;
};

// `handed_over` is the value of InstanceLock::handover_variable given to this start, if any.
// Beside a running launcher:
// - a windowed start asks it to bring its window to the front, says so in one line on standard
//   error and ends with 0;
// - --headless-update updates nothing: one "update-error " line, and 0 as after any failed run;
// - --smoke loads no page: one line on standard error and 101, as a start-up that failed.
std::variant<InstanceClaim, SecondStart> claim_instance(const RunModes& modes,
                                                        const core::Result<std::filesystem::path>& config_dir,
                                                        const std::optional<std::string>& handed_over);

}  // namespace app
