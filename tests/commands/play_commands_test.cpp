// The play commands' rows: modes, argument reading, the calling window and replies, through the
// dispatcher.
#include <gtest/gtest.h>

#include <future>

#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "library/play/activity.hpp"
#include "support/command_call.hpp"

using namespace core;
using namespace commands;

namespace {

// The table must hold exactly these nine commands, each in the mode given. The size is checked
// first, so an extra entry also fails.
TEST(PlayCommands, HaveTheirModes) {
  struct Row {
    std::string_view name;
    CommandMode mode;
  };
  const Row rows[] = {
      {"playtime", CommandMode::sync},          {"open_web_game", CommandMode::sync},
      {"local_achievements", CommandMode::sync}, {"open_install_folder", CommandMode::sync},
      {"install_details", CommandMode::async},  {"uninstall_product", CommandMode::async},
      {"launch_product", CommandMode::async},   {"launch_desktop_app", CommandMode::async},
      {"qhr_achievements", CommandMode::async},
  };
  ASSERT_EQ(play_commands().size(), std::size(rows));
  for (const Row& row : rows) {
    const auto found = std::ranges::find(play_commands(), row.name, &CommandEntry::name);
    ASSERT_NE(found, play_commands().end()) << row.name;
    EXPECT_EQ(found->mode, row.mode) << row.name;
  }
}

TEST(PlayCommands, ReadTheirArgumentsInTableOrder) {
  auto host = make_fake_host();
  // Activity tracking is set up on the host, with an hour, before any play command is called.
  library::activity::setup(host, std::chrono::hours(1));
  // Shared start of the missing-productId messages; each row adds the command name and the rest of
  // its text.
  const std::string missing = "error invalid args `productId` for command `";
  struct Row {
    std::string name;
    Json args;
    std::string answer;
  };
  // Arguments are read in table order. open_web_game reads productId, url and title in turn,
  // counts a null title as missing, and then refuses a url that is not https.
  // open_install_folder's productId is optional, but it must be a string when present, and an
  // absent or null one gives the not-installed reply.
  const Row rows[] = {
      {"playtime", Json{{"ignored", 1}}, "ok {}"},
      {"open_web_game", Json{{"url", "https://rozavudi.com/"}, {"title", "t"}},
       missing + "open_web_game`: command open_web_game missing required key productId"},
      {"open_web_game", Json{{"productId", "qhr"}, {"title", "t"}},
       "error invalid args `url` for command `open_web_game`: command open_web_game missing required key url"},
      {"open_web_game", Json{{"productId", "qhr"}, {"url", "https://rozavudi.com/"}, {"title", nullptr}},
       "error invalid args `title` for command `open_web_game`: command open_web_game missing required key title"},
      {"open_web_game", Json{{"productId", "qhr"}, {"url", "http://rozavudi.com/"}, {"title", "t"}},
       "error Only https addresses are allowed."},
      {"local_achievements", Json{{"productId", 7}},
       "error invalid args `productId` for command `local_achievements`: invalid type: integer `7`, expected a string"},
      {"local_achievements", Json{{"productId", "tower-field"}}, R"(ok {"status":"unsupported","achievements":[]})"},
      {"open_install_folder", Json{{"productId", false}},
       "error invalid args `productId` for command `open_install_folder`: invalid type: boolean `false`, expected a "
       "string"},
      {"open_install_folder", Json::object(), "error Nothing is installed yet."},
      {"open_install_folder", Json{{"productId", nullptr}}, "error Nothing is installed yet."},
      {"open_install_folder", Json{{"productId", "vadu-zodid"}}, "error Unknown product."},
      {"install_details", Json::object(), missing + "install_details`: command install_details missing required key productId"},
      {"install_details", Json{{"productId", "qhr"}}, "error This game is not installed by the launcher on this system."},
      {"uninstall_product", Json{{"productId", "tower-field"}},
       "error Uninstalling from the launcher is not available on this system."},
      {"uninstall_product", Json{{"productId", "x"}}, "error Unknown product."},
      {"launch_product", Json{{"productId", "tower-field"}},
       "error invalid args `executable` for command `launch_product`: command launch_product missing required key "
       "executable"},
      {"launch_product", Json{{"productId", "tower-field"}, {"executable", "x"}, {"handoffClientId", 1}},
       "error invalid args `handoffClientId` for command `launch_product`: invalid type: integer `1`, expected a string"},
      {"launch_product", Json{{"productId", "tower_field"}, {"executable", "x"}}, "error Invalid product id."},
      {"launch_product", Json{{"productId", "tower-field"}, {"executable", "x"}, {"handoffClientId", "a b"}},
       "error Invalid handoff client id."},
      {"launch_desktop_app", Json::object(),
       missing + "launch_desktop_app`: command launch_desktop_app missing required key productId"},
      {"launch_desktop_app", Json{{"productId", "vadu-zodid-desktop"}, {"handoffClientId", nullptr}},
       "error That app is not installed on this computer."},
      {"qhr_achievements", Json::object(), "error Sign in to sync achievements."},
  };
  // launch_product fails in two stages. handoffClientId's type is checked while the arguments are
  // read. tower_field as a productId and a b as a handoffClientId pass that reading and are
  // refused afterwards as invalid ids.
  for (const Row& row : rows) EXPECT_EQ(describe_answer(call_command(host, row.name, row.args)), row.answer) << row.name << " " << row.args;
}

TEST(PlayCommands, AnswerThePlayersDataToTheLauncherWindowOnly) {
  auto host = make_fake_host();
  library::activity::setup(host, std::chrono::hours(1));
  // A call from a game window to any of the three commands that answer with the player's data gets
  // this refusal.
  const std::string refused = "error This command is only available in the launcher window.";
  EXPECT_EQ(describe_answer(call_command(host, "playtime", Json::object(), "game-qhr")), refused);
  EXPECT_EQ(describe_answer(call_command(host, "local_achievements", Json{{"productId", "bg"}}, "game-bg")), refused);
  EXPECT_EQ(describe_answer(call_command(host, "qhr_achievements", Json::object(), "game-qhr")), refused);
  // Everything else answers any window of the app's own origin.
  EXPECT_EQ(describe_answer(call_command(host, "uninstall_product", Json{{"productId", "x"}}, "game-qhr")), "error Unknown product.");
}

TEST(PlayCommands, OpenAGameWindowAndReportItsPlayTime) {
  auto host = make_fake_host();
  library::activity::setup(host, std::chrono::hours(1));
  // Opening a web game with an https url answers null.
  EXPECT_EQ(describe_answer(call_command(host, "open_web_game",
                          Json{{"productId", "qhr"}, {"url", "https://rarodaruruz.com/"}, {"title", "Rarod Aruruz"}})),
            "ok null");
  const auto answer = call_command(host, "playtime", Json::object());
  ASSERT_TRUE(answer && answer->ok) << describe_answer(answer);
  // The playtime payload maps product ids to objects, and qhr's running flag must be true right
  // after its window opens.
  EXPECT_EQ(Json::parse(answer->payload)["qhr"]["running"], true);
}

}  // namespace
