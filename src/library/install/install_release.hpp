// The `install_release` command: installs or updates one game from the release the page knows
// for it, or, for an account-gated game, from the account's current release.
#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "core/target_system.hpp"
#include "desktop/host.hpp"
#include "library/install/install_pipeline.hpp"
#include "platform/account_release.hpp"

namespace library {

struct InstallRequest {
  std::string product_id;
  std::string version;
  std::string url;        // used only without commercial_id
  std::string sha256;     // used only without commercial_id
  std::string file_name;  // used only without commercial_id
  std::string kind;       // used only without commercial_id
  std::optional<std::string> commercial_id;  // present: an account-gated game
  std::optional<std::string> package;        // the package variant asked for, account-gated only
  platform::BuildChannel channel = platform::BuildChannel::full;
};

core::Result<InstallResult> install_release(desktop::Host& app, const InstallRequest& request,
                                            core::TargetSystem system = core::build_target_system);

}  // namespace library
