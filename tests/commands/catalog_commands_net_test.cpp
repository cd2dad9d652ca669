// The catalog commands through the dispatcher, answered by the stand-in.
#include <gtest/gtest.h>

#include <future>

#include "build_config.hpp"
#include "commands/dispatcher.hpp"
#include "core/http/global_init.hpp"
#include "support/command_call.hpp"
#include "support/http_environment.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;

namespace {

// The host under which the server answers the platform's routes; the error rows build their
// expected URLs from it.
const std::string platform(build_config::platform_host);

TEST(CatalogCommandsNet, AnswerWithTheirBodiesOutcome) {
  standin::Server server;
  // The body is sent with its keys as b then a, but the row expects a then b, so the reply is the
  // parsed body written out again and not the raw text.
  server.route(platform, "/account/api/catalog", standin::Reply::json(200, R"({"b":1,"a":[]})"));
  server.route(platform, "/account/api/free-access", standin::Reply::json(200, R"({"on":true,"endsAt":"2025-06-01"})"));
  // The redirect is not followed: the home feed row expects an error that names the 301 status.
  server.route(platform, "/download/launcher/home.json", standin::Reply::redirect(301, "/elsewhere.json"));
  server.route(platform, "/download/launcher/manifest.json", standin::Reply::json(200, R"({"schema":1})"));
  // Signed by no key the launcher knows.
  server.route(platform, "/download/launcher/manifest.json.sig",
               standin::Reply::text(200, std::string(86, 'A') + "=="));
  // Two releases are served on the code API host. The patch_notes row expects only the first, with
  // its tag's leading v dropped and publishedAt null because the served body has no such field.
  server.route(
      std::string(build_config::code_api_host), "/repos/" + std::string(build_config::studio_org) + "/qhr/releases",
      standin::Reply::json(200, R"([{"tag_name":"v1.0.0","body":"First."},{"tag_name":"v0.9","body":"Beta."}])"));

  struct Row {
    const char* name;
    Json args;
    bool ok;
    std::string payload;
  };
  // Each row names a command, its arguments, the expected ok flag and the payload text; on failure
  // the payload is the error message.
  const Row rows[] = {
      {"fetch_live_catalog", Json::object(), true, R"({"a":[],"b":1})"},
      {"free_access_status", Json::object(), true, R"({"endsAt":"2025-06-01","on":true})"},
      {"fetch_home_feed", Json::object(), false, "The home feed returned 301 Moved Permanently"},
      {"get_release_manifest", Json::object(), false, "Release manifest signature did not verify."},
      {"patch_notes",
       Json{{"notesUrl", "https://" + std::string(build_config::code_host) + "/" +
                             std::string(build_config::studio_org) + "/qhr/releases/tag/v1.0.0"},
            {"limit", Json::parse("0")}},  // as parsed from the page's text
       true, R"([{"version":"1.0.0","publishedAt":null,"body":"First."}])"},
  };
  for (const Row& row : rows) {
    // Each call gets a fresh fake host, so no row sees host state left by another, while every row
    // shares the one server.
    const auto answer = call_command(make_fake_host(), row.name, row.args);
    ASSERT_TRUE(answer) << row.name;
    EXPECT_EQ(answer->ok, row.ok) << row.name;
    EXPECT_EQ(answer->payload, row.payload) << row.name;
  }
  // Only the last request to the releases route decides: it must have asked for a single item with
  // per_page=1, although the row passed a limit of 0.
  bool asked_for_one = false;
  for (const auto& request : server.requests())
    if (request.path().ends_with("/qhr/releases")) asked_for_one = request.target.ends_with("?per_page=1");
  EXPECT_TRUE(asked_for_one);
}

// The page asks a platform that fails to be told apart from one without a status; the call
// without the argument keeps the command's reply for every status.
TEST(CatalogCommandsNet, FreeAccessStatusFailsOnAServerErrorWhenAsked) {
  standin::Server server;
  server.route(platform, "/account/api/free-access", standin::Reply::json(503, R"({"on":true})"));
  struct Row {
    Json args;
    bool ok;
    std::string payload;
  };
  // The route answers 503. Without the argument, or with false or null, the command still succeeds
  // with on set to false. Only true turns the status into an error naming the status and URL, and
  // a non-boolean value is refused while the arguments are read.
  const Row rows[] = {
      {Json::object(), true, R"({"on":false})"},
      {Json{{"failOnServerError", false}}, true, R"({"on":false})"},
      {Json{{"failOnServerError", nullptr}}, true, R"({"on":false})"},
      {Json{{"failOnServerError", true}}, false,
       "The site returned HTTP status server error (503 Service Unavailable) for url (https://" + platform +
           "/account/api/free-access)"},
      {Json{{"failOnServerError", "yes"}}, false,
       "invalid args `failOnServerError` for command `free_access_status`: invalid type: string \"yes\", expected a "
       "boolean"},
  };
  for (const Row& row : rows) {
    const auto answer = call_command(make_fake_host(), "free_access_status", row.args);
    ASSERT_TRUE(answer) << row.args.dump();
    EXPECT_EQ(answer->ok, row.ok) << row.args.dump();
    EXPECT_EQ(answer->payload, row.payload) << row.args.dump();
  }
}

}  // namespace
