// Starting an installed game: resolved inside the install root, given a one-time handoff code
// and its environment, watched by the play-time ledger, and remembered as last played.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/host.hpp"
#include "library/launch/handoff.hpp"

namespace library {

// The `launch_product` command.
core::Result<void> launch_product(desktop::Host& app, std::string_view product_id, std::string_view executable,
                                  const std::optional<std::string>& handoff_client_id);

// Starts the game without waiting: its own executable with no arguments, in its folder, with the
// standard streams on the null device and the given handoff outcome in its environment.
core::Result<pid_t> start_game_process(const std::filesystem::path& executable, const HandoffOutcome& handoff,
                                       const std::optional<std::filesystem::path>& achievements,
                                       std::string_view version);

// The `launch_desktop_app` command: no desktop app is ever detected on this system.
core::Result<void> launch_desktop_app(std::string_view product_id, const std::optional<std::string>& handoff_client_id);

}  // namespace library
