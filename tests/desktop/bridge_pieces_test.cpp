/*
 * Tests for three desktop pieces: recognising the app's own page origin, finding config and data
 * folders from XDG variables, and the Reply that answers a call.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "desktop/app_context.hpp"
#include "desktop/app_dirs.hpp"
#include "desktop/reply.hpp"

using namespace core;
using namespace desktop;

namespace {

// Only the app scheme with host exactly localhost counts; longer hosts starting with localhost,
// https and empty text are refused.
TEST(AppOrigin, IsTheAppSchemeOnLocalhostOnly) {
  struct Row {
    const char* uri;
    bool app;
  };
  const Row rows[] = {
      {"rozavudi://localhost/index.html", true},  {"rozavudi://localhost", true},
      {"rozavudi://localhost/assets/x.js", true}, {"rozavudi://localhost.evil/index.html", false},
      {"rozavudi://localhostx/", false},          {"https://localhost/index.html", false},
      {"https://rozavudi.com/", false},           {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(is_app_origin(row.uri), row.app) << row.uri;
  EXPECT_EQ(app_page_url("index.html"), "rozavudi://localhost/index.html");
}

// These variables belong to the whole process; a relative XDG value falls back to HOME, and
// without HOME nothing resolves.
TEST(AppDirs, FollowTheXdgRules) {
  setenv("HOME", "/home/player", 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(resolve_app_config_dir("com.example.launcher").value(), "/home/player/.config/com.example.launcher");
  EXPECT_EQ(resolve_app_data_dir("com.example.launcher").value(), "/home/player/.local/share/com.example.launcher");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("XDG_DATA_HOME", "relative/data", 1);  // relative values are invalid and ignored
  EXPECT_EQ(resolve_app_config_dir("id").value(), "/cfg/id");
  EXPECT_EQ(resolve_app_data_dir("id").value(), "/home/player/.local/share/id");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(resolve_app_config_dir("id"));
}

// Only the first answer reaches the callback, and a Reply destroyed unanswered rejects with a
// fixed message.
TEST(Reply, AnswersOnceAndNeverLeavesACallPending) {
  std::vector<std::pair<bool, std::string>> answers;
  {
    Reply reply([&](bool ok, std::string payload) { answers.emplace_back(ok, payload); });
    reply.resolve(Json{{"a", 1}});
    reply.reject("ignored: already answered");
  }
  { Reply dropped([&](bool ok, std::string payload) { answers.emplace_back(ok, payload); }); }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], std::make_pair(true, std::string(R"({"a":1})")));
  EXPECT_EQ(answers[1], std::make_pair(false, std::string("The command ended without an answer.")));
}

}  // namespace
