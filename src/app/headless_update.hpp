// The headless self-update run (--headless-update): the update runs in the background while the
// launcher is up, every step is one line on standard output (a failure one line on standard
// error), and the launcher then exits with code 0, whatever happened.
#pragma once

#include "core/result.hpp"
#include "desktop/host.hpp"

namespace app {

// The update step by step: "update-none", or "update-available <version>", "update-progress
// <chunk>[/<total>]" per piece, "update-download-finished" and "update-installed <version>".
core::Result<void> headless_update(const desktop::AppHandle& app);

// The task that setup_headless_update spawns: runs the update, prints "update-error <reason>"
// if it failed, then asks the application to exit with code 0. It never asks for a restart.
void run_headless_update(const desktop::AppHandle& app);

}  // namespace app
