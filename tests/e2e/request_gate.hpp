// Holds the stand-in's answers until the test lets them go: a platform that has taken a request
// and is silent. Declare it after the stand-in, whose destructor waits for every answer to end:
// destroyed first, the gate lets them end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class RequestGate {
 public:
  RequestGate() = default;
  RequestGate(const RequestGate&) = delete;
  RequestGate& operator=(const RequestGate&) = delete;
  ~RequestGate() { open(); }

  // For a stand-in handler: a call that counts the request as held, then waits until the gate is
  // open (for a minute at the most). It shares the gate's state, so it may outlive the gate.
  std::function<void()> waiter() const {
    return [state = state_] {
      std::unique_lock lock(state->mutex);
      ++state->held;
      state->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state->open; });
    };
  }
  int held() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
  }
  void open() {
    {
      std::lock_guard lock(state_->mutex);
      state_->open = true;
    }
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    bool open = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
