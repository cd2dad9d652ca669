/*
 * Unit tests for the pieces behind the account release lookup, none of which touch the network.
 * They cover reading a BuildChannel from JSON, building the release and download urls, checking
 * platform keys and mapping them to artifact keys, and parsing one file entry or a whole release
 * body. Each table pairs an input with its expected outcome written as text. One EXPECT_EQ then
 * covers both success and failure.
 */
#include "platform/account_release.hpp"

#include <gtest/gtest.h>

using namespace core;
using namespace platform;

namespace {

using platform::BuildChannel;

// Accepted forms are null, the bare strings full and preview, and a one-key object whose value is
// null; matching is case-sensitive. Other strings and keys name the unknown variant. A non-null
// value, an object with zero or two keys, and other JSON types name the type found.
TEST(BuildChannel, ReadsEveryAcceptedFormAndNamesBothOtherwise) {
  struct Row {
    const char* json;
    std::string outcome;  // "full", "preview" or the reason
  };
  const Row rows[] = {
      {"null", "full"},
      {R"("full")", "full"},
      {R"("preview")", "preview"},
      {R"({"full":null})", "full"},
      {R"({"preview":null})", "preview"},
      {R"("Full")", "unknown variant `Full`, expected `full` or `preview`"},
      {R"("x")", "unknown variant `x`, expected `full` or `preview`"},
      {R"({"beta":null})", "unknown variant `beta`, expected `full` or `preview`"},
      {R"({"full":1})", "invalid type: number, expected `full` or `preview`"},
      {R"({"full":null,"preview":null})", "invalid type: object, expected `full` or `preview`"},
      {R"({})", "invalid type: object, expected `full` or `preview`"},
      {"5", "invalid type: number, expected `full` or `preview`"},
      {"true", "invalid type: boolean, expected `full` or `preview`"},
      {R"(["full"])", "invalid type: array, expected `full` or `preview`"},
  };
  for (const Row& row : rows) {
    const auto channel = platform::read_build_channel(Json::parse(row.json));
    const std::string outcome = channel ? (*channel == BuildChannel::full ? "full" : "preview") : channel.error();
    EXPECT_EQ(outcome, row.outcome) << "json: " << row.json;
  }
}

// Trailing slashes on the base are dropped, and an empty base gives a bare path. The product must
// be non-empty and at most 64 characters, with no space, slash, underscore or non-ASCII letter.
TEST(AccountReleaseUrl, PutsThePreviewRightAfterTheProduct) {
  EXPECT_EQ(platform::account_release_url("https://p.example", "boardroom-gambit", BuildChannel::full).value(),
            "https://p.example/account/api/downloads/boardroom-gambit");
  EXPECT_EQ(platform::account_release_url("https://p.example///", "boardroom-gambit", BuildChannel::preview).value(),
            "https://p.example/account/api/downloads/boardroom-gambit/preview");
  EXPECT_EQ(platform::account_release_url("", "a", BuildChannel::full).value(), "/account/api/downloads/a");
  for (const char* bad : {"", "a b", "a/b", "a_b", "\u00e9"}) {
    EXPECT_EQ(platform::account_release_url("https://p.example", bad, BuildChannel::full).error(),
              "Invalid product for the release lookup.")
        << bad;
  }
  EXPECT_FALSE(platform::account_release_url("x", std::string(65, 'a'), BuildChannel::full));
  EXPECT_TRUE(platform::account_release_url("x", std::string(64, 'a'), BuildChannel::full));
}

TEST(AccountDownloadUrl, UsesThePlatformKeyAsSent) {
  // The base keeps its own path, and the platform key goes into the url unchanged, not mapped to
  // an artifact key.
  EXPECT_EQ(platform::account_download_url("https://p.example/api/", "boardroom-gambit", "macos-universal",
                                           BuildChannel::full)
                .value(),
            "https://p.example/api/account/launcher/download/boardroom-gambit/macos-universal");
  EXPECT_EQ(
      platform::account_download_url("https://p.example", "boardroom-gambit", "macos-universal", BuildChannel::preview)
          .value(),
      "https://p.example/account/launcher/download/boardroom-gambit/preview/macos-universal");
  // One shared sentence covers a bad product, a bad platform key and an empty key.
  const std::string refused = "Invalid product or platform for the download.";
  EXPECT_EQ(platform::account_download_url("b", "bad id", "linux-x86_64", BuildChannel::full).error(), refused);
  EXPECT_EQ(platform::account_download_url("b", "good", "linux/x86", BuildChannel::full).error(), refused);
  EXPECT_EQ(platform::account_download_url("b", "good", "", BuildChannel::full).error(), refused);
}

// Keys of 1 to 32 letters, digits, hyphens or underscores pass; dots and spaces fail. Four keys
// map to artifact keys, case-sensitively; linux-arm64 maps to none.
TEST(PlatformKey, AllowsLettersDigitsHyphensAndUnderscores) {
  EXPECT_TRUE(platform::valid_platform_key("linux-x86_64"));
  EXPECT_TRUE(platform::valid_platform_key(std::string(32, 'k')));
  EXPECT_FALSE(platform::valid_platform_key(std::string(33, 'k')));
  EXPECT_FALSE(platform::valid_platform_key(""));
  EXPECT_FALSE(platform::valid_platform_key("linux.x86"));
  EXPECT_FALSE(platform::valid_platform_key("linux x86"));
  EXPECT_EQ(platform::artifact_key_for("linux-x86_64"), "linux-x64");
  EXPECT_EQ(platform::artifact_key_for("windows-x86_64"), "windows-x64");
  EXPECT_EQ(platform::artifact_key_for("macos-universal"), "macos-arm64");
  EXPECT_EQ(platform::artifact_key_for("linux-x86_64-deb"), "linux-deb");
  EXPECT_EQ(platform::artifact_key_for("Macos-Universal"), std::nullopt);
  EXPECT_EQ(platform::artifact_key_for("linux-arm64"), std::nullopt);
}

const std::string digest(64, 'a');

// The name and installer are fixed. extra is spliced before the closing brace for optional fields
// such as size.
std::string file_json(std::string_view platform, std::string_view sha256, std::string_view extra = "") {
  return R"({"platform":")" + std::string(platform) + R"(","name":"Game.AppImage","sha256":")" + std::string(sha256) +
         R"(","installer":"appimage")" + std::string(extra) + "}";
}

// A digest may arrive upper case and padded with whitespace; it is stored as 64 lowercase hex.
// size is kept only as a plain non-negative integer up to the uint64 maximum: -0 reads as 0, while
// -0.0, 1.5, 1e3 and a quoted number are dropped. The platform key is checked only for shape, so
// Macos-Universal passes. Entries are skipped for a blank or padded platform, a digest not 64 hex,
// a missing installer, a null name, or a non-object.
TEST(ParseAccountFile, SkipsElementsThatBreakARule) {
  struct Row {
    std::string json;
    std::string outcome;  // "platform sha256 size" of the file read, or "skipped"
  };
  const std::string upper(64, 'A');
  const Row rows[] = {
      {file_json("linux-x86_64", digest), "linux-x86_64 " + digest + " -"},
      {file_json("linux-x86_64", " " + upper + " \\n"), "linux-x86_64 " + digest + " -"},
      {file_json("linux-x86_64", digest, R"(,"size":12)"), "linux-x86_64 " + digest + " 12"},
      {file_json("linux-x86_64", digest, R"(,"size":18446744073709551615)"),
       "linux-x86_64 " + digest + " 18446744073709551615"},
      {file_json("linux-x86_64", digest, R"(,"size":-1)"), "linux-x86_64 " + digest + " -"},
      {file_json("linux-x86_64", digest, R"(,"size":-0)"), "linux-x86_64 " + digest + " 0"},
      {file_json("linux-x86_64", digest, R"(,"size":-0.0)"), "linux-x86_64 " + digest + " -"},
      {file_json("linux-x86_64", digest, R"(,"size":1.5)"), "linux-x86_64 " + digest + " -"},
      {file_json("linux-x86_64", digest, R"(,"size":"12")"), "linux-x86_64 " + digest + " -"},
      {file_json("linux-x86_64", digest, R"(,"size":1e3)"), "linux-x86_64 " + digest + " -"},
      {file_json("linux-x86_64", digest, R"(,"size":null)"), "linux-x86_64 " + digest + " -"},
      {file_json("Macos-Universal", digest), "Macos-Universal " + digest + " -"},
      {file_json(" linux", digest), "skipped"},
      {file_json("", digest), "skipped"},
      {file_json("linux-x86_64", std::string(63, 'a')), "skipped"},
      {file_json("linux-x86_64", std::string(65, 'a')), "skipped"},
      {file_json("linux-x86_64", std::string(63, 'a') + "g"), "skipped"},
      {R"({"platform":"linux-x86_64","name":"n","sha256":")" + digest + R"("})", "skipped"},
      {R"({"platform":"linux-x86_64","name":null,"sha256":")" + digest + R"(","installer":"deb"})", "skipped"},
      {R"("linux-x86_64")", "skipped"},
      {"[]", "skipped"},
  };
  for (const Row& row : rows) {
    const auto file = platform::parse_account_file(Json::parse(row.json));
    const std::string outcome =
        file ? file->platform + " " + file->sha256 + " " + (file->size ? std::to_string(*file->size) : "-") : "skipped";
    EXPECT_EQ(outcome, row.outcome) << "json: " << row.json;
  }
}

// A release needs a trimmed, non-blank version string of at most 64 characters and a files array
// with at least one entry that parse_account_file accepts. Failing entries are dropped, and the
// rest keep their order. For repeated keys the last one counts, so a later empty files array loses
// every file. An entry whose bad fields are later repeated with good values is accepted. Trailing
// text or a non-object body gives nothing.
TEST(ParseAccountRelease, NeedsAVersionAndOneValidFile) {
  const std::string good = file_json("macos-universal", digest);
  struct Row {
    std::string body;
    std::string outcome;  // "version: platforms" or "none"
  };
  const Row rows[] = {
      {R"({"version":"  1.2.3\n","files":[)" + good + "]}", "1.2.3: macos-universal"},
      {R"({"version":"1","entitled":false,"files":[)" + good + "," + file_json("bad key", digest) + "," +
           file_json("linux-arm64", digest) + "]}",
       "1: macos-universal linux-arm64"},
      {R"({"version":")" + std::string(64, '9') + R"(","files":[)" + good + "]}", std::string(64, '9') + ": macos-universal"},
      {R"({"version":")" + std::string(65, '9') + R"(","files":[)" + good + "]}", "none"},
      {R"({"version":" \t ","files":[)" + good + "]}", "none"},
      {R"({"version":1,"files":[)" + good + "]}", "none"},
      {R"({"files":[)" + good + "]}", "none"},
      {R"({"version":"1"})", "none"},
      {R"({"version":"1","files":{}})", "none"},
      {R"({"version":"1","files":[]})", "none"},
      {R"({"version":"1","files":[)" + file_json("linux", std::string(63, 'a')) + "]}", "none"},
      {R"({"version":"1","files":[)" + good + "]} x", "none"},
      {R"({"version":"1","version":"2","files":[)" + good + "]}", "2: macos-universal"},
      {R"({"files":[)" + good + R"(],"version":"3","files":[]})", "none"},
      {R"({"files":[],"version":"3","files":[)" + good + "]}", "3: macos-universal"},
      {R"({"version":"4","files":[{"platform":"x","sha256":"bad",)" + good.substr(1) + "]}", "4: macos-universal"},
      {"[]", "none"},
      {"", "none"},
      {"not json", "none"},
  };
  for (const Row& row : rows) {
    const auto release = platform::parse_account_release(row.body);
    std::string outcome = "none";
    if (release) {
      outcome = release->version + ":";
      for (const auto& file : release->files) outcome += " " + file.platform;
    }
    EXPECT_EQ(outcome, row.outcome) << "body: " << row.body;
  }
  // A size of -0 survives the whole release parse as 0.
  const auto zero = platform::parse_account_release(R"({"version":"1","files":[)" +
                                                    file_json("linux-x86_64", digest, R"(,"size":-0)") + "]}");
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->files.at(0).size, 0u);
}

}  // namespace
