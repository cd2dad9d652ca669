// How the launcher was started, kept so that it can start again the same way after an update
// has replaced its executable file.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "desktop/kept_descriptor.hpp"

namespace desktop {

struct LaunchCommand {
  std::filesystem::path executable;    // the launcher's own file, resolved through /proc/self/exe
  std::vector<std::string> arguments;  // the whole argument vector, the program name first
};

// Call once at start, before anything can replace the executable: afterwards the link names
// the old file with " (deleted)" appended.
core::Result<LaunchCommand> capture_launch_command(std::span<const char* const> argv);

// Replaces this process by a new run of `command` with the current environment. Every descriptor
// but `kept` closes on the way. Returns only when that fails, with the system's reason.
core::Result<void> relaunch(const LaunchCommand& command, const std::optional<KeptDescriptor>& kept = std::nullopt);

}  // namespace desktop
