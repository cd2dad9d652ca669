/*
 * Stores header pairs in arrival order, keeping duplicates, and finds the first pair whose name
 * matches regardless of ASCII case.
 */
#include "core/http/headers.hpp"

#include <algorithm>

namespace core::http {

namespace {
bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // Folds ASCII letters only. ranges::equal also needs equal lengths, so "Host" matches "host"
    // but not "hosts".
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return fold(x) == fold(y);
  });
}
}  // namespace

void Headers::add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

}  // namespace core::http
