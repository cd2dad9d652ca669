// SIGTERM (log-out, shutdown), SIGINT (Ctrl-C) and SIGHUP (the terminal went away) ask for the
// application's normal exit, so that its exit hook still runs and saves what it must. A second
// such signal ends the process at once by its default action: an exit that hangs can still be
// ended from outside.
#pragma once

#include <glib.h>
#include <signal.h>

#include <array>
#include <functional>
#include <memory>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace desktop {

class ExitSignals {
 public:
  // Calls `on_first_signal` on the main loop with the number of the first signal. A signal that
  // the process was started with ignored (as by nohup) stays ignored. One at a time per process.
  static core::Result<std::unique_ptr<ExitSignals>> install(std::function<void(int signal)> on_first_signal);
  ~ExitSignals();  // gives the signals their earlier actions back
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  ExitSignals() = default;
  static gboolean on_readable(gint fd, GIOCondition, gpointer self);

  std::function<void(int)> on_first_signal_;
  core::UniqueFd read_end_;
  core::UniqueFd write_end_;
  guint source_ = 0;
  std::array<struct sigaction, 3> earlier_{};
  std::array<bool, 3> installed_{};
};

}  // namespace desktop
