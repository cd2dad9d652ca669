#include "desktop/runtime.hpp"

namespace desktop {

// Command bodies block on the network (a game download may take 15 minutes), so the worker pool
// grows to a generous limit instead of queueing behind long tasks.
Runtime::Runtime() : workers_("rozavudi-worker", 64), blocking_("rozavudi-blocking", 32) {}

void Runtime::spawn(ThreadPool::Task task) { workers_.submit(std::move(task)); }

}  // namespace desktop
