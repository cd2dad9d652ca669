// Commands of the platform account: the browser, the session, sign-in and entitlements.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "platform/browser.hpp"
#include "platform/entitlements.hpp"
#include "platform/session_store.hpp"
#include "platform/sign_in.hpp"
#include "platform/sign_in_exchange.hpp"

namespace {

Result<Json> open_external_command(const CommandCall& call) {
  const std::string url = TRY(Arguments(call.name, call.args).text("url"));
  TRY_VOID(open_external(url));
  return Json(nullptr);
}

Result<Json> begin_sign_in_command(const CommandCall& call) { return to_json(TRY(begin_sign_in(call.app))); }

Result<Json> platform_session_command(const CommandCall& call) { return platform_session(*call.app); }

Result<Json> platform_sign_out_command(const CommandCall& call) {
  TRY_VOID(platform_sign_out(*call.app));
  return Json(nullptr);
}

Result<Json> platform_exchange_command(const CommandCall& call) {
  const std::string code = TRY(Arguments(call.name, call.args).text("code"));
  return to_json(TRY(platform_exchange(*call.app, code)));
}

Result<Json> platform_entitlements_command(const CommandCall& call) {
  return to_json(TRY(platform_entitlements(*call.app)));
}

constexpr CommandEntry entries[] = {
    {"open_external", CommandMode::sync, open_external_command},
    {"begin_sign_in", CommandMode::sync, begin_sign_in_command},
    {"platform_session", CommandMode::sync, platform_session_command},
    {"platform_sign_out", CommandMode::sync, platform_sign_out_command},
    {"platform_exchange", CommandMode::async, platform_exchange_command},
    {"platform_entitlements", CommandMode::async, platform_entitlements_command},
};

}  // namespace

std::span<const CommandEntry> account_commands() { return entries; }
