/*
 * Tests the process plugin's `exit` and `restart` commands against a fake host, then the helpers
 * that capture the launch command and relaunch it. Each plugin test hands the plugin a PluginCall
 * whose reply writes into an Answer, so the test can tell an answered call from one that is still
 * waiting. The relaunch tests fork, let a `before` hook change the child's descriptors, signal
 * state or environment, and call relaunch there. They read the outcome from the child's exit
 * status: a command that takes over the process exits with its own status, while any return from
 * relaunch exits with 100 or 101, so neither can pass for the expected 0.
 */
#include "desktop/plugins/process/process_plugin.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "desktop/plugins/process/launch_command.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace core;
using namespace desktop;

namespace {

// The slot sits behind a shared_ptr so the Reply, which keeps its own copy, can still write after
// the plugin or call that held it is gone, and the test still sees the write.
struct Answer {
  std::shared_ptr<std::optional<std::pair<bool, std::string>>> value =
      std::make_shared<std::optional<std::pair<bool, std::string>>>();
  // Every reply made from one Answer writes the same slot; a later settle replaces an earlier one
  // through emplace.
  Reply reply() const {
    return Reply([value = value](bool ok, std::string payload) { value->emplace(ok, std::move(payload)); });
  }
};

// A row with a code expects the host to record that code and the call to resolve with "null". A
// row without one expects no exit and one fixed refusal. 2147483648 is one past the largest i32
// and is refused like 1.5, the string "0", null and a missing key. The lowest row is written as
// -2147483647 - 1 because the literal 2147483648 alone does not fit an int.
TEST(ProcessPlugin, ExitsWithTheCodeThePageGives) {
  struct Row {
    Json args;
    std::optional<int> code;  // none: refused
  };
  const Row rows[] = {
      {{{"code", 0}}, 0},
      {{{"code", 3}}, 3},
      {{{"code", -1}}, -1},
      {{{"code", 2147483647}}, 2147483647},
      {{{"code", -2147483648LL}}, -2147483647 - 1},
      {{{"code", 2147483648LL}}, std::nullopt},
      {{{"code", 1.5}}, std::nullopt},
      {{{"code", "0"}}, std::nullopt},
      {{{"code", nullptr}}, std::nullopt},
      {Json::object(), std::nullopt},
  };
  for (const Row& row : rows) {
    // A new host and plugin for each row keep one row's recorded exit code out of the next row's
    // check.
    const auto host = make_fake_host();
    ProcessPlugin plugin(std::make_shared<RestartRequest>());
    const Answer answer;
    PluginCall call{host, "exit", row.args, "main", answer.reply()};
    // handle returns true for refused arguments as well, since the command is the plugin's own;
    // the refusal comes back through the reply.
    ASSERT_TRUE(plugin.handle(call));
    ASSERT_TRUE(answer.value->has_value()) << row.args.dump();
    // exit_code() is an optional, and nullopt means no exit was asked for, so refused rows compare
    // equal to their empty `code`.
    EXPECT_EQ(host->exit_code(), row.code) << row.args.dump();
    if (row.code) {
      EXPECT_EQ(**answer.value, (std::pair<bool, std::string>{true, "null"}));
    } else {
      EXPECT_EQ(**answer.value,
                (std::pair<bool, std::string>{false, "invalid args `code` for command `exit`: expected an i32"}));
    }
  }
}

// Restart asks the host to exit with 0 and marks the shared RestartRequest, but does not answer
// the page; the call settles only once the last owner of the request lets go.
TEST(ProcessPlugin, RestartEndsTheLoopAndLeavesThePageWaiting) {
  const auto host = make_fake_host();
  auto restart = std::make_shared<RestartRequest>();
  const Answer answer;
  {
    // The plugin lives only in this scope, so after it the test's `restart` is the only owner the
    // test keeps.
    ProcessPlugin plugin(restart);
    PluginCall call{host, "restart", Json::object(), "main", answer.reply()};
    ASSERT_TRUE(plugin.handle(call));
  }
  EXPECT_TRUE(restart->asked());
  EXPECT_EQ(host->exit_code(), 0);
  EXPECT_FALSE(answer.value->has_value()) << "the page goes away with the process";
  // Dropping the test's reference must settle the pending reply, which is what the following check
  // proves.
  restart.reset();
  EXPECT_TRUE(answer.value->has_value()) << "a failed restart still settles the call";
}

TEST(ProcessPlugin, LeavesUnknownCommandsToTheFramework) {
  const auto host = make_fake_host();
  ProcessPlugin plugin(std::make_shared<RestartRequest>());
  const Answer answer;
  PluginCall call{host, "kill", Json::object(), "main", answer.reply()};
  // A false return passes the command on, and the optional exit code stays empty because nothing
  // ran.
  EXPECT_FALSE(plugin.handle(call));
  EXPECT_FALSE(host->exit_code());
}

// The executable comes from /proc/self/exe, not from argv[0], so it is absolute even though
// argv[0] is a bare name; the empty argument and the one with a space must survive unchanged.
TEST(LaunchCommand, KeepsTheResolvedFileAndEveryArgument) {
  const char* argv[] = {"rozavudi-launcher", "--headless-update", "", "two words"};
  const auto command = capture_launch_command(argv);
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->executable, fs::read_symlink("/proc/self/exe"));
  EXPECT_TRUE(command->executable.is_absolute());
  EXPECT_EQ(command->arguments, (std::vector<std::string>{"rozavudi-launcher", "--headless-update", "", "two words"}));
}

// Runs `command` through relaunch in a child process; gives its exit status.
int relaunched_status(const LaunchCommand& command, const std::function<void()>& before = {},
                      const std::optional<KeptDescriptor>& kept = std::nullopt) {
  std::fflush(nullptr);  // or the child would write our buffered output a second time
  // The child runs the hook and relaunch; the parent only waits, so the test's own process is
  // never replaced.
  const pid_t child = ::fork();
  if (child == 0) {
    if (before) before();
    const auto failed = relaunch(command, kept);
    ::_exit(failed ? 100 : 101);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which no row expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Under `sh -c` the first argument after the script becomes $0, so "launcher" is $0 and the marker
// path is $1, which is both printed and the redirect target; the file then holds
// "launcher|<marker>|two words|".
TEST(Relaunch, RunsTheSavedCommandWithTheSameArguments) {
  const TempDir dir;
  const fs::path marker = dir / "arguments";
  const LaunchCommand command{
      "/bin/sh", {"sh", "-c", "printf '%s|' \"$0\" \"$@\" > \"$1\"", "launcher", marker.string(), "two words"}};
  EXPECT_EQ(relaunched_status(command), 0);
  EXPECT_EQ(read_file_bytes(marker), "launcher|" + marker.string() + "|two words|");
}

TEST(Relaunch, StartsCleanWithoutOurDescriptorsOrIgnoredSignals) {
  // Exit status 0 only when descriptor 7 is closed and no signal is ignored or blocked.
  const LaunchCommand command{"/bin/sh",
                              {"sh", "-c",
                               "test ! -e /proc/self/fd/7 && grep -q '^SigIgn:[[:space:]]*0*$' /proc/self/status && "
                               "grep -q '^SigBlk:[[:space:]]*0*$' /proc/self/status"}};
  // The hook leaves descriptor 7 open without close-on-exec, ignores SIGPIPE and blocks SIGUSR1,
  // all of which would carry through an exec unless relaunch undoes them.
  const int status = relaunched_status(command, [] {
    ::dup2(::open("/dev/null", O_RDONLY), 7);  // no close-on-exec
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  });
  EXPECT_EQ(status, 0);
}

TEST(Relaunch, KeepsTheHandedOverDescriptorAndNamesItOnce) {
  // Exit status 0 only when descriptor 7 is open, 8 is closed, and the variable names 7 alone.
  const LaunchCommand command{"/bin/sh",
                              {"sh", "-c",
                               "test -e /proc/self/fd/7 && test ! -e /proc/self/fd/8 && test \"$KEPT_FD\" = 7 && "
                               "test \"$(env | grep -c '^KEPT_FD=')\" = 1"}};
  const int status = relaunched_status(
      command,
      [] {
        // Descriptor 7 is made close-on-exec and 8 is not, the opposite of what must happen, so
        // relaunch has to keep 7 across the exec and close 8. The stale KEPT_FD has to be replaced
        // with a single "7" entry rather than joined by a second one.
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup3(fd, 7, O_CLOEXEC);
        ::dup2(fd, 8);
        ::setenv("KEPT_FD", "stale", 1);
      },
      KeptDescriptor{7, "KEPT_FD"});
  EXPECT_EQ(status, 0);
}

// The error is the system's text for the exec failure: a path that does not exist, then a script
// that was written but not marked executable.
TEST(Relaunch, GivesTheReasonWhenTheFileCannotRun) {
  const TempDir dir;
  const auto not_executable = dir.write("launcher", "#!/bin/sh\n");
  EXPECT_EQ(relaunch({dir / "missing", {"missing"}}).error(), "No such file or directory");
  EXPECT_EQ(relaunch({not_executable, {"launcher"}}).error(), "Permission denied");
}

}  // namespace
