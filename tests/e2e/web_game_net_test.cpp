// Browser-game windows in the real launcher, loading pages from the platform stand-in.
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "support/launcher_page.hpp"
#include "support/standin/standin_server.hpp"
#include "support/wait_until.hpp"
#include "support/x11_display.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Reply;

const std::string game_host = "play." + std::string(build_config::game_web_host);
const std::string game_url = standin::Server::url(game_host, "/qhr/");
const std::string game_title = "Rarod Aruruz on the web";

class WebGameWindow : public LauncherPageTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.start_error();
    server_.route(game_host, "/qhr/",
                  Reply::text(200, "<!doctype html><title>Game page</title><p id=game>playing</p>", "text/html"));
    server_.route(std::string(build_config::platform_host), "/",
                  Reply::text(200, "<!doctype html><title>Platform</title>", "text/html"));
    start();
  }

  Evaluation open_game(const std::string& url, const std::string& title = game_title) {
    return invoke("open_web_game", to_json_text(Json{{"productId", "qhr"}, {"url", url}, {"title", title}}));
  }

  // The inspector's pages whose address starts with `prefix`.
  std::vector<InspectorTarget> pages_at(const std::string& prefix) {
    std::vector<InspectorTarget> found;
    if (auto targets = list_inspector_targets(launcher_->inspector_port()))
      for (const InspectorTarget& target : *targets)
        if (target.url.starts_with(prefix)) found.push_back(target);
    return found;
  }

  Result<std::unique_ptr<InspectorSession>> connect_to_game() {
    if (!wait_until([&] { return !pages_at(game_url).empty(); })) return fail("the game page never appeared");
    return InspectorSession::connect(launcher_->inspector_port(), pages_at(game_url).front().socket_path);
  }

  // Whether a window of the launcher with this title is on the screen. The launcher makes a window
  // within the command that asks for it, and the X server carries out one client's requests in
  // the order they were sent: once a window made later is on the screen, so is any made before.
  bool shows_window(std::string_view title) {
    auto display = X11Display::open();
    return display && (*display)->find_window(title, launcher_->pid()).has_value();
  }

  Json playtime() { return invoke("playtime").value; }

  standin::Server server_;
};

TEST_F(WebGameWindow, OpensOnceWithoutTheBridgeAndCountsPlayTimeUntilClosed) {
  const Evaluation opened = open_game(game_url);
  ASSERT_FALSE(opened.thrown) << opened.value;
  EXPECT_TRUE(opened.value.is_null());

  auto game = connect_to_game();
  ASSERT_TRUE(game) << game.error();
  ASSERT_TRUE((*game)->wait_until("document.getElementById('game') !== null"));
  EXPECT_EQ(evaluate_in(**game, "typeof window.__ROZAVUDI__").value, "undefined");
  EXPECT_EQ(evaluate_in(**game, "typeof window.webkit?.messageHandlers?.rozavudi").value, "undefined");

  // Asked again, the open window is only brought forward: still one game page, one session. A
  // window it made would show before the one opened at the end; it is looked for there.
  const Evaluation again = open_game("https://" + std::string(build_config::platform_host) + "/", "Other");
  EXPECT_FALSE(again.thrown) << again.value;

  EXPECT_EQ(playtime()["qhr"]["running"], true);
  // The flush thread writes the running session within its 5-second period.
  const fs::path ledger = launcher_->data_dir() / "playtime.json";
  ASSERT_TRUE(wait_until([&] { return fs::exists(ledger); })) << "playtime.json was never written";
  EXPECT_EQ(Json::parse(read_file_bytes(ledger), nullptr, false)["qhr"]["running"], true);

  ASSERT_TRUE(close_window_titled(game_title));
  ASSERT_TRUE(wait_until([&] { return playtime()["qhr"]["running"] == false; })) << playtime().dump();
  const Json saved = Json::parse(read_file_bytes(ledger), nullptr, false);
  EXPECT_EQ(saved["qhr"]["running"], false);
  EXPECT_GT(saved["qhr"]["milliseconds"].get<std::uint64_t>(), 0u);
  EXPECT_TRUE(wait_until([&] { return pages_at(game_url).empty(); }));

  // Once closed, the next open makes a new window and a new session.
  EXPECT_FALSE(open_game(game_url, "Rarod Aruruz, once more").thrown);
  EXPECT_TRUE(wait_until([&] { return pages_at(game_url).size() == 1; }));
  EXPECT_EQ(playtime()["qhr"]["running"], true);
  ASSERT_TRUE(wait_until([&] { return shows_window("Rarod Aruruz, once more"); }));
  EXPECT_FALSE(shows_window("Other")) << "the second open made a window";
  EXPECT_EQ(pages_at("https://").size(), 1u);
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
    const Evaluation refused = open_game(row.url, "Refused");
    EXPECT_TRUE(refused.thrown) << row.url;
    EXPECT_EQ(refused.value, row.message) << row.url;
  }
  // A session begins within the command that opens the window.
  EXPECT_EQ(playtime(), Json::object());
  // An allowed open after them: a window that they made would be on the screen before its own.
  ASSERT_FALSE(open_game(game_url).thrown);
  ASSERT_TRUE(wait_until([&] { return shows_window(game_title); }));
  EXPECT_FALSE(shows_window("Refused")) << "a refused address opened a window";
  ASSERT_TRUE(wait_until([&] { return pages_at(game_url).size() == 1; }));
  EXPECT_EQ(pages_at("https://").size(), 1u);
  EXPECT_EQ(pages_at("rozavudi:").size(), 1u);
}

// A navigation of the main frame asks the launcher before it starts, and the page's
// `beforeunload` comes as soon as the launcher allows it. A frame loaded afterwards asks after it,
// and the launcher answers in turn: once that frame has loaded, an allowed navigation would have
// announced itself. A scheduled navigation (an assignment to location) starts on a timer that
// runs before the page's own timer set after it.
constexpr const char* navigate_then_load_a_frame = R"((async () => {
    const leaving = [];
    addEventListener('beforeunload', () => leaving.push('beforeunload'));
    ATTEMPT;
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.onload = resolve;
      frame.src = location.origin + '/qhr/?after';
      document.body.append(frame);
    });
    return {leaving, at: location.href};
  })())";

TEST_F(WebGameWindow, TheGamePageCannotReachTheLauncherOrOpenWindows) {
  ASSERT_FALSE(open_game(game_url).thrown);
  auto game = connect_to_game();
  ASSERT_TRUE(game) << game.error();
  ASSERT_TRUE((*game)->wait_until("document.getElementById('game') !== null"));

  EXPECT_EQ(evaluate_in(**game, "window.open('rozavudi://localhost/index.html') === null").value, true);
  EXPECT_EQ(evaluate_in(**game, "window.open('" + game_url + "') === null").value, true);
  const std::string app_page = "rozavudi://localhost/index.html";
  for (const std::string& attempt :
       {"location.href = '" + app_page + "'",
        "(() => { const a = document.createElement('a'); a.href = '" + app_page +
            "'; document.body.appendChild(a); a.click(); })()",
        "location.replace('" + app_page + "')"}) {
    std::string probe = navigate_then_load_a_frame;
    probe.replace(probe.find("ATTEMPT"), std::string_view("ATTEMPT").size(), attempt);
    const Evaluation stayed = evaluate_in(**game, probe);
    EXPECT_EQ(stayed.value, (Json{{"leaving", Json::array()}, {"at", game_url}})) << attempt;
  }
  EXPECT_EQ(evaluate_in(**game, "typeof window.__ROZAVUDI__").value, "undefined");
  // The launcher's own page is still the only page of its origin.
  EXPECT_EQ(pages_at("rozavudi:").size(), 1u);
  EXPECT_EQ(pages_at("https://").size(), 1u);
}

}  // namespace
