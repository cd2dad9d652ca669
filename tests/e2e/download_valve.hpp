// A download that the test lets through piece by piece. The stand-in sends the first piece at once
// and every further one only when the test allows it, so a journey reads the screen while a
// download is part-way, in a state that holds however slow the machine is, and moves it on when
// it has seen what it wanted to see.
//
//   standin::Server platform;
//   DownloadValve valve;                        // after the stand-in: see the destructor
//   platform.route(host, "/game.AppImage", Reply{.body = valve.body(bytes)});
//   ... the launcher has the first piece ...
//   valve.let_through(1);                       // one more piece
//   valve.open();                               // the rest
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "support/standin/reply.hpp"

class DownloadValve {
 public:
  // The launcher's HTTP client hands a body on in pieces of this size, or smaller ones as they
  // arrive: a piece of this size reaches the page as progress whichever it does.
  static constexpr std::uint64_t piece = 512 * 1024;

  DownloadValve() : state_(std::make_shared<State>()) {}
  // Cuts an answer still held here. Declare the valve after the stand-in, whose destructor waits
  // for every answer to end: destroyed first, the valve lets the held ones end.
  ~DownloadValve() { state_->change([](State& s) { s.closed = true; }); }
  DownloadValve(const DownloadValve&) = delete;
  DownloadValve& operator=(const DownloadValve&) = delete;

  // `content` sent piece by piece through this valve.
  standin::Body body(std::string content) const {
    return standin::Body::paced(std::move(content), piece,
                                [state = state_](std::uint64_t sent) { return state->wait_beyond(sent); });
  }

  void let_through(std::uint64_t pieces) {
    state_->change([pieces](State& s) { s.pieces_allowed += pieces; });
  }
  void open() {
    state_->change([](State& s) { s.open = true; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t pieces_allowed = 1;  // the first piece goes out without asking
    bool open = false;
    bool closed = false;

    template <class Change>
    void change(Change&& apply) {
      {
        std::lock_guard lock(mutex);
        apply(*this);
      }
      changed.notify_all();
    }

    // True once the piece after `sent` bytes may go; false cuts the answer. A test that never
    // comes back (it failed and is gone) does not keep the stand-in's thread for ever.
    bool wait_beyond(std::uint64_t sent) {
      std::unique_lock lock(mutex);
      const bool moved = changed.wait_for(lock, std::chrono::minutes(5), [&] {
        return closed || open || pieces_allowed * piece > sent;
      });
      return moved && !closed;
    }
  };

  std::shared_ptr<State> state_;
};
