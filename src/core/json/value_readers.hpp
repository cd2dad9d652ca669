// Reading one JSON value as a C++ value, with serde_json's messages: a value of the wrong kind
// gives "invalid type: integer `5`, expected a string at line 1 column 12", a number outside the
// target's range "invalid value: integer `-1`, expected u64 at ...". Integers must be written
// without a fraction or an exponent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json/json_tree.hpp"
#include "core/result.hpp"

namespace core {

// How a message names the value it found: "integer `5`", "floating point `1.5`", "boolean
// `true`", "null", "string", "sequence", "map". Strings are not quoted back: a misplaced
// value may be a token or a signed address.
std::string describe_json_value(const JsonNode& node);

// Where a message about `node` points: the last byte of a scalar, the opening bracket of a
// container.
JsonPosition fault_position(const JsonNode& node);

std::string invalid_type(const JsonNode& node, std::string_view expected);
std::string invalid_value(const JsonNode& node, std::string_view expected);

Result<std::string> read_string(const JsonNode& node);
Result<bool> read_bool(const JsonNode& node);
Result<std::uint8_t> read_u8(const JsonNode& node);
Result<std::uint32_t> read_u32(const JsonNode& node);
Result<std::uint64_t> read_u64(const JsonNode& node);
Result<std::int64_t> read_i64(const JsonNode& node);
Result<double> read_f64(const JsonNode& node);  // any number

// The reader of a field's type when none is given. Records plug in by specialising it:
//   template <> struct JsonValue<Achievement> {
//     static Result<Achievement> read(const JsonNode& node) { return read_achievement(node); }
//   };
template <class T>
struct JsonValue;

template <>
struct JsonValue<std::string> {
  static Result<std::string> read(const JsonNode& node) { return read_string(node); }
};
template <>
struct JsonValue<bool> {
  static Result<bool> read(const JsonNode& node) { return read_bool(node); }
};
template <>
struct JsonValue<std::uint8_t> {
  static Result<std::uint8_t> read(const JsonNode& node) { return read_u8(node); }
};
template <>
struct JsonValue<std::uint32_t> {
  static Result<std::uint32_t> read(const JsonNode& node) { return read_u32(node); }
};
template <>
struct JsonValue<std::uint64_t> {
  static Result<std::uint64_t> read(const JsonNode& node) { return read_u64(node); }
};
template <>
struct JsonValue<std::int64_t> {
  static Result<std::int64_t> read(const JsonNode& node) { return read_i64(node); }
};
template <>
struct JsonValue<double> {
  static Result<double> read(const JsonNode& node) { return read_f64(node); }
};
template <>
struct JsonValue<JsonNode> {  // any value, kept as written
  static Result<JsonNode> read(const JsonNode& node) { return node; }
};

template <class Reader>
using JsonReadType = typename std::invoke_result_t<Reader, const JsonNode&>::value_type;

// A JSON array, each element read by `reader`; the first bad element decides the message.
template <class Reader>
auto list_of(Reader reader) {
  return [reader](const JsonNode& node) -> Result<std::vector<JsonReadType<Reader>>> {
    if (node.type != JsonType::array) return fail(invalid_type(node, "a sequence"));
    std::vector<JsonReadType<Reader>> list;
    list.reserve(node.items.size());
    for (const JsonNode& item : node.items) list.push_back(TRY(reader(item)));
    return list;
  };
}

// A JSON object of values read by `reader`; of two equal keys the later value wins (both must
// read).
template <template <class...> class Map = std::map, class Reader>
auto map_of(Reader reader) {
  return [reader](const JsonNode& node) -> Result<Map<std::string, JsonReadType<Reader>>> {
    if (node.type != JsonType::object) return fail(invalid_type(node, "a map"));
    Map<std::string, JsonReadType<Reader>> map;
    for (const JsonMember& member : node.members) map.insert_or_assign(member.key, TRY(reader(member.value)));
    return map;
  };
}

template <class T>
struct JsonValue<std::vector<T>> {
  static Result<std::vector<T>> read(const JsonNode& node) { return list_of(&JsonValue<T>::read)(node); }
};
template <class T>
struct JsonValue<std::map<std::string, T>> {
  static Result<std::map<std::string, T>> read(const JsonNode& node) {
    return map_of<std::map>(&JsonValue<T>::read)(node);
  }
};
template <class T>
struct JsonValue<std::unordered_map<std::string, T>> {
  static Result<std::unordered_map<std::string, T>> read(const JsonNode& node) {
    return map_of<std::unordered_map>(&JsonValue<T>::read)(node);
  }
};

}  // namespace core
