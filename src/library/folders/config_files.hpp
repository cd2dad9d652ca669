// The launcher's own JSON files in its app config folder (settings.json, played.json): where one
// is, and how one is written whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/host.hpp"

namespace library {

// `name` in the app config folder.
core::Result<std::filesystem::path> config_file(const desktop::Host& app, std::string_view name);

// Replaces a JSON file whole through "<name>.json.tmp" beside it and a rename, so that a reader
// sees the old file or the new one. Makes the parent folders. Callers hold lock_path() on the file
// from reading it to writing it back: writers of one file share its temporary name. `what` names
// what the file holds in the errors: "Could not write settings: ...".
core::Result<void> write_json_file(const std::filesystem::path& path, std::string bytes, std::string_view what);

}  // namespace library
