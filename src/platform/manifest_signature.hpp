// The detached Ed25519 signature of the release manifest. A manifest is never used unless its
// exact bytes verify against the publisher's key built into the launcher.
#pragma once

#include <string_view>

#include "core/result.hpp"

namespace platform {

// Verifies `signature` (standard Base64 text, blanks around it allowed) over `manifest` as
// received, with the built-in key.
core::Result<void> verify_manifest_signature(std::string_view manifest, std::string_view signature);

// The same with the public key given as standard Base64 text.
core::Result<void> verify_manifest_signature(std::string_view manifest, std::string_view signature,
                                             std::string_view public_key_base64);

}  // namespace platform
