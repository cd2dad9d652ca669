// The web interface embedded in the executable: Brotli-compressed files keyed by path
// ("/index.html", "/assets/<name>"), decompressed only when served.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace desktop {

struct EmbeddedAsset {
  std::string_view path;
  std::string_view content_type;
  std::span<const unsigned char> brotli;
};

struct AssetTable {
  std::span<const EmbeddedAsset> assets;
  // 'sha256-...' sources of the script files, added to the policy for scripts.
  std::span<const std::string_view> script_hash_sources;
};

// Defined by the generated web_assets.cpp that the build links into the executable.
const AssetTable& embedded_web_assets();

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path);
core::Result<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace desktop
