#include "desktop/plugins/process/launch_command.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/text.hpp"

namespace fs = std::filesystem;

extern char** environ;

namespace desktop {

namespace {

// The current environment, with `kept` named in it in place of any earlier value.
std::vector<std::string> environment_for(const std::optional<KeptDescriptor>& kept) {
  std::vector<std::string> entries;
  const std::string prefix = kept ? kept->variable + "=" : std::string();
  for (char** entry = environ; entry && *entry; ++entry)
    if (!kept || !std::string_view(*entry).starts_with(prefix)) entries.emplace_back(*entry);
  if (kept) entries.push_back(prefix + std::to_string(kept->fd));
  return entries;
}

}  // namespace

core::Result<LaunchCommand> capture_launch_command(std::span<const char* const> argv) {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return core::fail("The launcher could not find its own executable file: " + error.message() + ".");
  LaunchCommand command{std::move(executable), {}};
  for (const char* argument : argv)
    if (argument) command.arguments.emplace_back(argument);
  if (command.arguments.empty()) command.arguments.push_back(core::path_to_text(command.executable));
  return command;
}

core::Result<void> relaunch(const LaunchCommand& command, const std::optional<KeptDescriptor>& kept) {
  std::vector<char*> argv;
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = environment_for(kept);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::fflush(nullptr);
  // Ignored signals stay ignored across exec (SIGPIPE is, for libcurl), and so does the mask:
  // the new launcher starts with the defaults, as a fresh start would.
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  // Descriptors this run opened (sockets, files) must not live on in the next one.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  // The kept one stays open without a gap: whatever it holds (a lock) is never free in between.
  if (kept) ::fcntl(kept->fd, F_SETFD, 0);
  ::execve(command.executable.c_str(), argv.data(), envp.data());
  const int error = errno;
  if (kept) ::fcntl(kept->fd, F_SETFD, FD_CLOEXEC);
  return core::fail(std::generic_category().message(error));
}

}  // namespace desktop
