/*
 * Keeps the list of installed products in installs.json in the app config directory, keyed by
 * product id. Each record holds the version, the executable relative to the install root and the
 * install time in Unix milliseconds. Reading never fails: a missing, unreadable or malformed file
 * reads as an empty list. record_install holds the path lock across reading, changing and writing,
 * so two recorders cannot drop each other's entries. installed_products and
 * detect_installed_version also pass over records whose executable safe_join rejects under the
 * install root.
 */
#include "library/install/install_records.hpp"

#include "core/clock.hpp"
#include "core/json/record_reader.hpp"
#include "core/state_file.hpp"
#include "desktop/path_locks.hpp"
#include "library/folders/install_root.hpp"
#include "library/folders/safe_join.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

core::Result<InstalledProduct> read_installed_product(const core::JsonNode& node) {
  // version and executable must be present; a record without installedAt still reads, keeping the
  // field's default.
  core::RecordReader r(node, "InstalledProduct", {"version", "executable", "installedAt"});
  InstalledProduct record;
  r.required("version", record.version);
  r.required("executable", record.executable);
  r.defaulted("installedAt", record.installed_at);
  return r.finish(std::move(record));
}

}  // namespace

core::Json to_json(const InstalledProduct& record) {
  return core::Json{
      {"version", record.version}, {"executable", record.executable}, {"installedAt", record.installed_at}};
}

core::Json to_json(const InstallState& state) {
  core::Json object = core::Json::object();
  for (const auto& [product_id, record] : state) object[product_id] = to_json(record);
  return object;
}

namespace {

core::Result<fs::path> install_state_path(const desktop::Host& app) {
  auto dir = app.app_config_dir();
  if (!dir) return core::fail("Could not resolve the app config directory: " + dir.error());
  return *dir / "installs.json";
}

}  // namespace

// Any failure gives an empty list, so a later record_install writes a file holding only the entry
// it adds.
InstallState read_install_state(const desktop::Host& app) {
  const auto path = install_state_path(app);
  if (!path) return {};
  // Only a regular file is read; anything else at that path counts as no list.
  const auto bytes = core::read_file(*path, {.regular_file_only = true});
  if (!bytes) return {};
  auto state = core::read_record_text(*bytes, core::map_of<std::map>(read_installed_product));
  if (!state) return {};
  return std::move(*state);
}

namespace {

// The caller holds lock_path() on the file, as record_install does.
core::Result<void> write_install_state(const desktop::Host& app, const InstallState& state) {
  const fs::path path = TRY(install_state_path(app));
  if (auto made = core::make_directories(path.parent_path()); !made)
    return core::fail("Could not create the install state directory: " + made.error());
  // Owner-only from its creation: the list of a player's games is theirs alone.
  const auto replaced = core::replace_file(path, core::to_json_text(to_json(state)),
                                           {.temp_extension = "json.tmp", .access = core::FileAccess::owner_only});
  if (!replaced) {
    // The error names whether writing the temporary file or putting it in place failed.
    if (replaced.error().step == core::ReplaceStep::write)
      return core::fail("Could not write the install state: " + replaced.error().reason);
    return core::fail("Could not finalize the install state: " + replaced.error().reason);
  }
  return {};
}

}  // namespace

core::Result<void> record_install(desktop::Host& app, std::string_view product_id, std::string_view version,
                                  std::string_view executable) {
  const fs::path path = TRY(install_state_path(app));
  // The lock is taken before reading, so the read, the change and the write form one step against
  // other recorders.
  const desktop::PathLock held = desktop::lock_path(app, path);
  InstallState state = read_install_state(app);
  // An earlier record for the same product is replaced, and its time is set to now.
  state.insert_or_assign(std::string(product_id),
                         InstalledProduct{std::string(version), std::string(executable), core::unix_millis_now()});
  return write_install_state(app, state);
}

InstallState installed_products(const desktop::Host& app) {
  const fs::path root = install_root(app);
  InstallState state = read_install_state(app);
  // Records are filtered out of the returned list only; the file on disk keeps them.
  std::erase_if(state, [&](const auto& entry) { return !safe_join(root, entry.second.executable); });
  return state;
}

std::optional<std::string> detect_installed_version(const desktop::Host& app, std::string_view product_id) {
  const fs::path root = install_root(app);
  const InstallState state = read_install_state(app);
  const auto found = state.find(std::string(product_id));
  // A product whose recorded executable does not join safely under the root has no installed
  // version.
  if (found == state.end() || !safe_join(root, found->second.executable)) return std::nullopt;
  return found->second.version;
}

}  // namespace library
