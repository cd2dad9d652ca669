// minisign signatures over self-update packages: the public-key file, the signature file and the
// checks that must all pass before a package may be installed.
//
// A signature file holds four lines: an untrusted comment, the Base64 of (algorithm "ED", key id,
// Ed25519 signature over the BLAKE2b-512 hash of the package), a trusted comment, and the Base64
// of a global Ed25519 signature over (signature bytes + trusted comment text). The legacy form
// (algorithm "Ed", signing the raw package) is refused: it needs the whole package in memory and
// newer minisign versions no longer make it.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace desktop {

using MinisignKeyId = std::array<unsigned char, 8>;
using Blake2bDigest = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct MinisignSignature {
  std::array<unsigned char, 2> algorithm{};
  MinisignKeyId key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// The configured key: the Base64 of the two-line public-key file (a comment line, then the key
// line that `minisign -G` writes).
core::Result<MinisignPublicKey> read_minisign_public_key(std::string_view file_base64);

// The text of a signature file, as `minisign -S` writes it.
core::Result<MinisignSignature> read_minisign_signature(std::string_view file_text);

// Checks, in this order: the prehashed algorithm, the key id, the signature over `prehash` (the
// package's BLAKE2b-512 hash) and the global signature over the trusted comment.
core::Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                   const Blake2bDigest& prehash);

// BLAKE2b-512 over data given in pieces, as minisign prehashes a file.
class Blake2bHasher {
 public:
  Blake2bHasher();
  void update(std::string_view piece);
  Blake2bDigest finish();

 private:
  crypto_generichash_state state_;
};

}  // namespace desktop
