// What the signed-in player owns, as the platform tells it: entitlement id → status text.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/json/json_tree.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"

namespace platform {

using Entitlements = std::map<std::string, std::string>;

core::Result<Entitlements> parse_entitlements(std::string_view bytes);

// The command. A 401 ends the stored session (the platform no longer takes its token).
core::Result<Entitlements> platform_entitlements(desktop::Host& app);
core::Json to_json(const Entitlements& entitlements);

}  // namespace platform
