/*
 * Checks which addresses the home feed may be fetched from: each row pairs an address with the
 * verdict feed_url_allowed must give. Accepted are https addresses, in any letter case, on the
 * platform host or its subdomains. Refused are plain http, user or password parts, hosts that only
 * contain the platform name, another host, relative paths and empty text.
 */
#include "platform/home_feed_fetch.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "platform/platform_address.hpp"

using namespace platform;

namespace {

const std::string platform(build_config::platform_host);

TEST(FeedUrlAllowed, TakesHttpsOnThePlatformHostOnly) {
  struct Row {
    std::string address;
    bool allowed;
  };
  const Row rows[] = {
      {home_feed_url(), true},
      {"https://" + platform + "/download/launcher/home.json", true},
      {"https://assets." + platform + "/home.json", true},
      {"https://a.b." + platform + "/", true},
      {"HTTPS://" + platform + "/x", true},
      {"http://" + platform + "/home.json", false},
      {"https://user@" + platform + "/home.json", false},
      {"https://:pw@" + platform + "/home.json", false},
      {"https://not" + platform + "/home.json", false},
      {"https://" + platform + ".evil.example/home.json", false},
      {"https://" + std::string(build_config::game_web_host) + "/home.json", false},
      {"/download/launcher/home.json", false},
      {"", false},
  };
  // Streaming the address into the failure message names the row that broke.
  for (const Row& row : rows) EXPECT_EQ(platform::feed_url_allowed(row.address), row.allowed) << row.address;
}

}  // namespace
