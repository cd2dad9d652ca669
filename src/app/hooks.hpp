// What the launcher registers with the desktop framework: its plugins and its hooks.
#pragma once

#include <memory>
#include <vector>

#include "desktop/application.hpp"

// The self-updater plugin first, then the process plugin.
std::vector<std::unique_ptr<Plugin>> launcher_plugins();

// Smoke mode: prints "smoke-loaded <address>" for the first finished load of the window `main`
// and asks the application to exit with code 0.
PageLoadHook report_smoke_loaded();

void setup_launcher(const AppHandle& app);
void setup_headless_update(const AppHandle& app);
void on_run_event(const AppHandle& app, RunEvent event);
