// Stand-in bodies paced by time for tests of time limits: one whose bytes keep coming for longer
// than a given time, and one that falls silent with its connection open.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/standin/reply.hpp"

namespace standin {

// Paces stand-in bodies. Declare it after the stand-in, whose destructor waits for every answer to
// end: destroyed first, it lets the answers it holds end.
class Pacer {
 public:
  static constexpr std::size_t piece = 1024;

  Pacer() : state_(std::make_shared<State>()) {}
  ~Pacer() {
    {
      std::lock_guard lock(state_->mutex);
      state_->over = true;
    }
    state_->changed.notify_all();
  }
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  // Small pieces with a short pause before each, until `lasting` has passed since the first piece;
  // then the rest at once. The bytes keep coming, and the whole body takes longer than `lasting`
  // however fast the machine is.
  Body lasting(std::string content, std::chrono::milliseconds lasting) const {
    auto first = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    return Body::paced(std::move(content), piece, [state = state_, lasting, first](std::uint64_t) {
      if (!*first) *first = std::chrono::steady_clock::now();
      if (std::chrono::steady_clock::now() - **first >= lasting) return true;
      std::unique_lock lock(state->mutex);
      return !state->changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return state->over; });
    });
  }

  // The first piece, then nothing until the test is over, with the connection left open.
  Body falling_silent(std::string content) const {
    return Body::paced(std::move(content), piece, [state = state_](std::uint64_t) {
      std::unique_lock lock(state->mutex);
      state->holding = true;
      state->changed.wait_for(lock, std::chrono::minutes(5), [&] { return state->over; });
      state->holding = false;
      return false;
    });
  }

  // The silent body still holds its bytes back: whatever ended the request, it was not the server.
  bool holding() const {
    std::lock_guard lock(state_->mutex);
    return state_->holding;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool over = false;
    bool holding = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace standin
