/*
 * Tests for the platform address helpers. platform_base reads an environment variable and falls
 * back to the built-in host. host_allowed matches a host against an allow list. validate_url
 * parses and normalises an address, then checks scheme, credentials and host in that order. The
 * first test changes the process environment and unsets the variable at the end, so later tests
 * see the built-in host.
 */
#include "platform/platform_address.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

using namespace platform;

namespace {

const std::string host(build_config::platform_host);

TEST(PlatformBase, ComesFromTheVariableUncheckedOrTheBuiltInHost) {
  struct Row {
    const char* value;  // nullptr: unset
    std::string base;
  };
  // A set value is used with trailing slashes removed, so "/" becomes empty and "api///" becomes
  // "api". Surrounding spaces are kept, and bytes that are not valid UTF-8 make the variable count
  // as unset.
  const Row rows[] = {
      {nullptr, "https://" + host},
      {"http://127.0.0.1:8080/api///", "http://127.0.0.1:8080/api"},
      {"/", ""},
      {"", ""},
      {" https://staging.example/ ", " https://staging.example/ "},  // not trimmed
      {"\xff\xfe", "https://" + host},                              // not valid text: ignored
  };
  for (const Row& row : rows) {
    // The final argument 1 overwrites any value left by the previous row.
    if (row.value) setenv("ROZAVUDI_PLATFORM_API", row.value, 1);
    else unsetenv("ROZAVUDI_PLATFORM_API");
    EXPECT_EQ(platform_base(), row.base) << (row.value ? row.value : "(unset)");
  }
  unsetenv("ROZAVUDI_PLATFORM_API");
  // With the variable pointing elsewhere, the home feed and manifest signature addresses still use
  // the built-in host, so the variable moves only the API base.
  setenv("ROZAVUDI_PLATFORM_API", "http://127.0.0.1:1", 1);
  EXPECT_EQ(home_feed_url(), "https://" + host + "/download/launcher/home.json");  // never moved
  EXPECT_EQ(manifest_signature_url(), "https://" + host + "/download/launcher/manifest.json.sig");
  unsetenv("ROZAVUDI_PLATFORM_API");
}

TEST(HostAllowed, TakesEntriesAndTheirSubdomainsOnly) {
  const std::string_view hosts[] = {"rozavudi.com", "play.example"};
  struct Row {
    const char* host;
    bool allowed;
  };
  // A host matches when it equals an entry or ends with a dot followed by one. The match is
  // case-sensitive, so the uppercase row fails. The leading-dot row passes by that suffix rule.
  const Row rows[] = {
      {"rozavudi.com", true},          {"www.rozavudi.com", true},  {"a.b.rozavudi.com", true},
      {"play.example", true},          {"notrozavudi.com", false},  {"rozavudi.com.evil.example", false},
      {"rozavudi.comx", false},        {"ROZAVUDI.com", false},     {"", false},
      {".rozavudi.com", true},  // only ever given parsed hosts, which never look like this
  };
  for (const Row& row : rows) EXPECT_EQ(host_allowed(row.host, hosts), row.allowed) << row.host;
  // An empty list allows nothing.
  EXPECT_FALSE(host_allowed("rozavudi.com", {}));
}

TEST(ValidateUrl, ChecksInOrderAndGivesTheNormalisedAddress) {
  struct Row {
    std::string address;
    std::string outcome;  // the normalised address, or the message
  };
  // Scheme and host are lowercased, an empty path becomes "/", and query and fragment are kept.
  // International names are converted to their ASCII form before the host check, so messages show
  // that form. The scheme is checked before credentials, so ftp with user:pw reports the scheme. A
  // host that only starts or ends with an allowed name is refused.
  const Row rows[] = {
      {"https://" + host + "/store", "https://" + host + "/store"},
      {"https://" + host, "https://" + host + "/"},
      {"HTTPS://WWW." + host + "/x?y=1#z", "https://www." + host + "/x?y=1#z"},
      {"https://bücher." + host + "/", "https://xn--bcher-kva." + host + "/"},  // international names in ASCII
      {"https://bücher.example/", "xn--bcher-kva.example is not a Rozavudi host."},
      {"https://" + std::string(build_config::game_web_host) + "/play", "https://" + std::string(build_config::game_web_host) + "/play"},
      {"not a url", "That address is not a valid URL."},
      {"", "That address is not a valid URL."},
      {"http://" + host + "/", "Only https addresses are allowed."},
      {"ftp://user:pw@evil.example/", "Only https addresses are allowed."},
      {"javascript:alert(1)", "Only https addresses are allowed."},
      {"https://user@evil.example/", "Addresses with embedded credentials are not allowed."},
      {"https://:secret@" + host + "/", "Addresses with embedded credentials are not allowed."},
      {"https://evil.example/", "evil.example is not a Rozavudi host."},
      {"https://" + host + ".evil.example/", host + ".evil.example is not a Rozavudi host."},
      {"https://not" + host + "/", "not" + host + " is not a Rozavudi host."},
  };
  for (const Row& row : rows) {
    const auto outcome = validate_url(row.address, WEB_HOSTS);
    EXPECT_EQ(outcome ? outcome->text : outcome.error(), row.outcome) << row.address;
  }
}

TEST(ValidateUrl, DownloadHostsAcceptTheCodeHostsAndStorage) {
  // Each DOWNLOAD_HOSTS entry is accepted against its own list, while the game web host, allowed
  // for web pages, is refused there.
  for (std::string_view entry : DOWNLOAD_HOSTS)
    EXPECT_TRUE(validate_url("https://" + std::string(entry) + "/file", DOWNLOAD_HOSTS)) << entry;
  EXPECT_FALSE(validate_url("https://" + std::string(build_config::game_web_host) + "/file", DOWNLOAD_HOSTS));
}

}  // namespace
