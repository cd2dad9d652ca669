#include "desktop/plugins/process/launch_command.hpp"

#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/text.hpp"

namespace fs = std::filesystem;

Result<LaunchCommand> capture_launch_command(std::span<const char* const> argv) {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail("The launcher could not find its own executable file: " + error.message() + ".");
  LaunchCommand command{std::move(executable), {}};
  for (const char* argument : argv)
    if (argument) command.arguments.emplace_back(argument);
  if (command.arguments.empty()) command.arguments.push_back(path_to_text(command.executable));
  return command;
}

Result<void> relaunch(const LaunchCommand& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  // Ignored signals stay ignored across exec (SIGPIPE is, for libcurl), and so does the mask:
  // the new launcher starts with the defaults, as a fresh start would.
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  // Descriptors this run opened (sockets, files) must not live on in the next one.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(command.executable.c_str(), argv.data());
  return fail(std::generic_category().message(errno));
}
