/*
 * Reads file state that a test checks besides content: permission bits through lstat, size through
 * std::filesystem, whether an exclusive flock is free now, and which descriptors a process holds
 * on a path, found by walking /proc/PID/fd and reading each one's flags from fdinfo.
 */
#include "support/file_facts.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  // The mask drops the file-type bits, so a regular file made with 0600 reads 0600 rather than
  // 0100600.
  return info.st_mode & 07777;
}

std::uintmax_t size_of(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

bool lockable(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes a held lock fail at once instead of blocking; closing the only descriptor on
  // this open file description releases the probe lock.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

namespace {

// The flags of one open descriptor, as /proc/PID/fdinfo/N shows them (octal).
int flags_of(const fs::path& process, const std::string& number) {
  std::ifstream info(process / "fdinfo" / number);
  std::string key;
  while (info >> key) {
    if (key != "flags:") continue;
    std::string octal;
    info >> octal;
    // fdinfo prints the flags in octal, hence base 8; a file without a flags line gives 0.
    return static_cast<int>(std::stol(octal, nullptr, 8));
  }
  return 0;
}

}  // namespace

std::vector<OpenDescriptor> descriptors_on(const fs::path& path, pid_t pid) {
  const fs::path process = fs::path("/proc") / std::to_string(pid);
  std::vector<OpenDescriptor> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
    std::error_code unreadable;
    // Skips both descriptors whose link cannot be read and those that name any other file; the
    // comparison is against the kernel's name, so the path must match it exactly.
    if (fs::read_symlink(entry.path(), unreadable) != path || unreadable) continue;
    const std::string number = entry.path().filename().string();
    found.push_back({std::stoi(number), (flags_of(process, number) & O_CLOEXEC) != 0});
  }
  return found;
}
