// An Ed25519 key pair made for one test, standing in for the manifest publisher's key.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

// Encodes with libsodium's original Base64 alphabet, padding included, which is the form the tests
// hand to the code under test as public keys and signatures.
inline std::string to_base64(std::string_view bytes) {
  // sodium_base64_ENCODED_LEN also counts the terminating NUL, so the buffer is one byte longer
  // than the text until pop_back trims it.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

class ManifestTestKey {
 public:
  ManifestTestKey() {
    // sodium_init must succeed before any other libsodium call, so a failed start aborts the test
    // run instead of leaving the key arrays zeroed.
    if (sodium_init() < 0) std::abort();
    // Every instance draws a fresh random pair, so a signature made here never verifies under any
    // other key, including one built into the program.
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
  }

  std::string public_base64() const {
    return to_base64({reinterpret_cast<const char*>(public_key_.data()), public_key_.size()});
  }

  // The raw 64 signature bytes over `message`.
  std::string sign(std::string_view message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    // A detached signature writes only the crypto_sign_BYTES signature; the length output is
    // skipped with nullptr because it is fixed.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret_key_.data());
    return signature;
  }

  std::string sign_base64(std::string_view message) const { return to_base64(sign(message)); }

 private:
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
};
