// A JSON value as written: objects keep every (key, value) pair in document order, duplicates
// included, numbers keep their kind, and every value knows where it stands in the text. Record
// readers need all three to refuse a repeated key and to say where a fault is; nlohmann's DOM
// silently keeps the last duplicate and forgets positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace core {

enum class JsonType { null, boolean, signed_integer, unsigned_integer, floating, string, array, object };

// Lines count from 1; columns count bytes from 1 within the line. Column 0 means "before the
// first byte of the line", which is where an empty text ends.
struct JsonPosition {
  std::size_t line = 1;
  std::size_t column = 0;
  friend bool operator==(const JsonPosition&, const JsonPosition&) = default;
};

// "<message> at line L column C", the one shape of every reader message.
std::string json_message_at(std::string_view message, JsonPosition position);

struct JsonMember;

struct JsonNode {
  JsonType type = JsonType::null;
  bool boolean = false;
  // Non-negative integers ("-0" among them, as 0) arrive as unsigned_integer, negative ones as
  // signed_integer; a number with a fraction or an exponent ("3.0", "-0.0", "1e2"), or one beyond
  // 64 bits, is floating.
  std::int64_t signed_integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  std::vector<JsonNode> items;      // array elements
  std::vector<JsonMember> members;  // object members in document order, duplicates kept
  JsonPosition first;               // the value's first byte
  JsonPosition last;                // the value's last byte
};

struct JsonMember {
  std::string key;
  JsonPosition key_last;  // the closing quote of the key
  JsonNode value;
};

// Parses exactly one JSON value surrounded by nothing but white space. Messages follow the
// familiar serde_json wording with the position, e.g. "trailing characters at line 1 column 5".
// Nesting deeper than 128 arrays or objects is refused ("recursion limit exceeded").
Result<JsonNode> parse_json_tree(std::string_view text);

// The members an object keeps when of two equal keys the later value wins: one per distinct key,
// in ascending byte order of the keys, each naming the key's first and last member by index.
// n log n key comparisons, however many keys repeat.
struct KeptMember {
  std::size_t first = 0;
  std::size_t last = 0;
};
std::vector<KeptMember> kept_members(const JsonNode& object);

// Any JSON value as a plain DOM; of two equal keys in one object the later value wins, at the
// place of the first. Linear in the size of the text, apart from the sorting of kept_members.
Result<Json> parse_json(std::string_view text);
Json to_json(const JsonNode& node);

}  // namespace core
