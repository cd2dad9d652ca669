// Writes a picture as a PNG file without an image library: the pixels go into stored
// (uncompressed) deflate blocks. Screenshots of failed tests are the only use, so size does not
// matter and nothing more is needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.hpp"

// `rgb` holds height rows of width pixels, three bytes each, top row first.
core::Result<void> write_png_file(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
                                  std::string_view rgb);
