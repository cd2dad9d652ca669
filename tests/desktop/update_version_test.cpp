/*
 * Tests parse_update_version, to_text and compare_update_versions, which read, print and order
 * semantic versions for the updater. A single lower-case "v" may lead and is dropped from the
 * text. Build metadata is printed but never affects order, and numeric fields run up to
 * 18446744073709551615. Failures all carry one message.
 */
#include "desktop/plugins/updater/update_version.hpp"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

// A version that fails to parse is recorded as a test failure and replaced by a default
// UpdateVersion, so the pairwise loops still run to the end.
UpdateVersion version(std::string_view text) {
  auto parsed = parse_update_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : UpdateVersion{};
}

TEST(UpdateVersion, ReadsSemanticVersions) {
  struct Row {
    const char* text;
    const char* normalised;
  };
  // Normalised text drops only the leading "v"; pre-release and build parts print as given.
  const Row rows[] = {
      {"0.9.0", "0.9.0"},
      {"0.9.1", "0.9.1"},
      {"v1.2.3", "1.2.3"},
      {"10.20.30", "10.20.30"},
      {"1.0.0-alpha", "1.0.0-alpha"},
      {"1.0.0-alpha.1", "1.0.0-alpha.1"},
      {"1.0.0-0.3.7", "1.0.0-0.3.7"},
      {"1.0.0-x-y-z.--", "1.0.0-x-y-z.--"},
      {"1.0.0+20130313144700", "1.0.0+20130313144700"},
      {"1.0.0-beta+exp.sha.5114f85", "1.0.0-beta+exp.sha.5114f85"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
  };
  for (const Row& row : rows) {
    const auto parsed = parse_update_version(row.text);
    ASSERT_TRUE(parsed) << row.text;
    EXPECT_EQ(to_text(*parsed), row.normalised) << row.text;
  }
}

TEST(UpdateVersion, RefusesAnythingElse) {
  // Leading zeros are refused in each number and in numeric pre-release identifiers ("1.0.0-01"),
  // as are empty identifiers, a dangling "-" or "+", a second "+", "_", non-ASCII letters, spaces
  // and an upper-case "V". 18446744073709551616 is one past the largest 64-bit value.
  const char* rows[] = {
      "",         "0.9",        "0.9.0.1", "01.0.0",    "0.09.0",    "0.9.00", "1.0.0-",
      "1.0.0-01", "1.0.0-a..b", "1.0.0+",  "1.0.0+a+b", "1.0.0-a_b", " 0.9.1", "0.9.1 ",
      "V0.9.1",   "vv0.9.1",    "-1.0.0",  "+1.0.0",    "1.0.0-é",   "a.b.c",  "18446744073709551616.0.0",
      "1..0",     "1.0.0+a..b"};
  for (const char* text : rows) {
    const auto parsed = parse_update_version(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), "not a semantic version");
  }
}

TEST(UpdateVersion, OrdersByPrecedence) {
  // Each is lower than the next, as Semantic Versioning 2.0.0 lists them (and a few more).
  const char* ascending[] = {"0.8.99",
                             "0.9.0-rc.1",
                             "0.9.0",
                             "0.9.1",
                             "0.10.0",
                             "1.0.0-0",
                             "1.0.0-2",
                             "1.0.0-10",
                             "1.0.0-alpha",
                             "1.0.0-alpha.1",
                             "1.0.0-alpha.beta",
                             "1.0.0-beta",
                             "1.0.0-beta.2",
                             "1.0.0-beta.11",
                             "1.0.0-rc.1",
                             "1.0.0",
                             "2.0.0",
                             "2.1.0",
                             "2.1.1",
                             "10.0.0"};
  const std::size_t count = std::size(ascending);
  // Every pair is compared, so i <=> j checks both directions and equality on the diagonal; for
  // example 1.0.0-10 above 1.0.0-2 shows numeric identifiers compare as numbers.
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      const auto order = compare_update_versions(version(ascending[i]), version(ascending[j]));
      EXPECT_EQ(order, i <=> j) << ascending[i] << " against " << ascending[j];
    }
  }
}

TEST(UpdateVersion, IgnoresBuildMetadataAndTheLeadingV) {
  struct Row {
    const char* a;
    const char* b;
  };
  const Row equal[] = {
      {"1.0.0+build.1", "1.0.0+build.2"}, {"1.0.0+x", "1.0.0"}, {"v0.9.0", "0.9.0"}, {"1.0.0-rc.1+a", "1.0.0-rc.1"}};
  // Build metadata and the "v" are ignored in both the plain and the pre-release rows.
  for (const Row& row : equal)
    EXPECT_EQ(compare_update_versions(version(row.a), version(row.b)), std::strong_ordering::equal)
        << row.a << " against " << row.b;
  // Numeric pre-release identifiers compare by value even beyond 64 bits.
  EXPECT_EQ(compare_update_versions(version("1.0.0-99999999999999999999"), version("1.0.0-100000000000000000000")),
            std::strong_ordering::less);
}

}  // namespace
