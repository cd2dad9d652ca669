// Shared by the install tests: digests of test bodies.
#pragma once

#include <string>
#include <string_view>

#include "library/install/sha256.hpp"

inline std::string sha256_hex(std::string_view bytes) {
  auto hash = library::Sha256::create();
  hash->update(bytes);
  return hash->hex_digest();
}
