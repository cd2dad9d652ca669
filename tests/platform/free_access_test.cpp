/*
 * Checks free_access_reply, which turns the parsed platform answer into a reply holding exactly on
 * and endsAt. on is true only for a JSON true; a quoted true, 1 or null all give false. endsAt is
 * kept only when it is a string within the length limit, whether or not it reads as a date. An
 * array or bare value gives the empty reply. Replies are compared as text, with keys in sorted
 * order.
 */
#include "platform/free_access.hpp"

#include <gtest/gtest.h>

using namespace core;
using namespace platform;

namespace {

TEST(FreeAccessReply, IsOnOnlyForTrueAndKeepsShortEnds) {
  // The endsAt limit counts bytes, not characters: 40 digits pass and 41 fail. 20 two-byte
  // letters, 40 bytes, pass, while 21 fail.
  const std::string forty(40, '9');
  const std::string twenty_two_byte_letters = [] {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "\xc3\xa9";  // é
    return text;
  }();
  struct Row {
    std::string answer;
    std::string reply;
  };
  const Row rows[] = {
      {R"({"on":true,"endsAt":"2025-06-01T00:00:00Z"})", R"({"endsAt":"2025-06-01T00:00:00Z","on":true})"},
      {R"({"on":true})", R"({"endsAt":null,"on":true})"},
      {R"({"on":false,"endsAt":"soon"})", R"({"endsAt":"soon","on":false})"},  // not a date: the page drops it
      {R"({"on":"true"})", R"({"endsAt":null,"on":false})"},
      {R"({"on":1})", R"({"endsAt":null,"on":false})"},
      {R"({"on":null,"endsAt":null})", R"({"endsAt":null,"on":false})"},
      {R"({"endsAt":5})", R"({"endsAt":null,"on":false})"},
      {R"({"on":true,"on":false})", R"({"endsAt":null,"on":false})"},
      {"{\"endsAt\":\"" + forty + "\"}", "{\"endsAt\":\"" + forty + "\",\"on\":false}"},
      {"{\"endsAt\":\"" + forty + "9\"}", R"({"endsAt":null,"on":false})"},
      {"{\"endsAt\":\"" + twenty_two_byte_letters + "\"}",
       "{\"endsAt\":\"" + twenty_two_byte_letters + "\",\"on\":false}"},
      {"{\"endsAt\":\"" + twenty_two_byte_letters + "\xc3\xa9\"}", R"({"endsAt":null,"on":false})"},
      {R"([true,"2025-06-01"])", R"({"endsAt":null,"on":false})"},
      {"true", R"({"endsAt":null,"on":false})"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(to_json_text(free_access_reply(parse_json_tree(row.answer).value())), row.reply) << row.answer;
}

}  // namespace
