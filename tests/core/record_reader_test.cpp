/*
 * Tests the reading rules of RecordReader through small records. Each reader function builds a
 * RecordReader over a JsonNode, passing the record's name and its field names in writer order. It
 * calls required, optional or defaulted once per field, then finish, which yields the record or
 * the first fault found. A record may be written as an object keyed by field name or as an array
 * of values in that declared order. read_record_text parses text and applies a reader, and list_of
 * and map_of lift a record reader to sequences and maps. Every message ends with the line and
 * column of the fault.
 */
#include "core/json/record_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using namespace core;

namespace {

// Small records shaped like the launcher's own, declared here so that the rules are tested
// apart from any one file format.
struct Player {
  std::string username;
  std::optional<std::string> email;
  std::string provider;
  std::optional<std::string> avatar_url;
};

// The name list fixes the array-form positions, so ["u",null,"p",null] fills username, email,
// provider and avatarUrl in turn. Its length gives the "4 elements" in length errors.
Result<Player> read_player(const JsonNode& node) {
  RecordReader r(node, "Player", {"username", "email", "provider", "avatarUrl"});
  Player p;
  r.required("username", p.username);
  r.optional("email", p.email);
  r.required("provider", p.provider);
  r.optional("avatarUrl", p.avatar_url);
  // finish hands back the filled record only if no field call failed. Otherwise it returns the
  // fault that comes first in the text, not the first one asked for.
  return r.finish(std::move(p));
}

}  // namespace

// With this specialisation, Player fields, vectors of Player and maps to Player can be read by
// required and defaulted without naming read_player, as read_team does below.
template <>
struct core::JsonValue<Player> {
  static Result<Player> read(const JsonNode& node) { return read_player(node); }
};

namespace {

struct Login {
  std::string token;
  Player player;
};

Result<Login> read_login(const JsonNode& node) {
  RecordReader r(node, "Login", {"token", "player"});
  Login l;
  r.required("token", l.token);
  // The third argument passes the field's reader explicitly, instead of relying on
  // JsonValue<Player>.
  r.required("player", l.player, read_player);
  return r.finish(std::move(l));
}

struct Install {
  std::string version;
  std::string executable;
  // Zero is what the record reports when installedAt is absent, as the "absent" and "array of two"
  // rows show.
  std::uint64_t installed_at = 0;
};

Result<Install> read_install(const JsonNode& node) {
  RecordReader r(node, "Install", {"version", "executable", "installedAt"});
  Install i;
  r.required("version", i.version);
  r.required("executable", i.executable);
  r.defaulted("installedAt", i.installed_at);
  return r.finish(std::move(i));
}

// All five fields are defaulted, so each integer row can give a single key and leave the rest out.
struct Numbers {
  std::uint64_t big = 0;
  std::uint8_t small = 0;
  std::uint32_t mid = 0;
  std::int64_t delta = 0;
  bool flag = false;
};

Result<Numbers> read_numbers(const JsonNode& node) {
  RecordReader r(node, "Numbers", {"big", "small", "mid", "delta", "flag"});
  Numbers n;
  r.defaulted("big", n.big);
  r.defaulted("small", n.small);
  r.defaulted("mid", n.mid);
  r.defaulted("delta", n.delta);
  r.defaulted("flag", n.flag);
  return r.finish(n);
}

struct Shelf {
  std::map<std::string, std::string> labels;
  std::vector<std::string> order;
};

Result<Shelf> read_shelf(const JsonNode& node) {
  RecordReader r(node, "Shelf", {"labels", "order"});
  Shelf s;
  r.required("labels", s.labels);
  r.defaulted("order", s.order);
  return r.finish(std::move(s));
}

// Flattens a result into one comparable string: either the error text, or the fields joined by "|"
// with "(none)" for an empty optional.
std::string outcome(const Result<Login>& login) {
  if (!login) return login.error();
  const Player& p = login->player;
  return login->token + "|" + p.username + "|" + p.email.value_or("(none)") + "|" + p.provider + "|" +
         p.avatar_url.value_or("(none)");
}

std::string outcome(const Result<Install>& install) {
  if (!install) return install.error();
  return install->version + "|" + install->executable + "|" + std::to_string(install->installed_at);
}

TEST(RecordReader, ObjectFormFollowsTheConventions) {
  struct Row {
    const char* name;
    const char* text;
    const char* expected;
  };
  // Columns are 1-based. A wrong scalar is reported at its last character: null in "token":null
  // spans columns 10 to 13, so 13. Missing fields are reported at the closing brace: {} gives
  // column 2, and the player object in "missing nested field" closes at column 38. A duplicate is
  // reported at the end of the repeated key: the second "token" ends at column 61. Unknown keys,
  // even repeated ones, are never checked for duplicates.
  const Row rows[] = {
      {"all fields", R"({"token":"t","player":{"username":"u","email":"e","provider":"p","avatarUrl":"a"}})",
       "t|u|e|p|a"},
      {"keys in any order", R"({"player":{"provider":"p","username":"u"},"token":"t"})", "t|u|(none)|p|(none)"},
      {"unknown keys skipped", R"({"x":[1,{"y":2}],"token":"t","player":{"username":"u","provider":"p","z":0}})",
       "t|u|(none)|p|(none)"},
      {"repeated unknown key ignored", R"({"x":1,"token":"t","x":2,"player":{"username":"u","provider":"p"}})",
       "t|u|(none)|p|(none)"},
      {"null for optional fields", R"({"token":"t","player":{"username":"u","email":null,"provider":"p","avatarUrl":null}})",
       "t|u|(none)|p|(none)"},
      {"empty values kept", R"({"token":"","player":{"username":"","provider":""}})", "||(none)||(none)"},
      {"empty object", R"({})", "missing field `token` at line 1 column 2"},
      {"missing nested field", R"({"token":"t","player":{"username":"u"}})",
       "missing field `provider` at line 1 column 38"},
      {"repeated known key",
       R"({"token":"a","player":{"username":"u","provider":"p"},"token":"b"})",
       "duplicate field `token` at line 1 column 61"},
      {"repeated nested key", R"({"token":"t","player":{"username":"u","username":"v","provider":"p"}})",
       "duplicate field `username` at line 1 column 48"},
      {"null for a required field", R"({"token":null,"player":{"username":"u","provider":"p"}})",
       "invalid type: null, expected a string at line 1 column 13"},
      {"wrong type for a field", R"({"token":5,"player":{"username":"u","provider":"p"}})",
       "invalid type: integer `5`, expected a string at line 1 column 10"},
      {"wrong type for an optional field", R"({"token":"t","player":{"username":"u","provider":"p","email":true}})",
       "invalid type: boolean `true`, expected a string at line 1 column 65"},
      {"record given as a string", R"("token")", "invalid type: string, expected struct Login at line 1 column 7"},
      {"nested record given as a number", R"({"token":"t","player":7})",
       "invalid type: integer `7`, expected struct Player at line 1 column 23"},
      {"nested record given as null", R"({"token":"t","player":null})",
       "invalid type: null, expected struct Player at line 1 column 26"},
      {"trailing data", R"({"token":"t","player":{"username":"u","provider":"p"}} x)",
       "trailing characters at line 1 column 56"},
  };
  for (const Row& row : rows) EXPECT_EQ(outcome(read_record_text(row.text, read_login)), row.expected) << row.name;
}

// Faults are ranked by position in the text. In {"player":{},"token":5} the player closes at
// column 12, before the bad 5 at column 22. So the missing username wins, even though read_login
// asks for token first. When several faults share a column, as both missing fields do at the
// closing brace (column 7) of {"x":1}, declaration order decides.
TEST(RecordReader, FirstFaultInTheDocumentWins) {
  struct Row {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      // The player's fault comes first in the text although the token is read first.
      {"nested fault before a later bad field", R"({"player":{},"token":5})",
       "missing field `username` at line 1 column 12"},
      {"bad value before its duplicate", R"({"token":5,"token":"t"})",
       "invalid type: integer `5`, expected a string at line 1 column 10"},
      {"duplicate before a later bad value", R"({"token":"t","token":"u","player":5})",
       "duplicate field `token` at line 1 column 20"},
      {"bad value before a missing field", R"({"player":{"username":1}})",
       "invalid type: integer `1`, expected a string at line 1 column 23"},
      {"missing fields in declaration order", R"({"x":1})", "missing field `token` at line 1 column 7"},
  };
  for (const Row& row : rows) EXPECT_EQ(outcome(read_record_text(row.text, read_login)), row.expected) << row.name;
}

// Array elements are matched to the declared names by position. Optional fields still take a slot,
// so ["u",null,"p"] is too short. A short array is reported at its closing bracket, and an extra
// element at its first character: the 3 at column 27. Elements are read in order, so a bad first
// element is reported before the extra elements are noticed.
TEST(RecordReader, ArrayFormTakesValuesInWriterOrder) {
  struct Row {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"full", R"(["t",["u","e","p","a"]])", "t|u|e|p|a"},
      {"nulls for optional fields", R"(["t",["u",null,"p",null]])", "t|u|(none)|p|(none)"},
      {"mixed forms", R"({"token":"t","player":["u",null,"p",null]})", "t|u|(none)|p|(none)"},
      {"required field short", R"(["t",["u"]])",
       "invalid length 1, expected struct Player with 4 elements at line 1 column 10"},
      {"optional field short", R"(["t",["u",null,"p"]])",
       "invalid length 3, expected struct Player with 4 elements at line 1 column 19"},
      {"outer record short", R"(["t"])", "invalid length 1, expected struct Login with 2 elements at line 1 column 5"},
      {"empty", R"([])", "invalid length 0, expected struct Login with 2 elements at line 1 column 2"},
      {"too long", R"(["t",["u",null,"p",null], 3])", "trailing characters at line 1 column 27"},
      {"wrong element type", R"(["t",["u",null,5,null]])",
       "invalid type: integer `5`, expected a string at line 1 column 16"},
      {"element fault before extra elements", R"([1,["u",null,"p",null],2])",
       "invalid type: integer `1`, expected a string at line 1 column 2"},
  };
  for (const Row& row : rows) EXPECT_EQ(outcome(read_record_text(row.text, read_login)), row.expected) << row.name;
}

// Only a missing key takes the default. An explicit null is a value of the wrong type. In array
// form, a trailing defaulted element may be left off, so two or three elements read, while the
// length message still counts all three. One element fails because executable is required.
TEST(RecordReader, DefaultedFieldsTakeTheirDefaultOnlyWhenAbsent) {
  struct Row {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"present", R"({"version":"1.0","executable":"bin/game","installedAt":1700000000000})",
       "1.0|bin/game|1700000000000"},
      {"absent", R"({"version":"1.0","executable":"bin/game"})", "1.0|bin/game|0"},
      {"null", R"({"version":"1.0","executable":"bin/game","installedAt":null})",
       "invalid type: null, expected u64 at line 1 column 59"},
      {"array of two", R"(["1.0","bin/game"])", "1.0|bin/game|0"},
      {"array of three", R"(["1.0","bin/game",5])", "1.0|bin/game|5"},
      {"array of four", R"(["1.0","bin/game",5,6])", "trailing characters at line 1 column 21"},
      {"array of one", R"(["1.0"])", "invalid length 1, expected struct Install with 3 elements at line 1 column 7"},
      {"missing executable", R"({"version":"1.0"})", "missing field `executable` at line 1 column 17"},
  };
  for (const Row& row : rows) EXPECT_EQ(outcome(read_record_text(row.text, read_install)), row.expected) << row.name;
}

// A number is an integer only when written without a fraction or exponent, so -0 is the integer 0
// but -0.0, -0e0 and 1e2 are floating point. A negative or too-large integer for the target type
// is an "invalid value". 18446744073709551616 does not fit any 64-bit integer and is reported as
// floating point. 9223372036854775808 still fits u64, so for i64 it is an out-of-range integer.
// Containers are reported at their opening bracket, column 8 in {"big":[5]}.
TEST(RecordReader, IntegersMustBeWholeAndInRange) {
  struct Row {
    const char* text;
    const char* expected;  // empty when the record reads
  };
  const Row rows[] = {
      {R"({"big":18446744073709551615})", ""},
      {R"({"big":0})", ""},
      {R"({"big":-0})", ""},  // an integer, written without fraction or exponent
      {R"({"big":-0.0})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 11"},
      {R"({"big":-0e0})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 11"},
      {R"({"big":1.0})", "invalid type: floating point `1.0`, expected u64 at line 1 column 10"},
      {R"({"big":1e2})", "invalid type: floating point `100.0`, expected u64 at line 1 column 10"},
      {R"({"big":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 10"},
      {R"({"big":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 9"},
      {R"({"big":18446744073709551616})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 27"},
      {R"({"big":"5"})", "invalid type: string, expected u64 at line 1 column 10"},
      {R"({"big":true})", "invalid type: boolean `true`, expected u64 at line 1 column 11"},
      {R"({"big":[5]})", "invalid type: sequence, expected u64 at line 1 column 8"},
      {R"({"big":{}})", "invalid type: map, expected u64 at line 1 column 8"},
      {R"({"small":255})", ""},
      {R"({"small":-0})", ""},
      {R"({"small":-0.0})", "invalid type: floating point `-0.0`, expected u8 at line 1 column 13"},
      {R"({"small":256})", "invalid value: integer `256`, expected u8 at line 1 column 12"},
      {R"({"small":-1})", "invalid value: integer `-1`, expected u8 at line 1 column 11"},
      {R"({"mid":4294967295})", ""},
      {R"({"mid":-0})", ""},
      {R"({"mid":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
      {R"({"delta":-9223372036854775808})", ""},
      {R"({"delta":-0})", ""},
      {R"({"delta":-0E+0})", "invalid type: floating point `-0.0`, expected i64 at line 1 column 14"},
      {R"({"delta":9223372036854775807})", ""},
      {R"({"delta":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 28"},
      {R"({"delta":-1.0})", "invalid type: floating point `-1.0`, expected i64 at line 1 column 13"},
      {R"({"flag":1})", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
  };
  for (const Row& row : rows) {
    const auto numbers = read_record_text(row.text, read_numbers);
    // An empty expected string means the record read without error.
    EXPECT_EQ(numbers ? std::string() : numbers.error(), row.expected) << "text: " << row.text;
  }
  const auto read = read_record_text(
      R"({"big":18446744073709551615,"small":255,"mid":7,"delta":-9223372036854775808,"flag":true})",
      read_numbers);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->big, 18446744073709551615u);
  EXPECT_EQ(read->small, 255);
  EXPECT_EQ(read->mid, 7u);
  EXPECT_EQ(read->delta, INT64_MIN);
  EXPECT_TRUE(read->flag);
  // -0 stores plain 0 in every integer width, signed or not.
  const auto zeros = read_record_text(R"({"big":-0,"small":-0,"mid":-0,"delta":-0})", read_numbers);
  ASSERT_TRUE(zeros.has_value()) << zeros.error();
  EXPECT_EQ(zeros->big, 0u);
  EXPECT_EQ(zeros->small, 0);
  EXPECT_EQ(zeros->mid, 0u);
  EXPECT_EQ(zeros->delta, 0);
}

// For a repeated key the later value is kept, but every value is still read and checked. In
// "duplicate still read", the first value 5 fails even though "3" would replace it. Keys may be
// any text, including empty. order is defaulted, so the one-element array form fills only labels.
TEST(RecordReader, MapFieldsAreObjectsWhoseLaterDuplicateWins) {
  struct Row {
    const char* name;
    const char* text;
    const char* expected;  // the labels as k=v pairs, or the message
  };
  const Row rows[] = {
      {"plain", R"({"labels":{"b":"2","a":"1"}})", "a=1,b=2,"},
      {"empty", R"({"labels":{}})", ""},
      {"later duplicate wins", R"({"labels":{"a":"1","a":"3"}})", "a=3,"},
      {"any key text", R"({"labels":{"":"","x y/..":"z"}})", "=,x y/..=z,"},
      {"duplicate still read", R"({"labels":{"a":5,"a":"3"}})",
       "invalid type: integer `5`, expected a string at line 1 column 16"},
      {"value not a string", R"({"labels":{"a":"1","b":null}})",
       "invalid type: null, expected a string at line 1 column 27"},
      {"not an object", R"({"labels":["a"]})", "invalid type: sequence, expected a map at line 1 column 11"},
      {"null", R"({"labels":null})", "invalid type: null, expected a map at line 1 column 14"},
      {"one-element array form", R"([{"a":"1"}])", "a=1,"},
  };
  for (const Row& row : rows) {
    const auto shelf = read_record_text(row.text, read_shelf);
    std::string got;
    if (shelf) {
      // std::map iterates keys in sorted order, which is why "plain" gives "a=1,b=2," although b
      // is written first.
      for (const auto& [key, value] : shelf->labels) got += key + "=" + value + ",";
    } else {
      got = shelf.error();
    }
    EXPECT_EQ(got, row.expected) << row.name;
  }
}

// Each list element may use either the object or the array form on its own. A map where a list is
// expected is reported at its opening brace, column 1. map_of takes the container template as its
// argument, here std::unordered_map.
TEST(RecordReader, ListsAndUnorderedMapsOfRecords) {
  const auto players = read_record_text(R"([{"username":"a","provider":"p"},["b",null,"q",null]])",
                                        list_of(read_player));
  ASSERT_TRUE(players.has_value()) << players.error();
  ASSERT_EQ(players->size(), 2u);
  EXPECT_EQ((*players)[1].username, "b");

  const auto bad = read_record_text(R"([{"username":"a","provider":"p"},{"username":"b"}])", list_of(read_player));
  EXPECT_EQ(bad.error(), "missing field `provider` at line 1 column 49");
  EXPECT_EQ(read_record_text(R"({})", list_of(read_player)).error(),
            "invalid type: map, expected a sequence at line 1 column 1");

  const auto by_id = read_record_text(R"({"x":["1","bin/x"],"y":{"version":"2","executable":"bin/y","installedAt":9}})",
                                      map_of<std::unordered_map>(read_install));
  ASSERT_TRUE(by_id.has_value()) << by_id.error();
  EXPECT_EQ(by_id->at("y").installed_at, 9u);
  EXPECT_EQ(by_id->at("x").executable, "bin/x");
}

// Through JsonValue<Player>, a std::vector<Player> and a std::map<std::string, Player> read with
// plain required and defaulted. A fault deep inside a nested element still carries its own column,
// 52 for the email's 3.
TEST(RecordReader, RecordsPluggedIntoJsonValueNestInListsAndMaps) {
  struct Team {
    std::vector<Player> players;
    std::map<std::string, Player> by_name;
  };
  const auto read_team = [](const JsonNode& node) -> Result<Team> {
    RecordReader r(node, "Team", {"players", "byName"});
    Team t;
    r.required("players", t.players);
    r.defaulted("byName", t.by_name);
    return r.finish(std::move(t));
  };
  const auto team = read_record_text(R"({"players":[["a",null,"p",null]],"byName":{"b":["b",null,"q",null]}})",
                                     read_team);
  ASSERT_TRUE(team.has_value()) << team.error();
  EXPECT_EQ(team->players.at(0).username, "a");
  EXPECT_EQ(team->by_name.at("b").provider, "q");
  EXPECT_EQ(read_record_text(R"({"players":[{"username":"a","provider":"p","email":3}]})", read_team).error(),
            "invalid type: integer `3`, expected a string at line 1 column 52");
}

// Each element goes through the string reader. null is a type fault, not an empty list.
TEST(RecordReader, ListFieldsUseTheElementReader) {
  const auto shelf = read_record_text(R"({"labels":{},"order":["b","a"]})", read_shelf);
  ASSERT_TRUE(shelf.has_value()) << shelf.error();
  EXPECT_EQ(shelf->order, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(read_record_text(R"({"labels":{},"order":["b",1]})", read_shelf).error(),
            "invalid type: integer `1`, expected a string at line 1 column 27");
  EXPECT_EQ(read_record_text(R"({"labels":{},"order":null})", read_shelf).error(),
            "invalid type: null, expected a sequence at line 1 column 25");
}

// Text that does not parse fails before any reader runs. Empty input reports column 0.
TEST(RecordReader, SyntaxFaultsComeFromTheParser) {
  EXPECT_EQ(read_record_text("", read_login).error(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(read_record_text("{\"token\":\"t\",}", read_login).error(), "trailing comma at line 1 column 14");
}

}  // namespace
