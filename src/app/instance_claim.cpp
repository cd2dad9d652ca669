#include "app/instance_claim.hpp"

#include <cstdio>

#include "desktop/present_channel.hpp"

namespace app {

namespace {

void say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// The headless update's own rule holds for its line: every run ends with exactly one of its
// results. A smoke test that loaded no page must not pass.
SecondStart leave_beside(const RunModes& modes, const std::filesystem::path& config_dir) {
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

}  // namespace

std::variant<InstanceClaim, SecondStart> claim_instance(const RunModes& modes,
                                                        const core::Result<std::filesystem::path>& config_dir,
                                                        const std::optional<std::string>& handed_over) {
  InstanceClaim claim;
  if (!config_dir) {
    say("The launcher runs without its lock: Could not resolve the app config directory: " + config_dir.error() + ".");
    return claim;
  }
  if (handed_over) claim.lock = desktop::InstanceLock::adopt(*config_dir, *handed_over);
  if (!claim.lock) {
    auto acquired = desktop::InstanceLock::try_acquire(*config_dir);
    if (!acquired) {
      say("The launcher runs without its lock: " + acquired.error());
      return claim;
    }
    for (const std::filesystem::path& moved : acquired->set_aside)
      say("Something other than the launcher's lock file stood in its place; it was moved to " + moved.string() + ".");
    if (!acquired->lock) return leave_beside(modes, *config_dir);
    claim.lock = std::move(acquired->lock);
  }
  if (auto socket = desktop::bind_present_socket(*config_dir)) {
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
