/*
 * Parses a kept descriptor's number.
 */
#include "desktop/kept_descriptor.hpp"

#include <charconv>

namespace desktop {

std::optional<int> parse_kept_descriptor(std::string_view text) {
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  // Trailing text, overflow, negatives and 0 to 2 (the standard streams) give none.
  if (error != std::errc() || end != text.data() + text.size() || fd < 3) return std::nullopt;
  return fd;
}

}  // namespace desktop
