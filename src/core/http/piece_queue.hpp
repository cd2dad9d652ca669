// A bounded hand-over of body pieces from the transfer thread to a consumer thread, so that a
// piece is written and hashed while the next one arrives, and memory stays at a few pieces.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace core::http {

class PieceQueue {
 public:
  explicit PieceQueue(std::size_t depth) : depth_(depth == 0 ? 1 : depth) {}

  // Producer: waits while the queue is full; false once the consumer has cancelled.
  bool push(std::string piece);
  // Producer: no more pieces will come.
  void finish();

  // Consumer: the next piece, or none once the producer finished and the queue is empty.
  std::optional<std::string> pop();
  // Consumer: stop taking pieces; the producer's next push fails and queued pieces are dropped.
  void cancel();
  bool cancelled() const;

 private:
  const std::size_t depth_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  bool finished_ = false;
  bool cancelled_ = false;
};

}  // namespace core::http
