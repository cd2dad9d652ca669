// Commands of playing: product folders, launches, play time, browser-game windows and achievements.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "library/folders/folder_actions.hpp"
#include "library/install/install_details.hpp"
#include "library/launch/launch.hpp"
#include "library/launch/web_game.hpp"
#include "library/play/achievements.hpp"
#include "library/play/activity.hpp"
#include "library/play/platform_achievements.hpp"

namespace commands {

namespace {

// Takes no arguments: the calling window's label goes to library::playtime, whose Result is
// returned unchanged.
core::Result<core::Json> playtime(const desktop::CommandCall& call) {
  return library::playtime(*call.app, call.window_label);
}

// All three texts are required and are read in the order productId, url, title. open_web_game
// takes the AppHandle itself, not the dereferenced app.
core::Result<core::Json> open_web_game(const desktop::CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string product_id = TRY(args.text("productId"));
  const std::string url = TRY(args.text("url"));
  const std::string title = TRY(args.text("title"));
  TRY_VOID(library::open_web_game(call.app, product_id, url, title));
  return core::Json(nullptr);
}

// Both achievement commands pass the calling window's label. This one is sync and runs inside the
// dispatcher call, while qhr_achievements is async.
core::Result<core::Json> local_achievements(const desktop::CommandCall& call) {
  const std::string product_id = TRY(Arguments(call.name, call.args).text("productId"));
  return library::to_json(TRY(library::local_achievements(*call.app, product_id, call.window_label)));
}

core::Result<core::Json> qhr_achievements(const desktop::CommandCall& call) {
  return library::to_json(TRY(library::qhr_achievements(*call.app, call.window_label)));
}

// productId is optional here: absent or null passes an empty optional to open_install_folder.
core::Result<core::Json> open_install_folder(const desktop::CommandCall& call) {
  const auto product_id = TRY(Arguments(call.name, call.args).optional_text("productId"));
  TRY_VOID(library::open_install_folder(*call.app, product_id));
  return core::Json(nullptr);
}

// The details are turned into JSON only after TRY has let any failure through.
core::Result<core::Json> install_details(const desktop::CommandCall& call) {
  const std::string product_id = TRY(Arguments(call.name, call.args).text("productId"));
  return library::to_json(TRY(library::install_details(*call.app, product_id)));
}

// uninstall_product receives only the product id, not the app.
core::Result<core::Json> uninstall_product(const desktop::CommandCall& call) {
  const std::string product_id = TRY(Arguments(call.name, call.args).text("productId"));
  TRY_VOID(library::uninstall_product(product_id));
  return core::Json(nullptr);
}

// The required productId and executable are read before the optional handoffClientId, so their
// errors are reported first.
core::Result<core::Json> launch_product(const desktop::CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string product_id = TRY(args.text("productId"));
  const std::string executable = TRY(args.text("executable"));
  const auto handoff_client_id = TRY(args.optional_text("handoffClientId"));
  TRY_VOID(library::launch_product(*call.app, product_id, executable, handoff_client_id));
  return core::Json(nullptr);
}

// Unlike launch_product, neither an executable nor the app is passed on.
core::Result<core::Json> launch_desktop_app(const desktop::CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string product_id = TRY(args.text("productId"));
  const auto handoff_client_id = TRY(args.optional_text("handoffClientId"));
  TRY_VOID(library::launch_desktop_app(product_id, handoff_client_id));
  return core::Json(nullptr);
}

// The mode decides the thread. Sync rows answer inside dispatch_command on the main thread. Async
// rows move the whole call into a task on the runtime, so even their argument errors arrive
// asynchronously.
constexpr CommandEntry entries[] = {
    {"playtime", CommandMode::sync, playtime},
    {"open_web_game", CommandMode::sync, open_web_game},
    {"local_achievements", CommandMode::sync, local_achievements},
    {"open_install_folder", CommandMode::sync, open_install_folder},
    {"install_details", CommandMode::async, install_details},
    {"uninstall_product", CommandMode::async, uninstall_product},
    {"launch_product", CommandMode::async, launch_product},
    {"launch_desktop_app", CommandMode::async, launch_desktop_app},
    {"qhr_achievements", CommandMode::async, qhr_achievements},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const CommandEntry> play_commands() { return entries; }

}  // namespace commands
