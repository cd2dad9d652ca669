/*
 * Table tests for the pure parts of the loopback sign-in callback. They cover pulling a raw query
 * parameter from a request target, taking the target from the request's first line, and deciding
 * whether a request carries the listener's state and a non-empty code. They also check the fixed
 * HTTP answer page for success and failure. Each row streams its input when it fails, so the
 * failing case is named.
 */
#include "platform/sign_in_callback.hpp"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(QueryParam, TakesTheFirstNonEmptyValueRaw) {
  struct Row {
    const char* target;
    const char* name;
    std::optional<std::string> value;
  };
  // The query is everything after the first "?", fragment included, split on "&". Each piece is
  // split at its first "=", and the first piece whose key matches exactly and whose value is
  // non-empty wins, undecoded. For example "code=&state=s&code=later" skips the empty first code
  // and yields "later".
  const Row rows[] = {
      {"/callback?state=abc&code=xyz", "code", "xyz"},
      {"/callback?state=abc&code=xyz", "state", "abc"},
      {"/callback", "code", std::nullopt},
      {"/callback?", "code", std::nullopt},
      {"/callback?code=&state=s&code=later", "code", "later"},  // an empty value is passed over
      {"/callback?code&code=x", "code", "x"},                    // a piece without "=" is empty
      {"/callback?code=a%20b+c", "code", "a%20b+c"},             // never decoded
      {"/callback?code=a=b", "code", "a=b"},                     // split at the first "=" only
      {"/callback?code=x#frag", "code", "x#frag"},               // the fragment stays in the query
      {"/a?b?code=x", "code", std::nullopt},                     // the query starts at the first "?"
      {"/a?b?code=x", "b?code", "x"},
      {"/callback?Code=x", "code", std::nullopt},                // keys are case-sensitive
      {"/callback?xcode=1&code=2", "code", "2"},
      {"?code=only", "code", "only"},
      {"/callback?&&code=x&", "code", "x"},
  };
  // An absent result and an empty one are distinct: rows where every match is empty expect
  // nullopt, never "".
  for (const Row& row : rows)
    EXPECT_EQ(query_param(row.target, row.name), row.value) << row.target << " / " << row.name;
}

TEST(RequestTarget, IsTheSecondWordOfTheFirstLine) {
  struct Row {
    std::string request;
    std::string target;
  };
  // The target is the second white-space-separated word of the text up to the first line feed, and
  // "/" when there is no second word. Bytes are read as UTF-8, so wide spaces separate words and
  // invalid bytes become the replacement character.
  const Row rows[] = {
      {"GET /callback?state=s&code=c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "/callback?state=s&code=c"},
      {"GET /x HTTP/1.1", "/x"},                              // no line feed: the whole text
      {"GET\t  /x   HTTP/1.1\r\n", "/x"},                     // any run of white space
      {"  GET /x\n", "/x"},                                   // leading blanks start no word
      {"GET /x\r\n", "/x"},
      {"", "/"},
      {"GET\r\n/second?code=c HTTP/1.1\r\n", "/"},            // only the first line counts
      {"GET", "/"},
      {"GET\xe3\x80\x80/wide HTTP/1.1\r\n", "/wide"},         // U+3000 is white space too
      {"GET /a\xff" "b HTTP/1.1\r\n", "/a\xef\xbf\xbd" "b"},  // invalid bytes read as U+FFFD
  };
  for (const Row& row : rows) EXPECT_EQ(request_target(row.request), row.target) << row.request;
}

TEST(JudgeCallback, NeedsTheListenersStateAndACode) {
  // A 32-character state; the rows below vary it by one dropped character and by letter case to
  // show the comparison is exact.
  const std::string state = "AbCdEfGhIjKlMnOpQrStUvWxYz012345";
  struct Row {
    std::string request;
    std::optional<std::string> code;
  };
  // The path is ignored; only the state and code parameters decide. The code follows query_param's
  // rules, so an empty first code falls through to a later one and escapes stay encoded.
  const Row rows[] = {
      {"GET /callback?state=" + state + "&code=c-1 HTTP/1.1\r\n\r\n", "c-1"},
      {"GET /callback?code=c-1&state=" + state + " HTTP/1.1\r\n\r\n", "c-1"},
      {"GET /favicon.ico?state=" + state + "&code=c-1 HTTP/1.1\r\n\r\n", "c-1"},  // the path is never looked at
      {"GET /callback?state=" + state + "&code=&code=later HTTP/1.1\r\n", "later"},
      {"GET /callback?state=" + state + "&code=a%2Fb HTTP/1.1\r\n", "a%2Fb"},
      {"GET /callback?state=" + state + " HTTP/1.1\r\n", std::nullopt},           // no code
      {"GET /callback?state=" + state + "&code= HTTP/1.1\r\n", std::nullopt},     // empty code
      {"GET /callback?state=wrong&code=c-1 HTTP/1.1\r\n", std::nullopt},
      {"GET /callback?state=" + state.substr(1) + "&code=c-1 HTTP/1.1\r\n", std::nullopt},
      {"GET /callback?state=abcdefghijklmnopqrstuvwxyz012345&code=c HTTP/1.1\r\n", std::nullopt},  // case
      {"GET /callback?code=c-1 HTTP/1.1\r\n", std::nullopt},
      {"", std::nullopt},
  };
  // Only the code field of the judgement is compared; nullopt means the request is refused.
  for (const Row& row : rows) EXPECT_EQ(judge_callback(row.request, state).code, row.code) << row.request;
}

TEST(CallbackAnswer, IsAShortHtmlPageWithItsLength) {
  const std::string head =
      "<!doctype html><meta charset=\"utf-8\"><title>Rozavudi sign-in</title><body style=\"font-family:system-ui;"
      "background:#0e1016;color:#e9eaf0;padding:48px;max-width:520px;margin:auto\"><h1 style=\"font-size:20px\">"
      "Rozavudi</h1><p>";
  // The head shared by both pages is 221 bytes. The success text adds 72 bytes for a
  // Content-Length of 293, and the failure text adds 80 for 301, so editing either sentence
  // changes its header value.
  EXPECT_EQ(callback_answer(true),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 293\r\n"
            "Connection: close\r\n\r\n" +
                head + "Signed in. You can close this tab and return to the launcher.</p></body>");
  EXPECT_EQ(callback_answer(false),
            "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 301\r\n"
            "Connection: close\r\n\r\n" +
                head + "Sign-in could not be completed. Return to the launcher and try again.</p></body>");
}

}  // namespace
