/*
 * Starts an installed game. launch_product checks the ids and resolves the executable inside the
 * install root, then hands it to spawn_game. spawn_game asks for a handoff when a client id is
 * given and looks up the achievements path. It starts the process through start_game_process and
 * sets a watch on its id. The process gets its own environment, the executable's folder as working
 * folder and null standard streams. Playing is recorded only after a successful start.
 * launch_desktop_app checks its id and then always fails.
 */
#include "library/launch.hpp"

#include "core/e2e_log.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "library/achievements.hpp"
#include "library/game_watch.hpp"
#include "library/install_root.hpp"
#include "library/launch_env.hpp"
#include "library/played.hpp"
#include "library/safe_join.hpp"

namespace fs = std::filesystem;

namespace {

std::string logged_file_name(const fs::path& executable) {
  const std::string name = executable.filename().string();
  // Names that are not UTF-8 are logged as "?", so the log line stays valid text.
  return is_valid_utf8(name) ? name : "?";
}

}  // namespace

Result<void> launch_product(Host& app, std::string_view product_id, std::string_view executable,
                            const std::optional<std::string>& handoff_client_id) {
  if (!is_valid_product_id(product_id)) return fail("Invalid product id.");
  if (handoff_client_id && !is_valid_product_id(*handoff_client_id)) return fail("Invalid handoff client id.");
  // An executable that does not resolve inside the install root fails here, before any handoff or
  // process.
  const fs::path resolved = TRY(safe_join(install_root(app), executable));
  TRY_VOID(spawn_game(app, product_id, resolved, handoff_client_id));
  // Reached only when the spawn succeeded, because TRY_VOID returns its failure first.
  shell::record_played(app, product_id);
  return {};
}

Result<void> spawn_game(Host& app, std::string_view product_id, const fs::path& executable,
                        const std::optional<std::string>& handoff_client_id) {
  const installer::HandoffOutcome handoff =
      handoff_client_id ? installer::request_handoff(app, *handoff_client_id) : installer::HandoffOutcome{};
  const auto achievements = activity::achievement_path(app, product_id);
  const pid_t process = TRY(start_game_process(executable, handoff, achievements, app.package_version()));
  activity::watch_process(app, product_id, process);
  return {};
}

Result<pid_t> start_game_process(const fs::path& executable, const installer::HandoffOutcome& handoff,
                                 const std::optional<fs::path>& achievements, std::string_view version) {
  // A bare file name has no folder to run in, so it is refused instead of running in the
  // launcher's own working folder.
  if (!executable.has_parent_path()) return fail("The game executable has no parent directory.");
  const ProcessSpec spec{
      .program = executable,
      .arguments = {},
      .environment = installer::game_environment(current_environment(), handoff, achievements, version),
      .working_directory = executable.parent_path(),
      .null_streams = true,
  };
  const auto started = start_process(spec);
  if (!started) return fail("Could not start the game: " + started.error());
  e2e_log("spawn pid=" + std::to_string(*started) + " file=" + logged_file_name(executable));
  return *started;
}

Result<void> launch_desktop_app(std::string_view, const std::optional<std::string>& handoff_client_id) {
  if (handoff_client_id && !is_valid_product_id(*handoff_client_id)) return fail("Invalid handoff client id.");
  // Fails for every app, even with a valid id; the id check comes first so that a bad id gets its
  // own message.
  return fail("That app is not installed on this computer.");
}
