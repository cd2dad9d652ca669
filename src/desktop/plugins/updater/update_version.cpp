/*
 * Reads semantic-version text into UpdateVersion, orders two versions by precedence and writes one
 * back as text. parse_update_version peels the text from the right: an optional leading "v", then
 * the build part after the first "+", then the pre-release identifiers after the first "-",
 * leaving exactly three dot-separated numbers. compare_update_versions works on the parsed form
 * and uses compare_identifiers for pre-release parts. to_text rebuilds the text without the "v".
 */
#include "desktop/plugins/updater/update_version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace desktop {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool is_numeric(std::string_view identifier) { return std::ranges::all_of(identifier, is_digit); }

// Always yields at least one part, and adjacent, leading or trailing dots give empty parts: "1..2"
// gives "1", "", "2", and "" gives one empty part. Every caller rejects empty parts.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

bool read_number(std::string_view text, std::uint64_t& out) {
  // Leading zeros such as "01" are refused. from_chars reports a value above 2^64 − 1 as out of
  // range, so "18446744073709551616" fails.
  if (text.empty() || !is_numeric(text) || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Numeric identifiers compare by value; they may be longer than 64 bits, so compare as digits.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // Without leading zeros, a longer digit string is the larger number, so length decides first and
  // then digit order: "10" > "9" by length, and "12" < "13" by text.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = is_numeric(a), b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  // A numeric identifier ranks below an alphanumeric one: "1" < "alpha".
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  // Two alphanumeric identifiers compare byte by byte, so "Beta" < "alpha", because upper-case
  // letters sort first.
  return a.compare(b) <=> 0;
}

}  // namespace

core::Result<UpdateVersion> parse_update_version(std::string_view text) {
  const auto invalid = [] { return core::fail("not a semantic version"); };
  if (text.starts_with('v')) text.remove_prefix(1);
  UpdateVersion version;

  // The build part is split off first at the first "+", so a "-" inside it, as in "1.0.0+build-5",
  // is not read as a pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (std::string_view identifier : split_dots(build))
      if (identifier.empty() || !std::ranges::all_of(identifier, is_identifier_char)) return invalid();
    // The build text is kept whole as given, since it plays no part in the order.
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // The first "-" starts the pre-release, and later hyphens stay inside identifiers:
  // "1.0.0-rc-1.2" gives "rc-1" and "2".
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    for (std::string_view identifier : split_dots(text.substr(dash + 1))) {
      if (identifier.empty() || !std::ranges::all_of(identifier, is_identifier_char)) return invalid();
      // A numeric pre-release identifier may not start with a zero unless it is "0" alone.
      if (is_numeric(identifier) && identifier.size() > 1 && identifier[0] == '0') return invalid();
      version.pre_release.emplace_back(identifier);
    }
    text = text.substr(0, dash);
  }
  // What is left, for example "0.9.1" from "v0.9.1-rc.1+x", must be exactly three numbers.
  const std::vector<std::string_view> numbers = split_dots(text);
  if (numbers.size() != 3 || !read_number(numbers[0], version.major) || !read_number(numbers[1], version.minor) ||
      !read_number(numbers[2], version.patch))
    return invalid();
  return version;
}

std::strong_ordering compare_update_versions(const UpdateVersion& a, const UpdateVersion& b) {
  // The three numbers decide first, compared as a tuple, and build metadata is never consulted.
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0)
    return order;
  // A release ranks above its own pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) return a.pre_release.empty() <=> b.pre_release.empty();
  const std::size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < shared; ++i)
    if (const auto order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0) return order;
  // When all shared identifiers are equal, the longer list ranks higher: "1.0.0-alpha" <
  // "1.0.0-alpha.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

std::string to_text(const UpdateVersion& version) {
  std::string text =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  // The first identifier follows "-" and the rest follow ".". Because parsing refuses leading
  // zeros and keeps the build whole, text read by parse_update_version comes back the same apart
  // from a dropped "v".
  for (std::size_t i = 0; i < version.pre_release.size(); ++i) text += (i == 0 ? "-" : ".") + version.pre_release[i];
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace desktop
