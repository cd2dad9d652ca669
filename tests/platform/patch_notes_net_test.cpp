// Patch notes asked of the code-hosting API as the stand-in plays it.
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "support/http_environment.hpp"
#include "platform/patch_notes.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;
using namespace platform;

namespace {

using standin::Reply;

// Every address is built from build_config, so these tests follow whatever hosts and organisation
// the build names; notes_url points at a release page of repository qhr under the studio
// organisation.
const std::string code_host(build_config::code_host);
const std::string api_host(build_config::code_api_host);
const std::string org(build_config::studio_org);
const std::string notes_url = "https://" + code_host + "/" + org + "/qhr/releases/tag/v1.4.0";
const std::string releases_path = "/repos/" + org + "/qhr/releases";
const std::string releases_address = "https://" + api_host + releases_path;

// Folds a result into one comparable string, the error message on failure or the notes as JSON
// array text, so each case needs only one EXPECT_EQ.
std::string outcome(const Result<std::vector<PatchNote>>& notes) {
  if (!notes) return notes.error();
  Json list = Json::array();
  for (const PatchNote& note : *notes) list.push_back(to_json(note));
  return to_json_text(list);
}

// Twelve plain releases, v12 down to v1.
std::string many_releases() {
  Json list = Json::array();
  // Newest first, and every entry has a non-blank body, so none is skipped and the number of notes
  // returned equals the clamped limit.
  for (int i = 12; i >= 1; --i) list.push_back(Json{{"tag_name", "v" + std::to_string(i)}, {"body", "notes"}});
  return to_json_text(list);
}

TEST(PatchNotes, AsksForTheClampedLimitWithTheServicesMediaType) {
  struct Row {
    std::optional<std::uint8_t> limit;
    const char* per_page;
    std::size_t notes;
  };
  // Each row is the limit passed, the per_page expected in the query, and the notes expected:
  // unset gives 3, 0 is raised to 1, 200 is cut to 10. The server always answers twelve releases,
  // so the counts show the list is also cut to the limit after the answer arrives.
  const Row rows[] = {{std::nullopt, "3", 3}, {0, "1", 1}, {1, "1", 1}, {5, "5", 5}, {10, "10", 10}, {200, "10", 10}};
  for (const Row& row : rows) {
    // A fresh server per row, so requests() holds only this row's traffic and the count of one
    // means a single request was made.
    standin::Server server;
    server.route(api_host, releases_path, Reply::json(200, many_releases()));
    const auto notes = patch_notes(notes_url, row.limit);
    ASSERT_TRUE(notes) << notes.error();
    EXPECT_EQ(notes->size(), row.notes) << row.per_page;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, releases_path + "?per_page=" + row.per_page);
    EXPECT_EQ(requests[0].header("accept"), "application/vnd.github+json");
    EXPECT_EQ(requests[0].header("user-agent"), "rozavudi-launcher");
    EXPECT_FALSE(requests[0].header("authorization"));
  }
}

TEST(PatchNotes, SkipsDraftsAndReleasesWithoutAText) {
  standin::Server server;
  // Drafts are skipped only for a boolean true, so the string "true" and null are kept. Blank or
  // non-string bodies and non-object entries are skipped. The limit of three counts kept notes, so
  // reading ends once three are found.
  server.route(api_host, releases_path, Reply::json(200, R"([
    {"tag_name":"v1.6.0","draft":true,"body":"secret"},
    {"tag_name":"v1.5.0","draft":false,"body":"   "},
    {"tag_name":"v1.4.0","draft":"true","published_at":null,"body":"\r\nFixed saving.\n"},
    {"tag_name":"v1.3.0","body":7},
    42,
    {"tag_name":"v1.2.0","draft":null,"published_at":"2025-01-02T00:00:00Z","body":"Faster."},
    {"tag_name":"v1.1.0","body":"Not reached: the limit is three."},
    {"tag_name":"v1.0.0","body":"Never looked at."}
  ])"));
  // Bodies are trimmed and the leading v is dropped from tags; a published_at that is missing or
  // null comes out as null.
  EXPECT_EQ(outcome(patch_notes(notes_url, 3)),
            R"([{"version":"1.4.0","publishedAt":null,"body":"Fixed saving."},)"
            R"({"version":"1.2.0","publishedAt":"2025-01-02T00:00:00Z","body":"Faster."},)"
            R"({"version":"1.1.0","publishedAt":null,"body":"Not reached: the limit is three."}])");
}

TEST(PatchNotes, KeepsTheOrganisationAsWritten) {
  std::string shouted = org;
  // ASCII-only uppercasing, so the organisation differs from the configured spelling only in case.
  for (char& c : shouted) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  standin::Server server;
  server.route(api_host, "/repos/" + shouted + "/qhr/releases", Reply::json(200, "[]"));
  EXPECT_EQ(outcome(patch_notes("https://" + code_host + "/" + shouted + "/qhr", std::nullopt)), "[]");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The empty outcome alone proves little, because a 404 also ends as an empty list; the recorded
  // target shows the uppercase owner went into the request as written.
  EXPECT_EQ(requests[0].target, "/repos/" + shouted + "/qhr/releases?per_page=3");
}

TEST(PatchNotes, AsksNothingForAddressesOutsideTheStudio) {
  standin::Server server;
  // Another owner, a subdomain, plain http, the organisation without a repository, and a bare
  // name: each is refused before any request.
  for (const std::string& address :
       {"https://" + code_host + "/someone-else/qhr", "https://www." + code_host + "/" + org + "/qhr",
        "http://" + code_host + "/" + org + "/qhr", "https://" + code_host + "/" + org + "/", std::string("qhr")}) {
    EXPECT_EQ(outcome(patch_notes(address, 3)), "[]") << address;
  }
  // The server exists only to record traffic, so an empty request list proves that no address here
  // reached the network.
  EXPECT_TRUE(server.requests().empty());
}

TEST(PatchNotes, JudgesTheAnswer) {
  struct Row {
    const char* what;
    Reply reply;
    std::string outcome;
  };
  // A 404 reads as no releases, not an error; other failing statuses name the status and the full
  // URL including the per_page query. A JSON object, non-JSON text, a body ending before its
  // declared length, and a 204 with no body all count as malformed.
  Row rows[] = {
      {"404", Reply::json(404, R"({"message":"Not Found"})"), "[]"},
      {"403", Reply::json(403, R"({"message":"rate limited"})"),
       "Release notes returned HTTP status client error (403 Forbidden) for url (" + releases_address + "?per_page=3)"},
      {"502", Reply::text(502, ""),
       "Release notes returned HTTP status server error (502 Bad Gateway) for url (" + releases_address +
           "?per_page=3)"},
      {"an object", Reply::json(200, R"({"releases":[]})"),
       "Release notes are malformed: error decoding response body for url (" + releases_address + "?per_page=3)"},
      {"not JSON", Reply::text(200, "<html>"),
       "Release notes are malformed: error decoding response body for url (" + releases_address + "?per_page=3)"},
      {"cut short", Reply{.body = standin::Body::cut_short("[{", 100)},
       "Release notes are malformed: request or response body error for url (" + releases_address + "?per_page=3)"},
      {"an empty list", Reply::json(200, "[]"), "[]"},
      {"a 204 with a list", Reply::json(204, ""),
       "Release notes are malformed: error decoding response body for url (" + releases_address + "?per_page=3)"},
  };
  // Rows are not const so each reply can be moved into its route.
  for (Row& row : rows) {
    standin::Server server;
    server.route(api_host, releases_path, std::move(row.reply));
    EXPECT_EQ(outcome(patch_notes(notes_url, std::nullopt)), row.outcome) << row.what;
  }
}

TEST(PatchNotes, FollowsRedirects) {
  standin::Server server;
  // The Location is relative and carries its own query; the note comes from the second route, so
  // the redirect was followed on the same host.
  server.route(api_host, releases_path, Reply::redirect(301, "/repositories/17/releases?per_page=3"));
  server.route(api_host, "/repositories/17/releases", Reply::json(200, R"([{"tag_name":"v2","body":"Moved."}])"));
  EXPECT_EQ(outcome(patch_notes(notes_url, std::nullopt)), R"([{"version":"2","publishedAt":null,"body":"Moved."}])");
}

}  // namespace
