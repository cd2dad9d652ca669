// One lock per file path, kept in the application's managed state. Every writer of a state file
// holds it: two writers of one file share its fixed temporary name, so one could rename the
// other's half-written file into place; two installs finishing together must not both read
// installs.json, add their record and write it back (the second write would drop the first
// record); and two downloads of the same file name into the Downloads folder must not write one
// file at once. Readers need no lock: a replaced file shows only through its rename.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "desktop/host.hpp"

namespace desktop {

// Held while a path's read-change-replace (or download) runs; releases the path when dropped.
class PathLock {
 public:
  explicit PathLock(std::shared_ptr<std::mutex> mutex) : mutex_(std::move(mutex)), lock_(*mutex_) {}

 private:
  std::shared_ptr<std::mutex> mutex_;  // declared first: outlives the lock on it
  std::unique_lock<std::mutex> lock_;
};

class PathLocks {
 public:
  // Waits until no one else holds the path.
  PathLock lock(const std::filesystem::path& path);

 private:
  std::mutex mutex_;
  // Never shrinks: the launcher writes a handful of distinct files.
  std::map<std::filesystem::path, std::shared_ptr<std::mutex>> locks_;
};

// The application's PathLocks (made on first use) locking `path`.
PathLock lock_path(Host& app, const std::filesystem::path& path);

}  // namespace desktop
