// flock(2) as a file system that keeps no locks answers it (NFS without lock support, some FUSE
// file systems), for tests: loaded into the real launcher with LD_PRELOAD, or linked into a test
// program, where it takes the place of the C library's flock for the whole program.
//
// Below the folders named in ROZAVUDI_REFUSED_FLOCK_FOLDERS (absolute paths as the kernel names
// them, separated by ':'), a lock is refused with the error named in ROZAVUDI_REFUSED_FLOCK_ERROR:
//   ENOLCK, EOPNOTSUPP  every lock is refused so;
//   EBADF               as NFS does: an exclusive lock on a descriptor not open for writing.
// Everywhere else, and with either variable unset, the C library's flock answers.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using FlockFunction = int (*)(int, int);

int library_flock(int fd, int operation) {
  static const auto next = reinterpret_cast<FlockFunction>(::dlsym(RTLD_NEXT, "flock"));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd, operation);
}

// The path of the open file behind `fd`, as the kernel names it now.
std::string path_of(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool is_below_one_of(std::string_view path, std::string_view folders) {
  while (!folders.empty()) {
    const std::size_t end = folders.find(':');
    std::string_view folder = folders.substr(0, end);
    while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
    if (!folder.empty() && path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/'))
      return true;
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
  }
  return false;
}

// The error that refuses this lock, or 0.
int refusal(int fd, int operation) {
  const char* folders = std::getenv("ROZAVUDI_REFUSED_FLOCK_FOLDERS");
  const char* error = std::getenv("ROZAVUDI_REFUSED_FLOCK_ERROR");
  if (folders == nullptr || error == nullptr || (operation & LOCK_UN) != 0) return 0;
  if (!is_below_one_of(path_of(fd), folders)) return 0;
  const std::string_view name = error;
  if (name == "ENOLCK") return ENOLCK;
  if (name == "EOPNOTSUPP") return EOPNOTSUPP;
  if (name == "EBADF") {
    const int flags = ::fcntl(fd, F_GETFL);
    return (operation & LOCK_EX) != 0 && flags >= 0 && (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
  }
  return 0;
}

}  // namespace

extern "C" int flock(int fd, int operation) {
  if (const int error = refusal(fd, operation); error != 0) {
    errno = error;
    return -1;
  }
  return library_flock(fd, operation);
}
