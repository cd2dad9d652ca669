#include <gtest/gtest.h>

#include "core/http/address.hpp"

namespace {

TEST(HttpAddress, AcceptsAbsoluteHttpAndHttpsAddressesNormalised) {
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
  };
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
  const char* rows[] = {"", "/account/launcher/session", "rozavudi.com/x", "not a url", "ftp://rozavudi.com/x",
                        "file:///etc/passwd", "mailto:someone@rozavudi.com", "https://", "https://rozavudi.com/a b",
                        "https://rozavudi.com/\r\nx"};
  for (const char* address : rows) {
    const auto checked = http::check_address(address, false);
    ASSERT_FALSE(checked) << address;
    EXPECT_EQ(checked.error().kind, http::ErrorKind::builder) << address;
    EXPECT_EQ(checked.error().text, "builder error") << address;
  }
  EXPECT_FALSE(http::check_address(std::string_view("https://rozavudi.com/\0x", 23), false));
}

TEST(HttpAddress, ShownAddressDropsTheQueryOnlyWhenAsked) {
  EXPECT_EQ(http::shown_address("https://Assets.Rozavudi.com/a?x=1", false), "https://assets.rozavudi.com/a?x=1");
  EXPECT_EQ(http::shown_address("https://assets.rozavudi.com/a?x=1", true), "https://assets.rozavudi.com/a");
  EXPECT_EQ(http::shown_address("not a url", true), "not a url");
}

}  // namespace
