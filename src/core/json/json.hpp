// The JSON value type of the launcher. ordered_json keeps members in the order they were
// written, so records go out in writer order.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

namespace core {

using Json = nlohmann::ordered_json;

// Appends a member whose key `members` does not hold yet. ordered_json's own insertions first scan
// the object for an equal key, so filling an object of n keys through them takes n² steps; this is
// std::vector's emplace_back. Reserve the room first: a reallocation copies every key.
inline void append_new_key(Json::object_t& members, std::string key, Json value) {
  // With diagnostics on, nlohmann keeps parent pointers that only its own insertions set.
  static_assert(!JSON_DIAGNOSTICS, "append_new_key bypasses nlohmann's parent bookkeeping");
  members.emplace_back(std::move(key), std::move(value));
}

// Compact JSON text. Invalid UTF-8 in strings is replaced by U+FFFD instead of throwing.
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Records write an absent optional field as null rather than leaving the key out.
template <class T>
Json json_or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace core
