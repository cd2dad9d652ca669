/*
 * Hands out one shared mutex per normalized path, made on first request.
 */
#include "desktop/path_locks.hpp"

namespace desktop {

PathLock PathLocks::lock(const std::filesystem::path& path) {
  std::shared_ptr<std::mutex> mutex;
  {
    std::lock_guard guard(mutex_);
    // Normalizing makes "a/./b" and "a/b" share one mutex.
    std::shared_ptr<std::mutex>& slot = locks_[path.lexically_normal()];
    if (!slot) slot = std::make_shared<std::mutex>();
    // The copied shared pointer keeps the mutex alive for the returned lock.
    mutex = slot;
  }
  return PathLock(std::move(mutex));  // waits outside the table's own lock
}

PathLock lock_path(Host& app, const std::filesystem::path& path) {
  return app.state().get_or_create<PathLocks>()->lock(path);
}

}  // namespace desktop
