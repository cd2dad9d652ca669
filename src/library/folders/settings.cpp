#include "library/folders/settings.hpp"

#include "core/json/record_reader.hpp"
#include "core/state_file.hpp"
#include "library/folders/config_files.hpp"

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

}  // namespace library
