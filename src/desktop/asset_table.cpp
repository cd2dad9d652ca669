/*
 * Finds embedded files by path and unpacks their Brotli data into a string through a fixed buffer.
 */
#include "desktop/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

namespace desktop {

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path) {
  // The first exact match wins; no match gives nullptr.
  for (const EmbeddedAsset& asset : table.assets)
    if (asset.path == path) return &asset;
  return nullptr;
}

core::Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return core::fail("The page file could not be unpacked.");
  std::string out;
  const uint8_t* next_in = asset.brotli.data();
  size_t available_in = asset.brotli.size();
  // Each pass appends what the decoder wrote into this 64 KiB buffer.
  uint8_t buffer[64 * 1024];
  for (;;) {
    uint8_t* next_out = buffer;
    size_t available_out = sizeof buffer;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // A full buffer means more output is waiting, so the loop drains again; all input was given at
    // the start, so a call for more input means a truncated stream and fails, as corrupt data
    // does.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return core::fail("The page file could not be unpacked.");
  }
}

}  // namespace desktop
