// The build-time configuration that the application is built from: identity, windows, content
// security policy, capabilities, plugin settings and the embedded web interface.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "desktop/asset_table.hpp"
#include "desktop/windows.hpp"

namespace desktop {

struct AppIdentity {
  std::string product_name;
  std::string version;
  unsigned version_major = 0, version_minor = 0, version_patch = 0;
  std::string identifier;  // reverse-DNS; names the per-user config and data folders
  std::string package_name;
  std::string authors;
  std::string description;
};

// Which plugin commands ("updater:check", "process:restart", ...) pages of the app's own origin
// may call, and from which windows.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;  // Base64 of the two-line minisign public-key file
  std::string windows_install_mode;
};

struct WindowIcon {
  int width = 0, height = 0;
  std::span<const unsigned char> rgba;  // 8-bit RGBA, row by row
};

struct AppContext {
  AppIdentity identity;
  std::vector<WindowSpec> windows;  // created at start, before the setup hook runs
  std::string content_security_policy;
  const AssetTable* assets = nullptr;
  std::vector<Capability> capabilities;
  UpdaterSettings updater;
  WindowIcon icon;
  std::vector<std::string> bundle_icons;
  std::string dist_dir;  // where the page was built from; not used at run time
  std::string dev_url;   // served in development instead of the table; not used by a built launcher
};

// The scheme and origin under which the embedded page is served.
inline constexpr std::string_view app_scheme = "rozavudi";
inline constexpr std::string_view app_origin = "rozavudi://localhost";

// True when `uri` is a page or resource of the application's own origin.
bool is_app_origin(std::string_view uri);
// "rozavudi://localhost/<page>" for a page of the embedded interface.
std::string app_page_url(std::string_view page);

}  // namespace desktop
