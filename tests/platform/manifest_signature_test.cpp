/*
 * Tests verify_manifest_signature, which checks an Ed25519 signature over the exact manifest bytes
 * against a base64 public key. Each ManifestTestKey holds its own key pair and signs here; the
 * tests vary manifest, signature and key and expect "verified" or one fixed sentence. The order of
 * checks is pinned: the signature's base64 and length first, then the key's base64, length and
 * point encoding, then a strict verification that refuses small-order keys and unreduced S values.
 * Called without a key, the function uses a built-in one.
 */
#include "platform/manifest_signature.hpp"

#include <gtest/gtest.h>

#include "platform/manifest_test_key.hpp"

using namespace core;
using namespace platform;

namespace {

// Any change to these exact bytes, even a blank or reordered members, must make verification fail.
const std::string manifest =
    R"({"schema":1,"channel":"stable","generatedAt":"2025-05-01T10:00:00Z","products":{"qhr":{"name":"Rarod Aruruz",)"
    R"("version":"1.4.0","tag":"v1.4.0","artifacts":{"linux":{"name":"qhr.AppImage","kind":"appimage",)"
    R"("url":"https://github.com/rozavudi/qhr/releases/download/v1.4.0/qhr.AppImage","size":1024}}}}})";

// Returns size bytes of fill with prefix written over the start; bytes_of({1}) is 32 bytes, a 1
// followed by 31 zeros, the little-endian encoding of 1.
std::string bytes_of(std::initializer_list<unsigned char> prefix, std::size_t size = 32, unsigned char fill = 0) {
  std::string bytes(size, static_cast<char>(fill));
  std::size_t i = 0;
  for (unsigned char byte : prefix) bytes[i++] = static_cast<char>(byte);
  return bytes;
}

// 2^255 - 19 and 2^255 - 18 (that is, 0 and 1 written a second way): y values that are not canonical.
std::string y_at_or_above_p(unsigned char low) {
  std::string bytes(32, '\xff');
  bytes[0] = static_cast<char>(low);
  // 0x7f clears the top bit, the x sign bit in an Ed25519 point encoding, so only the y value is
  // out of range.
  bytes[31] = '\x7f';
  return bytes;
}

// The group order L, little-endian.
const unsigned char group_order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                       0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                       0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
// A point of order 8.
const std::string order_eight_point =
    bytes_of({0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
              0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05});

// The same signature with S + L in place of S: the same value modulo L, but not reduced.
std::string unreduced(std::string signature) {
  // Adds L to S, the second 32 bytes, one byte at a time from the low end with carry; R, the first
  // 32 bytes, stays the same.
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = static_cast<unsigned char>(signature[32 + i]) + group_order[i] + carry;
    signature[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  return signature;
}

std::string outcome(const Result<void>& result) { return result ? "verified" : result.error(); }

// Blanks around the signature and key text, Unicode spaces included, are trimmed before decoding;
// the manifest itself is not trimmed.
TEST(ManifestSignature, AcceptsTheSignedBytesWithBlanksAroundTheSignature) {
  const ManifestTestKey key;
  const std::string signature = key.sign_base64(manifest);
  for (const std::string& text :
       {signature, signature + "\n", " \t" + signature + "\r\n", "\u00a0" + signature + "\u2003\u3000"}) {
    EXPECT_EQ(outcome(verify_manifest_signature(manifest, text, key.public_base64())), "verified") << text;
  }
  EXPECT_EQ(outcome(verify_manifest_signature(manifest, signature, " " + key.public_base64() + "\n")), "verified");
}

// The signature's base64 stays well formed after each flip, so every flip must reach verification
// and give its sentence; ASSERT stops at the first flip that passes.
TEST(ManifestSignature, RefusesEverySingleBitFlipOfManifestOrSignature) {
  const ManifestTestKey key;
  const std::string signature = key.sign(manifest);
  for (std::size_t i = 0; i < manifest.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = manifest;
      changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
      ASSERT_EQ(outcome(verify_manifest_signature(changed, to_base64(signature), key.public_base64())),
                "Release manifest signature did not verify.")
          << "manifest byte " << i << " bit " << bit;
    }
  }
  for (std::size_t i = 0; i < signature.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = signature;
      changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
      ASSERT_EQ(outcome(verify_manifest_signature(manifest, to_base64(changed), key.public_base64())),
                "Release manifest signature did not verify.")
          << "signature byte " << i << " bit " << bit;
    }
  }
}

// A leading or trailing blank and a reordering that parses to the same object all fail: the check
// is on bytes, not parsed content.
TEST(ManifestSignature, VerifiesBytesNotMeaning) {
  const ManifestTestKey key;
  const std::string signature = key.sign_base64(manifest);
  const std::string head = R"({"schema":1,"channel":"stable",)";
  ASSERT_TRUE(manifest.starts_with(head));
  const std::string reordered = R"({"channel":"stable","schema":1,)" + manifest.substr(head.size());
  for (const std::string& changed : {manifest + " ", " " + manifest, manifest + "\n", reordered}) {
    EXPECT_EQ(outcome(verify_manifest_signature(changed, signature, key.public_base64())),
              "Release manifest signature did not verify.")
        << changed;
  }
}

TEST(ManifestSignature, ReadsTheSignatureAsStrictStandardBase64) {
  const ManifestTestKey key;
  const std::string good = key.sign_base64(manifest);
  // 64 signature bytes need 22 groups of four characters, 88 in all, and the last group holds one
  // byte, hence ==.
  ASSERT_EQ(good.size(), 88u);
  ASSERT_TRUE(good.ends_with("=="));
  std::string stray_bits = good;
  stray_bits[85] = 'B';  // the last data character holds 2 bits and 4 that must be zero
  // The bytes are chosen so their base64 holds + or /, which are then swapped for the URL-safe -
  // and _.
  std::string url_safe = to_base64(std::string(64, '\xfb'));
  for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;

  struct Row {
    std::string signature;
    const char* sentence;
  };
  // Blanks inside the text are refused though blanks around it are trimmed; the length sentence
  // covers text that decodes cleanly to anything but 64 bytes, empty included; the unreduced S
  // passes decoding and length and fails only in verification.
  const Row rows[] = {
      {good.substr(0, 86), "Release manifest signature is not valid base64."},  // padding left off
      {good.substr(0, 87), "Release manifest signature is not valid base64."},
      {good + "=", "Release manifest signature is not valid base64."},
      {good.substr(0, 40) + "\n" + good.substr(40), "Release manifest signature is not valid base64."},
      {good.substr(0, 40) + " " + good.substr(40), "Release manifest signature is not valid base64."},
      {stray_bits, "Release manifest signature is not valid base64."},
      {url_safe, "Release manifest signature is not valid base64."},
      {good + "x", "Release manifest signature is not valid base64."},
      {"", "Release manifest signature has the wrong length."},
      {" \n ", "Release manifest signature has the wrong length."},
      {to_base64(key.sign(manifest).substr(0, 63)), "Release manifest signature has the wrong length."},
      {to_base64(key.sign(manifest) + "x"), "Release manifest signature has the wrong length."},
      {to_base64(unreduced(key.sign(manifest))), "Release manifest signature did not verify."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(outcome(verify_manifest_signature(manifest, row.signature, key.public_base64())), row.sentence)
        << "signature: " << row.signature;
  }
}

// A byte from 0x80 up in place of a "/" once read as that "/": the signature still verified.
TEST(ManifestSignature, RefusesBytesOutsideTheAlphabetWhereTheyWouldReadAsASlash) {
  const ManifestTestKey key;
  // Signatures are fixed for a key and a text; blanks after the manifest are another text with
  // another signature, so one of the first few has a "/" to replace.
  std::string signed_text = manifest;
  std::string signature = key.sign_base64(signed_text);
  while (signature.find('/') == std::string::npos) {
    signed_text += ' ';
    signature = key.sign_base64(signed_text);
  }
  // The unchanged pair must verify first, so a later failure comes from the replaced byte alone.
  ASSERT_TRUE(verify_manifest_signature(signed_text, signature, key.public_base64()));
  // All four bytes are 0x80 or above and each must be refused as outside the alphabet.
  for (const char high : {'\xff', '\xc3', '\x80', '\xaf'}) {
    std::string changed = signature;
    changed[changed.find('/')] = high;
    EXPECT_EQ(outcome(verify_manifest_signature(signed_text, changed, key.public_base64())),
              "Release manifest signature is not valid base64.")
        << "byte " << static_cast<int>(static_cast<unsigned char>(high));
  }
}

// Key faults come after signature checks: base64, then length, then whether the 32 bytes decode to
// a curve point. Points of small order or outside the prime-order subgroup decode, so they fail
// only in strict verification.
TEST(ManifestSignature, ChecksTheKeyAfterTheSignature) {
  const ManifestTestKey key;
  const std::string signature = key.sign_base64(manifest);
  unsigned char mixed_order[32];
  // Decodes the test key with libsodium's original base64 variant so its raw bytes can be cut,
  // extended or added to.
  const std::string public_key = [&] {
    std::string raw(32, '\0');
    sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), key.public_base64().c_str(),
                      key.public_base64().size(), nullptr, nullptr, nullptr, sodium_base64_VARIANT_ORIGINAL);
    return raw;
  }();
  // Adding an order-8 point to the real key gives a point outside the prime-order subgroup;
  // crypto_core_ed25519_add returns 0 on success.
  ASSERT_EQ(crypto_core_ed25519_add(mixed_order, reinterpret_cast<const unsigned char*>(public_key.data()),
                                    reinterpret_cast<const unsigned char*>(order_eight_point.data())),
            0);
  const std::string identity = bytes_of({1});
  // With the identity as the key, R = B and S = 1 satisfy the equation for any message: only the
  // strict refusal of small-order keys stops it.
  const std::string forged = bytes_of({0x58}, 32, 0x66) + bytes_of({1});

  struct Row {
    const char* what;
    std::string key;
    std::string signature;
    const char* sentence;
  };
  const Row rows[] = {
      {"not base64", "not a key!", signature, "Release manifest public key is not valid base64."},
      {"missing padding", key.public_base64().substr(0, 43), signature,
       "Release manifest public key is not valid base64."},
      {"31 bytes", to_base64(public_key.substr(0, 31)), signature, "Release manifest public key has the wrong length."},
      {"33 bytes", to_base64(public_key + "x"), signature, "Release manifest public key has the wrong length."},
      {"y without x", to_base64(bytes_of({2})), signature, "Release manifest public key is not a valid Ed25519 key."},
      {"y = p", to_base64(y_at_or_above_p(0xed)), signature, "Release manifest public key is not a valid Ed25519 key."},
      {"y = p + 1", to_base64(y_at_or_above_p(0xee)), signature,
       "Release manifest public key is not a valid Ed25519 key."},
      // Points, so they pass as keys; the strict check then refuses what they sign.
      {"identity", to_base64(identity), signature, "Release manifest signature did not verify."},
      {"identity, forged", to_base64(identity), to_base64(forged), "Release manifest signature did not verify."},
      {"order 8", to_base64(order_eight_point), signature, "Release manifest signature did not verify."},
      {"outside the main subgroup", to_base64({reinterpret_cast<const char*>(mixed_order), 32}), signature,
       "Release manifest signature did not verify."},
      {"another key", ManifestTestKey().public_base64(), signature, "Release manifest signature did not verify."},
      // The signature's own faults come first.
      {"bad signature, bad key", "not a key!", signature.substr(0, 86),
       "Release manifest signature is not valid base64."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(outcome(verify_manifest_signature(manifest, row.signature, row.key)), row.sentence) << row.what;
  }
}

TEST(ManifestSignature, UsesTheBuiltInKeyByDefault) {
  // The publisher's signing key never reaches a test: a manifest signed here must not pass.
  const ManifestTestKey key;
  // With no key argument the built-in key is used, which no fresh test key matches.
  EXPECT_EQ(outcome(verify_manifest_signature(manifest, key.sign_base64(manifest))),
            "Release manifest signature did not verify.");
}

}  // namespace
