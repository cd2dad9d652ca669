// What the launcher registers with the desktop framework: its plugins and its hooks.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/plugins/process/process_plugin.hpp"

namespace app {

// The self-updater plugin first, then the process plugin. `own_executable` is the launcher's
// file as resolved at start (what an update replaces); `restart` is where the process plugin
// notes a restart request for start-up to act on.
std::vector<std::unique_ptr<desktop::Plugin>> launcher_plugins(std::optional<std::filesystem::path> own_executable,
                                                               std::shared_ptr<desktop::RestartRequest> restart);

// Smoke mode: prints "smoke-loaded <address>" for the first finished load of the window `main`
// and asks the application to exit with code 0.
desktop::PageLoadHook report_smoke_loaded();

// Loads the play-time ledger; removes the staging folders and part files that killed downloads
// left, on a worker.
void setup_launcher(const desktop::AppHandle& app);
// setup_launcher, then the headless self-update on the async run time; returns at once.
void setup_headless_update(const desktop::AppHandle& app);
// At the exit event: flushes the play-time ledger, then removes the temporary items that
// downloads and updates still under way have made (the run time's TemporariesInUse).
void on_run_event(const desktop::AppHandle& app, desktop::RunEvent event);
// A second start on the same folders asked for the window: `main` is brought to the front where
// the desktop allows it.
void present_main_window(const desktop::AppHandle& app);

}  // namespace app
