// Rarod Aruruz's achievements from the platform stand-in.
#include "library/play/platform_achievements.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "platform/session_store.hpp"
#include "support/fake_host.hpp"
#include "support/http_environment.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;
using namespace platform;

namespace {

using standin::Body;
using standin::Reply;

// Exercises qhr_achievements against a local test server that answers the platform host at the
// achievements path. Before each test, the fixture checks that the server started and writes a
// signed-in session into a fake host. fetch passes that host and a window name, "main" unless a
// test names another. Tests route one reply, fetch, and then inspect the answer or error together
// with the requests the server recorded.
const std::string platform(build_config::platform_host);
const std::string path = "/account/launcher/achievements";
// The token is what the authorization header must carry; the other session fields are not checked
// by these tests.
const StoredSession signed_in{"achievement-token-7c1e", {"player", std::nullopt, "discord", std::nullopt}};

class QhrAchievements : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.start_error();
    ASSERT_TRUE(write_session(*host_, signed_in));
  }
  Result<library::Achievements> fetch(std::string_view window = "main") {
    return library::qhr_achievements(*host_, window);
  }

  standin::Server server_;
  std::shared_ptr<FakeHost> host_ = make_fake_host();
};

TEST_F(QhrAchievements, JudgesThePlatformStatus) {
  struct Row {
    Reply reply;
    std::string outcome;  // the status answered, or the error
  };
  // Traced by the rows: 404 and a 3xx or 399 answer read as pending, and 401 as expired. 403 and
  // 5xx are unavailable. A 200 that is empty, lacks achievements or repeats status is invalid, and
  // so is a 204. A body cut short fails the read.
  const Row rows[] = {
      {Reply::json(404, R"({"status":"local","achievements":[]})"), "pending"},
      {Reply::redirect(302, "https://" + platform + "/elsewhere"), "pending"},
      {Reply::redirect(301, "https://evil.example/"), "pending"},
      {Reply::text(399, ""), "pending"},
      {Reply::json(401, "{}"), "expired"},
      {Reply::json(403, "{}"), "Achievement sync is unavailable."},
      {Reply::json(500, "{}"), "Achievement sync is unavailable."},
      {Reply::json(599, "{}"), "Achievement sync is unavailable."},
      {Reply::json(200, ""), "Invalid achievement response."},
      {Reply::json(200, R"({"status":"local"})"), "Invalid achievement response."},
      {Reply::json(200, R"({"status":"linked","achievements":[],"status":"x"})"), "Invalid achievement response."},
      {Reply::json(204, ""), "Invalid achievement response."},
      {Reply{.status = 200, .body = Body::cut_short(R"({"status":"linked","achievements":[)", 4096)},
       "Could not read achievements."},
  };
  for (const Row& row : rows) {
    server_.route(platform, path, row.reply);
    const auto answer = fetch();
    // One column holds either the status on success or the error text on failure.
    EXPECT_EQ(answer ? answer->status : answer.error(), row.outcome) << row.reply.status;
    if (answer) {
      EXPECT_TRUE(answer->achievements.empty()) << row.reply.status;
    }
  }
  // A redirect is never followed.
  for (const auto& request : server_.requests()) EXPECT_EQ(request.path(), path);
}

TEST_F(QhrAchievements, PassesThePlatformAnswerThroughWithTheSessionToken) {
  // The platform's entries are its own business: the local entry rules do not apply.
  const std::string body =
      R"({"status":"unlinked","achievements":[{"id":"bad_id!","name":"","description":"d","earnedAt":"  ","x":1},)"
      R"({"id":"bad_id!","name":"n","description":"d"}],"extra":true})";
  // Entries keep their invalid ids and blank fields, unknown fields are dropped, and a missing
  // earnedAt comes back as null.
  server_.route(platform, path, Reply::json(200, body));
  const auto answer = fetch();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(to_json(*answer), Json::parse(R"({"status":"unlinked","achievements":[
      {"id":"bad_id!","name":"","description":"d","earnedAt":"  "},
      {"id":"bad_id!","name":"n","description":"d","earnedAt":null}]})"));

  server_.route(platform, path, Reply::json(200, R"({"status":"local","achievements":[]})"));
  EXPECT_EQ(fetch().value().status, "local");

  const auto requests = server_.requests();
  // Two fetches give two requests. Each is a GET carrying the session token as a bearer and the
  // launcher user agent.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + signed_in.token);
  EXPECT_EQ(requests[0].header("user-agent"), "rozavudi-launcher");
}

TEST_F(QhrAchievements, NeedsASessionAndTheLauncherWindow) {
  server_.route(platform, path, Reply::json(200, R"({"status":"linked","achievements":[]})"));
  // Any window other than main is refused, and no request is sent.
  EXPECT_EQ(fetch("game-qhr").error(), "This command is only available in the launcher window.");

  // A session file that is not valid JSON gives an error naming the read failure, not the
  // signed-out answer.
  host_->root().write("config/session.json", "{");
  const auto unreadable = fetch();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("The stored session is unreadable: ")) << unreadable.error();

  std::filesystem::remove(host_->config_dir() / "session.json");
  // With no session file, the call asks for sign-in. None of the three refusals reached the
  // server.
  EXPECT_EQ(fetch().error(), "Sign in to sync achievements.");
  EXPECT_TRUE(server_.requests().empty());
}

// A 401 answers expired, yet the stored session's token is still there afterwards.
TEST_F(QhrAchievements, ExpiredLeavesTheStoredSessionAlone) {
  server_.route(platform, path, Reply::json(401, "{}"));
  EXPECT_EQ(fetch().value().status, "expired");
  EXPECT_EQ(read_session(*host_).value()->token, signed_in.token);
}

}  // namespace
