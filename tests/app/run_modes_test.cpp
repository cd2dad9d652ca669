/*
 * Checks how scan_run_modes turns an argument list into the headless-update and smoke flags, and
 * that enforce_smoke_timeout ends the whole process once its delay runs out.
 */
#include "app/run_modes.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace app;

namespace {

TEST(RunModes, OnlyWholeExactArgumentsCount) {
  struct Row {
    std::vector<const char*> arguments;
    bool headless;
    bool smoke;
  };
  // Each row lists the arguments and the two flags expected. A flag is set by a whole argument
  // equal to --smoke or --headless-update, wherever it stands, and repeating it changes nothing.
  // Suffixes, a single dash, other letter case or a trailing space set neither flag.
  const Row rows[] = {
      {{"rozavudi-launcher"}, false, false},
      {{"rozavudi-launcher", "--smoke"}, false, true},
      {{"rozavudi-launcher", "--headless-update"}, true, false},
      {{"rozavudi-launcher", "--smoke", "--headless-update"}, true, true},
      {{"rozavudi-launcher", "--smoke", "--smoke"}, false, true},
      {{"rozavudi-launcher", "other", "x", "--smoke"}, false, true},
      {{"rozavudi-launcher", "--smoke=1", "-smoke", "--SMOKE", "--smoke "}, false, false},
      {{"rozavudi-launcher", "--headless-update=yes", "--Headless-Update", "-headless-update"}, false, false},
      {{"--smoke"}, false, true},  // the program's own path is scanned too
  };
  for (const Row& row : rows) {
    const RunModes modes = scan_run_modes(row.arguments);
    std::string shown;
    for (const char* argument : row.arguments) shown += std::string(argument) + " ";
    EXPECT_EQ(modes.headless_update, row.headless) << shown;
    EXPECT_EQ(modes.smoke, row.smoke) << shown;
  }
}

// A death test: the timeout, given 20 ms, runs in a child process that must write exactly this one
// line to standard error and exit with status 2.
TEST(SmokeTimerDeathTest, ReportsOnStandardErrorAndExitsWithTwo) {
  EXPECT_EXIT(enforce_smoke_timeout(std::chrono::milliseconds(20)), ::testing::ExitedWithCode(2),
              "^smoke-timeout the window did not finish loading\n$");
}

}  // namespace
