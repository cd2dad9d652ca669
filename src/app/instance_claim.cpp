#include "app/instance_claim.hpp"

#include <cstdio>
#include <vector>

#include "app/folder_owners.hpp"
#include "desktop/config_folder.hpp"
#include "desktop/present_channel.hpp"
#include "desktop/running_launcher.hpp"

namespace fs = std::filesystem;

namespace app {

namespace {

using Decision = std::variant<InstanceClaim, SecondStart>;

void say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// The headless update's own rule holds for its line: every run ends with exactly one of its
// results. A smoke test that loaded no page must not pass.
SecondStart leave_beside(const RunModes& modes, const desktop::ConfigFolder& folder) {
  if (modes.headless_update) say("update-error Rozavudi is already running; close it, then start the update again.");
  if (modes.smoke) say("Rozavudi is already running; the smoke test cannot run beside it.");
  if (modes.smoke) return {101};
  if (modes.headless_update) return {0};
  const auto asked = desktop::ask_to_present(folder);
  if (asked) {
    say("Rozavudi is already running; its window was asked to come to the front.");
    return {0};
  }
  // Nothing comes to the front: a player who started from the desktop's menu would see nothing.
  const std::string sentence =
      "Rozavudi is already running; its window could not be asked to come to the front: " + asked.error();
  say(sentence);
  return {0, sentence};
}

SecondStart refuse(const RunModes& modes, const std::string& sentence) {
  if (modes.headless_update) say("update-error " + sentence);
  if (modes.smoke || !modes.headless_update) say(sentence);
  if (modes.smoke || modes.headless_update) return {modes.headless_update && !modes.smoke ? 0 : may_not_run_here};
  return {may_not_run_here, sentence};
}

std::string undecided_sentence(const desktop::LockAttempt::Undecided& undecided) {
  return "The launcher's lock file " + undecided.entry.string() + " (" + user_name(undecided.owner) +
         "'s) cannot be used, and the launcher that may hold it cannot be asked. Once no launcher runs on these "
         "folders, remove it and start the launcher again.";
}

std::string stays_sentence(const desktop::LockAttempt::Stays& stays) {
  return "Something other than the launcher's lock file stands in its place and could not be moved aside: " +
         stays.reason + " It stays at " + stays.entry.string() +
         "; remove it once no launcher runs on these folders.";
}

InstanceClaim without_lock(InstanceClaim claim, const std::string& reason) {
  say("The launcher runs without its lock: " + reason);
  claim.notice = "This launcher cannot keep a second one off its files: " + reason +
                 " Starting Rozavudi again while it runs may open another launcher that overwrites what this one "
                 "saves.";
  return claim;
}

bool launcher_answers(const desktop::ConfigFolder& folder) {
  return desktop::ask_running_launcher(folder.fd.get(), folder.status) == desktop::LauncherAnswer::answered;
}

// Asked without making, moving or locking anything, for a start that may not use the folders.
bool launcher_runs_in(const desktop::ConfigFolder& folder) {
  return desktop::InstanceLock::is_held_in(folder) || launcher_answers(folder);
}

// The folder gives no lock (a file system that keeps none, or refuses this file's, or a read-only
// folder with no lock file in it, or a lock file's place that nothing can clear): a launcher that
// runs answers on its socket or holds the folder's claim, and the first start to take the claim
// runs.
Decision claim_without_lock(const RunModes& modes, const desktop::ConfigFolder& folder,
                            const std::string& lock_error) {
  if (launcher_answers(folder)) return leave_beside(modes, folder);
  auto taken = desktop::FolderClaim::take(folder.status);
  if (!taken) return without_lock({}, lock_error + " " + taken.error());
  if (!*taken) return leave_beside(modes, folder);
  InstanceClaim claim;
  claim.claim = std::move(**taken);
  return claim;
}

// The lock of the folder, the claim where it gives none, or the one that the run before this one
// handed over.
Decision hold_folder(const RunModes& modes, const desktop::ConfigFolder& folder,
                     const std::optional<std::string>& handed_over) {
  InstanceClaim claim;
  if (handed_over) {
    claim.lock = desktop::InstanceLock::adopt(folder, *handed_over);
    if (!claim.lock) claim.claim = desktop::FolderClaim::adopt(folder.status, *handed_over);
    if (claim.lock || claim.claim) return claim;
  }
  desktop::LockAttempt attempt = desktop::InstanceLock::try_acquire(folder);
  for (const fs::path& moved : attempt.set_aside)
    say("Something other than the launcher's lock file stood in its place; it was moved to " + moved.string() + ".");
  if (attempt.stays) say(stays_sentence(*attempt.stays));
  if (attempt.undecided) return refuse(modes, undecided_sentence(*attempt.undecided));
  if (attempt.no_lock) return claim_without_lock(modes, folder, *attempt.no_lock);
  if (!attempt.lock) return leave_beside(modes, folder);
  claim.lock = std::move(attempt.lock);
  return claim;
}

}  // namespace

int InstanceClaim::held_fd() const {
  if (lock) return lock->fd();
  if (claim) return claim->fd();
  return -1;
}

std::variant<InstanceClaim, SecondStart> claim_instance(const RunModes& modes, const LauncherFolders& folders,
                                                        const std::optional<std::string>& handed_over) {
  if (!folders.config)
    return without_lock({}, "Could not resolve the app config directory: " + folders.config.error() + ".");
  const fs::path& config_dir = *folders.config;
  std::vector<fs::path> own{config_dir};
  if (folders.data) own.push_back(*folders.data);
  const std::vector<UserHome> homes = user_homes_with(folders.home);
  if (const auto foreign = foreign_folders(own, folders.home, homes); !foreign.empty()) {
    if (const auto folder = desktop::open_config_folder(config_dir); folder && launcher_runs_in(*folder))
      return leave_beside(modes, *folder);
    return refuse(modes, foreign_folders_sentence(foreign, homes));
  }
  const auto folder = desktop::make_config_folder(config_dir);
  if (!folder) return without_lock({}, folder.error());

  Decision decided = hold_folder(modes, *folder, handed_over);
  if (std::holds_alternative<SecondStart>(decided)) return decided;
  InstanceClaim& claim = std::get<InstanceClaim>(decided);
  // Without lock or claim too: a later start that finds this socket answering asks this launcher
  // for its window rather than running beside it.
  if (auto socket = desktop::bind_present_socket(*folder)) {
    if (socket->set_aside)
      say("Something other than the launcher's socket stood in its place; it was moved to " +
          socket->set_aside->string() + ".");
    claim.present_socket = std::move(socket->fd);
  } else {
    say("Later starts cannot ask this launcher for its window: " + socket.error());
  }
  return decided;
}

}  // namespace app
