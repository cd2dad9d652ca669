// A signed-in player who owns Boardroom Gambit and Tower Field checks Tower Field's builds on its
// page while the platform fails: Boardroom Gambit's lookups fail at once, Tower Field's hang until
// the test lets them fail in a way of their own. Meanwhile the button says that the check runs;
// the toast that ends it names Tower Field with its failure, and never gives Boardroom Gambit's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "boardroom_account.hpp"
#include "request_gate.hpp"
#include "support/launcher_process.hpp"
#include "signed_in_start.hpp"
#include "support/player.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

namespace {

using standin::RecordedRequest;
using standin::Reply;

const std::string token = "tok-build-check";
const std::string tower_full_path = "/account/api/downloads/tower-field";
const std::string tower_preview_path = "/account/api/downloads/tower-field/preview";
const std::string boardroom_failure = "The Rozavudi platform returned 500 Internal Server Error.";
const std::string tower_failure = "The Rozavudi platform returned 503 Service Unavailable.";

// Tower Field 1.3.0 for this account: one AppImage for Linux.
std::string tower_field_release() {
  return core::to_json_text(core::Json{{"version", "1.3.0"},
                                       {"files",
                                        {{{"platform", "linux-x86_64"},
                                          {"name", "TowerField-1.3.0.AppImage"},
                                          {"sha256", std::string(64, 'd')},
                                          {"installer", "appimage"},
                                          {"size", 73400320}}}}});
}

// A Tower Field lookup: answered at once with its 1.3.0 build (and no preview) while `holding` is
// false; else held at `gate` until the test opens it, then failed with a 503.
standin::Server::Handler tower_field_lookup(bool preview, const std::atomic<bool>& holding, const RequestGate& gate) {
  return [preview, &holding, wait = gate.waiter()](const RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    if (!holding)
      return preview ? Reply::text(404, "no preview for this account") : Reply::json(200, tower_field_release());
    wait();
    return Reply::text(503, "down for maintenance");
  };
}

long boardroom_lookups(const standin::Server& platform) {
  return requests_to(platform, boardroom_full_path) + requests_to(platform, boardroom_preview_path);
}

// Tower Field's own failure, named: the 503, or, on a machine so slow that the launcher gave up
// waiting before the test released the lookups, the sentence of its own time limit.
bool is_tower_fields_failure(const std::string& toast) {
  const std::string named = "Could not check builds of Tower Field: ";
  if (!toast.starts_with(named)) return false;
  const std::string failure = toast.substr(named.size());
  return failure == tower_failure || failure.starts_with("Could not reach the Rozavudi platform: ");
}

TEST(BuildCheckJourney, CheckForBuildsOnOneGameWaitsForItsLookupsAndNamesTheirFailure) {
  // What the platform does, outliving the stand-in's handlers that read it.
  std::atomic<bool> boardroom_down{false};
  std::atomic<bool> tower_holding{false};
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  RequestGate tower_gate;
  platform.route(boardroom_host, "/account/launcher/entitlements", [](const RecordedRequest& request) {
    if (!sent_by(request, token)) return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"boardroom-gambit":"owned","tower-field":"owned"}})");
  });
  for (const auto& [path, version] :
       {std::pair{boardroom_full_path, "1.9.0"}, std::pair{boardroom_preview_path, "2.0.0-preview.1"}}) {
    platform.route(boardroom_host, path, [&boardroom_down, version](const RecordedRequest& request) {
      if (!sent_by(request, token)) return Reply::text(401, "who?");
      if (boardroom_down) return Reply::text(500, "upstream went away");
      return Reply::json(200, boardroom_release(version));
    });
  }
  platform.route(boardroom_host, tower_full_path, tower_field_lookup(false, tower_holding, tower_gate));
  platform.route(boardroom_host, tower_preview_path, tower_field_lookup(true, tower_holding, tower_gate));
  const TempDir home;
  SignedInStart start(home.path(), token);
  Player* player = start.player();
  ASSERT_TRUE(player);

  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->click(button("Details for Tower Field")));
  ASSERT_TRUE(player->wait_for(button("Install").in(main_area())));
  const Region where = card("Where you can play");

  // The platform fails: Boardroom Gambit's lookups at once, Tower Field's once the test says so.
  boardroom_down = true;
  tower_holding = true;
  const long boardroom_before = boardroom_lookups(platform);
  ASSERT_TRUE(player->click(button("Check for builds").in(where)));
  ASSERT_TRUE(
      player->wait_until([&] { return tower_gate.held() >= 2 && boardroom_lookups(platform) >= boardroom_before + 2; },
                         "the check's lookups to reach the platform"));
  const Target checking = button("Checking...").in(where);
  ASSERT_TRUE(player->wait_for(checking));
  EXPECT_EQ(player->is_enabled(checking), false);

  tower_gate.open();
  ASSERT_TRUE(player->wait_until(
      [&] {
        const auto toasts = player->toasts_seen();
        return std::any_of(toasts.begin(), toasts.end(), is_tower_fields_failure);
      },
      "Tower Field's failure as a toast"));
  ASSERT_TRUE(player->wait_for(button("Check for builds").in(where)));
  EXPECT_EQ(player->is_enabled(button("Check for builds").in(where)), true);
  EXPECT_THAT(player->toasts_seen(), ::testing::Not(::testing::Contains(::testing::HasSubstr(boardroom_failure))));
  // Tower Field's build stays on offer: a failure is no answer.
  EXPECT_EQ(player->is_enabled(button("Install").in(main_area())), true);
}

}  // namespace
