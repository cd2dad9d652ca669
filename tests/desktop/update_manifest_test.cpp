/*
 * Tests read_update_manifest, which turns manifest text into a version, optional notes and publish
 * date, and a map from platform name to signature and package URL. It accepts the object form,
 * ignoring unknown fields, and a positional array form. Any failure becomes one sentence that
 * wraps the reader's message, with its line and column. The file also checks update_target's
 * platform names and is_rfc3339_date_time, which guards the date field.
 */
#include "desktop/plugins/updater/update_manifest.hpp"

#include <gtest/gtest.h>

using namespace core;
using namespace desktop;

namespace {

// The unknown "somethingNew" field is skipped, and the two platform entries may list their keys in
// either order.
TEST(UpdateManifest, ReadsEveryField) {
  const auto manifest = read_update_manifest(R"({
    "version": "0.9.1",
    "notes": "Faster downloads.",
    "pub_date": "2025-05-01T12:00:00Z",
    "platforms": {
      "linux-x86_64": {"signature": "c2lnbmF0dXJl", "url": "https://rozavudi.com/download/launcher/0.9.1"},
      "macos-universal": {"url": "https://rozavudi.com/download/launcher/0.9.1.dmg", "signature": "eA=="}
    },
    "somethingNew": [1, 2, 3]
  })");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(to_text(manifest->version), "0.9.1");
  EXPECT_EQ(manifest->notes, "Faster downloads.");
  EXPECT_EQ(manifest->pub_date, "2025-05-01T12:00:00Z");
  ASSERT_EQ(manifest->platforms.size(), 2u);
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").signature, "c2lnbmF0dXJl");
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").url, "https://rozavudi.com/download/launcher/0.9.1");
  EXPECT_EQ(manifest->platforms.at("macos-universal").signature, "eA==");
}

// Absent and null both leave notes and date empty, while an empty string still counts as present
// notes. The array form is read by position as version, notes, date, platforms, and a platform
// entry may itself be a [signature, url] array. The leading "v" in the first row is dropped, so
// every row reads as 1.0.0.
TEST(UpdateManifest, TakesOptionalFieldsAsAbsentOrNullAndTheArrayForm) {
  struct Row {
    const char* text;
    bool has_notes;
    bool has_date;
  };
  const Row rows[] = {
      {R"({"version": "v1.0.0", "platforms": {}})", false, false},
      {R"({"version": "1.0.0", "notes": null, "pub_date": null, "platforms": {}})", false, false},
      {R"({"version": "1.0.0", "notes": "", "platforms": {}})", true, false},
      {R"(["1.0.0", "notes", "2025-05-01T12:00:00+02:00", {}])", true, true},
      {R"(["1.0.0", null, null, {"linux-x86_64": ["c2ln", "https://x.example/p"]}])", false, false},
  };
  for (const Row& row : rows) {
    const auto manifest = read_update_manifest(row.text);
    ASSERT_TRUE(manifest) << row.text << ": " << manifest.error();
    EXPECT_EQ(to_text(manifest->version), "1.0.0") << row.text;
    EXPECT_EQ(manifest->notes.has_value(), row.has_notes) << row.text;
    EXPECT_EQ(manifest->pub_date.has_value(), row.has_date) << row.text;
  }
}

// Columns point at where the reader stopped: `{"platforms": {}}` is 17 characters, so a missing
// version is reported at column 17, and empty text stops at column 0. A duplicate key is refused
// rather than letting the second value win. A bare string is refused because it is neither the
// object nor the array form.
TEST(UpdateManifest, RefusesBrokenManifestsWithTheReadersMessage) {
  struct Row {
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"<html>", "expected value at line 1 column 1"},
      {R"({"platforms": {}})", "missing field `version` at line 1 column 17"},
      {R"({"version": "0.9.1"})", "missing field `platforms` at line 1 column 20"},
      {R"({"version": "0.9.1", "version": "0.9.2", "platforms": {}})", "duplicate field `version` at line 1 column 30"},
      {R"({"version": "0.9", "platforms": {}})",
       "invalid value: string, expected a semantic version at line 1 column 17"},
      {R"({"version": 1, "platforms": {}})", "invalid type: integer `1`, expected a string at line 1 column 13"},
      {R"({"version": "0.9.1", "pub_date": "yesterday", "platforms": {}})",
       "invalid value: string, expected an RFC 3339 date and time at line 1 column 44"},
      {R"({"version": "0.9.1", "notes": 5, "platforms": {}})",
       "invalid type: integer `5`, expected a string at line 1 column 31"},
      {R"({"version": "0.9.1", "platforms": []})", "invalid type: sequence, expected a map at line 1 column 35"},
      {R"({"version": "0.9.1", "platforms": {"linux-x86_64": {"url": "https://x.example/p"}}})",
       "missing field `signature` at line 1 column 81"},
      {R"({"version": "0.9.1", "platforms": {"linux-x86_64": {"signature": "c2ln"}}})",
       "missing field `url` at line 1 column 72"},
      {R"("0.9.1")", "invalid type: string, expected struct UpdateManifest at line 1 column 7"},
  };
  for (const Row& row : rows) {
    const auto manifest = read_update_manifest(row.text);
    ASSERT_FALSE(manifest) << row.text;
    // Each reader message gets the same leading sentence and a closing period.
    EXPECT_EQ(manifest.error(), std::string("The launcher update manifest is not valid: ") + row.message + ".")
        << row.text;
  }
}

TEST(UpdateManifest, NamesThePackageOfEachSystem) {
  EXPECT_EQ(update_target(TargetSystem::linux), "linux-x86_64");
  EXPECT_EQ(update_target(TargetSystem::macos), "macos-universal");
  // Called without an argument, update_target uses the system the build targets.
  EXPECT_EQ(update_target(), update_target(build_target_system));
}

// Day checks follow the leap-year rule: 2024 and 2000 have a 29 February, 1900 and 2025 do not.
// Second 60 is allowed for leap seconds, and lower-case t and z are accepted. An offset needs its
// colon and must stay under 24:00, a fraction needs at least one digit, hour 24 is refused, and
// nothing may follow the zone.
TEST(UpdateManifest, ChecksDatesAsRfc3339) {
  struct Row {
    const char* text;
    bool valid;
  };
  const Row rows[] = {
      {"2025-05-01T12:00:00Z", true},
      {"2025-05-01t12:00:00z", true},
      {"2025-05-01T12:00:00.123Z", true},
      {"2025-05-01T12:00:00+02:00", true},
      {"2025-05-01T12:00:00-09:30", true},
      {"2024-02-29T00:00:00Z", true},
      {"2016-12-31T23:59:60Z", true},
      {"2025-02-29T00:00:00Z", false},
      {"2025-13-01T12:00:00Z", false},
      {"2025-00-01T12:00:00Z", false},
      {"2025-04-31T12:00:00Z", false},
      {"2025-05-01T24:00:00Z", false},
      {"2025-05-01T12:60:00Z", false},
      {"2025-05-01 12:00:00Z", false},
      {"2025-05-01T12:00:00", false},
      {"2025-05-01T12:00:00.Z", false},
      {"2025-05-01T12:00:00+0200", false},
      {"2025-05-01T12:00:00+24:00", false},
      {"2025-05-01", false},
      {"2025-05-01T12:00:00Zjunk", false},
      {"", false},
      {"1900-02-29T00:00:00Z", false},
      {"2000-02-29T00:00:00Z", true},
  };
  for (const Row& row : rows) EXPECT_EQ(is_rfc3339_date_time(row.text), row.valid) << row.text;
}

}  // namespace
