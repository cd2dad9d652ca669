#include "core/base64.hpp"

#include <sodium.h>

namespace core {

std::optional<std::string> decode_base64(std::string_view text) {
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
