// A descriptor that a launcher keeps open across the exec of its restart, named to the next run by
// an environment variable (its number in decimal). The writer is the restart
// (desktop/plugins/process/launch_command); the readers are what the descriptor holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The one descriptor a launcher hands over: what holds its config folder, the lock file's locked
// descriptor or the folder claim's listening socket. The name is older than the claim, and stays:
// a launcher restarted by an earlier version reads it.
inline constexpr std::string_view folder_hold_variable = "ROZAVUDI_INSTANCE_LOCK_FD";

struct KeptDescriptor {
  int fd = -1;
  std::string variable;
};

// The descriptor that `text`, a kept descriptor's variable as the run before this one set it,
// names; none for anything else, and never a standard stream, which no run hands over.
std::optional<int> parse_kept_descriptor(std::string_view text);

}  // namespace desktop
