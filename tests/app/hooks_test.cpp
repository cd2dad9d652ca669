#include "app/hooks.hpp"

#include <gtest/gtest.h>

#include "support/fake_host.hpp"
#include "support/wait_until.hpp"

using namespace desktop;
using namespace app;

namespace {

using namespace std::chrono_literals;

TEST(LauncherPlugins, RegistersTheSelfUpdaterThenTheProcessPlugin) {
  const auto plugins = launcher_plugins(std::nullopt, std::make_shared<RestartRequest>());
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins[0]->name(), "updater");
  EXPECT_EQ(plugins[1]->name(), "process");
}

// Without the updater plugin's set-up the run fails at its first step; it still ends with an
// exit request for code 0 and one error line.
TEST(HeadlessSetup, ReturnsAtOnceAndEndsTheRunWithExitCodeZero) {
  const auto host = make_fake_host();
  testing::internal::CaptureStderr();
  setup_headless_update(host);
  const bool ended = wait_until([&] { return host->exit_code().has_value(); });
  const std::string standard_error = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended) << standard_error;
  EXPECT_EQ(host->exit_code(), 0);
  EXPECT_EQ(standard_error, "update-error The self-updater is not set up.\n");
}

}  // namespace
