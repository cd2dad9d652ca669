// GTK and WebKit are used from the main thread only; other threads hand work over.
#pragma once

#include <functional>

namespace desktop {

void mark_main_thread();
bool on_main_thread();
// Runs the task on the main thread: at once when called there, else from the main loop.
void post_to_main(std::move_only_function<void()> task);
// Always queues the task on the main loop, even when called from the main thread.
void post_to_main_later(std::move_only_function<void()> task);

}  // namespace desktop
