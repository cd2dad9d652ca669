// Commands of the platform account: the browser, the session, sign-in and entitlements.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "platform/browser.hpp"
#include "platform/entitlements.hpp"
#include "platform/session_store.hpp"
#include "platform/sign_in.hpp"
#include "platform/sign_in_exchange.hpp"

namespace commands {

namespace {

// Reads the required url, hands it to the platform's opener and answers null. A missing, null or
// non-string url fails before anything is opened.
core::Result<core::Json> open_external_command(const desktop::CommandCall& call) {
  const std::string url = TRY(Arguments(call.name, call.args).text("url"));
  TRY_VOID(platform::open_external(url));
  return core::Json(nullptr);
}

// begin_sign_in takes the app handle itself, while the other rows dereference it. TRY passes a
// failure through before the outcome is turned into JSON.
core::Result<core::Json> begin_sign_in_command(const desktop::CommandCall& call) {
  return platform::to_json(TRY(platform::begin_sign_in(call.app)));
}

core::Result<core::Json> platform_session_command(const desktop::CommandCall& call) {
  // platform_session already yields a Result of JSON, so it is returned unchanged.
  return platform::platform_session(*call.app);
}

core::Result<core::Json> platform_sign_out_command(const desktop::CommandCall& call) {
  TRY_VOID(platform::platform_sign_out(*call.app));
  return core::Json(nullptr);
}

// The code is read before the exchange starts. This row and the entitlements row are async, so
// they run on the runtime's workers, not inside the dispatcher call.
core::Result<core::Json> platform_exchange_command(const desktop::CommandCall& call) {
  const std::string code = TRY(Arguments(call.name, call.args).text("code"));
  return platform::to_json(TRY(platform::platform_exchange(*call.app, code)));
}

core::Result<core::Json> platform_entitlements_command(const desktop::CommandCall& call) {
  return platform::to_json(TRY(platform::platform_entitlements(*call.app)));
}

// find_command searches the shell table before this one and takes the first match, so a name
// repeated here from that table would never be reached.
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

}  // namespace commands
