// What the launcher registers with the desktop framework: its plugins and its hooks.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/plugins/process/process_plugin.hpp"

// The self-updater plugin first, then the process plugin. `own_executable` is the launcher's
// file as resolved at start (what an update replaces); `restart` is where the process plugin
// notes a restart request for start-up to act on.
std::vector<std::unique_ptr<Plugin>> launcher_plugins(std::optional<std::filesystem::path> own_executable,
                                                      std::shared_ptr<RestartRequest> restart);

// Smoke mode: prints "smoke-loaded <address>" for the first finished load of the window `main`
// and asks the application to exit with code 0.
PageLoadHook report_smoke_loaded();

void setup_launcher(const AppHandle& app);
// setup_launcher, then the headless self-update on the async run time; returns at once.
void setup_headless_update(const AppHandle& app);
void on_run_event(const AppHandle& app, RunEvent event);
// A second start on the same folders asked for the window: `main` is brought to the front where
// the desktop allows it.
void present_main_window(const AppHandle& app);
