// Gathers a body's bytes into the pieces that callers receive. A full piece goes on at once, so
// that fast downloads keep their large pieces; bytes that have waited since the last hand-on for
// longer than a short while go on as they are, so that a slow body still shows its progress.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core::http {

class PieceCollector {
 public:
  using Clock = std::chrono::steady_clock;
  // Takes one piece; false stops the body.
  using HandOn = std::function<bool(std::string piece)>;

  // The wait starts now: the body's first bytes wait no longer than `longest_wait` from here.
  PieceCollector(std::size_t piece_size, Clock::duration longest_wait, HandOn hand_on,
                 std::function<Clock::time_point()> now = &Clock::now);

  // Hands on every piece that `bytes` fills, then what waits if its time has come.
  bool add(std::string_view bytes);
  // Hands on what waits if its time has come; nothing waiting is nothing to hand on.
  bool hand_on_if_due();
  // The end of the body: what waits goes on, however little and however soon.
  bool finish();
  // How long until what waits is due (zero when it is due already); none while nothing waits.
  std::optional<Clock::duration> time_until_due() const;

 private:
  bool hand_on_waiting();

  const std::size_t piece_size_;
  const Clock::duration longest_wait_;
  const HandOn hand_on_;
  const std::function<Clock::time_point()> now_;
  std::string piece_;
  Clock::time_point last_hand_on_;
};

}  // namespace core::http
