// The launcher's own update as a player takes it: the platform offers a newer launcher, the update
// bar says so at start, the player chooses "Update and restart", the bar follows the package's
// download, and the launcher restarts as the new one. The "new launcher" only writes down that it
// ran and with which arguments.
#include <gtest/gtest.h>

#include "download_valve.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "test_keyed_launcher.hpp"

namespace {

using standin::Reply;

TEST(SelfUpdateJourney, UpdatesFromTheBarWhileTheBarFollowsTheDownloadThenRestarts) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  const MinisignKeyPair key;
  const TestKeyedLauncher updater_trusting(key);
  const TempDir notes;
  // Four pieces, so that the bar has steps to show: 25 % each.
  std::string package = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (notes / "ran-with").string() + "'\nexit 0\n#";
  package += std::string(4 * DownloadValve::piece - package.size() - 1, 'x') + "\n";
  DownloadValve package_route;
  platform.route(update_host, manifest_path,
                 Reply::json(200, update_manifest("0.9.1", key.sign(package, "rozavudi-launcher 0.9.1"), package_url)));
  platform.route(update_host, package_path, Reply{.body = package_route.body(package)});
  LauncherProcess launcher(
      {.arguments = {"--started-by=journey"}, .executable = updater_trusting.executable(), .inspector = true});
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

  // The rest arrives: the launcher is replaced and restarts as the new one, with its arguments.
  package_route.open();
  const std::vector<std::string> toasts = player->toasts_seen();  // the page goes with the restart
  EXPECT_EQ(launcher.wait(Player::patience), 0)
      << "the launcher did not restart; toasts: " << to_json_text(Json(toasts)) << "\n" << launcher.standard_error();
  EXPECT_EQ(notes.read("ran-with"), "--started-by=journey\n") << "the new launcher ran with the same arguments";
  EXPECT_TRUE(updater_trusting.current() == package) << "the update replaced the launcher's file";
}

}  // namespace
