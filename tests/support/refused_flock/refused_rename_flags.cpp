// renameat2(2) as NFS, CIFS and many FUSE file systems answer it, for tests linked with this
// file: with ROZAVUDI_REFUSED_RENAME_FLAGS set in the environment, any flag (RENAME_NOREPLACE
// among them) is refused with EINVAL; a call without flags, and every call while the variable is
// unset, goes to the system.
//
// It also holds a process up at its first renameat2 of the name in ROZAVUDI_HELD_RENAME (a start
// that has judged an entry and is about to move it): it writes one byte to the descriptor
// ROZAVUDI_HELD_RENAME_SAID, then waits until the descriptor ROZAVUDI_HELD_RENAME_UNTIL reads
// (or ends), and goes on.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

int descriptor_in(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? std::atoi(value) : -1;
}

void hold_if_asked(const char* from) {
  static bool held_once = false;
  const char* name = std::getenv("ROZAVUDI_HELD_RENAME");
  if (held_once || name == nullptr || std::strcmp(name, from) != 0) return;
  held_once = true;
  const char said = 'h';
  (void)!::write(descriptor_in("ROZAVUDI_HELD_RENAME_SAID"), &said, 1);
  pollfd until{descriptor_in("ROZAVUDI_HELD_RENAME_UNTIL"), POLLIN, 0};
  while (::poll(&until, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  hold_if_asked(from);
  if (flags != 0 && std::getenv("ROZAVUDI_REFUSED_RENAME_FLAGS") != nullptr) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}
