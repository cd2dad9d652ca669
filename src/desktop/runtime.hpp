// The async run time: worker threads for command bodies and network traffic, a blocking pool for
// file work, and the temporary items that its tasks have in use. Workers grow on demand, so
// several long downloads never starve other commands.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/locked_temporary.hpp"
#include "core/result.hpp"
#include "desktop/thread_pool.hpp"

namespace desktop {

template <class T>
inline constexpr bool is_result = false;
template <class T>
inline constexpr bool is_result<core::Result<T>> = true;

// What Runtime::blocking gives for a task that returns T: a Result stays as it is.
template <class T>
using FlatResult = std::conditional_t<is_result<T>, T, core::Result<T>>;

class Runtime {
 public:
  Runtime();

  // Starts a detached task on a worker thread. Nothing waits for it: a task that uses the Host
  // or what it owns (this run time among it) holds an AppHandle of its own.
  void spawn(ThreadPool::Task task);

  // The part files, staging and download folders that tasks are writing: the exit hook removes
  // them, since the tasks are cut off when the process ends.
  core::TemporariesInUse& temporaries() { return temporaries_; }

  // Runs `work` on the blocking pool and waits for it. When the task cannot run there or ends by
  // an exception, gives "background task failed" after `step`, the phrase of the step that the
  // task is (such as "Could not place the game: "). A task that returns a Result gives that
  // Result itself, not one inside another.
  template <class F>
  auto blocking(F work, std::string_view step = {}) -> FlatResult<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    core::Result<T> outcome = run_blocking(std::move(work));
    if (!outcome) return core::fail(std::string(step) + std::move(outcome).error());
    if constexpr (is_result<T>) {
      return *std::move(outcome);
    } else {
      return outcome;
    }
  }

 private:
  template <class F>
  auto run_blocking(F work) -> core::Result<std::invoke_result_t<F&>> {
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
    if (!queued) return core::fail("background task failed");
    try {
      if constexpr (std::is_void_v<T>) {
        future.get();
        return {};
      } else {
        return future.get();
      }
    } catch (...) {
      return core::fail("background task failed");
    }
  }

  // Lives as long as the Host that owns this run time, and no longer: the pools do not wait for
  // their tasks (a ThreadPool's destructor leaves them running), so member order gives a task
  // nothing. What lets the tasks use it to their end is that each spawned task that may reach it
  // holds an AppHandle until it ends, and each blocking task's caller waits for it.
  core::TemporariesInUse temporaries_;
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace desktop
