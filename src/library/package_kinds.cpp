/*
 * Names the package kinds the installer knows, which of them each target system accepts, and the
 * account platform key for a system and an optional package kind.
 */
#include "library/package_kinds.hpp"

namespace installer {

bool is_known_package_kind(std::string_view kind) {
  return kind == "nsis" || kind == "inno" || kind == "appimage" || kind == "dmg" || kind == "deb";
}

// Every system other than macOS is treated like Linux.
bool admits_package_kind(TargetSystem system, std::string_view kind) {
  if (system == TargetSystem::macos) return kind == "dmg";
  return kind == "appimage" || kind == "deb";
}

// With no package the key depends on the system alone. On Linux, "deb" gives its own key, and any
// other value fails naming the kind.
Result<std::string> account_platform_key(TargetSystem system, const std::optional<std::string>& package) {
  if (system == TargetSystem::macos) {
    if (!package) return std::string("macos-universal");
  } else {
    if (!package) return std::string("linux-x86_64");
    if (*package == "deb") return std::string("linux-x86_64-deb");
  }
  return fail("Unknown package kind " + *package + ".");
}

}  // namespace installer
