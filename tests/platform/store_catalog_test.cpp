#include "platform/store_catalog.hpp"

#include <gtest/gtest.h>

#include "support/repeated_keys.hpp"

using namespace core;
using namespace platform;

namespace {

TEST(ReadCatalog, RewritesAnyValueWithSortedMembers) {
  struct Row {
    const char* text;
    std::string written;  // compact JSON, or the reader's message
  };
  const Row rows[] = {
      {"null", "null"},
      {" [1, \"two\", true] ", R"([1,"two",true])"},
      {R"({"tiers":[{"price":499,"id":"plus"}],"products":{"qhr":{"z":1,"a":2}},"currency":"EUR"})",
       R"({"currency":"EUR","products":{"qhr":{"a":2,"z":1}},"tiers":[{"id":"plus","price":499}]})"},
      {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":3})"},  // the later duplicate wins
      {R"({"b":{"y":1,"x":2,"y":3},"a":[{"k":1,"j":0,"k":2}],"b":{"z":0,"c":1},"a":[{"k":3}]})",
       R"({"a":[{"k":3}],"b":{"c":1,"z":0}})"},  // nested too, the later object replacing the whole earlier one
      {R"({"B":1,"a":2,"_":3,"é":4,"10":5,"9":6})", R"({"10":5,"9":6,"B":1,"_":3,"a":2,"é":4})"},  // byte order
      {"[1.0, 1e2, 0.1, -0, -0.0, -0e0, 12345678901234567890, -9223372036854775808]",
       "[1.0,100.0,0.1,0,-0.0,-0.0,12345678901234567890,-9223372036854775808]"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Row& row : rows) {
    const auto catalog = read_catalog(row.text);
    EXPECT_EQ(catalog ? to_json_text(*catalog) : catalog.error(), row.written) << row.text;
  }
}

// The re-written catalogue is what nlohmann's sorted DOM makes of it: members in byte order of
// their keys, the later of two equal keys winning.
TEST(ReadCatalog, MatchesNlohmannsSortedReadingOfManyRepeatedKeys) {
  const std::string text = test_json::object_of_repeated_keys();
  const auto catalog = read_catalog(text);
  ASSERT_TRUE(catalog.has_value()) << catalog.error();
  EXPECT_EQ(catalog->size(), test_json::distinct_keys_of_repeated_object);
  EXPECT_EQ(to_json_text(*catalog), nlohmann::json::parse(text).dump());
}

}  // namespace
