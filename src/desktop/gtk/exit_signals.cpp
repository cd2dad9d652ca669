#include "desktop/gtk/exit_signals.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace desktop {

namespace {

constexpr std::array<int, 3> exit_signals = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing but globals: the pipe that wakes the main loop, and how many
// signals came. Set before the handlers are installed and cleared after they are removed.
std::atomic<int> wake_fd{-1};
std::atomic<int> signals_seen{0};

void on_exit_signal(int number);

// Only async-signal-safe calls from here on, as the handler uses them.
void restore_default(int number) {
  struct sigaction current {};
  if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler != on_exit_signal) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
}

void on_exit_signal(int number) {
  const int saved_errno = errno;
  if (signals_seen.fetch_add(1) == 0) {
    // Any further signal now takes its default action and ends the process at once.
    for (const int other : exit_signals) restore_default(other);
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t woken = ::write(wake_fd.load(), &byte, 1);
  } else {
    // Another thread caught a second signal before the first handler reset the actions. The
    // signal stays blocked while this handler runs; once it returns, the default action ends
    // the process.
    restore_default(number);
    ::raise(number);
  }
  errno = saved_errno;
}

}  // namespace

core::Result<std::unique_ptr<ExitSignals>> ExitSignals::install(std::function<void(int)> on_first_signal) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return core::fail("Could not watch for exit signals: " + core::system_error_text(errno));
  std::unique_ptr<ExitSignals> signals(new ExitSignals());
  signals->on_first_signal_ = std::move(on_first_signal);
  signals->read_end_ = core::UniqueFd(ends[0]);
  signals->write_end_ = core::UniqueFd(ends[1]);
  signals->source_ = g_unix_fd_add(ends[0], G_IO_IN, on_readable, signals.get());
  signals_seen = 0;
  wake_fd = ends[1];

  struct sigaction action {};
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  // One handler at a time per thread; SA_RESTART spares the other threads' system calls.
  for (const int number : exit_signals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < exit_signals.size(); ++i) {
    struct sigaction& earlier = signals->earlier_[i];
    if (::sigaction(exit_signals[i], nullptr, &earlier) != 0 || earlier.sa_handler == SIG_IGN) continue;
    signals->installed_[i] = ::sigaction(exit_signals[i], &action, nullptr) == 0;
  }
  return signals;
}

ExitSignals::~ExitSignals() {
  for (std::size_t i = 0; i < exit_signals.size(); ++i)
    if (installed_[i]) ::sigaction(exit_signals[i], &earlier_[i], nullptr);
  wake_fd = -1;
  if (source_ != 0) g_source_remove(source_);
}

gboolean ExitSignals::on_readable(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<ExitSignals*>(data);
  unsigned char number = 0;
  if (::read(fd, &number, 1) != 1) return G_SOURCE_CONTINUE;
  self->source_ = 0;
  self->on_first_signal_(number);
  return G_SOURCE_REMOVE;  // only the first signal is routed here
}

}  // namespace desktop
