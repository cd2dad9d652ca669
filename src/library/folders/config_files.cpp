/*
 * Finds the launcher's JSON files in the app config folder and writes one whole by replacing it,
 * creating its parent folders first.
 */
#include "library/folders/config_files.hpp"

#include "core/state_file.hpp"

namespace fs = std::filesystem;

namespace library {

core::Result<fs::path> config_file(const desktop::Host& app, std::string_view name) {
  auto dir = app.app_config_dir();
  if (!dir) return core::fail("Could not resolve the app config directory: " + dir.error());
  return *dir / name;
}

core::Result<void> write_json_file(const fs::path& path, std::string bytes, std::string_view what) {
  // A bare file name has no parent, so no folder is made for it.
  if (path.has_parent_path()) {
    if (auto made = core::make_directories(path.parent_path()); !made)
      return core::fail("Could not create the " + std::string(what) + " folder: " + made.error());
  }
  const auto replaced = core::replace_file(path, bytes, {.temp_extension = "json.tmp"});
  if (!replaced) {
    // A failure at the write step reads "Could not write ..."; a failure at any later step of the
    // replacement reads "Could not save ...".
    if (replaced.error().step == core::ReplaceStep::write)
      return core::fail("Could not write " + std::string(what) + ": " + replaced.error().reason);
    return core::fail("Could not save " + std::string(what) + ": " + replaced.error().reason);
  }
  return {};
}

}  // namespace library
