/*
 * Reads version text leniently into three numbers and pre-release identifiers, then compares two
 * versions to name an install action. parse_version trims the text, drops leading v's and build
 * metadata, and splits off the pre-release part. install_action compares the three numbers first
 * and consults the identifiers only on a tie.
 */
#include "library/install/versions.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "core/text.hpp"

namespace library {

namespace {

// One or more ASCII digits and nothing else, below 2^64, after trimming white space.
std::optional<std::uint64_t> read_number(std::string_view text) {
  text = core::trim_unicode(text);
  // Checking digits first rejects signs, spaces and other characters that from_chars alone would
  // stop at.
  if (text.empty() || !std::ranges::all_of(text, core::is_ascii_digit)) return std::nullopt;
  std::uint64_t value = 0;
  // A value of 2^64 or more fails with result_out_of_range, so it reads as no number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts: "1..3" gives "1", "" and "3", and empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

enum class Order { lower, same, higher };

template <class T>
Order compare(const T& a, const T& b) {
  if (a < b) return Order::lower;
  if (b < a) return Order::higher;
  return Order::same;
}

// Whether `available` is newer than `installed` by semantic-version precedence of their
// pre-release identifiers, the numbers being equal.
bool newer_pre_release(const std::vector<std::string>& installed, const std::vector<std::string>& available) {
  // A release outranks any pre-release of the same numbers: installed "beta" against available
  // none is newer, the reverse is not, and two releases are never newer.
  if (installed.empty() || available.empty()) return available.empty() && !installed.empty();
  const std::size_t common = std::min(installed.size(), available.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::string& old_one = installed[i];
    const std::string& new_one = available[i];
    if (old_one == new_one) continue;
    const auto old_number = read_number(old_one);
    const auto new_number = read_number(new_one);
    // Texts that differ but name one number ("01" and "1") are not an update: reinstalling the
    // build the player has is the cautious answer.
    if (old_number && new_number) return *new_number > *old_number;
    // Exactly one side is a number; when it is the installed one, the available word sorts higher,
    // so this is an update.
    if (old_number || new_number) return old_number.has_value();  // numbers sort before words
    return new_one > old_one;  // byte order; a prefix sorts first
  }
  // With every shared identifier equal, the longer list is newer: "alpha" to "alpha.1" is an
  // update.
  return available.size() > installed.size();
}

}  // namespace

ParsedVersion parse_version(std::string_view text) {
  text = core::trim_unicode(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  // Build metadata is cut before the dash is looked for: "1.2.3-beta.2+build.7" leaves "1.2.3" and
  // "beta.2".
  text = text.substr(0, text.find('+'));
  const std::size_t dash = text.find('-');
  const std::string_view numeric = text.substr(0, dash);
  // A trailing dash ("1.2-") leaves an empty pre-release, which reads as a release.
  const std::string_view pre_release = dash == std::string_view::npos ? std::string_view() : text.substr(dash + 1);

  ParsedVersion version;
  const std::vector<std::string_view> numbers = split(numeric, '.');
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  // Missing parts stay 0 and parts beyond the third are ignored: "1..3" gives 1, 0 and 3.
  for (std::size_t i = 0; i < 3 && i < numbers.size(); ++i) *fields[i] = read_number(numbers[i]).value_or(0);
  if (!pre_release.empty()) {
    for (const std::string_view identifier : split(pre_release, '.')) version.pre_release.emplace_back(identifier);
  }
  return version;
}

std::string install_action(const std::optional<std::string>& installed, std::string_view available) {
  if (!installed) return "install";
  const ParsedVersion old_version = parse_version(*installed);
  const ParsedVersion new_version = parse_version(available);
  // The tuples compare field by field, major first.
  const Order numbers = compare(std::tie(old_version.major, old_version.minor, old_version.patch),
                                std::tie(new_version.major, new_version.minor, new_version.patch));
  bool newer = numbers == Order::lower;
  if (numbers == Order::same) newer = newer_pre_release(old_version.pre_release, new_version.pre_release);
  // Equal or older versions both give "reinstall": installed "1.3" against available "1.2.9" is a
  // reinstall.
  return newer ? "update" : "reinstall";
}

}  // namespace library
