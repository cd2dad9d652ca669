// A growing thread pool: a task starts at once on an idle thread, or on a new thread while the
// pool is below its limit; only beyond the limit does it wait in the queue. Idle threads end
// after a while, so a quiet launcher keeps few threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace desktop {

class ThreadPool {
 public:
  using Task = std::move_only_function<void()>;

  ThreadPool(std::string name, std::size_t max_threads,
             std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
  ~ThreadPool();  // lets queued tasks finish, then joins nothing: workers are detached
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // False when the pool is shutting down or a thread could not be started while the pool had
  // none; the task is then dropped (and destroyed) without running.
  bool submit(Task task);

  std::size_t thread_count() const;

 private:
  struct Shared;
  static void worker_loop(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace desktop
