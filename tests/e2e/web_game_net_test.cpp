// Browser-game windows in the real launcher, loading pages from the platform stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "build_config.hpp"
#include "support/inspector.hpp"
#include "support/launcher_process.hpp"
#include "support/x11_display.hpp"
#include "support/standin/standin_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Reply;

const std::string game_host = "play." + std::string(build_config::game_web_host);
const std::string game_url = standin::Server::url(game_host, "/qhr/");
const std::string game_title = "Rarod Aruruz on the web";

class WebGameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.start_error();
    server_.route(game_host, "/qhr/",
                  Reply::text(200, "<!doctype html><title>Game page</title><p id=game>playing</p>", "text/html"));
    server_.route(std::string(build_config::platform_host), "/",
                  Reply::text(200, "<!doctype html><title>Platform</title>", "text/html"));
    auto connected = InspectorSession::connect(launcher_.inspector_port(), "/socket/1/1/WebPage");
    ASSERT_TRUE(connected) << connected.error();
    main_ = std::move(*connected);
    ASSERT_TRUE(main_->wait_until("typeof window.__ROZAVUDI__ === 'object'"));
  }

  Evaluation in_main(const std::string& expression) { return evaluate(*main_, expression); }

  static Evaluation evaluate(InspectorSession& session, const std::string& expression) {
    auto outcome = session.evaluate(expression);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *outcome : Evaluation{true, "inspector failure"};
  }

  Evaluation open_game(const std::string& url, const std::string& title = game_title) {
    return in_main("window.__ROZAVUDI__.invoke('open_web_game', " +
                   to_json_text(Json{{"productId", "qhr"}, {"url", url}, {"title", title}}) + ")");
  }

  // The inspector's pages whose address starts with `prefix`.
  std::vector<InspectorTarget> pages_at(const std::string& prefix) {
    std::vector<InspectorTarget> found;
    if (auto targets = list_inspector_targets(launcher_.inspector_port()))
      for (const InspectorTarget& target : *targets)
        if (target.url.starts_with(prefix)) found.push_back(target);
    return found;
  }

  Result<std::unique_ptr<InspectorSession>> connect_to_game() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (pages_at(game_url).empty()) {
      if (std::chrono::steady_clock::now() > deadline) return fail("the game page never appeared");
      std::this_thread::sleep_for(100ms);
    }
    return InspectorSession::connect(launcher_.inspector_port(), pages_at(game_url).front().socket_path);
  }

  Json playtime() { return in_main("window.__ROZAVUDI__.invoke('playtime', {})").value; }

  bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  standin::Server server_;
  LauncherProcess launcher_{{.inspector = true}};
  std::unique_ptr<InspectorSession> main_;
};

TEST_F(WebGameWindow, OpensOnceWithoutTheBridgeAndCountsPlayTimeUntilClosed) {
  const Evaluation opened = open_game(game_url);
  ASSERT_FALSE(opened.thrown) << opened.value;
  EXPECT_TRUE(opened.value.is_null());

  auto game = connect_to_game();
  ASSERT_TRUE(game) << game.error();
  ASSERT_TRUE((*game)->wait_until("document.getElementById('game') !== null"));
  EXPECT_EQ(evaluate(**game, "typeof window.__ROZAVUDI__").value, "undefined");
  EXPECT_EQ(evaluate(**game, "typeof window.webkit?.messageHandlers?.rozavudi").value, "undefined");

  // Asked again, the open window is only brought forward: still one game page, one session.
  const Evaluation again = open_game("https://" + std::string(build_config::platform_host) + "/", "Other");
  EXPECT_FALSE(again.thrown) << again.value;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pages_at("https://").size(), 1u);

  EXPECT_EQ(playtime()["qhr"]["running"], true);
  // The flush thread writes the running session within its 5-second period.
  const fs::path ledger = launcher_.data_dir() / "playtime.json";
  ASSERT_TRUE(wait_for([&] { return fs::exists(ledger); })) << "playtime.json was never written";
  EXPECT_EQ(Json::parse(read_file_bytes(ledger), nullptr, false)["qhr"]["running"], true);

  ASSERT_TRUE(close_window_titled(game_title));
  ASSERT_TRUE(wait_for([&] { return playtime()["qhr"]["running"] == false; })) << playtime().dump();
  const Json saved = Json::parse(read_file_bytes(ledger), nullptr, false);
  EXPECT_EQ(saved["qhr"]["running"], false);
  EXPECT_GT(saved["qhr"]["milliseconds"].get<std::uint64_t>(), 0u);
  EXPECT_TRUE(wait_for([&] { return pages_at(game_url).empty(); }));

  // Once closed, the next open makes a new window and a new session.
  EXPECT_FALSE(open_game(game_url).thrown);
  EXPECT_TRUE(wait_for([&] { return pages_at(game_url).size() == 1; }));
  EXPECT_EQ(playtime()["qhr"]["running"], true);
}

TEST_F(WebGameWindow, RefusesAddressesOutsideThePolicy) {
  struct Row {
    std::string url;
    std::string message;
  };
  const Row rows[] = {
      {"http://" + game_host + "/qhr/", "Only https addresses are allowed."},
      {"https://evil.example/qhr/", "evil.example is not a Rozavudi host."},
      {"https://not" + std::string(build_config::platform_host) + "/", "not" + std::string(build_config::platform_host) +
                                                                          " is not a Rozavudi host."},
      {"rozavudi://localhost/index.html", "Only https addresses are allowed."},
  };
  for (const Row& row : rows) {
    const Evaluation refused = open_game(row.url);
    EXPECT_TRUE(refused.thrown) << row.url;
    EXPECT_EQ(refused.value, row.message) << row.url;
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(pages_at("https://").empty());
  EXPECT_EQ(playtime(), Json::object());
}

TEST_F(WebGameWindow, TheGamePageCannotReachTheLauncherOrOpenWindows) {
  ASSERT_FALSE(open_game(game_url).thrown);
  auto game = connect_to_game();
  ASSERT_TRUE(game) << game.error();
  ASSERT_TRUE((*game)->wait_until("document.getElementById('game') !== null"));

  EXPECT_EQ(evaluate(**game, "window.open('rozavudi://localhost/index.html') === null").value, true);
  EXPECT_EQ(evaluate(**game, "window.open('" + game_url + "') === null").value, true);
  // Each attempt is made directly in the evaluation: timers set from the inspector without being
  // awaited do not run. An allowed navigation would end the evaluation's page, so its outcome is
  // not looked at.
  const std::string app_page = "rozavudi://localhost/index.html";
  for (const std::string& attempt :
       {"location.href = '" + app_page + "'",
        "(() => { const a = document.createElement('a'); a.href = '" + app_page +
            "'; document.body.appendChild(a); a.click(); return true; })()",
        "location.replace('" + app_page + "')"}) {
    (void)(*game)->evaluate(attempt, 5s);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(evaluate(**game, "location.href").value, game_url) << attempt;
  }
  EXPECT_EQ(evaluate(**game, "typeof window.__ROZAVUDI__").value, "undefined");
  // The launcher's own page is still the only page of its origin.
  EXPECT_EQ(pages_at("rozavudi:").size(), 1u);
  EXPECT_EQ(pages_at("https://").size(), 1u);
}

}  // namespace
