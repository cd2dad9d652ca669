#include "desktop/gtk/main_thread.hpp"

#include <glib.h>

#include <thread>

namespace desktop {

namespace {
// Written once by the main thread at start-up, before any other thread exists; read-only after.
std::thread::id main_thread_id;
}  // namespace

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void post_to_main(std::move_only_function<void()> task) {
  if (on_main_thread()) {
    task();
    return;
  }
  post_to_main_later(std::move(task));
}

void post_to_main_later(std::move_only_function<void()> task) {
  using Task = std::move_only_function<void()>;
  // Always through a source: g_main_context_invoke would run the task right here on a worker
  // whenever the main loop happens not to hold the context (before it starts, after it ends).
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace desktop
