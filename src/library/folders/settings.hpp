// The player's settings (settings.json in the app config folder).
#pragma once

#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "desktop/host.hpp"

namespace library {

struct Settings {
  std::optional<std::string> install_root;  // as the player chose it; unset means the default
};

core::Json to_json(const Settings& settings);

// The default settings whenever settings.json is missing, unreadable or not valid: a broken file
// must never stop an install or a launch.
Settings read_settings(const desktop::Host& app);

}  // namespace library
