#include "platform/manifest_signature.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "build_config.hpp"
#include "core/base64.hpp"
#include "core/text.hpp"

namespace platform {

namespace {

// y, the low 255 bits, must be below p = 2^255 - 19: every value from p upwards is a second
// spelling of a smaller one.
bool has_canonical_y(const std::array<unsigned char, 32>& key) {
  if ((key[31] & 0x7f) != 0x7f) return true;
  for (std::size_t i = 1; i < 31; ++i)
    if (key[i] != 0xff) return true;
  return key[0] < 0xed;
}

// The key decodes to a curve point: a canonical y for which x has a square root. Small-order
// points are points too; the strict verification refuses them afterwards. libsodium's
// is_valid_point would also refuse them (and points outside the main subgroup), which is why it
// is not used. crypto_core_ed25519_add decodes both operands and fails only when y has no x.
bool is_curve_point(const std::array<unsigned char, 32>& key) {
  if (!has_canonical_y(key)) return false;
  std::array<unsigned char, 32> sum{};
  return crypto_core_ed25519_add(sum.data(), key.data(), key.data()) == 0;
}

}  // namespace

core::Result<void> verify_manifest_signature(std::string_view manifest, std::string_view signature) {
  return verify_manifest_signature(manifest, signature, build_config::manifest_public_key);
}

core::Result<void> verify_manifest_signature(std::string_view manifest, std::string_view signature,
                                             std::string_view public_key_base64) {
  // Blanks around the text are allowed; inside it, nothing but Base64.
  const std::optional<std::string> signature_bytes = core::decode_base64(core::trim_unicode(signature));
  if (!signature_bytes) return core::fail("Release manifest signature is not valid base64.");
  if (signature_bytes->size() != crypto_sign_BYTES)
    return core::fail("Release manifest signature has the wrong length.");

  const std::optional<std::string> key_bytes = core::decode_base64(core::trim_unicode(public_key_base64));
  if (!key_bytes) return core::fail("Release manifest public key is not valid base64.");
  if (key_bytes->size() != crypto_sign_PUBLICKEYBYTES)
    return core::fail("Release manifest public key has the wrong length.");
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
  std::copy(key_bytes->begin(), key_bytes->end(), key.begin());
  if (!is_curve_point(key)) return core::fail("Release manifest public key is not a valid Ed25519 key.");

  // The strict form: an unreduced scalar, a small-order R or key are refused, no cofactor. A
  // library that cannot start verifies nothing.
  const auto* message = reinterpret_cast<const unsigned char*>(manifest.data());
  const auto* signature_data = reinterpret_cast<const unsigned char*>(signature_bytes->data());
  if (sodium_init() < 0 || crypto_sign_verify_detached(signature_data, message, manifest.size(), key.data()) != 0)
    return core::fail("Release manifest signature did not verify.");
  return {};
}

}  // namespace platform
