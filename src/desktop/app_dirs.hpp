// Per-user application folders after the XDG base-directory rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"

namespace desktop {

// $XDG_CONFIG_HOME/<identifier>, else $HOME/.config/<identifier>. Read afresh at every call.
core::Result<std::filesystem::path> resolve_app_config_dir(std::string_view identifier);
// $XDG_DATA_HOME/<identifier>, else $HOME/.local/share/<identifier>.
core::Result<std::filesystem::path> resolve_app_data_dir(std::string_view identifier);
// $HOME when it names an absolute path (whether or not it exists).
std::optional<std::filesystem::path> resolve_home_dir();

}  // namespace desktop
