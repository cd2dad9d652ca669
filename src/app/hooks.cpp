#include "app/hooks.hpp"

#include <atomic>
#include <cstdio>

#include "app/headless_update.hpp"
#include "core/e2e_log.hpp"
#include "desktop/downloads_dir.hpp"
#include "desktop/plugins/updater/updater_plugin.hpp"
#include "library/folders/install_root.hpp"
#include "library/install/download_file.hpp"
#include "library/install/placement.hpp"
#include "library/install/staging_folder.hpp"
#include "library/play/activity.hpp"

namespace app {

std::vector<std::unique_ptr<desktop::Plugin>> launcher_plugins(std::optional<std::filesystem::path> own_executable,
                                                               std::shared_ptr<desktop::RestartRequest> restart) {
  std::vector<std::unique_ptr<desktop::Plugin>> plugins;
  plugins.push_back(std::make_unique<desktop::UpdaterPlugin>(std::move(own_executable)));
  plugins.push_back(std::make_unique<desktop::ProcessPlugin>(std::move(restart)));
  return plugins;
}

desktop::PageLoadHook report_smoke_loaded() {
  auto reported = std::make_shared<std::atomic<bool>>(false);
  return [reported](const desktop::AppHandle& app, const desktop::PageLoadEvent& event) {
    // A failed load (and WebKit's error page after it) is not a loaded page: the timer reports.
    if (event.window_label != "main" || event.kind != desktop::PageLoadEvent::Kind::finished) return;
    if (reported->exchange(true)) return;  // a page that keeps loading is reported once
    std::printf("smoke-loaded %s\n", event.url.c_str());
    std::fflush(stdout);
    app->request_exit(0);
  };
}

// Both setup hooks load the play-time ledger and start its flush thread, and remove in the
// background what downloads and placements killed with an earlier launcher left in the temporary
// folder, in the downloads folder and in the games' folders of the install root. Only the
// install root of now is looked at: a placement writes nowhere else, and a root the player has
// left since may be on a disk that is gone or hold what is no longer ours to judge.
void setup_launcher(const desktop::AppHandle& app) {
  library::activity::setup(app);
  app->runtime().spawn([app] {
    library::remove_staging_leftovers();
    library::remove_package_leftovers(desktop::downloads_dir());
    library::remove_placement_leftovers(library::install_root(*app));
  });
}

void setup_headless_update(const desktop::AppHandle& app) {
  setup_launcher(app);
  // The task keeps its own handle; nothing waits for it or can cancel it.
  app->runtime().spawn([task_app = app] { run_headless_update(task_app); });
}

void on_run_event(const desktop::AppHandle& app, desktop::RunEvent event) {
  if (event != desktop::RunEvent::exit) return;
  // The last event of the loop: whatever ran until now is credited and written. The downloads
  // still under way end with the process: their part files and folders go first, rather than
  // wait in the player's folders for a later start.
  library::activity::flush(*app);
  app->runtime().temporaries().remove_all();
}

void present_main_window(const desktop::AppHandle& app) {
  if (!app->windows().exists("main")) return;
  app->windows().focus("main");
  core::e2e_log("second start: window main presented");
}

}  // namespace app
