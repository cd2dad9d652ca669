/*
 * Small fixed rules for package kinds: which names the pipeline recognises, which of them each
 * system admits, and which account file a system asks for.
 */
#include "library/install/package_kinds.hpp"

namespace library {

bool is_known_package_kind(std::string_view kind) {
  return kind == "nsis" || kind == "inno" || kind == "appimage" || kind == "dmg" || kind == "deb";
}

// Every system other than macOS gets the Linux rule.
bool admits_package_kind(core::TargetSystem system, std::string_view kind) {
  if (system == core::TargetSystem::macos) return kind == "dmg";
  return kind == "appimage" || kind == "deb";
}

core::Result<std::string> account_platform_key(core::TargetSystem system, const std::optional<std::string>& package) {
  if (system == core::TargetSystem::macos) {
    if (!package) return std::string("macos-universal");
  } else {
    if (!package) return std::string("linux-x86_64");
    if (*package == "deb") return std::string("linux-x86_64-deb");
  }
  // Reached only with a package present: any package on macOS, and any but "deb" elsewhere.
  return core::fail("Unknown package kind " + *package + ".");
}

}  // namespace library
