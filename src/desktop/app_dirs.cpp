/*
 * Finds the per-user config and data folders from the XDG variables, falling back on folders under
 * HOME; the environment is read again at each call.
 */
#include "desktop/app_dirs.hpp"

#include <cstdlib>

namespace fs = std::filesystem;

namespace desktop {

std::optional<fs::path> resolve_home_dir() {
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME gives nothing.
  if (!home || *home != '/') return std::nullopt;
  return fs::path(home);
}

namespace {

// XDG: a relative value is invalid and is ignored.
core::Result<fs::path> base_dir(const char* xdg_variable, const char* home_relative) {
  if (const char* xdg = std::getenv(xdg_variable); xdg && *xdg == '/') return fs::path(xdg);
  const std::optional<fs::path> home = resolve_home_dir();
  if (!home) return core::fail("no home directory is set");
  return *home / home_relative;
}

}  // namespace

core::Result<fs::path> resolve_app_config_dir(std::string_view identifier) {
  // With XDG_CONFIG_HOME unset and HOME=/h, identifier "a.b" gives "/h/.config/a.b".
  return TRY(base_dir("XDG_CONFIG_HOME", ".config")) / identifier;
}

core::Result<fs::path> resolve_app_data_dir(std::string_view identifier) {
  return TRY(base_dir("XDG_DATA_HOME", ".local/share")) / identifier;
}

}  // namespace desktop
