// renameat2(2) as NFS, CIFS and many FUSE file systems answer it, for tests linked with this
// file: with ROZAVUDI_REFUSED_RENAME_FLAGS set in the environment, any flag (RENAME_NOREPLACE
// among them) is refused with EINVAL; a call without flags, and every call while the variable is
// unset, goes to the system.
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if (flags != 0 && std::getenv("ROZAVUDI_REFUSED_RENAME_FLAGS") != nullptr) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}
