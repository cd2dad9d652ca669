// The player's settings (settings.json in the app config folder) and the small file helpers that
// the library's other JSON files share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"

namespace library {

struct Settings {
  std::optional<std::string> install_root;  // as the player chose it; unset means the default
};

core::Json to_json(const Settings& settings);

// The default settings whenever settings.json is missing, unreadable or not valid: a broken file
// must never stop an install or a launch.
Settings read_settings(const desktop::Host& app);

// `name` in the app config folder.
core::Result<std::filesystem::path> config_file(const desktop::Host& app, std::string_view name);

// Replaces a JSON file whole through "<name>.json.tmp" beside it and a rename, so that a reader
// sees the old file or the new one. Makes the parent folders. Callers hold lock_path() on the file
// from reading it to writing it back: writers of one file share its temporary name.
core::Result<void> write_json_file(const std::filesystem::path& path, std::string bytes);

}  // namespace library
