// The launcher's command table. Each area lists its own rows; the dispatcher joins them.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "desktop/application.hpp"

namespace commands {

enum class CommandMode {
  sync,   // runs inside the dispatcher call, on the main thread: local work only
  async,  // runs on the async run time's workers: network and long file work
};

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  // Reads the arguments (in table order) and runs the body. The call's reply is answered by the
  // dispatcher with the outcome.
  core::Result<core::Json> (*run)(const desktop::CommandCall& call);
};

std::span<const CommandEntry> shell_commands();    // answered by the dispatcher itself
std::span<const CommandEntry> account_commands();  // browser, session, sign-in, entitlements
std::span<const CommandEntry> catalog_commands();  // release manifest, account releases, notes, store, feed
std::span<const CommandEntry> install_commands();  // installs, install root and records
std::span<const CommandEntry> play_commands();     // folders, launches, play time, game windows, achievements

}  // namespace commands
