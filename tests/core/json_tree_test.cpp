/*
 * Tests two JSON readers. parse_json_tree builds a tree that keeps every object member in order,
 * duplicates included, and records the line and column where each value starts and ends; on
 * failure it returns a message naming the fault and its position. parse_json builds a Json value
 * in which a repeated key keeps its first place and its last value, checked both against written
 * expectations and against Json::parse of the same text.
 */
#include "core/json/json_tree.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/repeated_keys.hpp"

using namespace core;

namespace {

// Folds both outcomes into one string, so a text that wrongly parses fails the message comparison
// visibly as "(parsed)".
std::string error_of(std::string_view text) {
  const auto tree = parse_json_tree(text);
  return tree ? std::string("(parsed)") : tree.error();
}

TEST(JsonTree, SyntaxFaultsUseTheFamiliarWordsAndPositions) {
  struct Row {
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"[1]]", "trailing characters at line 1 column 4"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"12x", "trailing characters at line 1 column 3"},
      {"\"a\" \"b", "trailing characters at line 1 column 5"},
      {"{\n  ]", "key must be a string at line 2 column 3"},
      {"\n  ]", "expected value at line 2 column 3"},
      {"NaN", "expected value at line 1 column 1"},
      {"/* note */ 1", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":[1,2}", "expected `,` or `]` at line 1 column 10"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":}", "expected value at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\qb\"", "invalid escape at line 1 column 4"},
      {std::string("\"a\x01\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 7"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"{\"k\xC3\":1}", "invalid unicode code point at line 1 column 5"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"[nul]", "expected ident at line 1 column 5"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"[1, 00]", "invalid number at line 1 column 6"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e999", "number out of range at line 1 column 5"},
      {"[-1e999]", "number out of range at line 1 column 7"},
      {"{\"a\":\n  {\"b\": [true, fals]}}", "expected ident at line 2 column 20"},
  };
  // Printing the text names the failing row, since all rows share one assertion.
  for (const Row& row : rows) EXPECT_EQ(error_of(row.text), row.message) << "text: " << row.text;
}

TEST(JsonTree, RefusesNestingDeeperThanTheLimit) {
  // 128 nested arrays are accepted; the 129th opening bracket, at column 129, is the first past
  // the limit.
  const std::string allowed = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse_json_tree(allowed).has_value());
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_EQ(error_of(too_deep), "recursion limit exceeded at line 1 column 129");
  // A long text of brackets stops at the limit instead of exhausting the stack.
  EXPECT_EQ(error_of(std::string(200000, '{')), "key must be a string at line 1 column 2");
  // Same position as the 129-deep case: the depth check fires on the 129th bracket however many
  // follow.
  EXPECT_EQ(error_of(std::string(200000, '[')), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonTree, TellsNumberKindsApart) {
  struct Row {
    const char* text;
    JsonType type;
  };
  // Integers from 0 to 2^64 − 1 are unsigned and negatives down to −2^63 signed; "-0" counts as
  // unsigned 0; a fraction or exponent makes the number floating even when its value is whole, and
  // one step past either integer range falls back to floating instead of failing.
  const Row rows[] = {
      {"5", JsonType::unsigned_integer},
      {"0", JsonType::unsigned_integer},
      {"18446744073709551615", JsonType::unsigned_integer},
      {"-1", JsonType::signed_integer},
      {"-0", JsonType::unsigned_integer},
      {"-0.0", JsonType::floating},
      {"-0e0", JsonType::floating},
      {"-0E+0", JsonType::floating},
      {"-9223372036854775808", JsonType::signed_integer},
      {"3.0", JsonType::floating},
      {"1e2", JsonType::floating},
      {"1E-2", JsonType::floating},
      {"18446744073709551616", JsonType::floating},
      {"-9223372036854775809", JsonType::floating},
  };
  for (const Row& row : rows) {
    const auto tree = parse_json_tree(row.text);
    ASSERT_TRUE(tree.has_value()) << row.text << ": " << tree.error();
    EXPECT_EQ(tree->type, row.type) << "text: " << row.text;
  }
  // Only the field matching type holds the value, read directly here.
  EXPECT_EQ(parse_json_tree("18446744073709551615")->unsigned_integer, 18446744073709551615u);
  EXPECT_EQ(parse_json_tree("-42")->signed_integer, -42);
  EXPECT_EQ(parse_json_tree("-0")->unsigned_integer, 0u);
  EXPECT_DOUBLE_EQ(parse_json_tree("1e2")->floating, 100.0);
}

TEST(JsonTree, KeepsEveryMemberInOrderWithDuplicates) {
  // Both "b" members survive in source order; the escaped key becomes the two UTF-8 bytes checked
  // at the end.
  const auto tree = parse_json_tree(R"({"b":1,"a":"x","b":[true,null],"\u00e9":{}})");
  ASSERT_TRUE(tree.has_value()) << tree.error();
  ASSERT_EQ(tree->type, JsonType::object);
  ASSERT_EQ(tree->members.size(), 4u);
  EXPECT_EQ(tree->members[0].key, "b");
  EXPECT_EQ(tree->members[0].value.unsigned_integer, 1u);
  EXPECT_EQ(tree->members[1].key, "a");
  EXPECT_EQ(tree->members[1].value.string, "x");
  EXPECT_EQ(tree->members[2].key, "b");
  ASSERT_EQ(tree->members[2].value.items.size(), 2u);
  EXPECT_EQ(tree->members[2].value.items[0].type, JsonType::boolean);
  EXPECT_TRUE(tree->members[2].value.items[0].boolean);
  EXPECT_EQ(tree->members[2].value.items[1].type, JsonType::null);
  EXPECT_EQ(tree->members[3].key, "\xC3\xA9");
  EXPECT_EQ(tree->members[3].value.type, JsonType::object);
}

TEST(JsonTree, RecordsWhereEachValueStands) {
  //                                  1         2         3
  //                         123456789012345678901234567890123
  const std::string text = "{\"name\": \"a\\\"b\", \"list\": [1, -2.5e1,\n"
                           "  true], \"n\" : null}";
  // first and last are inclusive positions of a value's first and last source bytes: the lone
  // digit 1 starts and ends at column 27, and "a\"b" spans columns 10 to 15, both quotes and the
  // escape counted as written.
  const auto tree = parse_json_tree(text);
  ASSERT_TRUE(tree.has_value()) << tree.error();
  EXPECT_EQ(tree->first, (JsonPosition{1, 1}));
  EXPECT_EQ(tree->last, (JsonPosition{2, 20}));

  const JsonMember& name = tree->members[0];
  // A member records where its key ends, at the key's closing quote, column 7.
  EXPECT_EQ(name.key_last, (JsonPosition{1, 7}));
  EXPECT_EQ(name.value.string, "a\"b");
  EXPECT_EQ(name.value.first, (JsonPosition{1, 10}));
  EXPECT_EQ(name.value.last, (JsonPosition{1, 15}));

  const JsonNode& list = tree->members[1].value;
  EXPECT_EQ(list.first, (JsonPosition{1, 26}));
  EXPECT_EQ(list.last, (JsonPosition{2, 7}));
  EXPECT_EQ(list.items[0].first, (JsonPosition{1, 27}));
  EXPECT_EQ(list.items[0].last, (JsonPosition{1, 27}));
  EXPECT_EQ(list.items[1].first, (JsonPosition{1, 30}));
  EXPECT_EQ(list.items[1].last, (JsonPosition{1, 35}));
  EXPECT_EQ(list.items[2].first, (JsonPosition{2, 3}));
  EXPECT_EQ(list.items[2].last, (JsonPosition{2, 6}));

  const JsonMember& n = tree->members[2];
  EXPECT_EQ(n.key_last, (JsonPosition{2, 12}));
  EXPECT_EQ(n.value.first, (JsonPosition{2, 16}));
  EXPECT_EQ(n.value.last, (JsonPosition{2, 19}));
}

TEST(JsonTree, AllowsWhiteSpaceAroundTheValue) {
  // Space, tab, carriage return and line feed are all skipped before and after the root value.
  const auto tree = parse_json_tree(" \t\r\n\"x\" \n\t");
  ASSERT_TRUE(tree.has_value()) << tree.error();
  EXPECT_EQ(tree->string, "x");
}

TEST(JsonTree, DecodesEscapesInStringsAndKeys) {
  const auto tree = parse_json_tree(R"({"\u0041\n":"\ud83d\ude00\/\\"})");
  ASSERT_TRUE(tree.has_value()) << tree.error();
  EXPECT_EQ(tree->members[0].key, "A\n");
  EXPECT_EQ(tree->members[0].value.string, "\xF0\x9F\x98\x80/\\");
}

TEST(JsonDom, LaterDuplicateKeyWins) {
  // Both the top-level "a" and the nested "c" take their later values, and "a" stays ahead of "b".
  const auto dom = parse_json(R"({"a":1,"b":{"c":true,"c":false},"a":[2]})");
  ASSERT_TRUE(dom.has_value()) << dom.error();
  EXPECT_EQ(to_json_text(*dom), R"({"a":[2],"b":{"c":false}})");
}

// The DOM keeps what nlohmann's own insertions would give: each key at the place of its first
// member, with the value of its last.
TEST(JsonDom, DuplicateKeysOrderAndValuesMatchNlohmannsOwnReading) {
  struct Row {
    const char* text;
    const char* written;
  };
  // Worked row: in {"b":1,"a":2,"c":3,"a":4,"b":5} b keeps the first slot with value 5, a the
  // second with 4, and c stays third with 3.
  const Row rows[] = {
      {"{}", "{}"},
      {R"({"b":1,"a":2,"c":3})", R"({"b":1,"a":2,"c":3})"},
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {R"({"a":1,"a":2,"a":3})", R"({"a":3})"},
      {R"({"b":1,"a":2,"c":3,"a":4,"b":5})", R"({"b":5,"a":4,"c":3})"},
      {R"({"a":null,"b":true,"a":"s"})", R"({"a":"s","b":true})"},
      {R"({"a":{"k":1},"a":{"j":2}})", R"({"a":{"j":2}})"},  // the later object replaces, no merge
      {R"({"":1,"é":2,"":3,"e":4})", R"({"":3,"é":2,"e":4})"},
      {R"({"x":1,"a":{"k":1},"x":{"y":[1,{"z":1,"z":2}]}})", R"({"x":{"y":[1,{"z":2}]},"a":{"k":1}})"},
      {R"([{"k":1,"k":2},{"k":3},{"k":4,"j":5,"k":6}])", R"([{"k":2},{"k":3},{"k":6,"j":5}])"},
  };
  for (const Row& row : rows) {
    const auto dom = parse_json(row.text);
    ASSERT_TRUE(dom.has_value()) << row.text << ": " << dom.error();
    EXPECT_EQ(to_json_text(*dom), row.written) << row.text;
    // Comparing with Json::parse checks the DOM against the library's own reading, not only
    // against the written row.
    EXPECT_EQ(to_json_text(*dom), to_json_text(Json::parse(row.text))) << row.text;
  }

  // Thousands of members over a few hundred keys, some holding objects with repeats of their own.
  const std::string text = test_json::object_of_repeated_keys();
  const auto dom = parse_json(text);
  ASSERT_TRUE(dom.has_value()) << dom.error();
  // size() counts distinct keys, because each repeat replaces the value already stored under its
  // key.
  EXPECT_EQ(dom->size(), test_json::distinct_keys_of_repeated_object);
  EXPECT_EQ(to_json_text(*dom), to_json_text(Json::parse(text)));
}

TEST(JsonDom, KeepsNumberKindsAndReportsFaults) {
  // 1, -1 and 1.5 keep their unsigned, signed and floating kinds through the DOM, so writing it
  // back gives the text unchanged.
  const auto dom = parse_json(R"([1,-1,1.5,"s",null])");
  ASSERT_TRUE(dom.has_value()) << dom.error();
  EXPECT_TRUE((*dom)[0].is_number_unsigned());
  EXPECT_TRUE((*dom)[1].is_number_integer());
  EXPECT_TRUE((*dom)[2].is_number_float());
  EXPECT_EQ(to_json_text(*dom), R"([1,-1,1.5,"s",null])");
  // The DOM reader reports the trailing comma with the same wording and position as the tree
  // reader.
  EXPECT_EQ(parse_json("[1,]").error(), "trailing comma at line 1 column 4");
}

}  // namespace
