#include "library/folders/settings.hpp"

#include "core/json/record_reader.hpp"
#include "core/state_file.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

core::Result<Settings> read_settings_record(const core::JsonNode& node) {
  core::RecordReader r(node, "Settings", {"installRoot"});
  Settings settings;
  r.optional("installRoot", settings.install_root);
  return r.finish(std::move(settings));
}

}  // namespace

core::Json to_json(const Settings& settings) {
  return core::Json{{"installRoot", core::json_or_null(settings.install_root)}};
}

Settings read_settings(const desktop::Host& app) {
  const auto path = config_file(app, "settings.json");
  if (!path) return {};
  // Not blocking on a FIFO planted at the path: install_root() runs on the main thread too.
  const auto bytes = core::read_file(*path, {.regular_file_only = true});
  if (!bytes) return {};
  auto settings = core::read_record_text(*bytes, read_settings_record);
  if (!settings) return {};
  return std::move(*settings);
}

core::Result<fs::path> config_file(const desktop::Host& app, std::string_view name) {
  auto dir = app.app_config_dir();
  if (!dir) return core::fail("Could not resolve the app config directory: " + dir.error());
  return *dir / name;
}

core::Result<void> write_json_file(const fs::path& path, std::string bytes) {
  if (path.has_parent_path()) {
    if (auto made = core::make_directories(path.parent_path()); !made)
      return core::fail("Could not create the settings folder: " + made.error());
  }
  const auto replaced = core::replace_file(path, bytes, {.temp_extension = "json.tmp"});
  if (!replaced) {
    if (replaced.error().step == core::ReplaceStep::write)
      return core::fail("Could not write settings: " + replaced.error().reason);
    return core::fail("Could not save settings: " + replaced.error().reason);
  }
  return {};
}

}  // namespace library
