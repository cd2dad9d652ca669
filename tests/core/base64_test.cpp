// The strict reading (padding, stray bits, blanks, other alphabets) is covered through its callers
// as well (tests/platform/manifest_signature_test.cpp, tests/desktop/minisign_test.cpp); here, that
// the decoder has room for every length and takes nothing but the standard alphabet.
#include "core/base64.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <string_view>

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

TEST(DecodeBase64, RefusesEveryByteOutsideTheAlphabet) {
  // "AAA/" is three bytes; each row puts one other byte in place of its "/".
  ASSERT_EQ(core::decode_base64("AAA/"), std::string("\x00\x00\x3f", 3));
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    std::string text = "AAA/";
    text[3] = byte;
    // "AAA=" is two bytes with their padding.
    const bool readable = alphabet.find(byte) != std::string_view::npos || byte == '=';
    EXPECT_EQ(core::decode_base64(text).has_value(), readable) << "byte " << value;
  }
}

TEST(DecodeBase64, RefusesHighBytesAnywhereInTheText) {
  struct Row {
    const char* what;
    std::string text;
  };
  const Row rows[] = {
      {"0xff for a slash", "AA\xff/"},
      {"0xc3 for a slash", "AAA\xc3"},
      {"a lone high byte", "\x80\x80\x80\x80"},
      {"UTF-8 of a letter", "AA\xc3\xa9"},
      {"in the padding", "AA=\xff"},
      {"after the padding", "AA==\xff"},
  };
  for (const Row& row : rows) EXPECT_FALSE(core::decode_base64(row.text)) << row.what;
}

}  // namespace
