// The start of a player who signed in on an earlier run of the launcher: the session stored in
// `home` (sign_in_before_the_start), the launcher started on that home with its inspector, and the
// player at its window, in the smallest window (860x600) when asked.
//
//   const TempDir home;
//   SignedInStart start(home.path(), token, {.smallest_window = true});
//   Player* player = start.player();
//   ASSERT_TRUE(player);
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "boardroom_account.hpp"
#include "support/launcher_process.hpp"
#include "support/player.hpp"

struct SignedInOptions {
  std::optional<std::filesystem::path> executable;  // a copy to run instead of the built one
  std::map<std::string, std::string> environment;
  bool smallest_window = false;
};

class SignedInStart {
 public:
  SignedInStart(const std::filesystem::path& home, const std::string& token, const SignedInOptions& options = {})
      : launcher_(signed_in(home, token, options)) {
    player_ = Player::attach(launcher_);
    if (player_ && options.smallest_window && !player_->resize(860, 600)) player_.reset();
  }

  // Null once a test failure has been recorded.
  Player* player() const { return player_.get(); }
  LauncherProcess& launcher() { return launcher_; }

 private:
  static LauncherOptions signed_in(const std::filesystem::path& home, const std::string& token, const SignedInOptions& options) {
    sign_in_before_the_start(home, token);
    return {.environment = options.environment, .executable = options.executable, .inspector = true, .home = home};
  }

  LauncherProcess launcher_;
  std::unique_ptr<Player> player_;
};
