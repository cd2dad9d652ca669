#include "core/http/piece_collector.hpp"

#include <algorithm>
#include <utility>

namespace core::http {

PieceCollector::PieceCollector(std::size_t piece_size, Clock::duration longest_wait, HandOn hand_on,
                               std::function<Clock::time_point()> now)
    : piece_size_(std::max<std::size_t>(piece_size, 1)),
      longest_wait_(longest_wait),
      hand_on_(std::move(hand_on)),
      now_(std::move(now)),
      last_hand_on_(now_()) {
  piece_.reserve(piece_size_);
}

bool PieceCollector::add(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), piece_size_ - piece_.size());
    piece_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (piece_.size() == piece_size_ && !hand_on_waiting()) return false;
  }
  return hand_on_if_due();
}

bool PieceCollector::hand_on_if_due() {
  const auto due = time_until_due();
  if (!due || *due > Clock::duration::zero()) return true;
  return hand_on_waiting();
}

bool PieceCollector::finish() { return piece_.empty() || hand_on_waiting(); }

std::optional<PieceCollector::Clock::duration> PieceCollector::time_until_due() const {
  if (piece_.empty()) return std::nullopt;
  return std::max(Clock::duration::zero(), last_hand_on_ + longest_wait_ - now_());
}

bool PieceCollector::hand_on_waiting() {
  std::string piece = std::exchange(piece_, std::string());
  piece_.reserve(piece_size_);
  const bool go_on = hand_on_(std::move(piece));
  // Counted from when the taker let go: time it spent on the piece (a full queue, a slow disk)
  // is no reason to cut the next piece short.
  last_hand_on_ = now_();
  return go_on;
}

}  // namespace core::http
