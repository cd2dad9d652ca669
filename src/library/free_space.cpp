/*
 * Works out free disk space in two ways. The manage side reads the text that df prints: it takes
 * the last line that is not blank, splits it on Unicode white space and reads the fourth field as
 * a count of 1024-byte blocks. The shell side asks statvfs, the same way library::free_space does.
 */
#include "library/free_space.hpp"

#include <sys/statvfs.h>

#include <limits>
#include <vector>

#include "core/text.hpp"

namespace manage {

namespace {

constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

// With a header line and one data line, the data line is returned; a trailing "\r" is stripped
// first so CRLF text works, and text with no non-blank line gives an empty view.
std::string_view last_non_blank_line(std::string_view text) {
  std::string_view last;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!is_blank(line)) last = line;
    start = end + 1;
  }
  return last;
}

// Fields separated by runs of white space.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t next = pos;
    // Runs of white space between fields, including a leading run, are skipped one code point at a
    // time.
    const auto c = decode_utf8(line, next);
    if (c && is_unicode_white_space(*c)) {
      pos = next;
      continue;
    }
    std::size_t end = pos;
    while (end < line.size()) {
      std::size_t after = end;
      const auto d = decode_utf8(line, after);
      if (d && is_unicode_white_space(*d)) break;
      end = after;
    }
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

// Accepts digits with an optional leading '+'; any other character, or an empty string, gives
// none.
std::optional<std::uint64_t> read_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying: value * 10 + digit would pass the maximum exactly when value >
    // (max - digit) / 10.
    if (value > (max_u64 - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> parse_df_available(std::string_view text) {
  const std::string_view line = last_non_blank_line(text);
  if (line.empty()) return std::nullopt;
  const auto fields = fields_of(line);
  // Fewer than four fields means the line is not a df data row, so there is no figure to read.
  if (fields.size() < 4) return std::nullopt;
  // For "/dev/sda1 100 40 60 40% /" the fourth field is 60, which gives 60 * 1024 = 61440 bytes.
  const auto blocks = read_decimal(fields[3]);
  // Refuses counts whose byte total would not fit in 64 bits.
  if (!blocks || *blocks > max_u64 / 1024) return std::nullopt;
  return *blocks * 1024;
}

}  // namespace manage

namespace shell {

std::optional<std::uint64_t> free_space(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  const auto blocks = static_cast<std::uint64_t>(info.f_bavail);
  const auto block_size = static_cast<std::uint64_t>(info.f_frsize);
  // Gives none when blocks times block size would overflow 64 bits; a block size of zero gives 0.
  if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size) return std::nullopt;
  return blocks * block_size;
}

}  // namespace shell
