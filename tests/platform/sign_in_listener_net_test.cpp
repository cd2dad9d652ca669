// The loopback sign-in listener over real sockets. A *_net_test so that it runs in the
// stand-in's private network, where the fixed port range belongs to this program alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/unique_fd.hpp"
#include "platform/sign_in.hpp"
#include "platform/sign_in_callback.hpp"
#include "support/fake_host.hpp"
#include "support/wait_until.hpp"

using namespace core;
using namespace platform;

namespace {

using namespace std::chrono_literals;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A listening socket that keeps a port of the range busy, as another program would.
UniqueFd occupy(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  const int on = 1;  // an earlier test's connection may linger in TIME_WAIT on the port
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = loopback(port);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << port;
  EXPECT_EQ(::listen(fd.get(), 1), 0);
  return fd;
}

bool port_is_free(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = loopback(port);
  return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
         ::listen(fd.get(), 1) == 0;
}

UniqueFd connect_to(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in address = loopback(port);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  return fd;
}

std::string read_to_end(int fd) {
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  return answer;
}

// Sends the pieces (pausing between them), closes the sending side when asked, and reads the
// whole answer.
std::string visit(std::uint16_t port, const std::vector<std::string>& pieces, std::chrono::milliseconds pause = 0ms,
                  bool finish_sending = false) {
  UniqueFd fd = connect_to(port);
  if (fd.get() < 0) return "connection refused";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(pause);
    ::send(fd.get(), pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
  }
  if (finish_sending) ::shutdown(fd.get(), SHUT_WR);
  return read_to_end(fd.get());
}

std::string browser_request(std::string_view target) {
  return "GET " + std::string(target) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n"
         "Accept: text/html,application/xhtml+xml\r\nAccept-Language: en\r\nConnection: keep-alive\r\n\r\n";
}

std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// Runs each listener on a thread that the test joins, so that it knows when the port is free.
class Listeners {
 public:
  ~Listeners() { join(); }
  ListenerThreadStarter starter() {
    return [this](std::move_only_function<void()> body) -> Result<void> {
      threads_.emplace_back(std::move(body));
      return {};
    };
  }
  void join() {
    for (auto& thread : threads_)
      if (thread.joinable()) thread.join();
  }

 private:
  std::vector<std::thread> threads_;
};

TEST(BeginSignIn, AnswersThePortAndStateOfAWaitingListener) {
  auto host = make_fake_host();
  Listeners listeners;
  const auto start = begin_sign_in(host, {}, listeners.starter());
  ASSERT_TRUE(start) << start.error();
  EXPECT_EQ(start->port, first_sign_in_port);
  EXPECT_EQ(start->state.size(), 32u);
  EXPECT_EQ(start->return_url, "http://127.0.0.1:47832/callback?state=" + start->state);

  const std::string answer = visit(start->port, {browser_request("/callback?state=" + start->state + "&code=c0de-1")});
  EXPECT_EQ(answer, callback_answer(true));
  listeners.join();
  const auto events = host->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "*");
  EXPECT_EQ(events[0].event, "sign-in-code");
  EXPECT_EQ(events[0].payload, Json("c0de-1"));
  // One connection only: the next request finds the port closed, and it can be bound again.
  EXPECT_EQ(visit(start->port, {browser_request("/callback")}), "connection refused");
  EXPECT_TRUE(port_is_free(start->port));
}

TEST(BeginSignIn, TakesTheNextFreePortAndFailsWhenAllAreTaken) {
  auto host = make_fake_host();
  Listeners listeners;
  UniqueFd first = occupy(47832);
  UniqueFd second = occupy(47833);
  const auto start = begin_sign_in(host, {.deadline = 2s}, listeners.starter());
  ASSERT_TRUE(start) << start.error();
  EXPECT_EQ(start->port, 47834);
  EXPECT_EQ(start->return_url.substr(0, 30), "http://127.0.0.1:47834/callbac");

  // Each call gets a listener of its own until the range is used up.
  std::vector<SignInStart> more;
  for (int i = 0; i < 7; ++i) {
    auto next = begin_sign_in(host, {.deadline = 2s}, listeners.starter());
    ASSERT_TRUE(next) << next.error();
    more.push_back(*next);
  }
  EXPECT_EQ(more.back().port, 47841);
  const auto refused = begin_sign_in(host, {.deadline = 2s}, listeners.starter());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "No launcher sign-in port is available (tried 47832-47841).");

  // Each listener compares only its own state.
  EXPECT_EQ(status_line(visit(more[0].port, {browser_request("/callback?state=" + start->state + "&code=x")})),
            "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(status_line(visit(start->port, {browser_request("/callback?state=" + start->state + "&code=x")})),
            "HTTP/1.1 200 OK");
  listeners.join();
  EXPECT_EQ(host->events().size(), 1u);
}

TEST(BeginSignIn, LeavesNoListenerBoundWhenItsThreadCannotStart) {
  auto host = make_fake_host();
  const auto start = begin_sign_in(host, {}, [](std::move_only_function<void()>) -> Result<void> {
    return fail("Resource temporarily unavailable");
  });
  ASSERT_FALSE(start);
  EXPECT_EQ(start.error(), "Could not start the sign-in listener: Resource temporarily unavailable");
  EXPECT_TRUE(port_is_free(first_sign_in_port));
}

TEST(SignInListener, AnswersEveryOtherRequestWithTheFailurePageAndNoEvent) {
  struct Row {
    const char* what;
    std::function<std::vector<std::string>(const std::string& state)> pieces;
    bool finish_sending;
  };
  const Row rows[] = {
      {"wrong state", [](const std::string&) { return std::vector{browser_request("/callback?state=nope&code=c")}; },
       false},
      {"no code", [](const std::string& s) { return std::vector{browser_request("/callback?state=" + s)}; }, false},
      {"empty code",
       [](const std::string& s) { return std::vector{browser_request("/callback?state=" + s + "&code=")}; }, false},
      {"no state", [](const std::string&) { return std::vector{browser_request("/callback?code=c")}; }, false},
      {"nothing sent before the browser stops sending", [](const std::string&) { return std::vector<std::string>{}; },
       true},
      {"nothing sent within the read limit", [](const std::string&) { return std::vector<std::string>{}; }, false},
      {"not HTTP at all", [](const std::string&) { return std::vector<std::string>{"\x16\x03\x01\x02\x00"}; }, true},
  };
  for (const Row& row : rows) {
    auto host = make_fake_host();
    Listeners listeners;
    const auto start = begin_sign_in(host, {.read_limit = 300ms}, listeners.starter());
    ASSERT_TRUE(start) << start.error();
    const std::string answer = visit(start->port, row.pieces(start->state), 0ms, row.finish_sending);
    EXPECT_EQ(answer, callback_answer(false)) << row.what;
    listeners.join();
    EXPECT_TRUE(host->events().empty()) << row.what;
    // The real callback arriving later finds the port closed.
    EXPECT_EQ(visit(start->port, {browser_request("/callback?state=" + start->state + "&code=c")}),
              "connection refused")
        << row.what;
  }
}

TEST(SignInListener, WaitsForARequestLineThatArrivesInPieces) {
  auto host = make_fake_host();
  Listeners listeners;
  const auto start = begin_sign_in(host, {}, listeners.starter());
  ASSERT_TRUE(start) << start.error();
  const std::string request = browser_request("/callback?state=" + start->state + "&code=slow-code");
  const std::string answer =
      visit(start->port, {"GE", "T /callback?sta", request.substr(17, 30), request.substr(47)}, 100ms);
  EXPECT_EQ(answer, callback_answer(true));
  listeners.join();
  ASSERT_EQ(host->events().size(), 1u);
  EXPECT_EQ(host->events()[0].payload, Json("slow-code"));
}

TEST(SignInListener, LetsTheBrowserReadThePageWhenItsHeadersComeLate) {
  // The answer goes out once the request line is in; the browser's remaining headers arrive
  // afterwards and must not make the connection reset under the page.
  auto host = make_fake_host();
  Listeners listeners;
  const auto start = begin_sign_in(host, {}, listeners.starter());
  ASSERT_TRUE(start) << start.error();
  const std::string answer =
      visit(start->port,
            {"GET /callback?state=" + start->state + "&code=late HTTP/1.1\r\n",
             "Host: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n"},
            200ms);
  EXPECT_EQ(answer, callback_answer(true));
  listeners.join();
  EXPECT_EQ(host->events().size(), 1u);
}

TEST(SignInListener, GivesUpAtItsDeadlineAndFreesThePort) {
  auto host = make_fake_host();
  Listeners listeners;
  const auto began = std::chrono::steady_clock::now();
  const auto start = begin_sign_in(host, {.deadline = 300ms}, listeners.starter());
  ASSERT_TRUE(start) << start.error();
  EXPECT_FALSE(port_is_free(start->port));
  listeners.join();
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_GE(waited, 300ms);
  // Its own deadline, not the launcher's three minutes; closer than that measures the machine.
  EXPECT_LT(waited, 60s);
  EXPECT_TRUE(port_is_free(start->port));
  EXPECT_TRUE(host->events().empty());
}

TEST(SignInListener, RunsOnItsOwnThreadInTheLauncher) {
  // The launcher's own thread starter: the command answers at once and the listener serves later.
  auto host = make_fake_host();
  const auto start = begin_sign_in(host);
  ASSERT_TRUE(start) << start.error();
  EXPECT_EQ(status_line(visit(start->port, {browser_request("/cb?state=" + start->state + "&code=k")})),
            "HTTP/1.1 200 OK");
  ASSERT_TRUE(host->wait_for_events(1));
  EXPECT_EQ(host->events()[0].payload, Json("k"));
  // The detached thread closes the listener right after the event.
  EXPECT_TRUE(wait_until([&] { return port_is_free(start->port); }));
}

}  // namespace
