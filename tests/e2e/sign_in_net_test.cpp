// Sign-in through the real window: the page starts it, the browser's return reaches the
// listener, the event reaches the page's listener, and the page trades the code for a session.
// Runs inside the stand-in's private network, which answers for the platform host.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "build_config.hpp"
#include "support/fake_opener.hpp"
#include "support/launcher_page.hpp"
#include "support/standin/request_counts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/wait_until.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Reply;

const std::string platform(build_config::platform_host);

// Connects to the launcher's loopback port and sends a browser-like GET, then reads until recv
// returns zero or an error, so the reply is complete only once the listener closes the connection.
// If connect fails, nothing is sent and the result is empty.
std::string browser_visit(int port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64) Firefox/128.0\r\n"
                                "Accept: text/html,application/xhtml+xml\r\nUpgrade-Insecure-Requests: 1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // Appends each chunk as it arrives, so a reply longer than the 4096-byte buffer is still kept
    // whole.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

using WindowTest = LauncherPageTest;

TEST_F(WindowTest, SignsInThroughTheBrowserAndOut) {
  standin::Server server;
  server.route(platform, "/account/launcher/session", [](const standin::RecordedRequest& request) {
    if (request.body != R"({"code":"browser-code-9"})") return Reply::text(400, "unknown code");
    return Reply::json(200, R"({"token":"tok-e2e-5150","session":{"username":"ilse","provider":"discord"}})");
  });
  server.route(platform, "/account/launcher/entitlements", [](const standin::RecordedRequest& request) {
    if (request.header("authorization") != "Bearer tok-e2e-5150") return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"qhr":"owned"}})");
  });
  // Routes are registered before the launcher starts, so its first requests already find them.
  // ASSERT_NO_FATAL_FAILURE stops the test if start() failed.
  ASSERT_NO_FATAL_FAILURE(start());

  // Before any sign-in, the session command reports null.
  EXPECT_EQ(invoke("platform_session").value, nullptr);
  const Evaluation begun = invoke("begin_sign_in");
  ASSERT_FALSE(begun.thrown) << begun.value;
  const int port = begun.value.at("port").get<int>();
  const std::string state = begun.value.at("state").get<std::string>();
  EXPECT_EQ(port, 47832);
  // The return address carries the same state the listener will expect back from the browser.
  EXPECT_EQ(begun.value.at("returnUrl"), "http://127.0.0.1:47832/callback?state=" + state);

  // The page subscribes as the sign-in screen does.
  const Evaluation listening = evaluate(
      "(window.__codes = [], window.__ROZAVUDI__.listen('sign-in-code', (e) => window.__codes.push(e.payload)))");
  ASSERT_FALSE(listening.thrown) << listening.value;

  const std::string answer = browser_visit(port, "/callback?state=" + state + "&code=browser-code-9");
  // Only the status line, up to the first CRLF, is compared; the page text is checked separately.
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find("Signed in. You can close this tab and return to the launcher."), std::string::npos);
  // Emitted from the listener thread, delivered to the page's listener.
  ASSERT_TRUE(page_->wait_until("window.__codes.length === 1"));
  EXPECT_EQ(evaluate("window.__codes").value, Json::array({"browser-code-9"}));

  const Evaluation signed_in = invoke("platform_exchange", "{code: window.__codes[0]}");
  ASSERT_FALSE(signed_in.thrown) << signed_in.value;
  EXPECT_EQ(signed_in.value, Json::parse(R"({"username":"ilse","email":null,"provider":"discord","avatarUrl":null})"));

  const fs::path file = launcher_->config_dir() / "session.json";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Masking with 07777 drops the file-type bits and keeps the permission bits, so 0600 means only
  // the owner can read and write the file.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(read_file_bytes(file).find("tok-e2e-5150"), std::string::npos);

  const Evaluation shown = invoke("platform_session");
  EXPECT_EQ(shown.value, signed_in.value);
  // The session shown to the page must match the exchange result and must not contain the stored
  // token.
  EXPECT_EQ(to_json_text(shown.value).find("tok-e2e-5150"), std::string::npos);

  EXPECT_EQ(invoke("platform_entitlements").value, Json::parse(R"({"qhr":"owned"})"));

  // Signing out deletes the session file. After that, entitlements fail with a sign-in message
  // instead of a request error.
  EXPECT_EQ(invoke("platform_sign_out").value, nullptr);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(invoke("platform_session").value, nullptr);
  const Evaluation signed_out = invoke("platform_entitlements");
  EXPECT_TRUE(signed_out.thrown);
  EXPECT_EQ(signed_out.value, "You are not signed in to the Rozavudi platform.");

  // The listener answered once: the port is closed again.
  EXPECT_EQ(browser_visit(port, "/callback?state=" + state + "&code=again"), "");
  EXPECT_EQ(evaluate("window.__codes.length").value, 1);
}

TEST_F(WindowTest, ReportsExchangeFailuresAndArgumentErrors) {
  standin::Server server;
  server.route(platform, "/account/launcher/session", Reply::text(401, "expired"));
  ASSERT_NO_FATAL_FAILURE(start());
  const Evaluation refused = invoke("platform_exchange", "{code: 'stale'}");
  EXPECT_TRUE(refused.thrown);
  EXPECT_EQ(refused.value, "Sign-in could not be completed. Try again.");
  // A code made only of spaces is rejected with its own message and never reaches the platform.
  const Evaluation blank = invoke("platform_exchange", "{code: '   '}");
  EXPECT_EQ(blank.value, "The sign-in code is invalid.");
  const Evaluation missing = invoke("platform_exchange");
  EXPECT_TRUE(missing.thrown);
  EXPECT_EQ(missing.value,
            "invalid args `code` for command `platform_exchange`: command platform_exchange missing required key code");
  // The page makes start-up requests of its own; only the exchange is counted here.
  EXPECT_EQ(requests_to(server, "/account/launcher/session"), 1);
}

TEST_F(WindowTest, OpensAllowedPagesWithTheDesktopsDefaultHandler) {
  // The opener's folder alone is the PATH: there is nothing else to start.
  const FakeOpener opener;
  // With only the opener's folder on PATH, any program the launcher starts can come from nowhere
  // else.
  ASSERT_NO_FATAL_FAILURE(start({.environment = {{"PATH", opener.folder().string()}}}));
  // The upper-case scheme is expected in lower case and the bare host gains a trailing slash.
  const std::vector<std::vector<std::string>> opened{{"https://" + platform + "/"}};  // one argument, normalised

  const Evaluation done = invoke("open_external", "{url: 'HTTPS://" + platform + "'}");
  ASSERT_FALSE(done.thrown) << done.value;
  EXPECT_EQ(done.value, nullptr);
  // The opener runs on its own: every call started so far is recorded whole once none runs.
  ASSERT_TRUE(wait_until([&] { return !opener.running(); })) << "the opener never ended";
  EXPECT_EQ(opener.calls(), opened);

  const Evaluation foreign = invoke("open_external", "{url: 'https://evil.example/'}");
  EXPECT_TRUE(foreign.thrown);
  // A host outside the allowed set is refused before anything is started, so the recorded calls
  // stay the same.
  EXPECT_EQ(foreign.value, "evil.example is not a Rozavudi host.");

  std::filesystem::remove(opener.program());
  const Evaluation missing = invoke("open_external", "{url: 'https://" + platform + "/store'}");
  EXPECT_TRUE(missing.thrown);
  // With the opener's program removed, starting it fails and the system error text is passed back
  // to the page.
  EXPECT_EQ(missing.value, "Could not open the browser: No such file or directory");
  ASSERT_TRUE(wait_until([&] { return !opener.running(); })) << "an opener never ended";
  EXPECT_EQ(opener.calls(), opened);
}

}  // namespace
