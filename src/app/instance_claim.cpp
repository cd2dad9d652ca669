#include "app/instance_claim.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "app/folder_owners.hpp"
#include "desktop/present_channel.hpp"
#include "desktop/running_launcher.hpp"

namespace fs = std::filesystem;

namespace app {

namespace {

void say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// The headless update's own rule holds for its line: every run ends with exactly one of its
// results. A smoke test that loaded no page must not pass.
SecondStart leave_beside(const RunModes& modes, const fs::path& config_dir) {
  if (modes.headless_update) say("update-error Rozavudi is already running; close it, then start the update again.");
  if (modes.smoke) say("Rozavudi is already running; the smoke test cannot run beside it.");
  if (modes.smoke) return {101};
  if (modes.headless_update) return {0};
  if (const auto asked = desktop::ask_to_present(config_dir); !asked)
    say("Rozavudi is already running; its window could not be asked to come to the front: " + asked.error());
  else
    say("Rozavudi is already running; its window was asked to come to the front.");
  return {0};
}

SecondStart refuse(const RunModes& modes, const std::string& sentence) {
  if (modes.headless_update) say("update-error " + sentence);
  if (modes.smoke || !modes.headless_update) say(sentence);
  return {modes.headless_update && !modes.smoke ? 0 : not_this_users_folders};
}

std::string undecided_sentence(const desktop::LockAttempt::Undecided& undecided) {
  return "The launcher's lock file " + undecided.entry.string() + " (" + user_name(undecided.owner) +
         "'s) cannot be used, and the launcher that may hold it cannot be asked. Once no launcher runs on these "
         "folders, remove it and start the launcher again.";
}

InstanceClaim without_lock(InstanceClaim claim, const std::string& reason) {
  say("The launcher runs without its lock: " + reason);
  claim.notice = "This launcher cannot keep a second one off its files: " + reason +
                 " Starting Rozavudi again while it runs may open another launcher that overwrites what this one "
                 "saves.";
  return claim;
}

// The config folder, open, and its status; none when it cannot be opened.
struct OpenFolder {
  core::UniqueFd fd;
  struct stat status;
};

std::optional<OpenFolder> open_folder(const fs::path& config_dir) {
  OpenFolder folder{core::UniqueFd(::open(config_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}};
  if (!folder.fd || ::fstat(folder.fd.get(), &folder.status) != 0) return std::nullopt;
  return folder;
}

bool launcher_answers(const OpenFolder& folder) {
  return desktop::ask_running_launcher(folder.fd.get(), folder.status) == desktop::LauncherAnswer::answered;
}

// Asked without making, moving or locking anything, for a start that may not use the folders.
bool launcher_runs_in(const fs::path& config_dir) {
  if (desktop::InstanceLock::is_held_in(config_dir)) return true;
  const auto folder = open_folder(config_dir);
  return folder && launcher_answers(*folder);
}

// The folder gives no lock (a file system that keeps none, or refuses this file's, or a read-only
// folder with no lock file in it): a launcher that runs answers on its socket or holds the
// folder's claim, and the first start to take the claim runs.
std::variant<InstanceClaim, SecondStart> claim_without_lock(const RunModes& modes, const fs::path& config_dir,
                                                            const std::string& lock_error) {
  const auto folder = open_folder(config_dir);
  if (!folder) return without_lock({}, lock_error);
  if (launcher_answers(*folder)) return leave_beside(modes, config_dir);
  auto taken = desktop::FolderClaim::take(folder->status);
  if (!taken) return without_lock({}, lock_error + " " + taken.error());
  if (!*taken) return leave_beside(modes, config_dir);
  InstanceClaim claim;
  claim.claim = std::move(**taken);
  return claim;
}

std::optional<desktop::FolderClaim> adopt_claim(const fs::path& config_dir, const std::string& handed_over) {
  const auto folder = open_folder(config_dir);
  if (!folder) return std::nullopt;
  return desktop::FolderClaim::adopt(folder->status, handed_over);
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
  if (const auto foreign = foreign_folders(own); !foreign.empty()) {
    if (launcher_runs_in(config_dir)) return leave_beside(modes, config_dir);
    return refuse(modes, foreign_folders_sentence(foreign));
  }

  InstanceClaim claim;
  if (handed_over) {
    claim.lock = desktop::InstanceLock::adopt(config_dir, *handed_over);
    if (!claim.lock) claim.claim = adopt_claim(config_dir, *handed_over);
  }
  if (!claim.lock && !claim.claim) {
    auto acquired = desktop::InstanceLock::try_acquire(config_dir);
    if (!acquired) {
      auto decided = claim_without_lock(modes, config_dir, acquired.error());
      if (std::holds_alternative<SecondStart>(decided)) return decided;
      claim = std::move(std::get<InstanceClaim>(decided));
      if (claim.notice) return claim;
    } else {
      for (const fs::path& moved : acquired->set_aside)
        say("Something other than the launcher's lock file stood in its place; it was moved to " + moved.string() +
            ".");
      if (acquired->undecided) return refuse(modes, undecided_sentence(*acquired->undecided));
      if (!acquired->lock) return leave_beside(modes, config_dir);
      claim.lock = std::move(acquired->lock);
    }
  }
  if (auto socket = desktop::bind_present_socket(config_dir)) {
    if (socket->set_aside)
      say("Something other than the launcher's socket stood in its place; it was moved to " +
          socket->set_aside->string() + ".");
    claim.present_socket = std::move(socket->fd);
  } else {
    say("Later starts cannot ask this launcher for its window: " + socket.error());
  }
  return claim;
}

}  // namespace app
