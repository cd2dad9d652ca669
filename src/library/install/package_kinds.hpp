// Which package kinds the install pipeline knows and which the system it runs on admits, and
// which file of an account release it asks the platform for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/target_system.hpp"

namespace library {

// "nsis", "inno", "appimage", "dmg" or "deb", exactly.
bool is_known_package_kind(std::string_view kind);

// Linux installs AppImages and saves Debian packages to Downloads; macOS saves disk images.
// Windows installers are admitted nowhere.
bool admits_package_kind(core::TargetSystem system, std::string_view kind);

// The platform key of the account file for this system and the package the page asked for:
// "linux-x86_64", "linux-x86_64-deb" for the "deb" package, "macos-universal" (no package) on
// macOS; any other package fails with "Unknown package kind {}.".
core::Result<std::string> account_platform_key(core::TargetSystem system, const std::optional<std::string>& package);

}  // namespace library
