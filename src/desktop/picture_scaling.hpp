// Smaller copies of the page's own pictures. WebKit decodes a picture at its full size whatever
// size the page draws it at: a 2400-pixel hero drawn 900 pixels wide holds six times the pixels it
// shows, and a 1600-pixel product picture drawn as a 64-pixel thumbnail four hundred times. So the
// page asks for the width it needs ("?w=960" after the picture's address) and is served a copy
// scaled down to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace desktop {

// Three bytes a pixel (red, green, blue), rows from the top.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The width that an address's query asks for: exactly "w=N", N a whole number from 1 to 99999
// without leading zeros. Nothing for any other query or none.
std::optional<int> requested_picture_width(std::string_view address);

// The picture shrunk to the given size (neither larger than the source's): each target pixel is the
// average of the source area it covers.
RgbPicture shrink_picture(const RgbPicture& source, int width, int height);

// A JPEG or WebP picture (told by its content type) scaled down to `width` pixels wide, its height
// in proportion, as a baseline JPEG.
core::Result<std::string> scale_picture(std::string_view encoded, std::string_view content_type, int width);

}  // namespace desktop
