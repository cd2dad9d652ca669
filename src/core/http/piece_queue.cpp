/*
 * Guards one deque and two flags with one mutex. Every change notifies a single condition
 * variable, so a waiting producer and a waiting consumer both recheck their conditions.
 */
#include "core/http/piece_queue.hpp"

namespace core::http {

bool PieceQueue::push(std::string piece) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return cancelled_ || pieces_.size() < depth_; });
  if (cancelled_) return false;
  pieces_.push_back(std::move(piece));
  changed_.notify_all();
  return true;
}

void PieceQueue::finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

std::optional<std::string> PieceQueue::pop() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return cancelled_ || finished_ || !pieces_.empty(); });
  // Cancel wins over queued pieces; after finish, the queue drains before pop returns none.
  if (cancelled_ || pieces_.empty()) return std::nullopt;
  std::string piece = std::move(pieces_.front());
  pieces_.pop_front();
  changed_.notify_all();
  return piece;
}

void PieceQueue::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  pieces_.clear();
  changed_.notify_all();
}

bool PieceQueue::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

}  // namespace core::http
