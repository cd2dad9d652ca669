// The install commands' rows: argument reading and replies, through the dispatcher.
#include <gtest/gtest.h>

#include <future>

#include "commands/dispatcher.hpp"
#include "core/target_system.hpp"
#include "support/command_call.hpp"

using namespace core;

namespace {

TEST(InstallCommands, ReadTheirArgumentsInTableOrder) {
  auto host = make_fake_host();
  // A complete install_release argument set. Its kind follows the build's system, appimage on
  // Linux and dmg otherwise. The sha256 is empty, so the body stops before any request is made.
  const Json full_install = {{"productId", "tower-field"}, {"version", "1"}, {"url", "http://x/"},
                             {"sha256", ""}, {"fileName", "f"},
                             {"kind", build_target_system == TargetSystem::linux ? "appimage" : "dmg"}};
  // Each copy of the full set breaks one argument, so its row shows when that key is read and how
  // it fails.
  Json without_kind = full_install;
  without_kind.erase("kind");
  Json bad_channel = full_install;
  bad_channel["channel"] = "beta";
  Json bad_package = full_install;
  bad_package["package"] = 5;
  struct Row {
    std::string name;
    Json args;
    std::string answer;
  };
  // Answers read as ok or error followed by the payload. An empty object fails on productId while
  // a missing kind fails on kind, which shows the reading order. channel takes only full or
  // preview: an unknown string gets the variant message, and a number gets a type message. An
  // object keyed by preview is accepted by account_release.
  const Row rows[] = {
      {"install_release", without_kind,
       "error invalid args `kind` for command `install_release`: command install_release missing required key kind"},
      {"install_release", Json::object(),
       "error invalid args `productId` for command `install_release`: command install_release missing required key "
       "productId"},
      {"install_release", bad_package,
       "error invalid args `package` for command `install_release`: invalid type: integer `5`, expected a string"},
      {"install_release", bad_channel,
       "error invalid args `channel` for command `install_release`: unknown variant `beta`, expected `full` or "
       "`preview`"},
      // Read, then the body runs: the pipeline refuses the empty digest before any request.
      {"install_release", full_install, "error The signed release manifest has no checksum for this download."},
      {"account_release", Json{{"commercialId", "qhr"}, {"channel", 1}},
       "error invalid args `channel` for command `account_release`: invalid type: number, expected `full` or "
       "`preview`"},
      {"account_release", Json{{"channel", "full"}},
       "error invalid args `commercialId` for command `account_release`: command account_release missing required key "
       "commercialId"},
      {"account_release", Json{{"commercialId", "qhr"}}, "ok null"},  // nobody signed in
      {"account_release", Json{{"commercialId", "qhr"}, {"channel", {{"preview", nullptr}}}}, "ok null"},
      {"is_installed", Json::object(),
       "error invalid args `executable` for command `is_installed`: command is_installed missing required key executable"},
      {"is_installed", Json{{"executable", "TowerField/TowerField.AppImage"}}, "ok false"},
      {"installed_products", Json{{"ignored", 1}}, "ok {}"},
      {"set_install_root", Json{{"path", 5}},
       "error invalid args `path` for command `set_install_root`: invalid type: integer `5`, expected a string"},
      {"set_install_root", Json{{"path", "games"}}, "error Use a full path, such as D:\\Games or /home/you/games."},
  };
  // All rows share one host, and none of them succeeds in changing the install root.
  for (const Row& row : rows) EXPECT_EQ(describe_answer(call_command(host, row.name, row.args)), row.answer) << row.name << " " << row.args;
}

TEST(InstallCommands, AnswerTheInstallRootAsText) {
  auto host = make_fake_host();
  // The default root is the host's data folder with products appended, sent as a JSON string.
  const std::string root = to_json_text((host->data_dir() / "products").string());
  EXPECT_EQ(describe_answer(call_command(host, "get_install_root", Json::object())), "ok " + root);
  // With no path, or a null one, set_install_root changes nothing and answers the current root.
  EXPECT_EQ(describe_answer(call_command(host, "set_install_root", Json::object())), "ok " + root);
  EXPECT_EQ(describe_answer(call_command(host, "set_install_root", Json{{"path", nullptr}})), "ok " + root);
  // A full path under the host's temporary root is accepted and becomes what get_install_root
  // answers next.
  const std::string chosen = (host->root() / "games").string();
  EXPECT_EQ(describe_answer(call_command(host, "set_install_root", Json{{"path", chosen}})), "ok " + to_json_text(chosen));
  EXPECT_EQ(describe_answer(call_command(host, "get_install_root", Json::object())), "ok " + to_json_text(chosen));
}

}  // namespace
