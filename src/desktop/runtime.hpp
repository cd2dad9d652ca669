// The async run time: worker threads for command bodies and network traffic, and a blocking pool
// for file work. Workers grow on demand, so several long downloads never starve other commands.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include "core/result.hpp"
#include "desktop/thread_pool.hpp"

class Runtime {
 public:
  Runtime();

  // Starts a detached task on a worker thread. Nothing waits for it.
  void spawn(ThreadPool::Task task);

  // Runs `work` on the blocking pool and waits for it. Gives "background task failed" when the
  // task could not run there or ended by an exception.
  template <class F>
  auto blocking(F work) -> Result<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    const bool queued = blocking_.submit([promise, work = std::move(work)]() mutable {
      try {
        if constexpr (std::is_void_v<T>) {
          work();
          promise->set_value();
        } else {
          promise->set_value(work());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    if (!queued) return fail("background task failed");
    try {
      if constexpr (std::is_void_v<T>) {
        future.get();
        return {};
      } else {
        return future.get();
      }
    } catch (...) {
      return fail("background task failed");
    }
  }

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
};
