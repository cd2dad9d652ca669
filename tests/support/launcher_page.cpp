/*
 * Helpers and a fixture that start the launcher with its inspector on, attach a session to its
 * main page and evaluate script there. Inspector errors become recorded test failures, not
 * crashes. start must run before evaluate or invoke, and TearDown drops the session before it ends
 * the process.
 */
#include "support/launcher_page.hpp"

using namespace core;

Result<std::unique_ptr<InspectorSession>> connect_to_page(int inspector_port, const std::string& socket_path,
                                                          std::chrono::milliseconds timeout) {
  auto page = TRY(InspectorSession::connect(inspector_port, socket_path, timeout));
  // The session can answer before the page's script has created its bridge object, so the page
  // counts as ready only once that object exists. Both steps use the same timeout, so this can
  // take up to twice it.
  TRY(page->wait_until("typeof window.__ROZAVUDI__ === 'object'", timeout));
  return page;
}

Evaluation evaluate_in(InspectorSession& page, const std::string& expression) {
  auto outcome = page.evaluate(expression);
  EXPECT_TRUE(outcome) << outcome.error();
  // A failure comes back as thrown with a string, the same shape as a script error, so callers
  // need only one check.
  return outcome ? *outcome : Evaluation{true, "inspector failure"};
}

void LauncherPageTest::start(LauncherOptions options) {
  // The launcher gets an inspector port only when this is set, and the connection below needs that
  // port.
  options.inspector = true;
  launcher_ = std::make_unique<LauncherProcess>(std::move(options));
  auto connected = connect_to_page(launcher_->inspector_port());
  ASSERT_TRUE(connected) << connected.error() << "\n" << launcher_->standard_error();
  page_ = std::move(*connected);
}

void LauncherPageTest::TearDown() {
  page_.reset();
  launcher_.reset();
}

Evaluation LauncherPageTest::evaluate(const std::string& expression) {
  if (!page_) {
    ADD_FAILURE() << "no launcher page to evaluate in: " << expression;
    return Evaluation{true, "no launcher page"};
  }
  return evaluate_in(*page_, expression);
}

Evaluation LauncherPageTest::invoke(const std::string& command, const std::string& arguments) {
  return evaluate("window.__ROZAVUDI__.invoke('" + command + "', " + arguments + ")");
}
