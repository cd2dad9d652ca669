// The real launcher window: start-up modes and the page bridge.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/inspector.hpp"
#include "support/launcher_page.hpp"
#include "support/launcher_process.hpp"
#include "support/wait_until.hpp"

using namespace core;

namespace {

using namespace std::chrono_literals;

TEST(SmokeMode, ReportsTheLoadedPageAndExitsWithZero) {
  LauncherProcess launcher({.arguments = {"--smoke"}});
  ASSERT_EQ(launcher.wait(60s), 0) << launcher.standard_error();
  EXPECT_EQ(launcher.standard_output(), "smoke-loaded rozavudi://localhost/index.html\n");
}

// The failed load and WebKit's error page after it both end as "finished" in WebKit's terms;
// neither is the page, so the timer's report is the one that ends the run.
TEST(SmokeMode, AFailedPageLoadIsLeftToTheTimer) {
  LauncherProcess launcher({.executable = std::filesystem::path(ROZAVUDI_FAILING_PAGE_HOST_PATH)});
  ASSERT_EQ(launcher.wait(60s), 2) << launcher.standard_output() << launcher.standard_error();
  EXPECT_EQ(launcher.standard_output(), "");
  EXPECT_NE(launcher.standard_error().find("smoke-timeout the window did not finish loading\n"), std::string::npos);
}

// Smoke mode reports and asks to exit from the launcher's handler of the finished load. The page
// sees its load end first; a command answered after that has passed through the launcher's main
// loop behind the finished load, so by then a report would have been written.
TEST(SmokeMode, IsNotSwitchedOnByLookalikeArguments) {
  LauncherProcess launcher({.arguments = {"--smoke=1", "-smoke", "--SMOKE"}, .inspector = true});
  auto page = connect_to_page(launcher.inspector_port());
  ASSERT_TRUE(page) << page.error();
  ASSERT_TRUE((*page)->wait_until("performance.getEntriesByType('navigation')[0]?.loadEventEnd > 0"));
  const Evaluation answered = evaluate_in(**page, "window.__ROZAVUDI__.invoke('launcher_capabilities', {})");
  ASSERT_FALSE(answered.thrown) << answered.value;
  EXPECT_EQ(launcher.standard_output(), "");
  EXPECT_FALSE(launcher.wait(0ms)) << "the launcher ended by itself";
}

// Waits until the page runs: the event loop and its signal watch are up by then.
void wait_for_the_page(const LauncherProcess& launcher) {
  auto page = connect_to_page(launcher.inspector_port());
  ASSERT_TRUE(page) << page.error();
}

// The state letter of each thread of the process ('T' while stopped).
std::vector<char> thread_states(pid_t pid) {
  std::vector<char> states;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto after_name = text.rfind(") ");
    states.push_back(after_name == std::string::npos ? '?' : text[after_name + 2]);
  }
  return states;
}

// The signals pending for the whole process (the ShdPnd mask of /proc/<pid>/status).
unsigned long long process_pending_signals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("ShdPnd:")) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

unsigned long long signal_bit(int number) { return 1ull << (number - 1); }

TEST(ExitSignals, EachAsksForTheNormalExitWithTheShellsCode) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    LauncherProcess launcher({.inspector = true});
    ASSERT_NO_FATAL_FAILURE(wait_for_the_page(launcher)) << strsignal(number);
    launcher.send_signal(number);
    EXPECT_EQ(launcher.wait(20s), 128 + number) << strsignal(number) << ": " << launcher.standard_error();
  }
}

// Two signals before the launcher can act on the first: the second ends it at once, by the
// signal's own default action, whichever of the two is handled first. Both wait in the kernel
// while every thread of the launcher is stopped.
TEST(ExitSignals, ASecondSignalEndsTheProcessAtOnce) {
  LauncherProcess launcher({.inspector = true});
  ASSERT_NO_FATAL_FAILURE(wait_for_the_page(launcher));
  launcher.send_signal(SIGSTOP);
  ASSERT_TRUE(wait_until([&] {
    const std::vector<char> states = thread_states(launcher.pid());
    return !states.empty() && std::ranges::all_of(states, [](char state) { return state == 'T'; });
  })) << "not every thread of the launcher stopped";
  launcher.send_signal(SIGINT);
  launcher.send_signal(SIGTERM);
  const unsigned long long both = signal_bit(SIGINT) | signal_bit(SIGTERM);
  ASSERT_TRUE(wait_until([&] { return (process_pending_signals(launcher.pid()) & both) == both; }))
      << "the two signals are not both pending";
  launcher.send_signal(SIGCONT);
  const auto code = launcher.wait(60s);
  ASSERT_TRUE(code.has_value());
  EXPECT_TRUE(*code == -SIGINT || *code == -SIGTERM) << "exit code " << *code;
}

class PageBridge : public LauncherPageTest {
 protected:
  void SetUp() override { start(); }
};

TEST_F(PageBridge, AnswersCommandsAndRejectsBadCalls) {
  const Evaluation capabilities = evaluate("window.__ROZAVUDI__.invoke('launcher_capabilities', {})");
  EXPECT_FALSE(capabilities.thrown);
  EXPECT_EQ(capabilities.value, Json::array({"install_details", "open_install_folder", "set_install_root"}));

  const Evaluation unknown = evaluate("window.__ROZAVUDI__.invoke('Playtime', {})");
  EXPECT_TRUE(unknown.thrown);
  EXPECT_EQ(unknown.value, "command Playtime not found");

  const Evaluation missing = evaluate("window.__ROZAVUDI__.invoke('detect_desktop_app', {})");
  EXPECT_TRUE(missing.thrown);
  EXPECT_EQ(missing.value,
            "invalid args `productId` for command `detect_desktop_app`: command detect_desktop_app missing "
            "required key productId");

  const Evaluation detected = evaluate("window.__ROZAVUDI__.invoke('detect_desktop_app', {productId: 'x'})");
  EXPECT_FALSE(detected.thrown);
  EXPECT_TRUE(detected.value.is_null());
}

TEST_F(PageBridge, ServesThePageWithItsPolicy) {
  // The policy refuses inline script: a script element with inline code never runs. Allowed, it
  // would run as it is inserted; refused, the page hears of the violation.
  const Evaluation inline_script = evaluate(R"(new Promise((resolve) => {
      window.__inlineRan = false;
      document.addEventListener('securitypolicyviolation', (event) => {
        if (event.blockedURI === 'inline') resolve({ran: window.__inlineRan, directive: event.effectiveDirective});
      });
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true';
      document.head.appendChild(s);
      if (window.__inlineRan) resolve({ran: true});
    }))");
  EXPECT_EQ(inline_script.value, Json({{"ran", false}, {"directive", "script-src-elem"}}));

  const Evaluation page = evaluate(
      "[document.documentElement.lang, document.title, document.querySelectorAll('script[type=module]').length,"
      " document.getElementById('root') !== null]");
  EXPECT_EQ(page.value, Json::array({"en", "Rozavudi", 1, true}));
}

TEST_F(PageBridge, ServesPicturesScaledToTheWidthTheyAreDrawnAt) {
  // The sign-in screen's thumbnails are 1600-pixel product pictures drawn 76 pixels wide.
  ASSERT_TRUE(page_->wait_until(
      "document.querySelectorAll('img.thumb').length > 0 &&"
      " [...document.querySelectorAll('img.thumb')].every((thumb) => thumb.complete && thumb.naturalWidth > 0)",
      std::chrono::seconds(30)));
  const Evaluation chosen = evaluate(
      "[...document.querySelectorAll('img.thumb')].every((thumb) => thumb.currentSrc.endsWith('?w=80'))");
  EXPECT_EQ(chosen.value, true) << "the thumbnails should show the smallest copy";

  struct Row {
    const char* query;
    int width, height;
  };
  const Row rows[] = {
      {"?w=120", 120, 60},    // a copy
      {"?w=1600", 1600, 800},  // as wide as the picture: the file itself
      {"?w=5000", 1600, 800},  // wider than the picture: the file itself
      {"?w=abc", 1600, 800},   // not a width: the file itself
      {"", 1600, 800},
  };
  for (const Row& row : rows) {
    const Evaluation picture = evaluate(std::string(R"((async () => {
        const address = document.querySelector('img.thumb').getAttribute('src') + ')") + row.query + R"(';
        const image = new Image();
        image.src = address;
        await image.decode();
        return [image.naturalWidth, image.naturalHeight];
      })())");
    ASSERT_FALSE(picture.thrown) << row.query << ": " << picture.value;
    EXPECT_EQ(picture.value, Json::array({row.width, row.height})) << row.query;
  }
}

TEST_F(PageBridge, PluginCallsNeedTheMainWindowAndARegisteredPlugin) {
  // The launcher window may call plugin commands of its capability set; an unknown one is refused.
  const Evaluation refused = evaluate("window.__ROZAVUDI__.plugin('shell', 'open', {})");
  EXPECT_TRUE(refused.thrown);
  EXPECT_EQ(refused.value, "plugin:shell|open is not allowed in this window");
}

}  // namespace
