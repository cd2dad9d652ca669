// Versions of the self-update manifest, read and ordered by Semantic Versioning 2.0.0: an update
// is offered only when its version has higher precedence than the running launcher's.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace desktop {

struct UpdateVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::string build;                     // after "+"; no part of the order
};

// "MAJOR.MINOR.PATCH[-pre.release][+build]", numbers without leading zeros. One leading "v"
// is allowed, as release tags often carry it ("v0.9.1").
core::Result<UpdateVersion> parse_update_version(std::string_view text);

// Precedence: the three numbers, then a version without pre-release above one with it, then the
// pre-release identifiers one by one (numeric ones by value and below alphanumeric ones, others
// in ASCII order, a longer list above its own prefix). Build metadata is ignored.
std::strong_ordering compare_update_versions(const UpdateVersion& a, const UpdateVersion& b);

// The version as semantic-version text, without a leading "v".
std::string to_text(const UpdateVersion& version);

}  // namespace desktop
