// The self-update manifest that the launcher reads from its update address (docs/self-update.md
// says how to publish one):
//
//   {
//     "version": "0.9.1",
//     "notes": "What changed, for the update bar.",
//     "pub_date": "2025-05-01T12:00:00Z",
//     "platforms": {
//       "linux-x86_64": { "signature": "<Base64 of the .minisig file>", "url": "https://..." }
//     }
//   }
//
// Read by the launcher's rules for JSON records; `notes` and `pub_date` may be left out or null.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/target_system.hpp"
#include "desktop/plugins/updater/update_version.hpp"

namespace desktop {

struct UpdatePackage {
  std::string signature;  // Base64 of the minisign signature file
  std::string url;
};

struct UpdateManifest {
  UpdateVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339
  std::map<std::string, UpdatePackage> platforms;
};

// Fails with "The launcher update manifest is not valid: <the reader's message>."
core::Result<UpdateManifest> read_update_manifest(std::string_view text);

// The key of this build's package in `platforms`.
std::string_view update_target(core::TargetSystem system = core::build_target_system);

// "2025-05-01T12:00:00Z", "2025-05-01T14:00:00.5+02:00": a full RFC 3339 date and time.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace desktop
