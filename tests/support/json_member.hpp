// Reads a member of a JSON answer that may lack it: operator[] on a const Json is undefined
// behaviour for a key the object does not hold.
#pragma once

#include <string>
#include <string_view>

#include "core/json/json.hpp"

// The member, or null when `object` is not an object or holds no such key.
inline const core::Json& member(const core::Json& object, std::string_view key) {
  static const core::Json none;
  if (!object.is_object()) return none;
  const auto found = object.find(std::string(key));
  return found == object.end() ? none : *found;
}
