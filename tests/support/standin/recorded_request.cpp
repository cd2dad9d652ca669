/*
 * Looks up and searches a recorded request's fields. header() returns the value of the first
 * header whose name matches without regard to case. mentions() searches the target, the body and
 * every header name and value for a substring.
 */
#include "support/standin/recorded_request.hpp"

#include <algorithm>
#include <cctype>

namespace standin {

namespace {
bool same_name(std::string_view a, std::string_view b) {
  // ranges::equal also requires equal lengths, so "Host" matches "host" but not "Hosts".
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}
}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

bool RecordedRequest::mentions(std::string_view needle) const {
  if (target.find(needle) != std::string::npos || body.find(needle) != std::string::npos) return true;
  return std::ranges::any_of(headers, [&](const auto& header) {
    return header.first.find(needle) != std::string::npos ||
           header.second.find(needle) != std::string::npos;
  });
}

}  // namespace standin
