// The store catalog and the free-access status from the stand-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "build_config.hpp"
#include "platform/free_access.hpp"
#include "support/http_environment.hpp"
#include "platform/store_catalog.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;
using namespace platform;

namespace {

using standin::Reply;

// Requests made while ROZAVUDI_PLATFORM_API is unset go over https to this host. The addresses
// below are the URLs that error messages quote.
const std::string platform(build_config::platform_host);
const std::string catalog_path = "/account/api/catalog";
const std::string catalog_address = "https://" + platform + catalog_path;
const std::string free_access_path = "/account/api/free-access";
const std::string free_access_address = "https://" + platform + free_access_path;

// The value as JSON text on success and the error text otherwise, so each row compares a single
// string.
template <class T>
std::string outcome(const Result<T>& result) {
  return result ? to_json_text(*result) : result.error();
}

// The catalog passes through whatever its shape, re-written with members sorted by key, which puts
// currency before products.
TEST(FetchLiveCatalog, PassesTheValueOnRewritten) {
  standin::Server server;
  server.route(platform, catalog_path, Reply::json(200, R"({"products":[{"id":"qhr","price":0}],"currency":"EUR"})"));
  EXPECT_EQ(outcome(fetch_live_catalog()), R"({"currency":"EUR","products":[{"id":"qhr","price":0}]})");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("user-agent"), "rozavudi-launcher");
  // The catalog is fetched without credentials.
  EXPECT_FALSE(requests[0].header("authorization"));
}

TEST(FetchLiveCatalog, JudgesTheAnswer) {
  struct Row {
    const char* what;
    Reply reply;
    std::string outcome;
  };
  // A JSON null is a valid catalog. A body one byte over 16 MiB fails with the same read error as
  // a cut-short one.
  Row rows[] = {
      {"null", Reply::json(200, "null"), "null"},
      {"404", Reply::json(404, "{}"),
       "The store catalog returned HTTP status client error (404 Not Found) for url (" + catalog_address + ")"},
      {"500", Reply::json(500, "{}"),
       "The store catalog returned HTTP status server error (500 Internal Server Error) for url (" + catalog_address +
           ")"},
      {"not JSON", Reply::text(200, "<html>"), "The store catalog is malformed: expected value at line 1 column 1"},
      {"cut short", Reply{.body = standin::Body::cut_short("{\"a\"", 100)},
       "Could not read the store catalog: request or response body error for url (" + catalog_address + ")"},
      {"too large", Reply{.body = standin::Body::generated(16 * 1024 * 1024 + 1)},
       "Could not read the store catalog: request or response body error for url (" + catalog_address + ")"},
  };
  // The rows are not const, so each reply can be moved into its route.
  for (Row& row : rows) {
    standin::Server server;
    server.route(platform, catalog_path, std::move(row.reply));
    EXPECT_EQ(outcome(fetch_live_catalog()), row.outcome) << row.what;
  }
}

// Counts redirects. With 10, the first goes to the www host and nine hops follow, ending at the
// catalog. With 11, the redirect out of /hop/10 is the eleventh and is refused, which is why the
// error names /hop/10.
TEST(FetchLiveCatalog, FollowsTenRedirectsButNotEleven) {
  for (int redirects : {10, 11}) {
    standin::Server server;
    // /hop/0 -> /hop/1 -> ... -> /hop/N, the catalog; the first hop goes to another host.
    server.route(platform, catalog_path, Reply::redirect(302, "https://www." + platform + "/hop/1"));
    // The hop routes have an empty host, so they answer the requests that the first redirect sends
    // to the www host.
    for (int i = 1; i < redirects; ++i)
      server.route("", "/hop/" + std::to_string(i), Reply::redirect(307, "/hop/" + std::to_string(i + 1)));
    server.route("", "/hop/" + std::to_string(redirects), Reply::json(200, R"({"ok":true})"));
    const std::string expected =
        redirects == 10 ? R"({"ok":true})"
                        : "Could not reach the store catalog: error following redirect for url (https://www." +
                              platform + "/hop/10)";
    EXPECT_EQ(outcome(fetch_live_catalog()), expected) << redirects;
  }
}

TEST(FetchLiveCatalog, ComesFromTheBaseAddressWhileFreeAccessStaysOnThePlatformHost) {
  // A /staging base with a trailing slash: the catalog path goes under it on the www host, while
  // free access still goes to the platform host.
  setenv("ROZAVUDI_PLATFORM_API", ("https://www." + platform + "/staging/").c_str(), 1);
  {
    standin::Server server;
    server.route("www." + platform, "/staging" + catalog_path, Reply::json(200, "[]"));
    server.route(platform, free_access_path, Reply::json(200, R"({"on":true})"));
    EXPECT_EQ(outcome(fetch_live_catalog()), "[]");
    // endsAt comes back as null when the answer lacks it.
    EXPECT_EQ(outcome(free_access_status()), R"({"endsAt":null,"on":true})");
  }
  // Unset by hand, since no guard object clears it, so later tests see the default host.
  unsetenv("ROZAVUDI_PLATFORM_API");
}

TEST(FreeAccessStatus, ReadsTheAnswer) {
  struct Row {
    const char* what;
    Reply reply;
    std::string outcome;
  };
  // Only a JSON true counts as on. The string "true" reads as off but still passes endsAt on, and
  // a non-object reads as off with a null endsAt. A 2xx body that is empty, not JSON or cut short
  // is an error.
  Row rows[] = {
      {"on", Reply::json(200, R"({"on":true,"endsAt":"2025-06-01T00:00:00Z"})"),
       R"({"endsAt":"2025-06-01T00:00:00Z","on":true})"},
      {"string true", Reply::json(200, R"({"on":"true","endsAt":"2025-06-01"})"),
       R"({"endsAt":"2025-06-01","on":false})"},
      {"an array", Reply::json(200, "[]"), R"({"endsAt":null,"on":false})"},
      {"204 without a body", Reply::text(204, ""),
       "The free access answer was malformed: error decoding response body for url (" + free_access_address + ")"},
      // Any status but 2xx is no failure: free access is off, and there is no end to tell.
      {"301", Reply::redirect(301, "https://www." + platform + "/free-access"), R"({"on":false})"},
      {"404", Reply::json(404, R"({"on":true})"), R"({"on":false})"},
      {"500", Reply::json(500, R"({"on":true})"), R"({"on":false})"},
      {"not JSON", Reply::text(200, "yes"),
       "The free access answer was malformed: error decoding response body for url (" + free_access_address + ")"},
      {"cut short", Reply{.body = standin::Body::cut_short("{\"on\"", 100)},
       "The free access answer was malformed: request or response body error for url (" + free_access_address + ")"},
  };
  for (Row& row : rows) {
    standin::Server server;
    server.route(platform, free_access_path, std::move(row.reply));
    // The redirect target answers on:true, so a followed 301 would show up as on and as a second
    // request.
    server.route("www." + platform, "/free-access", Reply::json(200, R"({"on":true})"));
    EXPECT_EQ(outcome(free_access_status()), row.outcome) << row.what;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << row.what;  // redirects are not followed
    EXPECT_FALSE(requests[0].header("authorization"));
  }
}

// A caller that backs off while the platform fails asks for server errors to fail; every other
// status still reads as no status, and without the ask a server error does too.
TEST(FreeAccessStatus, FailsOnAServerErrorOnlyForACallerThatAsks) {
  struct Row {
    const char* what;
    Reply reply;
    std::string asked_to_fail;
  };
  const std::string no_status = R"({"on":false})";
  // The 503 fails on its status alone; its cut-short body never comes into play.
  Row rows[] = {
      {"404", Reply::json(404, R"({"on":true})"), no_status},
      {"301", Reply::redirect(301, "https://www." + platform + "/free-access"), no_status},
      {"429", Reply::json(429, R"({"on":true})"), no_status},
      {"500", Reply::json(500, R"({"on":true})"),
       "The site returned HTTP status server error (500 Internal Server Error) for url (" + free_access_address + ")"},
      {"503 cut short", Reply{.status = 503, .body = standin::Body::cut_short("{\"on\"", 100)},
       "The site returned HTTP status server error (503 Service Unavailable) for url (" + free_access_address + ")"},
  };
  for (Row& row : rows) {
    standin::Server server;
    server.route(platform, free_access_path, std::move(row.reply));
    // With ServerErrors::fail only 5xx statuses fail, with a message naming the site; 404, 301 and
    // 429 still read as no status.
    EXPECT_EQ(outcome(free_access_status(ServerErrors::fail)), row.asked_to_fail) << row.what;
    // Without the ask the same answers, the 5xx ones included, read as off.
    EXPECT_EQ(outcome(free_access_status()), no_status) << row.what;
  }
}

}  // namespace
