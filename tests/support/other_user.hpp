// Running a piece of a test as someone else than root: as another user, or as root without its
// power over file permissions, so that a file's mode keeps root out as it keeps out its owner.
// Each runs in a child process of its own, since neither can be undone in the test's process.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The user id that tests borrow for "another user" (nobody on Debian).
inline constexpr uid_t another_user = 65534;

// Runs `work` in a forked child as `uid` (with that group, and no other groups) and gives its
// result; a negative number when the child could not become the user or ended otherwise.
int run_as_user(uid_t uid, const std::function<int()>& work);

// Runs `work` in a forked child whose root (if it is root) has lost CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH: a file of mode 000 cannot be opened there, even by its owner.
int run_without_file_access_override(const std::function<int()>& work);

// What setpriv puts before a command to run it as run_without_file_access_override() runs its work.
std::vector<std::string> without_file_access_override_command();
