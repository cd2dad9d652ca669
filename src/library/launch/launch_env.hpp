// The environment a game starts with: the launcher's own, with the launcher's variables set
// afresh for this game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/launch/handoff.hpp"

namespace library {

using EnvPair = std::pair<std::string, std::string>;

// The variables of a launch with a handoff client id, in the order they are set.
std::vector<EnvPair> launch_env(std::string_view version, const std::optional<std::string>& code);

// `inherited` (NAME=value entries) with the launcher's variables removed and set again:
// ROZAVUDI_ACHIEVEMENTS_FILE when the game has a local file; with a handoff client id,
// ROZAVUDI_LAUNCHER, ROZAVUDI_LAUNCHER_VERSION and the code when one came back. A game started
// without a client id gets none of the handoff variables, whatever the launcher inherited.
std::vector<std::string> game_environment(std::vector<std::string> inherited, const HandoffOutcome& handoff,
                                          const std::optional<std::filesystem::path>& achievements,
                                          std::string_view version);

}  // namespace library
