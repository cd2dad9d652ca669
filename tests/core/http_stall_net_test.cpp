// Downloads under stall limits, against the platform stand-in: no limit on the whole transfer while
// bytes keep coming, and short ones on connecting, on the answer's head and on silence within the
// body.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "build_config.hpp"
#include "core/http/client.hpp"
#include "core/unique_fd.hpp"
#include "support/http_environment.hpp"
#include "support/standin/body_pacer.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using standin::Body;
using standin::Reply;

const std::string platform(build_config::platform_host);
std::string on_platform(std::string_view path) { return standin::Server::url(platform, path); }

struct Streamed {
  http::HttpResult<http::ResponseHead> result = std::unexpected(http::Error{});
  bool head = false;
  std::string body;
};

Streamed stream(const http::ClientOptions& options, const std::string& address) {
  Streamed out;
  auto client = http::Client::create(options);
  if (!client) return out;
  out.result = client->stream(
      {.address = address}, [&](const http::ResponseHead&) { return out.head = true; },
      [&](std::string piece) {
        out.body += piece;
        return true;
      });
  return out;
}

// A TCP listener on loopback that takes connections into its backlog and never answers: the TLS
// handshake waits for ever.
class MuteListener {
 public:
  MuteListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_.get(), 8) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  int port() const { return port_; }

 private:
  UniqueFd fd_;
  int port_ = 0;
};

TEST(HttpStallLimits, ABodyWhoseBytesKeepComingTakesAsLongAsItNeeds) {
  // The body takes more than 4 s to arrive: a limit of 2 s on the whole request cuts it, while a
  // limit of 10 s on silence never comes near.
  const std::string content = standin::generated_bytes(7, 256 * 1024);
  struct Row {
    const char* name;
    http::ClientOptions options;
    bool arrives;
  };
  const Row rows[] = {
      {"a limit on the whole request", {.time_limit = 2s}, false},
      {"stall limits", {.stall_limits = http::StallLimits{.connect = 30s, .head = 30s, .stall = 10s}}, true},
  };
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  for (const Row& row : rows) {
    const standin::Pacer pacer;
    server.route(platform, "/game.AppImage", Reply{.body = pacer.lasting(content, 4s)});
    const auto started = Clock::now();
    const Streamed streamed = stream(row.options, on_platform("/game.AppImage"));
    EXPECT_EQ(streamed.result.has_value(), row.arrives) << row.name;
    if (!row.arrives) continue;
    EXPECT_EQ(streamed.body, content) << row.name;
    EXPECT_GE(Clock::now() - started, 4s) << row.name;
  }
}

TEST(HttpStallLimits, SilenceEndsTheRequestOnceItsLimitHasPassed) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  const standin::Pacer pacer;
  const MuteListener mute;
  ASSERT_NE(mute.port(), 0);
  const std::string content = standin::generated_bytes(3, 64 * 1024);
  server.route(platform, "/no-head", Reply{.body = Body::text("late"), .delay_before_headers = 5min});
  server.route(platform, "/falls-silent", Reply{.body = pacer.falling_silent(content)});
  const std::string mute_address = "https://127.0.0.1:" + std::to_string(mute.port()) + "/game.AppImage";
  // Each row shortens one limit; the others are far longer than the server would keep anyone
  // waiting within this test.
  struct Row {
    const char* name;
    std::string address;
    http::StallLimits limits;
    http::ErrorKind kind;
    const char* text;
    bool head;
    std::string received;
  };
  const Row rows[] = {
      {"no handshake", mute_address, {.connect = 1s, .head = 10min, .stall = 10min}, http::ErrorKind::send,
       "no connection could be made within 1 second.", false, ""},
      {"no head", on_platform("/no-head"), {.connect = 10min, .head = 1s, .stall = 10min}, http::ErrorKind::send,
       "the server did not answer within 1 second.", false, ""},
      {"silent body", on_platform("/falls-silent"), {.connect = 10min, .head = 10min, .stall = 1s},
       http::ErrorKind::body, "no data arrived for 1 second.", true, content.substr(0, standin::Pacer::piece)},
  };
  for (const Row& row : rows) {
    const auto started = Clock::now();
    const Streamed streamed = stream({.stall_limits = row.limits}, row.address);
    ASSERT_FALSE(streamed.result) << row.name;
    EXPECT_GE(Clock::now() - started, 1s) << row.name;
    EXPECT_EQ(streamed.result.error().kind, row.kind) << row.name;
    EXPECT_EQ(streamed.result.error().text, row.text) << row.name;
    EXPECT_EQ(streamed.head, row.head) << row.name;
    EXPECT_TRUE(streamed.body == row.received) << row.name << ": what arrived before the silence is handed on";
  }
  EXPECT_TRUE(pacer.holding()) << "the client gave up on the silent body by itself";
}

}  // namespace
