// The JSON value type of the launcher. ordered_json keeps members in the order they were
// written, so records go out in writer order.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

// Compact JSON text. Invalid UTF-8 in strings is replaced by U+FFFD instead of throwing.
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Records write an absent optional field as null rather than leaving the key out.
template <class T>
Json json_or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}
