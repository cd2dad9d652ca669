// How long a start waits for another start of the launcher that holds what it needs (the folder's
// claim, bound but not listened on yet, or the folder's turn), and how it waits.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace desktop {

// As long as a start may take on a busy machine.
inline constexpr std::chrono::milliseconds start_patience{10000};

// A wait longer than this is worth a word to the player: another start holds the turn for no
// more than a few file operations.
inline constexpr std::chrono::milliseconds start_moment{1000};

// Asks often at first, as another start lets go soon after it takes something, then every 50 ms,
// until start_patience has passed.
class Patience {
 public:
  bool exhausted() const { return std::chrono::steady_clock::now() >= began_ + start_patience; }
  bool past_a_moment() const { return std::chrono::steady_clock::now() >= began_ + start_moment; }
  void pause() {
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::milliseconds(50));
  }

 private:
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  std::chrono::milliseconds pause_{1};
};

}  // namespace desktop
