#include "desktop/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace fs = std::filesystem;

namespace desktop {

namespace {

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

}  // namespace

core::Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const fs::path& config_dir) {
  std::error_code error;
  fs::create_directories(config_dir, error);
  if (error) return core::fail("Could not create the app config folder: " + error.message() + ".");
  const fs::path path = config_dir / file_name;
  core::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return core::fail("Could not open the launcher's lock file: " + core::system_error_text(errno) + ".");
  // Started with standard input closed, the file would land on descriptor 0, which the restart's
  // hand-over refuses (standard streams are never the lock).
  if (fd.get() < 3) fd = core::UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!fd) return core::fail("Could not open the launcher's lock file: " + core::system_error_text(errno) + ".");
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return core::fail("The launcher's lock file is not a regular file.");
  if (lock_now(fd.get()) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>();
    return core::fail("Could not lock the launcher's lock file: " + core::system_error_text(errno) + ".");
  }
  return std::optional<InstanceLock>(InstanceLock(std::move(fd), config_dir));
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
