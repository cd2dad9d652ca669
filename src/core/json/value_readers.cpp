/*
 * Reads one parsed JSON node as a C++ scalar, and words the errors that every reader here and in
 * the header shares. A failed read builds its message from invalid_type or invalid_value, which
 * join describe_json_value's naming of the node with fault_position's place in the text. A node of
 * the wrong kind is an invalid type, while a number of the right kind but outside the target's
 * range is an invalid value.
 */
#include "core/json/value_readers.hpp"

#include <charconv>
#include <limits>

namespace core {

namespace {

// serde prints floats with at least one decimal place: 100.0, 1.5.
std::string float_text(double value) {
  // to_chars writes the shortest text that reads back as the same double; if it fails, the text
  // stays empty.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // Text with a point, an exponent or the "n" of inf and nan is left alone; 100 becomes "100" and
  // then "100.0", while 1.5 stays "1.5".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

template <class Unsigned>
Result<Unsigned> read_unsigned(const JsonNode& node, std::string_view expected) {
  if (node.type == JsonType::unsigned_integer) {
    // For u8, an unsigned 300 is above 255, so it is an invalid value and not a type error.
    if (node.unsigned_integer > std::numeric_limits<Unsigned>::max()) return fail(invalid_value(node, expected));
    return static_cast<Unsigned>(node.unsigned_integer);
  }
  // A signed integer is still a number, so it is an invalid value, as -1 is for u64. A float,
  // string or container falls through to invalid type.
  if (node.type == JsonType::signed_integer) return fail(invalid_value(node, expected));
  return fail(invalid_type(node, expected));
}

}  // namespace

std::string describe_json_value(const JsonNode& node) {
  switch (node.type) {
    case JsonType::null: return "null";
    case JsonType::boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
    case JsonType::signed_integer: return "integer `" + std::to_string(node.signed_integer) + "`";
    case JsonType::unsigned_integer: return "integer `" + std::to_string(node.unsigned_integer) + "`";
    case JsonType::floating: return "floating point `" + float_text(node.floating) + "`";
    case JsonType::string: return "string";
    case JsonType::array: return "sequence";
    case JsonType::object: return "map";
  }
  // Reached only for a type value outside the listed cases.
  return "value";
}

JsonPosition fault_position(const JsonNode& node) {
  return node.type == JsonType::array || node.type == JsonType::object ? node.first : node.last;
}

std::string invalid_type(const JsonNode& node, std::string_view expected) {
  return json_message_at("invalid type: " + describe_json_value(node) + ", expected " + std::string(expected),
                         fault_position(node));
}

std::string invalid_value(const JsonNode& node, std::string_view expected) {
  return json_message_at("invalid value: " + describe_json_value(node) + ", expected " + std::string(expected),
                         fault_position(node));
}

Result<std::string> read_string(const JsonNode& node) {
  if (node.type != JsonType::string) return fail(invalid_type(node, "a string"));
  return node.string;
}

Result<bool> read_bool(const JsonNode& node) {
  if (node.type != JsonType::boolean) return fail(invalid_type(node, "a boolean"));
  return node.boolean;
}

Result<std::uint8_t> read_u8(const JsonNode& node) { return read_unsigned<std::uint8_t>(node, "u8"); }
Result<std::uint32_t> read_u32(const JsonNode& node) { return read_unsigned<std::uint32_t>(node, "u32"); }
Result<std::uint64_t> read_u64(const JsonNode& node) { return read_unsigned<std::uint64_t>(node, "u64"); }

Result<std::int64_t> read_i64(const JsonNode& node) {
  if (node.type == JsonType::signed_integer) return node.signed_integer;
  if (node.type == JsonType::unsigned_integer) {
    // An unsigned 9223372036854775808 is one above the i64 maximum, so it is refused as an invalid
    // value.
    if (node.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(invalid_value(node, "i64"));
    return static_cast<std::int64_t>(node.unsigned_integer);
  }
  return fail(invalid_type(node, "i64"));
}

Result<double> read_f64(const JsonNode& node) {
  switch (node.type) {
    case JsonType::floating: return node.floating;
    case JsonType::unsigned_integer: return static_cast<double>(node.unsigned_integer);
    case JsonType::signed_integer: return static_cast<double>(node.signed_integer);
    default: return fail(invalid_type(node, "f64"));
  }
}

}  // namespace core
