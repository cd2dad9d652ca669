/*
 * Tests the launcher's picture scaling. They check which width queries it reads, how
 * shrink_picture averages pixel areas, and that scale_picture turns JPEG and WebP bytes into a
 * baseline JPEG of the asked width or refuses them. Fixtures are drawn by two_halves and encoded
 * with libjpeg or libwebp. Each scaled result is decoded back with decode_jpeg, and colours are
 * sampled away from the seam between the halves.
 */
#include "desktop/picture_scaling.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <webp/encode.h>

using namespace core;
using namespace desktop;

namespace {

// A picture whose left half is one colour and right half another.
RgbPicture two_halves(int width, int height, const std::uint8_t (&left)[3], const std::uint8_t (&right)[3]) {
  // Pixels are row-major RGB, three bytes each; widening to size_t before multiplying keeps large
  // sizes from overflowing int.
  RgbPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memcpy(&picture.pixels[(static_cast<std::size_t>(y) * width + x) * 3], x < width / 2 ? left : right, 3);
  return picture;
}

// Fixtures are written with the codecs' own plain calls; they are valid, so libjpeg's default
// error handling never runs.
std::string progressive_jpeg(const RgbPicture& picture) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the output buffer itself and sets size at jpeg_finish_compress; it
  // is released with std::free only after the bytes are copied out.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must come after the input format fields are set.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  // A progressive source makes the baseline check on scale_picture's output meaningful: the output
  // cannot simply be the same kind of file the input was.
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < picture.height; ++y) {
    // libjpeg takes rows through non-const pointers but only reads them while compressing.
    auto* row = const_cast<JSAMPLE*>(&picture.pixels[static_cast<std::size_t>(y) * picture.width * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string lossless_webp(const RgbPicture& picture) {
  std::uint8_t* buffer = nullptr;
  // The row stride is width * 3 because the pixels are packed RGB with no padding.
  const std::size_t size = WebPEncodeLosslessRGB(picture.pixels.data(), picture.width, picture.height,
                                                 picture.width * 3, &buffer);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  // The encoder's buffer is freed with libwebp's own deallocator, after the bytes are copied.
  WebPFree(buffer);
  return bytes;
}

struct DecodedJpeg {
  RgbPicture picture;
  bool progressive = false;
};

// No error handling is set up here; it is only called on scale_picture output after the result has
// been asserted to succeed.
DecodedJpeg decode_jpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // Set between reading the header and starting decompression, this makes the decoder produce
  // three-channel RGB whatever the stored colour space.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  DecodedJpeg decoded;
  // True when the file has more than one scan, as a progressive JPEG has.
  decoded.progressive = jpeg_has_multiple_scans(&info);
  decoded.picture = {static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
  decoded.picture.pixels.resize(static_cast<std::size_t>(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    // Each call fills the row at the current output_scanline, which the read then advances.
    JSAMPROW row = &decoded.picture.pixels[static_cast<std::size_t>(info.output_scanline) * info.output_width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return decoded;
}

const std::uint8_t* pixel(const RgbPicture& picture, int x, int y) {
  return &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
}

void expect_near_colour(const std::uint8_t* actual, const std::uint8_t (&expected)[3], const std::string& where) {
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_NEAR(actual[channel], expected[channel], 12) << where << ", channel " << channel;
}

TEST(RequestedPictureWidth, ReadsOnlyAPlainWidthQuery) {
  struct Row {
    const char* address;
    std::optional<int> width;
  };
  // Only a single query parameter w, with a value from 1 to 99999 and no leading zero, gives a
  // width; a fragment after it is ignored, and any other parameter or an uppercase key gives none.
  const Row rows[] = {
      {"rozavudi://localhost/assets/hero-bg.jpg?w=960", 960},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=1#top", 1},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=99999", 99999},
      {"rozavudi://localhost/assets/hero-bg.jpg", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=0", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=0960", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=100000", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=-5", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=96a", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?W=960", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?w=960&h=480", std::nullopt},
      {"rozavudi://localhost/assets/hero-bg.jpg?h=480&w=960", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(requested_picture_width(row.address), row.width) << row.address;
}

TEST(ShrinkPicture, AveragesTheAreaEachPixelCovers) {
  // Three grey levels shrunk to two pixels: each target pixel covers one and a half source pixels.
  const RgbPicture ramp{3, 1, {0, 0, 0, 90, 90, 90, 180, 180, 180}};
  const RgbPicture narrow = shrink_picture(ramp, 2, 1);
  ASSERT_EQ(narrow.pixels.size(), 6u);
  EXPECT_EQ(narrow.pixels[0], 30);   // (0 + 90 / 2) / 1.5
  EXPECT_EQ(narrow.pixels[3], 150);  // (90 / 2 + 180) / 1.5

  // A checkerboard of black and white averages to grey when halved in both directions.
  const RgbPicture board{2, 2, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0}};
  // The four corners average to 127.5, and the expected 128 shows the half is rounded up.
  const RgbPicture grey = shrink_picture(board, 1, 1);
  EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t>{128, 128, 128}));

  // One colour stays that colour at any size, whatever the ratio.
  const std::uint8_t brass[3] = {242, 132, 47};
  const RgbPicture plain = two_halves(37, 23, brass, brass);
  struct Size {
    int width, height;
  };
  // The sizes cover uneven ratios such as 37 to 36, small and 1x1 targets, and the source size
  // itself. Exact equality on every pixel means each target pixel's area weights must add up to
  // the whole without drift.
  for (const Size size : {Size{36, 22}, Size{13, 7}, Size{5, 3}, Size{1, 1}, Size{37, 23}}) {
    const RgbPicture shrunk = shrink_picture(plain, size.width, size.height);
    ASSERT_EQ(shrunk.pixels.size(), static_cast<std::size_t>(size.width) * size.height * 3);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x)
        for (int channel = 0; channel < 3; ++channel)
          ASSERT_EQ(pixel(shrunk, x, y)[channel], brass[channel]) << size.width << "x" << size.height;
  }
}

TEST(ScalePicture, GivesABaselineJpegOfTheWidthAskedFor) {
  const std::uint8_t red[3] = {220, 40, 40};
  const std::uint8_t blue[3] = {40, 60, 220};
  const RgbPicture source = two_halves(480, 240, red, blue);
  struct Row {
    const char* format;
    std::string bytes;
    int width;
    int height;
  };
  // The height keeps the 2:1 aspect, rounded half up. Width 479 gives 239.5, so 240, and WebP at
  // 77 gives 38.5, so 39.
  const Row rows[] = {
      {"image/jpeg", progressive_jpeg(source), 120, 60},  // an exact eighth scale of the decoder
      {"image/jpeg", progressive_jpeg(source), 100, 50},  // eighths, then averaging
      {"image/jpeg", progressive_jpeg(source), 479, 240},
      {"image/webp", lossless_webp(source), 120, 60},
      {"image/webp", lossless_webp(source), 77, 39},
  };
  for (const Row& row : rows) {
    const std::string where = std::string(row.format) + " at " + std::to_string(row.width);
    const Result<std::string> scaled = scale_picture(row.bytes, row.format, row.width);
    ASSERT_TRUE(scaled) << where << ": " << scaled.error();
    const DecodedJpeg decoded = decode_jpeg(*scaled);
    EXPECT_FALSE(decoded.progressive) << where;
    ASSERT_EQ(decoded.picture.width, row.width) << where;
    ASSERT_EQ(decoded.picture.height, row.height) << where;
    // Samples at one eighth and seven eighths of the width lie well inside each half, clear of the
    // seam where averaging and JPEG ringing blend the colours.
    expect_near_colour(pixel(decoded.picture, row.width / 8, row.height / 2), red, where + ", left");
    expect_near_colour(pixel(decoded.picture, row.width * 7 / 8, row.height / 2), blue, where + ", right");
  }
}

TEST(ScalePicture, RefusesWhatItCannotScaleDown) {
  const std::uint8_t grey[3] = {128, 128, 128};
  const std::uint8_t red[3] = {220, 40, 40};
  const RgbPicture source = two_halves(64, 32, grey, red);
  const std::string jpeg = progressive_jpeg(source);
  const std::string webp = lossless_webp(source);
  // Cut inside its picture data, a JPEG still decodes, with grey where the data is missing.
  const std::string damaged = progressive_jpeg(two_halves(480, 240, grey, red)).substr(0, 1000);
  struct Row {
    const char* what;
    std::string bytes;
    const char* format;
    int width;
  };
  // The same width and a larger one are refused as well as broken data; scaling only ever shrinks,
  // and only JPEG and WebP are read.
  const Row rows[] = {
      {"a JPEG at its own width", jpeg, "image/jpeg", 64},
      {"a JPEG made wider", jpeg, "image/jpeg", 65},
      {"a WebP at its own width", webp, "image/webp", 64},
      {"no width", jpeg, "image/jpeg", 0},
      {"a JPEG cut in its headers", jpeg.substr(0, 100), "image/jpeg", 32},
      {"a JPEG cut in its picture data", damaged, "image/jpeg", 240},
      {"a WebP cut short", webp.substr(0, webp.size() / 3), "image/webp", 32},
      {"text called a JPEG", "not a picture", "image/jpeg", 32},
      {"a PNG", jpeg, "image/png", 32},
      {"a style sheet", "body{}", "text/css", 32},
  };
  // Only failure is checked here, not the error text.
  for (const Row& row : rows) EXPECT_FALSE(scale_picture(row.bytes, row.format, row.width)) << row.what;
}

}  // namespace
