// The JSON value type of the launcher. ordered_json keeps members in the order they were
// written, so records go out in writer order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::ordered_json;

// Compact JSON text. Invalid UTF-8 in strings is replaced by U+FFFD instead of throwing.
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
