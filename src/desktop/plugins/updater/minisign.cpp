/*
 * Parses minisign public-key and signature files into fixed-size arrays, checks signatures with
 * libsodium, and hashes packages in pieces with BLAKE2b-512. A caller reads the key and the
 * signature, feeds the package through Blake2bHasher, then passes the digest to verify_minisign.
 * Every parser checks each decoded line's exact byte length before copying, so the fixed offsets
 * stay in range.
 */
#include "desktop/plugins/updater/minisign.hpp"

#include <cstring>
#include <optional>
#include <vector>

#include "core/base64.hpp"

namespace desktop {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Lines without their line feed (and a carriage return before it, as a file edited on another
// system may have); a final line feed does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\r\nb\n" gives ["a", "b"], but "a\n\nb" gives ["a", "", "b"]. A blank line therefore counts
  // and fails the exact line-count checks below.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Copies exactly N bytes from `offset`. Callers must have checked that offset + N fits in `bytes`.
template <std::size_t N>
void copy_bytes(std::array<unsigned char, N>& out, const std::string& bytes, std::size_t offset) {
  std::memcpy(out.data(), bytes.data() + offset, N);
}

// sodium_init returns 0 when first run, 1 when already done and -1 on failure. So repeated calls
// are harmless.
bool ready() { return sodium_init() >= 0; }

}  // namespace

core::Result<MinisignPublicKey> read_minisign_public_key(std::string_view file_base64) {
  const auto invalid = [] { return core::fail("The launcher's update key is not a minisign public key."); };
  const std::optional<std::string> file = core::decode_base64(file_base64);
  if (!file) return invalid();
  const std::vector<std::string_view> lines = split_lines(*file);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) return invalid();
  const std::optional<std::string> key_line = core::decode_base64(lines[1]);
  // The key line must be exactly 42 bytes: tag "Ed" (bytes 0-1), key id (bytes 2-9), then the
  // 32-byte Ed25519 key (bytes 10-41). The tag here is the key's own, not the signature's "ED".
  if (!key_line || key_line->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || key_line->substr(0, 2) != "Ed")
    return invalid();
  MinisignPublicKey key;
  copy_bytes(key.key_id, *key_line, 2);
  copy_bytes(key.key, *key_line, 10);
  return key;
}

core::Result<MinisignSignature> read_minisign_signature(std::string_view file_text) {
  const auto invalid = [] { return core::fail("The update's signature is not a minisign signature."); };
  const std::vector<std::string_view> lines = split_lines(file_text);
  // The trusted prefix includes its trailing space, so "trusted comment:" with nothing after it is
  // refused.
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
    return invalid();
  const std::optional<std::string> signature_line = core::decode_base64(lines[1]);
  const std::optional<std::string> global_line = core::decode_base64(lines[3]);
  // A signature line is 2 + 8 + 64 = 74 bytes; a global line is 64 bytes.
  if (!signature_line || signature_line->size() != 2 + 8 + crypto_sign_BYTES) return invalid();
  if (!global_line || global_line->size() != crypto_sign_BYTES) return invalid();
  MinisignSignature signature;
  copy_bytes(signature.algorithm, *signature_line, 0);
  copy_bytes(signature.key_id, *signature_line, 2);
  copy_bytes(signature.signature, *signature_line, 10);
  // split_lines has already removed any carriage return, so exactly the comment's text is signed
  // below.
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_bytes(signature.global_signature, *global_line, 0);
  return signature;
}

core::Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                   const Blake2bDigest& prehash) {
  if (!ready()) return core::fail("The update's signature could not be checked.");
  const std::string_view algorithm(reinterpret_cast<const char*>(signature.algorithm.data()), 2);
  // The tag is compared as raw bytes, so only the exact uppercase "ED" passes.
  if (algorithm == "Ed") return core::fail("The update is signed in the legacy minisign form, which is not accepted.");
  if (algorithm != "ED") return core::fail("The update's signature uses an unknown algorithm.");
  if (signature.key_id != key.key_id) return core::fail("The update was signed with another key than the launcher's.");
  // The signature covers the 64-byte digest, not the package bytes.
  if (crypto_sign_verify_detached(signature.signature.data(), prehash.data(), prehash.size(), key.key.data()) != 0)
    return core::fail("The update's signature does not match the downloaded package.");
  // The trusted comment (a version, a date) is covered by its own signature, so it cannot be
  // swapped for the comment of another signed package.
  std::string signed_comment(signature.signature.begin(), signature.signature.end());
  // The signed message is the 64 signature bytes followed by the comment text, in that order.
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  key.key.data()) != 0)
    return core::fail("The update's trusted comment does not match its signature.");
  return {};
}

// The result of ready() is ignored here; the hash uses no key and a 64-byte output, the size that
// finish() reads back.
Blake2bHasher::Blake2bHasher() {
  static_cast<void>(ready());
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void Blake2bHasher::update(std::string_view piece) {
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
}

Blake2bDigest Blake2bHasher::finish() {
  Blake2bDigest digest{};
  crypto_generichash_final(&state_, digest.data(), digest.size());
  return digest;
}

}  // namespace desktop
