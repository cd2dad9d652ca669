/*
 * Starts an installed game. launch_product validates both ids and confines the executable to the
 * install root before anything else happens. spawn_game then requests the handoff code first,
 * because the code must go into the child's environment. Next it starts the process, with the
 * achievements path and the package version also placed in that environment, and hands the pid to
 * watch_process. A game is recorded as played only after all of this succeeds.
 */
#include "library/launch/launch.hpp"

#include "core/e2e_log.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "library/folders/install_root.hpp"
#include "library/folders/safe_join.hpp"
#include "library/launch/launch_env.hpp"
#include "library/play/achievements.hpp"
#include "library/play/game_watch.hpp"
#include "library/play/played.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

// A file name that is not valid UTF-8 is logged as "?" so that the log line stays valid text.
std::string logged_file_name(const fs::path& executable) {
  const std::string name = executable.filename().string();
  return core::is_valid_utf8(name) ? name : "?";
}

// The handoff step, the start of the process and its hand-over to the ledger.
core::Result<void> spawn_game(desktop::Host& app, std::string_view product_id, const fs::path& executable,
                              const std::optional<std::string>& handoff_client_id) {
  // Without a client id the default outcome has requested false, so the game gets none of the
  // handoff variables.
  const HandoffOutcome handoff = handoff_client_id ? request_handoff(app, *handoff_client_id) : HandoffOutcome{};
  const auto achievements = achievement_path(app, product_id);
  // If the start fails, TRY returns at once, and nothing is watched or recorded.
  const pid_t process = TRY(start_game_process(executable, handoff, achievements, app.package_version()));
  watch_process(app, product_id, process);
  return {};
}

}  // namespace

core::Result<void> launch_product(desktop::Host& app, std::string_view product_id, std::string_view executable,
                                  const std::optional<std::string>& handoff_client_id) {
  if (!core::is_valid_product_id(product_id)) return core::fail("Invalid product id.");
  if (handoff_client_id && !core::is_valid_product_id(*handoff_client_id))
    return core::fail("Invalid handoff client id.");
  // A path that leaves the install root fails here, before any handoff request, so no code is
  // issued for a game that cannot start.
  const fs::path resolved = TRY(safe_join(install_root(app), executable));
  TRY_VOID(spawn_game(app, product_id, resolved, handoff_client_id));
  // This is reached only when the process has started.
  record_played(app, product_id);
  return {};
}

core::Result<pid_t> start_game_process(const fs::path& executable, const HandoffOutcome& handoff,
                                       const std::optional<fs::path>& achievements, std::string_view version) {
  // A bare file name has no folder to serve as the working directory.
  if (!executable.has_parent_path()) return core::fail("The game executable has no parent directory.");
  const core::ProcessSpec spec{
      .program = executable,
      .arguments = {},
      .environment = game_environment(core::current_environment(), handoff, achievements, version),
      .working_directory = executable.parent_path(),
      .null_streams = true,
  };
  const auto started = core::start_process(spec);
  if (!started) return core::fail("Could not start the game: " + started.error());
  core::e2e_log("spawn pid=" + std::to_string(*started) + " file=" + logged_file_name(executable));
  return *started;
}

// The product id is ignored. An invalid client id still reports its own error before the generic
// one.
core::Result<void> launch_desktop_app(std::string_view, const std::optional<std::string>& handoff_client_id) {
  if (handoff_client_id && !core::is_valid_product_id(*handoff_client_id))
    return core::fail("Invalid handoff client id.");
  return core::fail("That app is not installed on this computer.");
}

}  // namespace library
