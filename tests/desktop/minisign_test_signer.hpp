// Test-only minisign signing with libsodium: key pairs made per test, and signature files in
// every form that the launcher must accept or refuse.
#pragma once

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "desktop/plugins/updater/minisign.hpp"

// Encodes with padded standard Base64; libsodium's encoded length counts room for a terminator
// that the string must not keep, so the buffer is sized to it and then shortened by one.
inline std::string to_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

// Views the array's raw bytes as characters without copying, so the view is only valid while the
// array lives.
template <std::size_t N>
std::string_view as_text(const std::array<unsigned char, N>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), N};
}

// A signer made fresh for each test; its key id, public key and secret key are the three parts
// that the public key file and the signature lines are built from.
struct TestSigningKey {
  desktop::MinisignKeyId key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};

  static TestSigningKey generate() {
    // sodium_init must have succeeded before randombytes_buf or crypto_sign_keypair are used; when
    // it fails, a default key is returned without calling either.
    if (sodium_init() < 0) return {};
    TestSigningKey key;
    randombytes_buf(key.key_id.data(), key.key_id.size());
    crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
    return key;
  }

  // The two-line file that `minisign -G` writes.
  std::string public_key_file() const {
    // The decoded key line is the algorithm tag "Ed", then the key id bytes, then the raw public
    // key, and only that concatenation is Base64-encoded.
    std::string key_line = "Ed";
    key_line += as_text(key_id);
    key_line += as_text(public_key);
    return "untrusted comment: minisign public key for tests\n" + to_base64(key_line) + "\n";
  }
  // The configured form: the Base64 of that file.
  std::string configured() const { return to_base64(public_key_file()); }

  // Makes a detached Ed25519 signature, whose length is always crypto_sign_BYTES, so no length
  // output is asked for.
  std::array<unsigned char, crypto_sign_BYTES> sign(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key.data());
    return signature;
  }
};

// One-shot digest through the launcher's own streaming hasher, so the prehash signed here is
// computed the same way the verifier computes it.
inline desktop::Blake2bDigest blake2b(std::string_view content) {
  desktop::Blake2bHasher hasher;
  hasher.update(content);
  return hasher.finish();
}

struct SignatureOptions {
  bool legacy = false;  // algorithm "Ed": the raw content is signed
  std::string trusted_comment = "timestamp:1714561200\tfile:rozavudi-launcher";
};

// The text of a `.minisig` file for `content`.
inline std::string minisign_signature_file(const TestSigningKey& key, std::string_view content,
                                           const SignatureOptions& options = {}) {
  // The digest is always computed, but it is signed only in the "ED" form; in the legacy "Ed"
  // form, the content itself is signed.
  const desktop::Blake2bDigest prehash = blake2b(content);
  const auto signature = options.legacy ? key.sign(content) : key.sign(as_text(prehash));
  std::string signature_line = options.legacy ? "Ed" : "ED";
  signature_line += as_text(key.key_id);
  signature_line += as_text(signature);
  // The global signature covers the first signature's bytes followed by the trusted comment text,
  // so a changed trusted comment fails verification even when the file signature holds.
  std::string global_message(as_text(signature));
  global_message += options.trusted_comment;
  return "untrusted comment: signature from minisign secret key\n" + to_base64(signature_line) +
         "\ntrusted comment: " + options.trusted_comment + "\n" + to_base64(as_text(key.sign(global_message))) + "\n";
}
