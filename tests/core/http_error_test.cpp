/*
 * Checks the texts that the http error helpers build for statuses, error kinds and stall limits.
 * Each test is table-driven: every row feeds one helper call and compares the whole string, so a
 * changed word, bracket or space in any format fails a row. Across the tables, an empty address
 * removes the trailing "for url (...)" part. A non-empty address is shown as given.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/http/client.hpp"
#include "core/http/error.hpp"

using namespace core;

namespace {

// The table covers named codes from several classes. Unnamed codes inside a class (299, 306, 599)
// and codes outside every class (0, 1000) all fall back to the same placeholder phrase.
TEST(HttpReasonPhrase, UsesOurOwnTableOfStandardPhrases) {
  struct Row { long status; const char* phrase; };
  const Row rows[] = {
      {200, "OK"}, {301, "Moved Permanently"}, {308, "Permanent Redirect"}, {401, "Unauthorized"},
      {404, "Not Found"}, {418, "I'm a teapot"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
      {503, "Service Unavailable"}, {511, "Network Authentication Required"},
      {299, "<unknown status code>"}, {306, "<unknown status code>"}, {599, "<unknown status code>"},
      {0, "<unknown status code>"}, {1000, "<unknown status code>"},
  };
  // The streamed status names the failing row, since every row reports through this one check.
  for (const Row& row : rows) EXPECT_EQ(http::reason_phrase(row.status), row.phrase) << "status " << row.status;
}

// The class word follows the code's hundreds: 4xx rows say "client error" and 5xx rows "server
// error". 599 keeps the server class although its phrase is the placeholder.
TEST(HttpErrorText, StatusTextsNameCodePhraseAndAddress) {
  struct Row { long status; const char* address; const char* text; };
  const Row rows[] = {
      {404, "https://rozavudi.com/x", "HTTP status client error (404 Not Found) for url (https://rozavudi.com/x)"},
      {401, "https://rozavudi.com/", "HTTP status client error (401 Unauthorized) for url (https://rozavudi.com/)"},
      {500, "https://rozavudi.com/a?b=c",
       "HTTP status server error (500 Internal Server Error) for url (https://rozavudi.com/a?b=c)"},
      {599, "https://rozavudi.com/", "HTTP status server error (599 <unknown status code>) for url (https://rozavudi.com/)"},
      {404, "", "HTTP status client error (404 Not Found)"},
  };
  for (const Row& row : rows) EXPECT_EQ(http::status_error_text(row.status, row.address), row.text) << row.status;
}

// make_error must keep the kind it was given and pick a fixed sentence per kind. The builder rows
// show that the address tail is optional.
TEST(HttpErrorText, EachKindHasItsTextAndTheAddressWhenUsable) {
  struct Row { http::ErrorKind kind; const char* address; const char* text; };
  const Row rows[] = {
      {http::ErrorKind::builder, "", "builder error"},
      {http::ErrorKind::builder, "https://rozavudi.com/x", "builder error for url (https://rozavudi.com/x)"},
      {http::ErrorKind::send, "https://rozavudi.com/", "error sending request for url (https://rozavudi.com/)"},
      {http::ErrorKind::redirect, "https://rozavudi.com/r", "error following redirect for url (https://rozavudi.com/r)"},
      {http::ErrorKind::body, "https://rozavudi.com/f", "request or response body error for url (https://rozavudi.com/f)"},
      {http::ErrorKind::decode, "https://rozavudi.com/f", "error decoding response body for url (https://rozavudi.com/f)"},
  };
  for (const Row& row : rows) {
    const http::Error error = http::make_error(row.kind, row.address);
    EXPECT_EQ(error.kind, row.kind);
    EXPECT_EQ(error.text, row.text);
  }
}

// The limit chooses both sentence and kind: connect and head stalls become send errors, body
// stalls body errors. Seconds print without trailing zeros and with the singular for exactly one:
// 1'500 ms gives "1.5 seconds", 250 ms "0.25 seconds", 1'000 ms "1 second".
TEST(HttpErrorText, AStallLimitThatRanOutIsNamedWithItsValue) {
  using std::chrono::milliseconds;
  struct Row { http::StallLimit limit; milliseconds value; http::ErrorKind kind; const char* text; };
  const Row rows[] = {
      {http::StallLimit::connect, milliseconds(30'000), http::ErrorKind::send,
       "no connection could be made within 30 seconds."},
      {http::StallLimit::head, milliseconds(60'000), http::ErrorKind::send, "the server did not answer within 60 seconds."},
      {http::StallLimit::body, milliseconds(60'000), http::ErrorKind::body, "no data arrived for 60 seconds."},
      {http::StallLimit::body, milliseconds(1'000), http::ErrorKind::body, "no data arrived for 1 second."},
      {http::StallLimit::body, milliseconds(1'500), http::ErrorKind::body, "no data arrived for 1.5 seconds."},
      {http::StallLimit::head, milliseconds(250), http::ErrorKind::send, "the server did not answer within 0.25 seconds."},
      {http::StallLimit::connect, milliseconds(600'000), http::ErrorKind::send,
       "no connection could be made within 600 seconds."},
  };
  for (const Row& row : rows) {
    const http::Error error = http::stall_error(row.limit, row.value);
    EXPECT_EQ(error.kind, row.kind) << row.text;
    EXPECT_EQ(error.text, row.text);
  }
}

// The head holds two addresses, and both helpers must use shown_address. The "?token=1" query of
// final_address therefore never reaches the text. 502 also checks a phrase absent from the first
// table.
TEST(HttpErrorText, HeadHelpersUseTheShownFinalAddress) {
  http::ResponseHead head{.status = 502, .final_address = "https://rozavudi.com/f?token=1",
                          .shown_address = "https://rozavudi.com/f"};
  EXPECT_EQ(http::status_error_text(head), "HTTP status server error (502 Bad Gateway) for url (https://rozavudi.com/f)");
  EXPECT_EQ(http::decode_error(head).text, "error decoding response body for url (https://rozavudi.com/f)");
  EXPECT_EQ(http::decode_error(head).kind, http::ErrorKind::decode);
}

}  // namespace
