/*
 * Builds a PNG in memory and writes it in one go. Each row gets a leading zero filter byte, and
 * the rows are wrapped in a zlib stream of uncompressed stored blocks. The IHDR, IDAT and IEND
 * chunks each carry their data length and a CRC-32 over their type and data. The zlib stream ends
 * with the Adler-32 of the scanlines, and the file is opened only once every byte is assembled.
 */
#include "support/png_file.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

using namespace core;

namespace {

std::uint32_t crc32(std::string_view bytes) {
  // Built once, on the first call: entry n is n put through eight shift-and-xor steps, so the main
  // loop can consume a whole byte per step.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::string_view bytes) {
  // Adler-32 as zlib requires it: a starts at 1, so an empty input gives 1.
  std::uint32_t a = 1, b = 0;
  for (const char byte : bytes) {
    a = (a + static_cast<unsigned char>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void append_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  append_big_endian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  // The CRC covers the type and the data but not the length, which is why the two are joined in
  // `typed` first.
  append_big_endian(out, crc32(typed));
}

// A zlib stream of stored blocks, each at most 65535 bytes.
std::string stored_zlib(std::string_view raw) {
  std::string out("\x78\x01", 2);
  std::size_t at = 0;
  // A do-while, so empty input still yields one last stored block of size 0. For example, 70000
  // bytes become blocks of 65535 and 4465, and only the second is marked last.
  do {
    const std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + size == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(size & 0xFF);
    out += static_cast<char>(size >> 8);
    // LEN is followed by its ones' complement NLEN, both low byte first, unlike the big-endian PNG
    // fields.
    out += static_cast<char>(~size & 0xFF);
    out += static_cast<char>((~size >> 8) & 0xFF);
    out.append(raw.substr(at, size));
    at += size;
  } while (at < raw.size());
  append_big_endian(out, adler32(raw));
  return out;
}

}  // namespace

Result<void> write_png_file(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
                            std::string_view rgb) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // Checked before anything is written, so a mismatched buffer leaves no file. For example, 2 by 3
  // pixels need 6 × 3 = 18 bytes.
  if (rgb.size() != row * height) return fail("the picture's size does not match its pixels");
  std::string scanlines;
  scanlines.reserve((row + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    scanlines += '\0';  // filter: none
    scanlines.append(rgb.substr(y * row, row));
  }
  std::string header;
  append_big_endian(header, width);
  append_big_endian(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  append_chunk(png, "IHDR", header);
  append_chunk(png, "IDAT", stored_zlib(scanlines));
  append_chunk(png, "IEND", "");
  std::ofstream out(file, std::ios::binary);
  out << png;
  // The stream's state after the write reports both a failed open and a failed write.
  if (!out) return fail("could not write " + file.string());
  return {};
}
