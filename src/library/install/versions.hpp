// Lenient version reading and the action an install names: whatever a release calls its version
// ("v1.2", "1.2.3-beta.2+build.7", "1..3") reads as three numbers and pre-release identifiers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace library {

struct ParsedVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // empty for a release
  friend bool operator==(const ParsedVersion&, const ParsedVersion&) = default;
};

// Never fails: a part that does not read as a number counts as 0.
ParsedVersion parse_version(std::string_view text);

// "install" when nothing is installed, "update" when the available version is newer, else
// "reinstall".
std::string install_action(const std::optional<std::string>& installed, std::string_view available);

}  // namespace library
