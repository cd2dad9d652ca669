/*
 * Table-driven tests for the pure helpers behind patch notes: studio_repo takes a notes address to
 * an owner and repository, patch_note_from_release takes one parsed release to a note or nothing,
 * and patch_note_limit clamps the requested count. No network is involved; each failing row prints
 * its input next to the assertion.
 */
#include "platform/patch_notes.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"

using namespace core;
using namespace platform;

namespace {

const std::string code_host(build_config::code_host);
const std::string org(build_config::studio_org);

// ASCII-only uppercasing, used to show that the host and owner match regardless of case while the
// owner is returned as written.
std::string upper(std::string text) {
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

TEST(StudioRepo, NamesOnlyTheStudiosRepositoriesOnTheCodeHost) {
  struct Row {
    std::string notes_url;
    std::string repo;  // "owner/repository", or "" for none
  };
  // Only https on exactly the code host, with an owner equal to the organisation ignoring case and
  // a non-empty repository segment, is accepted. Port, user info, query, fragment and a trailing
  // slash are ignored. Doubled slashes, a missing repository, an owner that only starts with the
  // organisation, or a host that only starts with the code host give none.
  const Row rows[] = {
      {"https://" + code_host + "/" + org + "/qhr", org + "/qhr"},
      {"https://" + code_host + "/" + org + "/qhr/releases/tag/v1.4.0", org + "/qhr"},
      {"https://" + code_host + "/" + upper(org) + "/Tower-Field/", upper(org) + "/Tower-Field"},
      {"https://" + upper(code_host) + ":8443/" + org + "/qhr?x=1#top", org + "/qhr"},  // port, query, fragment ignored
      {"https://user@" + code_host + "/" + org + "/qhr", org + "/qhr"},
      {"https://" + code_host + "/" + org + "/q%20hr", org + "/q%20hr"},  // escapes kept as written
      {"https://" + code_host + "/someone-else/qhr", ""},
      {"https://" + code_host + "/" + org + "x/qhr", ""},
      {"https://" + code_host + "/" + org, ""},
      {"https://" + code_host + "/" + org + "/", ""},
      {"https://" + code_host + "/" + org + "//qhr", ""},
      {"https://" + code_host + "/", ""},
      {"https://www." + code_host + "/" + org + "/qhr", ""},  // a subdomain is another host
      {"http://" + code_host + "/" + org + "/qhr", ""},
      {"ftp://" + code_host + "/" + org + "/qhr", ""},
      {"https://" + code_host + ".evil.example/" + org + "/qhr", ""},
      {org + "/qhr", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    const auto repo = studio_repo(row.notes_url);
    // A missing repository is written as the empty string, which lets the expected column use ""
    // for none.
    EXPECT_EQ(repo ? repo->owner + "/" + repo->repository : "", row.repo) << row.notes_url;
  }
}

TEST(PatchNoteFromRelease, NeedsATextAndATag) {
  struct Row {
    const char* release;
    std::string note;  // the note as JSON, or "" for none
  };
  // Every leading lowercase v is stripped, so vv2 gives 2, while V1.0 and " v1" keep theirs.
  // Bodies are trimmed of Unicode whitespace, including the ideographic space. published_at is
  // kept when it is any string and becomes null otherwise. The later of two equal keys wins, and
  // only an object with a string tag and a non-blank string body gives a note.
  const Row rows[] = {
      {R"({"tag_name":"v1.4.0","published_at":null,"body":"Fixes."})",
       R"({"version":"1.4.0","publishedAt":null,"body":"Fixes."})"},
      {R"({"tag_name":"vv2","published_at":"2025-04-30T09:00:00Z","body":"  \n New maps \u3000"})",
       R"({"version":"2","publishedAt":"2025-04-30T09:00:00Z","body":"New maps"})"},
      {R"({"tag_name":"V1.0","body":"x"})", R"({"version":"V1.0","publishedAt":null,"body":"x"})"},
      {R"({"tag_name":"v","body":"x"})", R"({"version":"","publishedAt":null,"body":"x"})"},
      {R"({"tag_name":"","body":"x","published_at":"whenever"})",
       R"({"version":"","publishedAt":"whenever","body":"x"})"},
      {R"({"tag_name":" v1","body":"x","published_at":5})", R"({"version":" v1","publishedAt":null,"body":"x"})"},
      {R"({"tag_name":"v1","body":"old","body":"new"})", R"({"version":"1","publishedAt":null,"body":"new"})"},
      {R"({"tag_name":"v1","body":" \t\n "})", ""},
      {R"({"tag_name":"v1","body":""})", ""},
      {R"({"tag_name":"v1","body":null})", ""},
      {R"({"tag_name":"v1"})", ""},
      {R"({"tag_name":1,"body":"x"})", ""},
      {R"({"body":"x"})", ""},
      {R"(["v1","x"])", ""},
      {R"("v1")", ""},
  };
  for (const Row& row : rows) {
    // value() relies on every row being valid JSON; the rows test the release shape, not parsing.
    const auto note = patch_note_from_release(parse_json_tree(row.release).value());
    EXPECT_EQ(note ? to_json_text(to_json(*note)) : "", row.note) << row.release;
  }
}

TEST(PatchNoteLimit, DefaultsToThreeAndStaysWithinOneToTen) {
  // Unset gives 3, and anything else is clamped into 1 to 10, so 0 becomes 1 and 255 becomes 10.
  const std::pair<std::optional<std::uint8_t>, unsigned> rows[] = {{std::nullopt, 3}, {0, 1},   {1, 1},    {7, 7},
                                                                   {10, 10},          {11, 10}, {200, 10}, {255, 10}};
  for (const auto& [limit, count] : rows)
    EXPECT_EQ(patch_note_limit(limit), count) << (limit ? std::to_string(*limit) : "null");
}

}  // namespace
