// The launcher's own update as a player takes it: the platform offers a newer launcher, the update
// bar says so at start, the player chooses "Update and restart", the bar follows the package's
// download, and the launcher restarts as the new one. The "new launcher" writes down with which
// arguments it ran and whether the config folder's lock was free at that moment, then runs the
// built launcher in its place, which must come up as the one launcher of its folders.
#include <gtest/gtest.h>

#include <thread>

#include "build_config.hpp"
#include "download_valve.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "test_keyed_launcher.hpp"

using namespace core;

namespace {

using standin::Reply;

bool wait_for_file_text(const std::filesystem::path& file, std::string_view text) {
  return wait_until([&] { return std::filesystem::exists(file) && read_file_bytes(file).find(text) != std::string::npos; },
                    Player::patience);
}

TEST(SelfUpdateJourney, UpdatesFromTheBarWhileTheBarFollowsTheDownloadThenRestarts) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const MinisignKeyPair key;
  const TestKeyedLauncher updater_trusting(key);
  const TempDir notes, home;
  const std::string lock_file = (home / "config" / std::string(build_config::identifier) / "launcher.lock").string();
  // Four pieces, so that the bar has steps to show: 25 % each.
  std::string package = "#!/bin/sh\n"
                        "if flock -n '" + lock_file + "' true; then echo free; else echo held; fi > '" +
                        (notes / "lock").string() + "'\n"
                        "printf '%s\\n' \"$@\" > '" + (notes / "ran-with").string() + "'\n"
                        "exec '" + launcher_executable().string() + "' \"$@\"\n#";
  package += std::string(4 * DownloadValve::piece - package.size() - 1, 'x') + "\n";
  DownloadValve package_route;
  platform.route(update_host, manifest_path,
                 Reply::json(200, update_manifest("0.9.1", key.sign(package, "rozavudi-launcher 0.9.1"), package_url)));
  platform.route(update_host, package_path, Reply{.body = package_route.body(package)});
  LauncherProcess launcher({.arguments = {"--started-by=journey"},
                            .environment = {{"ROZAVUDI_E2E_LOG", (notes / "e2e.log").string()}},
                            .executable = updater_trusting.executable(),
                            .inspector = true,
                            .home = home.path()});
  auto player = Player::attach(launcher);
  ASSERT_TRUE(player);

  ASSERT_TRUE(player->wait_for_text("Rozavudi 0.9.1 is available. Faster downloads."));
  EXPECT_TRUE(player->sees(button("Later")));
  ASSERT_TRUE(player->click(button("Update and restart")));

  // The bar follows the download, piece by piece; meanwhile neither button can be used again.
  ASSERT_TRUE(player->wait_for(button("Installing 25%")));
  EXPECT_EQ(player->is_enabled(button("Installing 25%")), false);
  EXPECT_EQ(player->is_enabled(button("Later")), false);
  EXPECT_TRUE(updater_trusting.current() == updater_trusting.original()) << "nothing is replaced before it is all here";
  package_route.let_through(1);
  ASSERT_TRUE(player->wait_for(button("Installing 50%")));
  package_route.let_through(1);
  ASSERT_TRUE(player->wait_for(button("Installing 75%")));

  // The rest arrives: the launcher is replaced and restarts as the new one, with its arguments,
  // holding the folder's lock from the old run on.
  package_route.open();
  const std::vector<std::string> toasts = player->toasts_seen();  // the page goes with the restart
  ASSERT_TRUE(wait_for_file_text(notes / "ran-with", "\n"))
      << "the launcher did not restart; toasts: " << to_json_text(Json(toasts)) << "\n" << launcher.standard_error();
  EXPECT_EQ(notes.read("ran-with"), "--started-by=journey\n") << "the new launcher ran with the same arguments";
  EXPECT_EQ(notes.read("lock"), "held\n") << "the lock was free while the launcher restarted";
  EXPECT_TRUE(updater_trusting.current() == package) << "the update replaced the launcher's file";

  // The built launcher came up in its place (the same process), and a start from the menu finds
  // it and asks it for its window.
  auto restarted = Player::attach(launcher);
  ASSERT_TRUE(restarted) << launcher.standard_error();
  LauncherProcess again({.home = home.path()});
  EXPECT_EQ(again.wait(Player::patience), 0) << again.standard_error();
  EXPECT_EQ(again.standard_error(), "Rozavudi is already running; its window was asked to come to the front.\n");
  EXPECT_TRUE(wait_for_file_text(notes / "e2e.log", "second start: window main presented"));
  ASSERT_TRUE(restarted->quit());
}

}  // namespace
