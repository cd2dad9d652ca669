// The real launcher with an inspector session on its page, ready once the page's bridge is there:
// the fixture (and the pieces of it) for end-to-end tests that call commands through the page.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "support/inspector.hpp"
#include "support/launcher_process.hpp"

// The launcher's main page, as the inspector names its socket.
inline constexpr const char* main_page_socket = "/socket/1/1/WebPage";

// Connects to one page of the launcher and waits until the page's bridge is there. Generous by
// design: a busy machine may take long to start WebKit, and a passing test never waits it out.
core::Result<std::unique_ptr<InspectorSession>> connect_to_page(
    int inspector_port, const std::string& socket_path = main_page_socket,
    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Evaluates in the page, awaiting a promise. A failure of the inspector itself is recorded as a
// test failure and comes back as a thrown "inspector failure".
Evaluation evaluate_in(InspectorSession& page, const std::string& expression);

class LauncherPageTest : public ::testing::Test {
 protected:
  // Starts the launcher with the inspector on and connects to its main page. Fails fatally when
  // the page cannot be reached, which ends only this function: in a test body, call it inside
  // ASSERT_NO_FATAL_FAILURE.
  void start(LauncherOptions options = {});

  // Ends the launcher before the test's own members go (servers, folders it uses).
  void TearDown() override;

  // In the main page; without one (start failed) a test failure, never a crash.
  Evaluation evaluate(const std::string& expression);
  // Calls a launcher command through the page's bridge; `arguments` is script, an object literal.
  Evaluation invoke(const std::string& command, const std::string& arguments = "{}");

  std::unique_ptr<LauncherProcess> launcher_;
  std::unique_ptr<InspectorSession> page_;
};
