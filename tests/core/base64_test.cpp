// The strict reading (padding, stray bits, blanks, other alphabets) is covered through its callers
// (tests/platform/manifest_signature_test.cpp, tests/desktop/minisign_test.cpp); here, that the
// decoder has room for every length.
#include "core/base64.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace {

std::string encoded(const std::string& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

TEST(DecodeBase64, GivesBackBytesOfEveryLength) {
  for (std::size_t length = 0; length <= 200; ++length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(0xff - i * 7);
    EXPECT_EQ(core::decode_base64(encoded(bytes)), bytes) << length << " bytes";
  }
}

}  // namespace
