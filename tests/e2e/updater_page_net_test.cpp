// The updater and process plugins as the page calls them in the real window: progress events
// reach a page listener, the update is installed, the restart runs the new executable with the
// same arguments, and plugin calls from any window but `main` are refused.
#include <gtest/gtest.h>

#include "support/launcher_page.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/wait_until.hpp"
#include "test_keyed_launcher.hpp"

namespace fs = std::filesystem;
using namespace core;

namespace {

using namespace std::chrono_literals;
using standin::Body;
using standin::Reply;

std::unique_ptr<InspectorSession> connect_page(int port, const std::string& socket_path) {
  auto page = connect_to_page(port, socket_path);
  EXPECT_TRUE(page) << page.error();
  return page ? std::move(*page) : nullptr;
}

// Listens under a fresh event name, downloads and installs, and gives every payload that
// arrived, once "Finished" has: events may reach the page after the call's answer.
constexpr const char* download_in_page = R"((async () => {
  const shell = window.__ROZAVUDI__;
  const payloads = [];
  const id = shell.listen('updater-download-e2e', ({ payload }) => payloads.push(payload));
  const answer = await shell.plugin('updater', 'download_and_install', { event: 'updater-download-e2e' });
  while (!payloads.some((p) => p.event === 'Finished')) await new Promise((resolve) => setTimeout(resolve, 20));
  shell.unlisten(id);
  return { answer, payloads };
})())";

TEST(UpdaterInThePage, ReportsToAPageListenerInstallsAndRestarts) {
  standin::Server server;
  const MinisignKeyPair key;
  const TestKeyedLauncher copy(key);
  const TempDir marker;
  const fs::path arguments_file = marker / "arguments";
  // The "new launcher" only writes down the arguments it was started with.
  const std::string package =
      "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments_file.string() + "'\n#" + std::string(500 * 1024, 'x') + "\n";
  server.route(update_host, manifest_path,
               Reply::json(200, update_manifest("0.9.1", key.sign(package, "rozavudi-launcher 0.9.1"), package_url)));
  server.route(update_host, package_path, Reply{.body = Body::slow(package, 64 * 1024, 2ms)});

  LauncherProcess launcher(
      {.arguments = {"--flag=1", "two words"}, .executable = copy.executable(), .inspector = true});
  const auto page = connect_page(launcher.inspector_port(), "/socket/1/1/WebPage");
  ASSERT_TRUE(page);

  const Evaluation checked = evaluate_in(*page, "window.__ROZAVUDI__.plugin('updater', 'check', {})");
  ASSERT_FALSE(checked.thrown) << checked.value.dump();
  EXPECT_EQ(checked.value, (Json{{"version", "0.9.1"},
                                 {"currentVersion", "0.9.0"},
                                 {"date", "2025-05-01T12:00:00Z"},
                                 {"body", "Faster downloads."}}));

  const Evaluation downloaded = evaluate_in(*page, download_in_page);
  ASSERT_FALSE(downloaded.thrown) << downloaded.value.dump();
  EXPECT_TRUE(downloaded.value["answer"].is_null());
  const Json& payloads = downloaded.value["payloads"];
  ASSERT_GE(payloads.size(), 3u) << payloads.dump();
  EXPECT_EQ(payloads.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
  EXPECT_EQ(payloads.back(), (Json{{"event", "Finished"}}));
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < payloads.size(); ++i) {
    EXPECT_EQ(payloads[i]["event"], "Progress") << payloads[i].dump();
    received += payloads[i]["data"].value("chunkLength", std::uint64_t{0});
  }
  EXPECT_EQ(received, package.size());
  EXPECT_TRUE(copy.current() == package) << "the update replaced the launcher's file";

  // The restart's promise never settles, and the page goes away with the process, maybe before
  // the inspector answers: the exit is what counts.
  static_cast<void>(page->evaluate("window.__ROZAVUDI__.plugin('process', 'restart', {}), true", 5s));
  EXPECT_EQ(launcher.wait(30s), 0) << launcher.standard_error();
  EXPECT_EQ(read_file_bytes(arguments_file), "--flag=1\ntwo words\n") << "the new executable got the same arguments";
}

TEST(PluginCalls, AreAllowedOnlyInTheMainWindow) {
  standin::Server server;
  server.route(update_host, manifest_path, Reply::json(200, update_manifest("0.9.0", "", package_url)));
  LauncherProcess launcher({.executable = fs::path(ROZAVUDI_TWO_WINDOW_HOST_PATH), .inspector = true});

  // Both windows show the launcher's page; the second one's address says which it is.
  std::string main_socket, second_socket;
  const bool listed = wait_until([&] {
    if (auto targets = list_inspector_targets(launcher.inspector_port())) {
      for (const InspectorTarget& target : *targets) {
        if (target.url.find("window=second") != std::string::npos)
          second_socket = target.socket_path;
        else if (target.url.find("index.html") != std::string::npos)
          main_socket = target.socket_path;
      }
    }
    return !main_socket.empty() && !second_socket.empty();
  }, 60s, 100ms);
  ASSERT_TRUE(listed) << "main page: " << main_socket << ", second page: " << second_socket;
  const auto main_page = connect_page(launcher.inspector_port(), main_socket);
  const auto second_page = connect_page(launcher.inspector_port(), second_socket);
  ASSERT_TRUE(main_page && second_page);

  // The main page checks for a launcher update once at start; count from there on.
  const auto update_checks = [&server] { return requests_to(server, manifest_path); };
  ASSERT_TRUE(wait_until([&] { return update_checks() > 0; })) << "the page never checked for an update";
  const auto checks_at_start = update_checks();

  struct Row {
    const char* call;
    const char* refusal;
  };
  const Row refused[] = {
      {"window.__ROZAVUDI__.plugin('updater', 'check', {})", "plugin:updater|check is not allowed in this window"},
      {"window.__ROZAVUDI__.plugin('updater', 'download_and_install', {event: 'e'})",
       "plugin:updater|download_and_install is not allowed in this window"},
      {"window.__ROZAVUDI__.plugin('process', 'restart', {})", "plugin:process|restart is not allowed in this window"},
      {"window.__ROZAVUDI__.plugin('process', 'exit', {code: 5})", "plugin:process|exit is not allowed in this window"},
  };
  for (const Row& row : refused) {
    const Evaluation outcome = evaluate_in(*second_page, row.call);
    EXPECT_TRUE(outcome.thrown) << row.call;
    EXPECT_EQ(outcome.value, row.refusal) << row.call;
  }
  // A refused exit would end the launcher with its code 5 before the allowed exit below.
  EXPECT_FALSE(launcher.wait(0ms)) << "a refused exit ended the launcher";
  EXPECT_EQ(update_checks(), checks_at_start) << "a refused check must not reach the network";

  // The launcher's own commands stay open to every window of its own page.
  const Evaluation capabilities = evaluate_in(*second_page, "window.__ROZAVUDI__.invoke('launcher_capabilities', {})");
  EXPECT_FALSE(capabilities.thrown) << capabilities.value.dump();

  const Evaluation checked = evaluate_in(*main_page, "window.__ROZAVUDI__.plugin('updater', 'check', {})");
  EXPECT_FALSE(checked.thrown) << checked.value.dump();
  EXPECT_TRUE(checked.value.is_null());
  EXPECT_EQ(update_checks(), checks_at_start + 1);

  // The answer may not make it back before the process is gone: the exit code is what counts.
  static_cast<void>(main_page->evaluate("window.__ROZAVUDI__.plugin('process', 'exit', {code: 7}), true", 5s));
  EXPECT_EQ(launcher.wait(30s), 7) << "not 5: the refused exit did nothing";
}

}  // namespace
