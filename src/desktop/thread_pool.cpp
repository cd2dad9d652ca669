/*
 * Runs tasks on detached workers that share one Shared state with the pool object. Submit queues a
 * task, then wakes an idle worker or starts a new one below the limit. Each worker takes tasks
 * from the front until it has idled past the timeout or the pool stops. Workers hold Shared by
 * shared_ptr, so it outlives the pool while any of them still runs.
 */
#include "desktop/thread_pool.hpp"

#include <pthread.h>

#include <memory>
#include <utility>

#include "core/detached_thread.hpp"

namespace desktop {

struct ThreadPool::Shared {
  std::string name;
  std::size_t max_threads;
  std::chrono::milliseconds idle_timeout;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

ThreadPool::ThreadPool(std::string name, std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : shared_(std::make_shared<Shared>()) {
  shared_->name = std::move(name);
  // A limit of zero becomes one, so submit can start at least one thread.
  shared_->max_threads = max_threads == 0 ? 1 : max_threads;
  shared_->idle_timeout = idle_timeout;
}

ThreadPool::~ThreadPool() {
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
  shared_->wake.notify_all();
}

bool ThreadPool::submit(Task task) {
  std::unique_lock lock(shared_->mutex);
  if (shared_->stopping) return false;
  shared_->queue.push_back(std::move(task));
  // There are enough idle workers for every queued task, or there is no room for another thread:
  // an idle worker, or the next one to finish, takes it.
  if (shared_->idle >= shared_->queue.size() || shared_->threads >= shared_->max_threads) {
    shared_->wake.notify_one();
    return true;
  }
  ++shared_->threads;
  if (!core::start_detached_thread([shared = shared_]() mutable { worker_loop(std::move(shared)); })) {
    --shared_->threads;
    // No thread is left to take the task, so it is removed from the back and dropped.
    if (shared_->threads == 0) {
      shared_->queue.pop_back();
      return false;
    }
    shared_->wake.notify_one();  // an existing thread will take it
  }
  return true;
}

std::size_t ThreadPool::thread_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->threads;
}

void ThreadPool::worker_loop(std::shared_ptr<Shared> shared) {
  // Thread names hold at most 15 characters plus the terminator.
  pthread_setname_np(pthread_self(), shared->name.substr(0, 15).c_str());
  std::unique_lock lock(shared->mutex);
  for (;;) {
    if (shared->queue.empty()) {
      if (shared->stopping) break;
      ++shared->idle;
      const bool woke = shared->wake.wait_for(lock, shared->idle_timeout,
                                              [&] { return !shared->queue.empty() || shared->stopping; });
      --shared->idle;
      if (!woke) break;  // idle for too long
      continue;
    }
    Task task = std::move(shared->queue.front());
    shared->queue.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // destroy captures outside the lock
    lock.lock();
  }
  --shared->threads;
}

}  // namespace desktop
