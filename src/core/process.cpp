/*
 * Starts child processes with posix_spawn and an explicit argument vector. spawn builds the file
 * actions (standard streams on the null device or a pipe, every descriptor from 3 up closed, an
 * optional working directory) and attributes that reset signal dispositions and the mask. It then
 * calls posix_spawnp for a bare name or posix_spawn for a path. start_process and run_and_capture
 * both go through spawn; run_and_capture reads the pipe to its end before reaping the child, and
 * start_detached leaves reaping to a detached thread.
 */
#include "core/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/detached_thread.hpp"

extern char** environ;

namespace core {

namespace {

// Pairs each init with its destroy so that every return from spawn, the failing ones included,
// releases the action list and the attribute object; the members are public because spawn passes
// their addresses straight to the posix_spawn calls.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The pointers point into the strings' own storage, so they stay valid only while `texts` lives
// unchanged; spawn keeps both vectors alive until the spawn call has returned.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

Result<pid_t> spawn(const ProcessSpec& spec, int stdout_fd) {
  SpawnSetup setup;
  // When output is captured, standard input and error go to the null device even if null_streams
  // is false; only standard output comes from the pipe.
  if (spec.null_streams || stdout_fd >= 0) {
    posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order they were added, so the copy on descriptor 1 exists before
    // closefrom closes the pipe's own descriptor, and dup2 gives the copy no close-on-exec flag.
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&setup.actions_, stdout_fd, 1);
    else posix_spawn_file_actions_addopen(&setup.actions_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions_, 2, "/dev/null", O_WRONLY, 0);
  }
  // No descriptor of the launcher (sockets, state files) leaks into the child.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3);
  if (spec.working_directory)
    posix_spawn_file_actions_addchdir_np(&setup.actions_, spec.working_directory->c_str());

  // The launcher ignores SIGPIPE (for its sockets); children start with every default.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals would otherwise stay ignored across exec; resetting all of them covers the
  // launcher's ignored SIGPIPE.
  posix_spawnattr_setsigdefault(&setup.attributes_, &all);
  posix_spawnattr_setsigmask(&setup.attributes_, &none);
  posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_texts{spec.program.string()};
  argv_texts.insert(argv_texts.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<std::string> env_texts = spec.environment ? *spec.environment : current_environment();
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);

  pid_t pid = -1;
  // Any slash makes the program a path as given ("./tool", "bin/tool"); only a name with no slash
  // is looked up in PATH.
  const bool search_path = spec.program.string().find('/') == std::string::npos;
  const int failed = search_path
                         ? posix_spawnp(&pid, argv_texts[0].c_str(), &setup.actions_, &setup.attributes_,
                                        argv.data(), envp.data())
                         : posix_spawn(&pid, argv_texts[0].c_str(), &setup.actions_, &setup.attributes_,
                                       argv.data(), envp.data());
  // posix_spawn returns the error number itself rather than setting errno.
  if (failed != 0) return fail(std::strerror(failed));
  return pid;
}

}  // namespace

std::vector<std::string> current_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

Result<pid_t> start_process(const ProcessSpec& spec) { return spawn(spec, -1); }

Result<int> wait_for_process(pid_t pid) {
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // waitpid with no options returns only for a child that has ended, so this is a death by
      // signal, reported as shells do: SIGKILL (9) gives 137.
      return 128 + WTERMSIG(status);
    }
    if (errno != EINTR) return fail(std::strerror(errno));
  }
}

namespace {

// Starts the process and reaps it on a detached thread, so that no zombie is left behind.
Result<void> start_detached(const ProcessSpec& spec) {
  const pid_t pid = TRY(start_process(spec));
  // Without a thread to reap it the child is still started; it stays a zombie until we exit.
  static_cast<void>(start_detached_thread([pid] { static_cast<void>(wait_for_process(pid)); }));
  return {};
}

}  // namespace

Result<ProcessOutput> run_and_capture(const ProcessSpec& spec) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  // The parent closes its write end at once, so the read below sees end of file once the child
  // side's copies are closed.
  auto started = spawn(spec, pipe_fds[1]);
  ::close(pipe_fds[1]);
  if (!started) {
    ::close(pipe_fds[0]);
    return fail(started.error());
  }
  ProcessOutput output;
  char buffer[4096];
  // Reading to the end before waiting keeps the child from blocking on a full pipe while the
  // parent waits for it; EINTR retries, and any other read error stops with the output gathered so
  // far.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) output.standard_output.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(pipe_fds[0]);
  output.exit_status = TRY(wait_for_process(*started));
  return output;
}

Result<void> open_with_default_handler(const std::string& target, bool null_streams) {
  // xdg-open is a bare name, so it is looked up in PATH; the target is one argument and is never
  // read by a shell.
  return start_detached(ProcessSpec{.program = "xdg-open", .arguments = {target}, .null_streams = null_streams});
}

}  // namespace core
