/*
 * Keeps played.json, a JSON object of product id to Unix milliseconds, in the app config folder.
 * Reading turns every failure into an empty map; record_played reads the file, sets one entry and
 * rewrites it whole, all under a lock on the path.
 */
#include "library/play/played.hpp"

#include "core/clock.hpp"
#include "core/json/record_reader.hpp"
#include "core/state_file.hpp"
#include "desktop/path_locks.hpp"
#include "library/folders/config_files.hpp"
#include "library/folders/product_folders.hpp"

namespace library {

namespace {

constexpr std::string_view file_name = "played.json";
// Far beyond five products' entries; a larger file is not ours to read.
constexpr std::size_t max_file_bytes = 1024 * 1024;

PlayedTimes read_played_file(const std::filesystem::path& path) {
  auto text = core::read_file(path, {.max_bytes = max_file_bytes, .regular_file_only = true});
  if (!text) return {};
  // An entry that read_u64 rejects fails the whole read, so the map comes back empty rather than
  // partial.
  auto times = core::read_record_text(*text, core::map_of<std::map>(core::read_u64));
  return times ? std::move(*times) : PlayedTimes{};
}

}  // namespace

PlayedTimes read_played(const desktop::Host& app) {
  const auto path = config_file(app, file_name);
  return path ? read_played_file(*path) : PlayedTimes{};
}

void record_played(desktop::Host& app, std::string_view product_id) {
  if (!known_product(product_id)) return;
  const auto path = config_file(app, file_name);
  if (!path) return;
  // The lock spans read, update and write, so two launches cannot both read the old file and drop
  // each other's entry.
  const desktop::PathLock held = desktop::lock_path(app, *path);
  // An unreadable file starts over as empty, so only this product's entry is written.
  PlayedTimes times = read_played_file(*path);
  times[std::string(product_id)] = core::unix_millis_now();
  core::Json object = core::Json::object();
  for (const auto& [id, millis] : times) object[id] = millis;
  (void)write_json_file(*path, core::to_json_text(object), "last-played times");
}

}  // namespace library
