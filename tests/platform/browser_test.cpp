// open_external's refusals; opening itself is shown in the real window (tests/e2e).
#include "platform/browser.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"

using namespace platform;

namespace {

// Checks that open_external refuses, each with its own sentence, any address that does not parse,
// is not https, embeds credentials, or names a host other than the platform host. This includes
// lookalike hosts that only prefix or extend that name.
TEST(OpenExternal, RefusesAddressesOutsideThePolicyWithoutStartingAnything) {
  const std::string host(build_config::platform_host);
  struct Row {
    std::string url;
    std::string error;
  };
  const Row rows[] = {
      {"not a url", "That address is not a valid URL."},
      {"http://" + host + "/account", "Only https addresses are allowed."},
      {"file:///etc/passwd", "Only https addresses are allowed."},
      {"javascript:alert(1)", "Only https addresses are allowed."},
      {"https://user:pw@evil.example/", "Addresses with embedded credentials are not allowed."},
      {"https://evil.example/", "evil.example is not a Rozavudi host."},
      {"https://" + host + ".evil.example/", host + ".evil.example is not a Rozavudi host."},
      {"https://not" + host + "/", "not" + host + " is not a Rozavudi host."},
  };
  // Only the refusal is observed: every row must return an error with exactly the expected text.
  for (const Row& row : rows) {
    const auto opened = open_external(row.url);
    ASSERT_FALSE(opened) << row.url;
    EXPECT_EQ(opened.error(), row.error) << row.url;
  }
}

}  // namespace
