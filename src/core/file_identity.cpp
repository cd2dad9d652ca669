/*
 * Checks by device and inode that a name still leads to an opened file, and retries flock when a
 * signal interrupts it.
 */
#include "core/file_identity.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace core {

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool still_named(int dir, const char* name, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(opened, named);
}

int lock_file(int fd, int operation) {
  int locked;
  // A signal, not a refusal, gives EINTR, so the lock is asked for again; any other failure
  // returns -1.
  do locked = ::flock(fd, operation);
  while (locked != 0 && errno == EINTR);
  return locked;
}

}  // namespace core
