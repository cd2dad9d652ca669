/*
 * Handles the page's "restart" and "exit" calls. "restart" hands its reply to the shared
 * RestartRequest, unanswered, and asks the application to exit with code 0. "exit" checks that
 * `code` fits a 32-bit integer, answers the page, and only then asks for that exit code.
 */
#include "desktop/plugins/process/process_plugin.hpp"

#include <cstdint>
#include <limits>
#include <optional>

namespace desktop {

namespace {

std::optional<int> read_exit_code(const core::Json& args) {
  const auto found = args.find("code");
  if (found == args.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return static_cast<int>(value);
  } else if (found->is_number_integer()) {
    const auto value = found->get<std::int64_t>();
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
      return static_cast<int>(value);
  }
  return std::nullopt;
}

}  // namespace

void RestartRequest::ask(Reply pending) {
  std::lock_guard lock(mutex_);
  asked_ = true;
  pending_.push_back(std::move(pending));
}

bool RestartRequest::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

// Returns false for any other command, leaving it unhandled.
bool ProcessPlugin::handle(PluginCall& call) {
  if (call.command == "restart") {
    restart_->ask(std::move(call.reply));
    call.app->request_exit(0);
    return true;
  }
  if (call.command == "exit") {
    const std::optional<int> code = read_exit_code(call.args);
    if (!code) {
      call.reply.reject("invalid args `code` for command `exit`: expected an i32");
      return true;
    }
    call.reply.resolve(nullptr);
    call.app->request_exit(*code);
    return true;
  }
  return false;
}

}  // namespace desktop
