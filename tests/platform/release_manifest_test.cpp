/*
 * Reader tests for the release manifest record. read_record_text parses text with
 * read_release_manifest or read_manifest_artifact, and read_back writes the result back with
 * to_json, so each case compares one string: the normalised JSON or the reader's message. A record
 * may be an object or a positional array. Unknown keys are dropped, and missing required fields
 * and duplicate keys are errors that give a line and column. Integers are range-checked for their
 * field type. Maps come back in key order, with optional fields as explicit nulls and absent
 * previews as an empty map.
 */
#include "platform/release_manifest.hpp"

#include <gtest/gtest.h>

#include "core/json/record_reader.hpp"

using namespace core;
using namespace platform;

namespace {

// The same reading path for every row, so messages carry the reader's line and column.
std::string read_back(std::string_view text) {
  const auto manifest = read_record_text(text, read_release_manifest);
  return manifest ? to_json_text(to_json(*manifest)) : manifest.error();
}

TEST(ReleaseManifest, ReadsAndWritesEveryField) {
  // schema at the largest u32 and size at the largest u64 show each field accepts its full range
  // and writes it back unchanged.
  const std::string text = R"({
    "schema": 4294967295, "channel": "stable", "generatedAt": "2025-05-01T10:00:00Z",
    "products": {"qhr": {"name": "Rarod Aruruz", "version": "1.4.0", "tag": "v1.4.0",
      "publishedAt": "2025-04-30T09:00:00Z", "notesUrl": "https://github.com/rozavudi/qhr/releases/tag/v1.4.0",
      "artifacts": {"linux": {"name": "qhr.AppImage", "kind": "appimage", "url": "https://github.com/x/qhr.AppImage",
        "size": 18446744073709551615, "sha256": "ab12"}}}},
    "previews": {"qhr": {"name": "Rarod Aruruz", "version": "1.5.0-beta.1", "tag": "v1.5.0-beta.1", "artifacts": {}}}
  })";
  // The preview gives no publishedAt or notesUrl, so both come back as null.
  EXPECT_EQ(read_back(text),
            R"({"schema":4294967295,"channel":"stable","generatedAt":"2025-05-01T10:00:00Z","products":{"qhr":{)"
            R"("name":"Rarod Aruruz","version":"1.4.0","tag":"v1.4.0","publishedAt":"2025-04-30T09:00:00Z",)"
            R"("notesUrl":"https://github.com/rozavudi/qhr/releases/tag/v1.4.0","artifacts":{"linux":{)"
            R"("name":"qhr.AppImage","kind":"appimage","url":"https://github.com/x/qhr.AppImage",)"
            R"("size":18446744073709551615,"sha256":"ab12"}}}},"previews":{"qhr":{"name":"Rarod Aruruz",)"
            R"("version":"1.5.0-beta.1","tag":"v1.5.0-beta.1","publishedAt":null,"notesUrl":null,"artifacts":{}}}})");
}

TEST(ReleaseManifest, FollowsTheRecordRules) {
  // The smallest valid product; empty_product is the form it is written back in, with its optional
  // fields filled as null.
  const std::string product = R"({"name":"n","version":"1","tag":"t","artifacts":{}})";
  const std::string empty_product =
      R"({"name":"n","version":"1","tag":"t","publishedAt":null,"notesUrl":null,"artifacts":{}})";
  struct Row {
    std::string text;
    std::string outcome;  // the JSON written back, or the reader's message
  };
  // Positions mark where the reader stopped: the missing products row is 44 characters long and
  // fails at column 44, its closing brace, and the duplicate schema row fails at column 20, the
  // end of the second key.
  const Row rows[] = {
      // Unknown keys are skipped and lost, at every level.
      {R"({"schema":1,"channel":"c","generatedAt":"g","extra":[1],"products":{"p":{"name":"n","version":"1",)"
       R"("tag":"t","mystery":{},"artifacts":{"a":{"name":"f","kind":"deb","url":"u","colour":"red"}}}}})",
       R"({"schema":1,"channel":"c","generatedAt":"g","products":{"p":{"name":"n","version":"1","tag":"t",)"
       R"("publishedAt":null,"notesUrl":null,"artifacts":{"a":{"name":"f","kind":"deb","url":"u","size":null,)"
       R"("sha256":null}}}},"previews":{}})"},
      // previews: absent is empty, null is a fault.
      {R"({"schema":1,"channel":"c","generatedAt":"g","products":{}})",
       R"({"schema":1,"channel":"c","generatedAt":"g","products":{},"previews":{}})"},
      {R"({"schema":1,"channel":"c","generatedAt":"g","products":{},"previews":null})",
       "invalid type: null, expected a map at line 1 column 73"},
      {R"({"schema":1,"channel":"c","generatedAt":"g"})", "missing field `products` at line 1 column 44"},
      {R"({"schema":1,"channel":"c","generatedAt":"g","products":null})",
       "invalid type: null, expected a map at line 1 column 59"},
      {R"({"schema":1,"schema":1,"channel":"c","generatedAt":"g","products":{}})",
       "duplicate field `schema` at line 1 column 20"},
      {R"({"schema":-1,"channel":"c","generatedAt":"g","products":{}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"schema":4294967296,"channel":"c","generatedAt":"g","products":{}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
      {R"({"schema":1.0,"channel":"c","generatedAt":"g","products":{}})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 13"},
      {R"({"schema":1,"channel":"c","generatedAt":"g","products":{"p":)" + product + "}} x",
       "trailing characters at line 1 column 115"},
      {R"({"schema":1,"channel":"c","generatedAt":"g","products":[]})",
       "invalid type: sequence, expected a map at line 1 column 56"},
      {R"({"schema":1,"channel":"c","generatedAt":"g","products":{"p":"x"}})",
       "invalid type: string, expected struct ManifestProduct at line 1 column 63"},
      {"[]", "invalid length 0, expected struct ReleaseManifest with 5 elements at line 1 column 2"},
      {"7", "invalid type: integer `7`, expected struct ReleaseManifest at line 1 column 1"},
      // The array form, previews left off; the later of two equal product keys wins.
      {R"([1,"c","g",{"p":["x","1","t",null,null,{}],"p":)" + product + "}]",
       R"({"schema":1,"channel":"c","generatedAt":"g","products":{"p":)" + empty_product + R"(},"previews":{}})"},
      // Products and artifacts come out in key order.
      {R"({"schema":1,"channel":"c","generatedAt":"g","products":{"z":)" + product + R"(,"a":["x","1","t",null,null,)"
       R"({"m":["f","k","u",null,null],"b":["g","k","u",null,null]}],"m":)" + product + "}}",
       R"({"schema":1,"channel":"c","generatedAt":"g","products":{"a":{"name":"x","version":"1","tag":"t",)"
       R"("publishedAt":null,"notesUrl":null,"artifacts":{"b":{"name":"g","kind":"k","url":"u","size":null,)"
       R"("sha256":null},"m":{"name":"f","kind":"k","url":"u","size":null,"sha256":null}}},"m":)" +
           empty_product + R"(,"z":)" + empty_product + R"(},"previews":{}})"},
  };
  // Each row prints its input when it fails.
  for (const Row& row : rows) EXPECT_EQ(read_back(row.text), row.outcome) << row.text;
}

TEST(ReleaseManifest, ChecksArtifactSizesAndRequiredFields) {
  struct Row {
    std::string artifact;
    std::string outcome;  // the artifact written back, or the reader's message
  };
  // In object form size and sha256 may be missing or null, but the array form needs all five
  // elements, even if null. A negative size is a bad value, and 1e3 or a number past u64 is read
  // as floating point and refused as a type.
  const Row rows[] = {
      {R"({"name":"f","kind":"dmg","url":"u","size":0})",
       R"({"name":"f","kind":"dmg","url":"u","size":0,"sha256":null})"},
      {R"({"name":"f","kind":"dmg","url":"u","size":null,"sha256":"00"})",
       R"({"name":"f","kind":"dmg","url":"u","size":null,"sha256":"00"})"},
      {R"(["f","dmg","u",5,null])", R"({"name":"f","kind":"dmg","url":"u","size":5,"sha256":null})"},
      {R"(["f","dmg","u",5])",
       "invalid length 4, expected struct ManifestArtifact with 5 elements at line 1 column 17"},
      {R"({"name":"f","kind":"dmg","url":"u","size":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 44"},
      {R"({"name":"f","kind":"dmg","url":"u","size":1.5})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 45"},
      {R"({"name":"f","kind":"dmg","url":"u","size":1e3})",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 45"},
      {R"({"name":"f","kind":"dmg","url":"u","size":18446744073709551616})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 62"},
      {R"({"name":"f","kind":"dmg"})", "missing field `url` at line 1 column 25"},
      {R"({"name":null,"kind":"dmg","url":"u"})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"name":"f","name":"g","kind":"dmg","url":"u"})", "duplicate field `name` at line 1 column 18"},
  };
  for (const Row& row : rows) {
    // Reads a single artifact on its own, so the positions count from the start of the artifact
    // text.
    const auto artifact = read_record_text(row.artifact, read_manifest_artifact);
    EXPECT_EQ(artifact ? to_json_text(to_json(*artifact)) : artifact.error(), row.outcome) << row.artifact;
  }
}

}  // namespace
