/*
 * Builds the launcher's desktop application context: its identity from the build configuration,
 * one main window, a content security policy, a plugin capability for that window, updater
 * settings, icons, and the folder and address its pages come from. content_security_policy derives
 * the policy from the platform host, and build_app_context stores that result in the context it
 * returns by value.
 */
#include "app/app_context.hpp"

#include "build_config.hpp"
#include "platform/platform_address.hpp"
#include "window_icon.hpp"

namespace app {

std::string content_security_policy(std::string_view platform_host) {
  const std::string host(platform_host);
  return "default-src 'self'; img-src 'self' asset: http://asset.localhost data: https://" + host +
         " https://assets." + host + "; style-src 'self' 'unsafe-inline'; connect-src 'self' ipc: http://ipc.localhost https://" +
         host + " https://auth." + host;
}

desktop::AppContext build_app_context() {
  desktop::AppContext context;
  context.identity = desktop::AppIdentity{
      .product_name = std::string(build_config::product_name),
      .version = std::string(build_config::version),
      .version_major = build_config::version_major,
      .version_minor = build_config::version_minor,
      .version_patch = build_config::version_patch,
      .identifier = std::string(build_config::identifier),
      .package_name = std::string(build_config::package_name),
      .authors = "Rozavudi Games",
      .description = "The Rozavudi Games launcher",
  };
  context.windows.push_back(desktop::WindowSpec{
      .label = "main",
      .url = "index.html",
      .external = false,
      .title = "Rozavudi",
      .width = 1180,
      .height = 760,
      .min_width = 860,
      .min_height = 600,
      .center = true,
      .background = "#141F3A",
  });
  context.content_security_policy = content_security_policy(build_config::platform_host);
  // Only the address of the embedded asset table is stored, so that table must outlive the
  // context.
  context.assets = &desktop::embedded_web_assets();
  // Plugin commands are for the launcher window only; the launcher's own commands are not listed
  // here: every page of the app's own origin may call them.
  context.capabilities.push_back(desktop::Capability{
      .identifier = "main-capability",
      .windows = {"main"},
      .permissions = {"updater:check", "updater:download", "updater:download_and_install", "updater:install",
                      "process:exit", "process:restart"},
  });
  context.updater = desktop::UpdaterSettings{
      .endpoints = {platform::self_update_manifest_url()},
      .public_key = std::string(build_config::updater_public_key),
      .windows_install_mode = "passive",
  };
  // The icon is 32 by 32 pixels, taken from window_icon_rgba.
  context.icon = desktop::WindowIcon{32, 32, window_icon_rgba};
  context.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.png",  "icons/icon.ico",    "icons/icon.icns"};
  context.dist_dir = "../dist";
  context.dev_url = "http://127.0.0.1:1430/";
  return context;
}

}  // namespace app
