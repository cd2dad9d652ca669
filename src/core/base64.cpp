#include "core/base64.hpp"

#include <sodium.h>

#include <algorithm>

namespace core {

namespace {

// libsodium 1.0.18 reads every byte from 0x80 up as "/", so a signature with such a byte in place
// of a "/" would still decode (and verify). Only the 64 letters and the padding ever reach it.
bool is_base64_byte(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '+' || byte == '/' || byte == '=';
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (!std::ranges::all_of(text, is_base64_byte)) return std::nullopt;
  // Room for any input length: a buffer too small would also fail and read as "not Base64".
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace core
