// The catalog rows of the command table: names, modes and argument reading.
#include <gtest/gtest.h>

#include <future>

#include "build_config.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "support/command_call.hpp"

using namespace core;
using namespace commands;

namespace {

// The catalog table must hold exactly these five names in this order, and each one must run in
// async mode.
TEST(CatalogCommands, AreTheFiveAsynchronousRows) {
  std::vector<std::string> names;
  for (const CommandEntry& entry : catalog_commands()) {
    names.emplace_back(entry.name);
    EXPECT_EQ(entry.mode, CommandMode::async) << entry.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"fetch_live_catalog", "fetch_home_feed", "get_release_manifest",
                                             "patch_notes", "free_access_status"}));
}

TEST(CatalogCommands, PatchNotesReadsItsArguments) {
  auto host = make_fake_host();
  // An address on the code host under another organization; every row that uses it expects an
  // empty list, so the limit values are checked without touching the network.
  const std::string foreign = "https://" + std::string(build_config::code_host) + "/someone-else/game";
  // Arguments arrive parsed from the page's JSON text, where non-negative integers are unsigned.
  const auto args = [&](std::string text) {
    // Replaces the first FOREIGN marker, seven characters long, with the foreign address before
    // parsing, so each row can be written as plain JSON text.
    const std::size_t mark = text.find("FOREIGN");
    if (mark != std::string::npos) text.replace(mark, 7, foreign);
    return Json::parse(text);
  };
  struct Row {
    Json args;
    bool ok;
    std::string payload;
  };
  // A limit is accepted from 0 to 255, or as null or absent, and extra keys are ignored. 256, -1
  // and 2.5 fail with the u8 messages, and a notesUrl that is missing or not a string fails before
  // the limit is looked at.
  const Row rows[] = {
      // Outside the studio's repositories: an empty list without any request.
      {args(R"({"notesUrl":"FOREIGN"})"), true, "[]"},
      {args(R"({"notesUrl":"FOREIGN","limit":null})"), true, "[]"},
      {args(R"({"notesUrl":"FOREIGN","limit":0})"), true, "[]"},
      {args(R"({"notesUrl":"FOREIGN","limit":255,"extra":"ignored"})"), true, "[]"},
      {args(R"({"limit":3})"), false,
       "invalid args `notesUrl` for command `patch_notes`: command patch_notes missing required key notesUrl"},
      {args(R"({"notesUrl":5})"), false,
       "invalid args `notesUrl` for command `patch_notes`: invalid type: integer `5`, expected a string"},
      {args(R"({"notesUrl":"FOREIGN","limit":256})"), false,
       "invalid args `limit` for command `patch_notes`: invalid value: integer `256`, expected u8"},
      {args(R"({"notesUrl":"FOREIGN","limit":-1})"), false,
       "invalid args `limit` for command `patch_notes`: invalid value: integer `-1`, expected u8"},
      {args(R"({"notesUrl":"FOREIGN","limit":2.5})"), false,
       "invalid args `limit` for command `patch_notes`: invalid type: floating point `2.5`, expected u8"},
      // The first failing argument in table order decides.
      {args(R"({"limit":"three"})"), false,
       "invalid args `notesUrl` for command `patch_notes`: command patch_notes missing required key notesUrl"},
  };
  // One host serves every row. Even a failed read yields an answer, with ok false and the message
  // as payload, so the answer itself must always be present.
  for (const Row& row : rows) {
    const auto answer = call_command(host, "patch_notes", row.args);
    ASSERT_TRUE(answer) << to_json_text(row.args);
    EXPECT_EQ(answer->ok, row.ok) << to_json_text(row.args);
    EXPECT_EQ(answer->payload, row.payload) << to_json_text(row.args);
  }
}

}  // namespace
