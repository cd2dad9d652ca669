// A launcher on a home and a temporary folder given by the test, driven through its page: a call
// is started in the page, which keeps its answer, and read once the test has let it finish. For
// tests that run several launchers side by side on shared folders, and kill some of them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/json/json.hpp"
#include "support/inspector.hpp"
#include "support/launcher_process.hpp"

class DrivenLauncher {
 public:
  // `files` are written under the home folder before the launcher starts.
  DrivenLauncher(const std::filesystem::path& home, const std::filesystem::path& temporary,
                 std::map<std::string, std::string> environment = {}, std::map<std::string, std::string> files = {})
      : process_({.environment = with_temporary(std::move(environment), temporary),
                  .inspector = true,
                  .home = home,
                  .files = std::move(files)}) {}

  void connect() {
    auto connected = InspectorSession::connect(process_.inspector_port(), "/socket/1/1/WebPage");
    ASSERT_TRUE(connected) << connected.error();
    page_ = std::move(*connected);
    ASSERT_TRUE(page_->wait_until("typeof window.__ROZAVUDI__ === 'object'"));
  }

  // Starts `call`, an expression that gives a promise, without waiting for it: the page keeps its
  // answer (a string for an action word, the text of an error) for outcome().
  void start(const std::string& call) {
    const auto started = page_->evaluate("(window.__outcome = (" + call +
                                         ").then((r) => (typeof r === 'string' ? r : JSON.stringify(r)), "
                                         "(e) => String(e)), true)");
    ASSERT_TRUE(started) << started.error();
    ASSERT_FALSE(started->thrown) << core::to_json_text(started->value);
  }

  // Starts `install_release` with `arguments`; its outcome is the action word or the error.
  void start_install(const core::Json& arguments) {
    start("window.__ROZAVUDI__.invoke('install_release', " + core::to_json_text(arguments) + ").then((r) => r.action)");
  }

  // The started call's answer, once it has one.
  std::string outcome() {
    const auto outcome = page_->evaluate("window.__outcome", std::chrono::seconds(120));
    if (!outcome) return outcome.error();
    return outcome->value.is_string() ? outcome->value.get<std::string>() : core::to_json_text(outcome->value);
  }

  LauncherProcess& process() { return process_; }

 private:
  static std::map<std::string, std::string> with_temporary(std::map<std::string, std::string> environment,
                                                           const std::filesystem::path& temporary) {
    environment["TMPDIR"] = temporary.string();
    return environment;
  }

  LauncherProcess process_;
  std::unique_ptr<InspectorSession> page_;
};
