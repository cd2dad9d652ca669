/*
 * Runs test code in a forked child after changing the child's identity, leaving the test process
 * as it was; the child's exit status carries work's result back. run_as_user clears the extra
 * groups first, then sets the group and the user last, since once the user id is dropped the other
 * two could no longer be changed.
 */
#include "support/other_user.hpp"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

int in_child(const std::function<bool()>& become, const std::function<int()>& work) {
  // Stdio buffers are flushed before forking, so nothing buffered is written twice, once by each
  // process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // The child leaves through _exit, skipping atexit handlers in the copy. 125 marks a failed
  // switch, so work returning 125 also reads as -1, and only the low 8 bits of work's result
  // survive.
  if (child == 0) ::_exit(become() ? work() : 125);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 125 ? -1 : WEXITSTATUS(status);
}

bool drop_file_access_override() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    // Capability n is bit n % 32 of word n / 32; both here fall in word 0.
    const unsigned bit = 1u << (capability % 32);
    data[capability / 32].effective &= ~bit;
    data[capability / 32].permitted &= ~bit;
    data[capability / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

int run_as_user(uid_t uid, const std::function<int()>& work) {
  return in_child(
      [uid] { return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0; },
      work);
}

int run_without_file_access_override(const std::function<int()>& work) {
  return in_child(drop_file_access_override, work);
}

std::vector<std::string> without_file_access_override_command() {
  return {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-dac_override,-dac_read_search", "--"};
}
