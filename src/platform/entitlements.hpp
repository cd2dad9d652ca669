// What the signed-in player owns, as the platform tells it: entitlement id → status text.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/json/json_tree.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"

using Entitlements = std::map<std::string, std::string>;

// The platform's answer `{"entitlements": {...}}`; every value must be a string.
Result<Entitlements> read_entitlements_response(const JsonNode& node);
Result<Entitlements> parse_entitlements(std::string_view bytes);

// The command. A 401 ends the stored session (the platform no longer takes its token).
Result<Entitlements> platform_entitlements(Host& app);
Json to_json(const Entitlements& entitlements);
