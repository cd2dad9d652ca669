// Reading the platform's answers to the session exchange and the entitlements request.
#include <gtest/gtest.h>

#include "platform/entitlements.hpp"
#include "platform/sign_in_exchange.hpp"

using namespace core;
using namespace platform;

namespace {

// The body may be an object or a positional array. Unknown fields are ignored and surrounding
// spaces are kept in the result, but a token or username that is blank after trimming white space,
// including wide spaces, is refused. Parse errors give a position, and an empty body reports
// column 0.
TEST(ParseSessionResponse, ReadsLenientlyAndRefusesBlankNames) {
  struct Row {
    std::string body;
    std::string outcome;  // "token|username" or the error
  };
  // In the missing-provider row the inner object closes at column 39, which is where the missing
  // field is reported.
  const Row rows[] = {
      {R"({"token":"t","session":{"username":"u","provider":"qhr"}})", "t|u"},
      {R"({"session":{"provider":"qhr","username":" u ","x":1},"token":" t ","more":true})", " t | u "},
      {R"(["t",["u","e@x","discord","https://a/b.png"]])", "t|u"},
      {R"({"token":"t","session":{"username":" \u3000 ","provider":"qhr"}})", "The platform returned an empty session."},
      {R"({"token":"\t","session":{"username":"u","provider":"qhr"}})", "The platform returned an empty session."},
      {R"({"token":"","session":{"username":"","provider":""}})", "The platform returned an empty session."},
      {R"({"token":"t"})", "The platform returned an invalid session: missing field `session` at line 1 column 13"},
      {R"({"token":"t","token":"t","session":{"username":"u","provider":"p"}})",
       "The platform returned an invalid session: duplicate field `token` at line 1 column 20"},
      {R"({"token":"t","session":{"username":"u"}})",
       "The platform returned an invalid session: missing field `provider` at line 1 column 39"},
      {"[]", "The platform returned an invalid session: invalid length 0, expected struct SessionResponse with 2 "
             "elements at line 1 column 2"},
      {"\"text\"", "The platform returned an invalid session: invalid type: string, expected struct SessionResponse "
                   "at line 1 column 6"},
      {"<html>oops</html>", "The platform returned an invalid session: expected value at line 1 column 1"},
      {"", "The platform returned an invalid session: EOF while parsing a value at line 1 column 0"},
  };
  for (const Row& row : rows) {
    const auto parsed = parse_session_response(row.body);
    // Success is shown as token and username joined by "|", so kept spaces stay visible in the
    // expected text.
    EXPECT_EQ(parsed ? parsed->token + "|" + parsed->session.username : parsed.error(), row.outcome) << row.body;
  }
}

// Only the entitlements map is taken from the body. A key repeated inside the map keeps its later
// value, but a repeated top-level field is an error. Every value must be a string.
TEST(ParseEntitlements, TakesAMapOfStrings) {
  struct Row {
    std::string body;
    std::string outcome;  // the map as compact JSON, or the error
  };
  // Output keys come back sorted. For instance c,a,b,a,c with values 1 through 5 become a=4, b=3,
  // c=5. In the integer row, "b": ends at column 33, so the 1 is reported at column 34.
  const Row rows[] = {
      {R"({"entitlements":{"qhr":"owned","pack-1":"trial"}})", R"({"pack-1":"trial","qhr":"owned"})"},
      {R"({"entitlements":{}})", "{}"},
      {R"({"user":"x","entitlements":{"a":"owned"},"more":[1,2]})", R"({"a":"owned"})"},
      {R"({"entitlements":{"a":"first","a":"second"}})", R"({"a":"second"})"},  // the later value wins
      {R"({"entitlements":{"c":"1","a":"2","b":"3","a":"4","c":"5"}})", R"({"a":"4","b":"3","c":"5"})"},
      {R"([{" k ":""}])", R"({" k ":""})"},                                     // the array form; kept as given
      {R"({"entitlements":{"a":"owned","b":1}})",
       "The platform returned invalid entitlements: invalid type: integer `1`, expected a string at line 1 "
       "column 34"},
      {R"({"entitlements":{"a":null}})",
       "The platform returned invalid entitlements: invalid type: null, expected a string at line 1 column 25"},
      {R"({"entitlements":["owned"]})",
       "The platform returned invalid entitlements: invalid type: sequence, expected a map at line 1 column 17"},
      {R"({})", "The platform returned invalid entitlements: missing field `entitlements` at line 1 column 2"},
      {R"({"entitlements":{},"entitlements":{}})",
       "The platform returned invalid entitlements: duplicate field `entitlements` at line 1 column 33"},
      {"<html>Server error</html>", "The platform returned invalid entitlements: expected value at line 1 column 1"},
      {"5", "The platform returned invalid entitlements: invalid type: integer `5`, expected struct "
            "EntitlementsResponse at line 1 column 1"},
  };
  for (const Row& row : rows) {
    const auto parsed = parse_entitlements(row.body);
    // A successful map is turned back into compact JSON text, so the expected column compares key
    // order and values at once.
    EXPECT_EQ(parsed ? to_json_text(to_json(*parsed)) : parsed.error(), row.outcome) << row.body;
  }
}

}  // namespace
