/*
 * Tests for http::check_address. It accepts only absolute http and https addresses and returns the
 * address to send, with scheme and host lowercased, an empty path made "/", bytes encoded as the
 * URL Standard requires and dot segments resolved. It also returns a shown form without query and
 * fragment when asked, plus flags for plain http and loopback hosts. Every other input is a
 * builder error whose text leaves out the address. shown_address is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include "core/http/address.hpp"

using namespace core;

namespace {

TEST(HttpAddress, AcceptsAbsoluteHttpAndHttpsAddressesNormalised) {
  // sent is the address the request goes to, shown is the one used in error texts, plain is true
  // for http, and loopback is true for a loopback host.
  struct Row { const char* address; bool hide_query; const char* sent; const char* shown; bool plain; bool loopback; };
  const Row rows[] = {
      {"https://rozavudi.com", false, "https://rozavudi.com/", "https://rozavudi.com/", false, false},
      {"HTTPS://ROZAVUDI.COM/Path?Q=1", false, "https://rozavudi.com/Path?Q=1", "https://rozavudi.com/Path?Q=1", false, false},
      {"https://rozavudi.com/f?sig=abc#part", true, "https://rozavudi.com/f?sig=abc#part", "https://rozavudi.com/f", false, false},
      {"http://127.0.0.1:8080/x", false, "http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x", true, true},
      {"http://127.9.9.9/", false, "http://127.9.9.9/", "http://127.9.9.9/", true, true},
      {"http://LocalHost:1/", false, "http://localhost:1/", "http://localhost:1/", true, true},
      {"http://[::1]:9/", false, "http://[::1]:9/", "http://[::1]:9/", true, true},
      {"http://rozavudi.com/", false, "http://rozavudi.com/", "http://rozavudi.com/", true, false},
      {"http://128.0.0.1/", false, "http://128.0.0.1/", "http://128.0.0.1/", true, false},
      {"http://localhost.evil.example/", false, "http://localhost.evil.example/", "http://localhost.evil.example/", true, false},
      // Read as the URL Standard reads them: encoded where a browser encodes, dot segments resolved.
      {"https://rozavudi.com/a b", false, "https://rozavudi.com/a%20b", "https://rozavudi.com/a%20b", false, false},
      {"https://rozavudi.com/x y/account/launcher/session?q=a b", true, "https://rozavudi.com/x%20y/account/launcher/session?q=a%20b",
       "https://rozavudi.com/x%20y/account/launcher/session", false, false},
      {"https://rozavudi.com/\"<>`{}^|", false, "https://rozavudi.com/%22%3C%3E%60%7B%7D%5E|",
       "https://rozavudi.com/%22%3C%3E%60%7B%7D%5E|", false, false},
      {"https://rozavudi.com/caf\xC3\xA9", false, "https://rozavudi.com/caf%C3%A9", "https://rozavudi.com/caf%C3%A9", false, false},
      {"https://rozavudi.com/\r\nx", false, "https://rozavudi.com/x", "https://rozavudi.com/x", false, false},
      {"https://rozavudi.com/staging/%2e%2e/account", false, "https://rozavudi.com/account", "https://rozavudi.com/account", false, false},
      {"http://127.0.0.1:8080/a/.%2E/%2e/b", false, "http://127.0.0.1:8080/b", "http://127.0.0.1:8080/b", true, true},
  };
  // Each accepted row must match all four outputs, so a change to encoding, lowercasing or the
  // loopback rule shows up here.
  for (const Row& row : rows) {
    const auto checked = http::check_address(row.address, row.hide_query);
    ASSERT_TRUE(checked) << row.address;
    EXPECT_EQ(checked->address, row.sent) << row.address;
    EXPECT_EQ(checked->shown, row.shown) << row.address;
    EXPECT_EQ(checked->plain_http, row.plain) << row.address;
    EXPECT_EQ(checked->loopback_host, row.loopback) << row.address;
  }
}

TEST(HttpAddress, RefusesAnythingElseAsABuilderErrorWithoutAddress) {
  // The rows are empty text, a bare path, an address with no scheme, prose, other schemes, an
  // empty host, and hosts containing a space or "<".
  const char* rows[] = {"", "/account/launcher/session", "rozavudi.com/x", "not a url", "ftp://rozavudi.com/x",
                        "file:///etc/passwd", "mailto:someone@rozavudi.com", "https://", "https://roza vudi.com/x",
                        "https://roza<vudi.com/x"};
  for (const char* address : rows) {
    const auto checked = http::check_address(address, false);
    ASSERT_FALSE(checked) << address;
    // The error text is only "builder error", so a refused address never appears in error output.
    EXPECT_EQ(checked.error().kind, http::ErrorKind::builder) << address;
    EXPECT_EQ(checked.error().text, "builder error") << address;
  }
  // The explicit length keeps the NUL inside the view; in the host it makes the address refused.
  EXPECT_FALSE(http::check_address(std::string_view("https://roza\0vudi.com/x", 24), false));
  // A NUL in a path is sent encoded rather than cutting the address short.
  const auto with_nul = http::check_address(std::string_view("https://rozavudi.com/\0x", 23), false);
  ASSERT_TRUE(with_nul);
  EXPECT_EQ(with_nul->address, "https://rozavudi.com/%00x");
}

// shown_address lowercases the host, drops the query only when asked, and returns text it cannot
// read as an address unchanged.
TEST(HttpAddress, ShownAddressDropsTheQueryOnlyWhenAsked) {
  EXPECT_EQ(http::shown_address("https://Assets.Rozavudi.com/a?x=1", false), "https://assets.rozavudi.com/a?x=1");
  EXPECT_EQ(http::shown_address("https://assets.rozavudi.com/a?x=1", true), "https://assets.rozavudi.com/a");
  EXPECT_EQ(http::shown_address("not a url", true), "not a url");
}

}  // namespace
