// Serves the embedded web interface under the app's own scheme, with the content security policy.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "desktop/asset_table.hpp"

namespace desktop {

struct AssetScheme {
  const AssetTable* assets = nullptr;
  std::string content_security_policy;  // the full header value, script hash sources included
};

// Registers the scheme on `context` as secure and CORS-enabled. `scheme` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, AssetScheme* scheme);

// The policy with the script hash sources added for scripts.
std::string policy_with_script_hashes(const std::string& policy, const AssetTable& assets);

}  // namespace desktop
