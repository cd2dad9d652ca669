// The release details request and the account_release command, against the platform stand-in.
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "platform/account_release.hpp"
#include "platform/platform_address.hpp"
#include "platform/session_store.hpp"
#include "support/fake_host.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;
using namespace desktop;
using namespace platform;

namespace {

using platform::BuildChannel;
using standin::Reply;

// Checks fetch_account_release and its error sentences against a local test server answering the
// platform host. This environment initialises HTTP once for the whole test program. signed_in_host
// writes a session with a fixed token into a fake host, and file_json builds one file entry of a
// release body. fetch folds the three outcomes into JSON: the error text, null for no release, or
// the product record. Tests route replies, fetch, and compare both the JSON and the requests the
// server recorded.
class AccountReleaseEnvironment : public testing::Environment {
  void SetUp() override { ASSERT_TRUE(http::init_http()); }
};
// Registering during static initialisation hands the environment to gtest, which owns it. The
// pointer itself is never read.
[[maybe_unused]] testing::Environment* const account_release_environment =
    testing::AddGlobalTestEnvironment(new AccountReleaseEnvironment);

const std::string platform(build_config::platform_host);
const std::string token = "account-token-123";
// Two valid 64-character hex digests, used to tell files apart.
const std::string digest_a(64, 'a');
const std::string digest_b(64, 'b');

std::shared_ptr<FakeHost> signed_in_host() {
  auto host = make_fake_host();
  EXPECT_TRUE(write_session(*host, StoredSession{token, {"player", std::nullopt, "discord", std::nullopt}}));
  return host;
}

// size is spliced in raw, so callers pass a number, null or other literal JSON. The other fields
// are quoted without escaping.
std::string file_json(std::string_view platform_key, std::string_view name, std::string_view sha256,
                      std::string_view installer, std::string_view size = "null") {
  return R"({"platform":")" + std::string(platform_key) + R"(","name":")" + std::string(name) + R"(","sha256":")" +
         std::string(sha256) + R"(","installer":")" + std::string(installer) + R"(","size":)" + std::string(size) + "}";
}

// An error becomes its string, an empty optional becomes null, and a release becomes its JSON
// form.
Json fetch(const Host& host, std::string_view product, BuildChannel channel) {
  const auto product_record = platform::fetch_account_release(host, product, channel);
  if (!product_record) return Json(product_record.error());
  return *product_record ? to_json(**product_record) : Json(nullptr);
}

TEST(AccountRelease, NotSignedInIsNoReleaseAndNoRequest) {
  standin::Server server;
  auto host = make_fake_host();
  // Without a session, even a malformed product id gives null rather than an error, and nothing is
  // sent.
  EXPECT_EQ(fetch(*host, "boardroom-gambit", BuildChannel::full), nullptr);
  EXPECT_EQ(fetch(*host, "not a product", BuildChannel::full), nullptr);
  EXPECT_TRUE(server.requests().empty());
}

TEST(AccountRelease, BuildsTheProductWithAccountDownloadAddresses) {
  standin::Server server;
  // The body mixes cases: a padded version, an uppercase digest with trailing space and size -1, a
  // platform with no artifact key, an invalid key, and a second macos-universal file.
  server.route(platform, "/account/api/downloads/boardroom-gambit",
               Reply::json(200, R"({"version":"  1.2.3\n","entitled":true,"files":[)" +
                                    file_json("macos-universal", "First.dmg", digest_a, "dmg", "10") + "," +
                                    file_json("linux-x86_64", "Game.AppImage", std::string(64, 'C') + " ", "appimage",
                                              "-1") +
                                    "," + file_json("linux-arm64", "Arm.AppImage", digest_a, "appimage") + "," +
                                    file_json("bad key!", "Bad", digest_a, "dmg") + "," +
                                    file_json("macos-universal", "Second.dmg", digest_b, "dmg", "20") + "]}"));
  auto host = signed_in_host();
  const Json product = fetch(*host, "boardroom-gambit", BuildChannel::full);
  const std::string base = "https://" + platform + "/account/launcher/download/boardroom-gambit/";
  // The version is trimmed and also serves as the tag. The uppercase digest is lowercased, and the
  // bad size becomes null. linux-arm64 and the invalid key yield no artifact, and the later
  // macos-universal file replaces the first. Each url is the download base plus the platform key
  // as sent.
  const Json expected = {
      {"name", "boardroom-gambit"},
      {"version", "1.2.3"},
      {"tag", "1.2.3"},
      {"publishedAt", nullptr},
      {"notesUrl", nullptr},
      {"artifacts",
       {{"linux-x64",
         {{"name", "Game.AppImage"}, {"kind", "appimage"}, {"url", base + "linux-x86_64"}, {"size", nullptr},
          {"sha256", std::string(64, 'c')}}},
        {"macos-arm64",
         {{"name", "Second.dmg"}, {"kind", "dmg"}, {"url", base + "macos-universal"}, {"size", 20},
          {"sha256", digest_b}}}}}};
  EXPECT_EQ(product, expected) << product.dump();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/account/api/downloads/boardroom-gambit");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token);
  EXPECT_EQ(requests[0].header("user-agent"), "rozavudi-launcher");
}

TEST(AccountRelease, ThePreviewChannelAddsPreviewToBothPaths) {
  standin::Server server;
  server.route(platform, "/account/api/downloads/boardroom-gambit/preview",
               Reply::json(200, R"({"version":"2.0.0-rc.1","files":[)" +
                                    file_json("macos-universal", "G.dmg", digest_a, "dmg") + "]}"));
  auto host = signed_in_host();
  const Json product = fetch(*host, "boardroom-gambit", BuildChannel::preview);
  ASSERT_TRUE(product.is_object()) << product.dump();
  // preview appears in both the request path and the download url, right after the product.
  EXPECT_EQ(product["artifacts"]["macos-arm64"]["url"],
            "https://" + platform + "/account/launcher/download/boardroom-gambit/preview/macos-universal");
}

// Platform keys match case-sensitively, so Macos-Universal maps to no artifact, and artifacts is
// an empty object.
TEST(AccountRelease, AReleaseWithoutAKnownKeyHasNoArtifacts) {
  standin::Server server;
  server.route(platform, "/account/api/downloads/tower-field",
               Reply::json(200, R"({"version":"1","files":[)" + file_json("Macos-Universal", "G", digest_a, "dmg") + "]}"));
  auto host = signed_in_host();
  const Json product = fetch(*host, "tower-field", BuildChannel::full);
  ASSERT_TRUE(product.is_object()) << product.dump();
  EXPECT_EQ(product["artifacts"], Json::object());
}

// 401, 403, 404, a body without a usable file, unparseable JSON and a 204 all mean no release. A
// redirect and the other statuses become a sentence with the code and its reason phrase.
TEST(AccountRelease, AnswersByStatus) {
  struct Row {
    Reply reply;
    Json outcome;  // null, or the error sentence
  };
  const Row rows[] = {
      {Reply::json(401, "{}"), nullptr},
      {Reply::json(403, "{}"), nullptr},
      {Reply::json(404, "{}"), nullptr},
      {Reply::json(200, R"({"version":"1","files":[]})"), nullptr},
      {Reply::json(200, R"({"version":"1","files":[)" + file_json("linux", "G", std::string(63, 'a'), "deb") + "]}"),
       nullptr},
      {Reply::json(200, "not json"), nullptr},
      {Reply::redirect(302, "https://" + platform + "/elsewhere"), "The Rozavudi platform returned 302 Found."},
      {Reply::json(402, "{}"), "The Rozavudi platform returned 402 Payment Required."},
      {Reply::json(500, "{}"), "The Rozavudi platform returned 500 Internal Server Error."},
      {Reply::json(599, "{}"), "The Rozavudi platform returned 599 <unknown status code>."},
      {Reply::json(204, ""), nullptr},
  };
  auto host = signed_in_host();
  for (const Row& row : rows) {
    // A new server per row keeps each row's request count separate.
    standin::Server server;
    server.route(platform, "/account/api/downloads/qhr", row.reply);
    // The redirect target would serve a valid release. Getting the redirect's error instead, with
    // one request recorded, shows the redirect was not followed.
    server.route(platform, "/elsewhere", Reply::json(200, R"({"version":"1","files":[)" +
                                                              file_json("linux-x86_64", "G", digest_a, "appimage") + "]}"));
    EXPECT_EQ(fetch(*host, "qhr", BuildChannel::full), row.outcome) << "status " << row.reply.status;
    EXPECT_EQ(server.requests().size(), 1u) << "status " << row.reply.status;  // no redirect followed
  }
}

TEST(AccountRelease, ReportsAnUnreadableSessionABadProductAndABrokenBody) {
  standin::Server server;
  auto host = make_fake_host();
  // A lone brace makes the stored session unreadable JSON.
  host->root().write("config/session.json", "{");
  const Json unreadable = fetch(*host, "qhr", BuildChannel::full);
  ASSERT_TRUE(unreadable.is_string());
  EXPECT_TRUE(unreadable.get<std::string>().starts_with("The stored session is unreadable: ")) << unreadable;

  host = signed_in_host();
  // A product id with a slash is refused before any request, so the count below holds only the
  // cut-short call.
  EXPECT_EQ(fetch(*host, "bad/id", BuildChannel::full), "Invalid product for the release lookup.");

  // The body is cut short so the transfer fails; the client's error, with the full url, is wrapped
  // in the sentence.
  server.route(platform, "/account/api/downloads/qhr", Reply{.body = standin::Body::cut_short("{\"ver", 1000)});
  EXPECT_EQ(fetch(*host, "qhr", BuildChannel::full),
            "Could not read the release details: request or response body error for url (https://" + platform +
                "/account/api/downloads/qhr)");
  EXPECT_TRUE(server.requests().size() == 1u);
}

}  // namespace
