/*
 * Tests the launcher's child-process helpers. run_and_capture starts the program in a ProcessSpec
 * and returns its exit status and standard output. start_process returns a pid, or the system's
 * error text when the program cannot start. wait_for_process turns that pid into the exit status.
 * The tests check that arguments reach the program as given, that only the listed environment and
 * working directory apply, and that a signal the parent ignores is not ignored in the child.
 */
#include "core/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/temp_dir.hpp"

using namespace core;

namespace {

TEST(Process, RunsWithExactArgumentsEnvironmentAndFolder) {
  const TempDir dir;
  // Because "sh" fills $0, the script sees the fourth argument as $1. Printing it verbatim, with
  // $(no) intact, shows that no shell parsed the argument list.
  const auto output = run_and_capture(ProcessSpec{
      .program = "/bin/sh",
      .arguments = {"-c", "printf '%s|%s|%s|' \"$1\" \"$GAME_VAR\" \"$(pwd)\"; ls /proc/self/fd | wc -l", "sh",
                    "an argument; with $(no) expansion"},
      .environment = std::vector<std::string>{"GAME_VAR=value", "PATH=/usr/bin:/bin"},
      .working_directory = dir.path(),
  });
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->exit_status, 0);
  // Only the three standard streams (and the one ls opens to list them) are open in the child.
  EXPECT_EQ(output->standard_output, "an argument; with $(no) expansion|value|" + dir.path().string() + "|4\n");
}

TEST(Process, StartsChildrenWithDefaultSignalHandling) {
  signal(SIGPIPE, SIG_IGN);  // as the launcher does for its sockets
  const auto output = run_and_capture(
      ProcessSpec{.program = "/bin/sh", .arguments = {"-c", "grep SigIgn /proc/self/status"}});
  ASSERT_TRUE(output) << output.error();
  // /proc/self/status gives the ignored-signal set as a hex mask after a tab, where bit n-1 stands
  // for signal n. The parent's SIG_IGN for SIGPIPE must not carry over as that bit.
  const auto mask = std::stoull(output->standard_output.substr(output->standard_output.find('\t') + 1), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << output->standard_output;
  signal(SIGPIPE, SIG_DFL);
}

TEST(Process, ReportsWhatCannotBeStartedAndExitStatuses) {
  const auto missing = start_process(ProcessSpec{.program = "/nonexistent/game"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");

  const TempDir dir;
  const auto not_executable = dir.write("game.sh", "#!/bin/sh\n");
  const auto refused = start_process(ProcessSpec{.program = not_executable});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Permission denied");

  const auto pid = start_process(ProcessSpec{.program = "/bin/sh", .arguments = {"-c", "exit 3"}});
  ASSERT_TRUE(pid);
  // The exit code from "exit 3" comes back as the value, not as an error.
  EXPECT_EQ(wait_for_process(*pid).value(), 3);
}

}  // namespace
