// The home feed fetched from the stand-in.
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "platform/home_feed_fetch.hpp"
#include "support/http_environment.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;

namespace {

using standin::Body;
using standin::Reply;

// The feed is requested from the platform host, so the server routes are keyed by that host and
// this path.
const std::string platform(build_config::platform_host);
const std::string feed_path = "/download/launcher/home.json";
const std::string feed_address = "https://" + platform + feed_path;

// Carries a null badge; the expected reply in GivesTheValidatedFeed has no badge member, so a null
// optional member is left out when the feed is written back.
const std::string feed = R"({"version":1,"slides":[{"id":"s1","kind":"news","game":"studio","headline":"Hello",)"
                         R"("line":"A line.","art":"bundled","action":{"type":"news","target":"/news/hello"},)"
                         R"("starts":"2025-05-01","ends":"2025-06-01","priority":1,"badge":null}],"events":[]})";

// Folds success and failure into one string: the validated feed written as JSON text, or else the
// error sentence, so each row compares a single value.
std::string outcome(const Result<platform::HomeFeed>& result) {
  return result ? to_json_text(platform::to_json(*result)) : result.error();
}

// Pads a valid minimal feed with newlines to exactly size bytes, and JSON allows trailing
// whitespace, so only the length check can refuse it; for size 262'144 that is the 25-byte
// document plus 262'119 newlines.
std::string padded_feed(std::size_t size) {
  const std::string document = R"({"version":1,"slides":[]})";
  return document + std::string(size - document.size(), '\n');
}

// The request log proves the fetch sends one GET, names itself by user agent and carries no
// authorization header.
TEST(FetchHomeFeed, GivesTheValidatedFeed) {
  standin::Server server;
  server.route(platform, feed_path, Reply::json(200, feed));
  EXPECT_EQ(outcome(platform::fetch_home_feed()),
            R"({"version":1,"slides":[{"id":"s1","kind":"news","game":"studio","headline":"Hello","line":"A line.",)"
            R"("art":"bundled","action":{"type":"news","target":"/news/hello"},"starts":"2025-05-01",)"
            R"("ends":"2025-06-01","priority":1}],"events":[]})");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("user-agent"), "rozavudi-launcher");
  EXPECT_FALSE(requests[0].header("authorization"));
}

TEST(FetchHomeFeed, JudgesTheAnswer) {
  struct Row {
    const char* what;
    Reply reply;
    std::string outcome;
  };
  // The size rows test the limit both with a length the reply announces and with chunked bodies
  // that announce none, so the limit has to hold while the body is read; a 64 MiB generated body
  // must give the same sentence. Unknown status codes still yield a sentence with the number.
  Row rows[] = {
      // Not followed: the feed comes from its own address or not at all.
      {"301", Reply::redirect(301, "https://www." + platform + "/home.json"),
       "The home feed returned 301 Moved Permanently"},
      {"404", Reply::json(404, feed), "The home feed returned 404 Not Found"},
      {"500", Reply::text(500, ""), "The home feed returned 500 Internal Server Error"},
      {"599", Reply::text(599, ""), "The home feed returned 599 <unknown status code>"},
      {"not JSON", Reply::text(200, "<html>"), "The home feed is not valid JSON: expected value at line 1 column 1"},
      {"exactly the limit", Reply::json(200, padded_feed(262'144)), R"({"version":1,"slides":[],"events":[]})"},
      {"one byte over, announced", Reply::json(200, padded_feed(262'145)), "The home feed is too large."},
      {"one byte over, chunked", Reply{.body = Body::chunked(padded_feed(262'145), 4096)},
       "The home feed is too large."},
      {"exactly the limit, chunked", Reply{.body = Body::chunked(padded_feed(262'144), 4096)},
       R"({"version":1,"slides":[],"events":[]})"},
      {"far over", Reply{.body = Body::generated(64 * 1024 * 1024)}, "The home feed is too large."},
      {"cut short", Reply{.body = Body::cut_short("{\"version\":1", 500)},
       "Could not read the home feed: request or response body error for url (" + feed_address + ")"},
  };
  for (Row& row : rows) {
    // A fresh server for each row keeps each row's request log apart.
    standin::Server server;
    server.route(platform, feed_path, std::move(row.reply));
    // A valid feed waits at the redirect target, so a fetch that followed the 301 would succeed
    // and fail this row.
    server.route("www." + platform, "/home.json", Reply::json(200, feed));
    EXPECT_EQ(outcome(platform::fetch_home_feed()), row.outcome) << row.what;
    // Exactly one request per row: no retry after an error status or a cut body, and no redirect
    // followed.
    EXPECT_EQ(server.requests().size(), 1u) << row.what;
  }
}

}  // namespace
