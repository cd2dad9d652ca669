// The release manifest fetched from the stand-in and checked with a key made here.
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "support/http_environment.hpp"
#include "platform/manifest_test_key.hpp"
#include "platform/release_manifest.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;
using namespace platform;

namespace {

using standin::Body;
using standin::Reply;

// The signature is fetched from the manifest address plus ".sig", which is why failure messages
// for it end in that suffix.
const std::string platform(build_config::platform_host);
const std::string manifest_path = "/download/launcher/manifest.json";
const std::string signature_path = "/download/launcher/manifest.json.sig";
const std::string manifest_address = "https://" + platform + manifest_path;

// The text carries unknown keys at the top level ("future") and in the product ("unknown"). The
// reader drops them, as the expected output shows. The signature covers these exact bytes.
const std::string manifest =
    R"({"schema":2,"channel":"stable","generatedAt":"2025-05-01T10:00:00Z","future":true,"products":{"qhr":{)"
    R"("name":"Rarod Aruruz","version":"1.4.0","tag":"v1.4.0","unknown":1,"artifacts":{"linux":{"name":"qhr.AppImage",)"
    R"("kind":"appimage","url":"https://github.com/rozavudi/qhr/releases/download/v1.4.0/qhr.AppImage",)"
    R"("size":1024,"sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}}}}})";

// One string per result, the manifest written back as JSON or the error message, so each case
// needs a single comparison.
std::string outcome(const Result<ReleaseManifest>& result) {
  return result ? to_json_text(to_json(*result)) : result.error();
}

TEST(LoadReleaseManifest, VerifiesTheSignedBytesThenReadsThem) {
  const ManifestTestKey key;
  standin::Server server;
  server.route(platform, manifest_path, Reply::json(200, manifest));
  // The trailing newline in the signature body is accepted before Base64 decoding.
  server.route(platform, signature_path, Reply::text(200, key.sign_base64(manifest) + "\n"));
  // Unknown keys are gone, the missing publishedAt and notesUrl are written as null, and the
  // absent previews become an empty map.
  EXPECT_EQ(outcome(load_release_manifest(key.public_base64())),
            R"({"schema":2,"channel":"stable","generatedAt":"2025-05-01T10:00:00Z","products":{"qhr":{)"
            R"("name":"Rarod Aruruz","version":"1.4.0","tag":"v1.4.0","publishedAt":null,"notesUrl":null,)"
            R"("artifacts":{"linux":{"name":"qhr.AppImage","kind":"appimage",)"
            R"("url":"https://github.com/rozavudi/qhr/releases/download/v1.4.0/qhr.AppImage","size":1024,)"
            R"("sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}}}},"previews":{}})");
  // The manifest is requested before its signature, and both are plain GETs carrying the launcher
  // user-agent and no authorization header.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, manifest_path);
  EXPECT_EQ(requests[1].target, signature_path);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("user-agent"), "rozavudi-launcher");
    EXPECT_FALSE(request.header("authorization"));
  }
}

TEST(LoadReleaseManifest, UsesTheBuiltInKey) {
  const ManifestTestKey key;
  standin::Server server;
  server.route(platform, manifest_path, Reply::json(200, manifest));
  server.route(platform, signature_path, Reply::text(200, key.sign_base64(manifest)));
  // With no key argument the built-in key is used, which cannot match this freshly generated pair,
  // so correctly signed bytes are still refused.
  EXPECT_EQ(outcome(load_release_manifest()), "Release manifest signature did not verify.");
}

TEST(LoadReleaseManifest, FollowsRedirectsForBothDocuments) {
  const ManifestTestKey key;
  standin::Server server;
  // The manifest redirects to an absolute address on another host and the signature to a relative
  // path; both are followed before verifying.
  server.route(platform, manifest_path, Reply::redirect(302, "https://assets." + platform + "/m.json"));
  server.route("assets." + platform, "/m.json", Reply::json(200, manifest));
  server.route(platform, signature_path, Reply::redirect(301, "/elsewhere.sig"));
  server.route(platform, "/elsewhere.sig", Reply::text(200, key.sign_base64(manifest)));
  EXPECT_TRUE(load_release_manifest(key.public_base64()));
}

TEST(LoadReleaseManifest, ReportsEachStepWithItsOwnPhrase) {
  const ManifestTestKey key;
  const std::string signature = key.sign_base64(manifest);
  // Signed in its own row but missing products, to show the text is parsed only after the
  // signature verifies.
  const std::string unsigned_text = R"({"schema":1,"channel":"c","generatedAt":"g"})";
  struct Row {
    const char* what;
    Reply manifest;
    Reply signature;
    std::string sentence;
    std::size_t requests;
  };
  // Each row also gives the expected request count: a failed manifest fetch or read stops before
  // the signature is asked (1), and every later failure comes after both fetches (2).
  Row rows[] = {
      {"manifest 404", Reply::text(404, "no"), Reply::text(200, signature),
       "Release manifest returned HTTP status client error (404 Not Found) for url (" + manifest_address + ")", 1},
      {"manifest 503", Reply::text(503, "busy"), Reply::text(200, signature),
       "Release manifest returned HTTP status server error (503 Service Unavailable) for url (" + manifest_address +
           ")",
       1},
      {"manifest cut short", Reply{.body = Body::cut_short(manifest.substr(0, 10), manifest.size())},
       Reply::text(200, signature),
       "Could not read the release manifest: request or response body error for url (" + manifest_address + ")", 1},
      // A malformed manifest behind a failing signature is never read.
      {"signature 500", Reply::json(200, "{"), Reply::text(500, "oops"),
       "Manifest signature returned HTTP status server error (500 Internal Server Error) for url (" + manifest_address +
           ".sig)",
       2},
      {"signature cut short", Reply::json(200, manifest), Reply{.body = Body::cut_short("abc", 88)},
       "Could not read the manifest signature: request or response body error for url (" + manifest_address + ".sig)",
       2},
      // Below 400 is no failure: the body goes on to the check, which refuses it.
      {"manifest 204", Reply::text(204, ""), Reply::text(200, signature), "Release manifest signature did not verify.",
       2},
      {"signature not Base64", Reply::json(200, manifest), Reply::text(200, "<html>not found</html>"),
       "Release manifest signature is not valid base64.", 2},
      {"signature as invalid UTF-8", Reply::json(200, manifest), Reply::text(200, signature + "\xff"),
       "Release manifest signature is not valid base64.", 2},
      {"signed, but no products", Reply::json(200, unsigned_text), Reply::text(200, key.sign_base64(unsigned_text)),
       "Release manifest is malformed: missing field `products` at line 1 column 44", 2},
  };
  // Rows are not const so each reply can be moved into its route.
  for (Row& row : rows) {
    standin::Server server;
    server.route(platform, manifest_path, std::move(row.manifest));
    server.route(platform, signature_path, std::move(row.signature));
    EXPECT_EQ(outcome(load_release_manifest(key.public_base64())), row.sentence) << row.what;
    EXPECT_EQ(server.requests().size(), row.requests) << row.what;
  }
}

TEST(LoadReleaseManifest, StopsReadingAHugeDocument) {
  const ManifestTestKey key;
  standin::Server server;
  // A body of 16 MiB plus one byte is refused with the same read error as a truncated one, and the
  // signature is never requested.
  server.route(platform, manifest_path, Reply{.body = Body::generated(16 * 1024 * 1024 + 1)});
  server.route(platform, signature_path, Reply::text(200, key.sign_base64(manifest)));
  EXPECT_EQ(outcome(load_release_manifest(key.public_base64())),
            "Could not read the release manifest: request or response body error for url (" + manifest_address + ")");
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
