// Shared by the install tests: digests of test bodies and a look at what a folder holds.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library/install/sha256.hpp"

inline std::string sha256_hex(std::string_view bytes) {
  auto hash = library::Sha256::create();
  hash->update(bytes);
  return hash->hex_digest();
}

// Every entry below `folder`, relative and sorted ("a", "a/b.AppImage").
inline std::vector<std::string> tree_of(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    entries.push_back(it->path().lexically_relative(folder).string());
  std::sort(entries.begin(), entries.end());
  return entries;
}
