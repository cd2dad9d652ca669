/*
 * Serves the page's two updater commands and prepares the updater at start. setup stores an
 * UpdaterConfig in the host's managed state, where configured_updater later finds it, and starts a
 * background task that removes what killed updates left. handle runs "check" and
 * "download_and_install" in spawned tasks that own the moved reply, and each task builds its own
 * Updater and checks again. Download progress goes to the calling window as events under the name
 * the page chose.
 */
#include "desktop/plugins/updater/updater_plugin.hpp"

#include <algorithm>

#include "desktop/plugins/updater/executable_replace.hpp"
#include "desktop/plugins/updater/package_download.hpp"
#include "desktop/plugins/updater/updater.hpp"

namespace desktop {

namespace {

core::Result<core::Json> check_for_page(Host& app) {
  const Updater updater = TRY(configured_updater(app));
  const std::optional<Update> update = TRY(updater.check());
  // The page gets null when nothing is newer, and the update's fields otherwise.
  return update ? update_to_json(*update) : core::Json(nullptr);
}

core::Result<core::Json> download_and_install(const AppHandle& app, const std::string& window_label,
                                              const std::string& event) {
  const Updater updater = TRY(configured_updater(*app));
  // The check runs again rather than relying on an earlier "check" answer, and the command fails
  // when nothing is newer by then.
  const std::optional<Update> update = TRY(updater.check());
  if (!update) return core::fail("No update is available.");
  const auto report = [&](core::Json payload) { app->emit_to(window_label, event, payload); };
  // The observer's lambdas capture `report`, the label and the event by reference, so they must
  // not be kept past updater.download.
  const DownloadObserver observer{
      .started =
          [&](std::optional<std::uint64_t> total) {
            report(core::Json{{"event", "Started"}, {"data", {{"contentLength", core::json_or_null(total)}}}});
          },
      .chunk =
          [&](std::size_t chunk, std::optional<std::uint64_t>) {
            // The total is not sent with each piece, because the page receives it once, in the
            // Started event.
            report(core::Json{{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
          },
      .finished =
          [&] {
            report(core::Json{{"event", "Finished"}});
          },
  };
  // The runtime's own in-use list is used, so the package folder and the copy beside the
  // executable count as in use for this run.
  core::TemporariesInUse& in_use = app->runtime().temporaries();
  const DownloadedPackage package = TRY(updater.download(*update, observer, in_use));
  // `package` stays alive through install, and its folder goes only when this function returns.
  TRY_VOID(updater.install(*update, package, in_use));
  return core::Json(nullptr);
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  // An empty name and a name longer than 128 characters are refused, and every character must come
  // from the fixed ASCII set.
  return !name.empty() && name.size() <= 128 && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

void UpdaterPlugin::setup(const AppHandle& app, const AppContext& context) {
  app->state().manage(
      std::make_shared<UpdaterConfig>(UpdaterConfig{context.updater, context.identity.version, own_executable_}));
  // An update killed during its download left its folder in the temporary folder, and one killed
  // while it replaced the executable left its copy beside it.
  app->runtime().spawn([target = own_executable_] {
    // Both removals run in the background task, so setup does not wait for them, and leftovers
    // beside the executable are looked for only when its path is known.
    remove_update_download_leftovers();
    if (target) remove_update_leftovers(*target);
  });
}

bool UpdaterPlugin::handle(PluginCall& call) {
  if (call.command == "check") {
    // The reply moves into the task, so call.reply must not be used after spawn.
    call.app->runtime().spawn(
        [app = call.app, reply = std::move(call.reply)]() mutable { reply.send(check_for_page(*app)); });
    return true;
  }
  if (call.command == "download_and_install") {
    const auto event = call.args.find("event");
    // A missing, non-string or badly formed event name is rejected at once, before any task
    // starts.
    if (event == call.args.end() || !event->is_string() || !is_valid_event_name(event->get<std::string>())) {
      call.reply.reject(
          "invalid args `event` for command `download_and_install`: expected an event name of "
          "letters, digits, '-', '/', ':' and '_'");
      return true;
    }
    call.app->runtime().spawn(
        [app = call.app, label = call.window_label, name = event->get<std::string>(),
         reply = std::move(call.reply)]() mutable { reply.send(download_and_install(app, label, name)); });
    return true;
  }
  // false leaves any other command to be handled elsewhere.
  return false;
}

}  // namespace desktop
