#include "desktop/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace desktop {

namespace {

// Each pass ends with the lock, a holder found, or the entry in the lock file's place changed
// (made, moved aside, replaced under this start); only an entry that keeps changing uses them up.
constexpr int passes = 16;
constexpr int set_aside_names = 1000;

// Without waiting: a start that finds the lock taken is a second start.
int lock_now(int fd) {
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  return locked;
}

std::optional<int> parse_descriptor(std::string_view text) {
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  // Standard input, output and error are never the lock.
  if (error != std::errc() || end != text.data() + text.size() || fd < 3) return std::nullopt;
  return fd;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string reason() { return core::system_error_text(errno) + "."; }

const char* lock_name() { return InstanceLock::file_name.data(); }

// What stands in the lock file's place. `usable` holds it open.
struct Entry {
  enum Kind { missing, usable, odd } kind;
  core::UniqueFd fd;
};

bool is_own_regular_file(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// A link would put the lock on a file elsewhere, and an entry that cannot be opened would leave
// every start without one; opening a fifo or a device could block or act. So only a regular file
// of this user that opens for reading and writing is the lock file, looked at before it is opened
// and again through the open descriptor.
core::Result<Entry> examine(int dir) {
  struct stat seen {};
  if (::fstatat(dir, lock_name(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Entry{Entry::missing, {}};
    return core::fail("Could not look at the launcher's lock file: " + reason());
  }
  if (!is_own_regular_file(seen)) return Entry{Entry::odd, {}};
  core::UniqueFd fd(::openat(dir, lock_name(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    switch (errno) {
      case ENOENT:
        return Entry{Entry::missing, {}};
      case EACCES:
      case EPERM:
      case ELOOP:
      case EISDIR:
      case ENXIO:
      case ETXTBSY:
        return Entry{Entry::odd, {}};
      default:  // out of descriptors or memory: nothing about the entry itself
        return core::fail("Could not open the launcher's lock file: " + reason());
    }
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return core::fail("Could not open the launcher's lock file: " + reason());
  if (!is_own_regular_file(opened)) return Entry{Entry::odd, {}};
  return Entry{Entry::usable, std::move(fd)};
}

// A start that finds no entry makes the file. Of two starts that make it at once one succeeds;
// the other gets `missing` back and opens the winner's file on its next pass, never running
// without the lock for having lost.
core::Result<Entry> create_lock_file(int dir) {
  core::UniqueFd fd(::openat(dir, lock_name(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
  if (fd) return Entry{Entry::usable, std::move(fd)};
  if (errno == EEXIST) return Entry{Entry::missing, {}};
  return core::fail("Could not create the launcher's lock file: " + reason());
}

// Holds the folder itself locked while one start repairs the entry: a start that judged the entry
// odd must never move aside a lock file that another start has put there in the meantime. The
// entry is judged again under this lock; only repairs take it, so a start that finds a good lock
// file never waits for it. A file system that cannot lock a folder gets the repair without it.
class RepairTurn {
 public:
  explicit RepairTurn(int dir) : dir_(dir) {
    int locked;
    do locked = ::flock(dir_, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    held_ = locked == 0;
  }
  ~RepairTurn() {
    if (held_) ::flock(dir_, LOCK_UN);
  }
  RepairTurn(const RepairTurn&) = delete;
  RepairTurn& operator=(const RepairTurn&) = delete;

 private:
  int dir_;
  bool held_ = false;
};

// Moves what stands in the lock file's place to the first free name `launcher.lock.moved-N`.
// Moved rather than removed: a folder or another user's file there may hold something of the
// player's, and a rename neither follows a link nor touches a folder's content. Nothing when
// the entry is gone or has become a good lock file in the meantime.
core::Result<std::optional<std::string>> set_aside(int dir) {
  const RepairTurn turn(dir);
  const Entry entry = TRY(examine(dir));
  if (entry.kind != Entry::odd) return std::optional<std::string>();
  for (int number = 1; number <= set_aside_names; ++number) {
    const std::string name = std::string(InstanceLock::file_name) + ".moved-" + std::to_string(number);
    if (::renameat2(dir, lock_name(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return std::optional(name);
    if (errno == ENOENT) return std::optional<std::string>();
    if (errno != EEXIST)
      return core::fail("Could not move aside what stands in place of the launcher's lock file: " + reason());
  }
  return core::fail("Could not move aside what stands in place of the launcher's lock file: every name for it is taken.");
}

// Started with standard input closed, the file would land on descriptor 0, which the restart's
// hand-over refuses (standard streams are never the lock).
core::Result<core::UniqueFd> off_standard_streams(core::UniqueFd fd) {
  if (fd.get() >= 3) return fd;
  core::UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) return core::fail("Could not open the launcher's lock file: " + reason());
  return moved;
}

// A lock counts only on the file that the name still names: one moved away after it was opened
// locks nothing that a later start would look at.
bool still_named(int dir, int fd) {
  struct stat named {};
  struct stat held {};
  return ::fstatat(dir, lock_name(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
         same_file(named, held);
}

}  // namespace

core::Result<LockAttempt> InstanceLock::try_acquire(const fs::path& config_dir) {
  std::error_code error;
  fs::create_directories(config_dir, error);
  if (error) return core::fail("Could not create the app config folder: " + error.message() + ".");
  const core::UniqueFd dir(::open(config_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return core::fail("Could not open the app config folder: " + reason());
  LockAttempt attempt;
  for (int pass = 0; pass < passes; ++pass) {
    Entry entry = TRY(examine(dir.get()));
    if (entry.kind == Entry::missing) entry = TRY(create_lock_file(dir.get()));
    if (entry.kind == Entry::missing) continue;
    if (entry.kind == Entry::odd) {
      if (const auto moved = TRY(set_aside(dir.get()))) attempt.set_aside.push_back(config_dir / *moved);
      continue;
    }
    core::UniqueFd fd = TRY(off_standard_streams(std::move(entry.fd)));
    if (lock_now(fd.get()) != 0) {
      if (errno == EWOULDBLOCK) return attempt;
      return core::fail("Could not lock the launcher's lock file: " + reason());
    }
    if (!still_named(dir.get(), fd.get())) continue;
    attempt.lock = InstanceLock(std::move(fd), config_dir);
    return attempt;
  }
  return core::fail("The launcher's lock file kept changing while it was being taken.");
}

std::optional<InstanceLock> InstanceLock::adopt(const fs::path& config_dir, std::string_view fd_text) {
  const std::optional<int> fd = parse_descriptor(fd_text);
  if (!fd) return std::nullopt;
  struct stat named {};
  struct stat held {};
  const fs::path path = config_dir / file_name;
  if (::fstatat(AT_FDCWD, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
    return std::nullopt;
  if (::fstat(*fd, &held) != 0 || !same_file(named, held)) return std::nullopt;
  core::UniqueFd owned(*fd);
  // On the description that the earlier run locked this is a no-op; on any other description of
  // the file it fails while that run's lock, or anyone else's, still holds.
  if (lock_now(owned.get()) != 0) return std::nullopt;
  if (::fcntl(owned.get(), F_SETFD, FD_CLOEXEC) != 0) return std::nullopt;
  return InstanceLock(std::move(owned), config_dir);
}

}  // namespace desktop
