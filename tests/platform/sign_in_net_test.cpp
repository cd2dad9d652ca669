// Sign-in, the session exchange and entitlements against the platform stand-in.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "platform/entitlements.hpp"
#include "platform/session_store.hpp"
#include "platform/sign_in.hpp"
#include "platform/sign_in_exchange.hpp"
#include "support/fake_host.hpp"
#include "support/file_facts.hpp"
#include "support/http_environment.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;
using namespace platform;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Reply;

// Requests made while ROZAVUDI_PLATFORM_API is unset go over https to this build-configured host,
// so the routes on it answer them.
const std::string platform(build_config::platform_host);
const std::string session_path = "/account/launcher/session";
const std::string entitlements_path = "/account/launcher/entitlements";
// A full exchange answer: the token plus the public session. The first test expects it to be
// stored byte for byte, while callers get only the session part.
const std::string session_answer =
    R"({"token":"tok-live-7731","session":{"username":"mira","email":"mira@example.org","provider":"qhr","avatarUrl":null}})";
// An earlier session with token tok-old-1, written before a request so a test can check whether
// that request kept, replaced or removed it.
const StoredSession stored_sample{"tok-old-1", {"old", std::nullopt, "discord", std::nullopt}};

// Sets ROZAVUDI_PLATFORM_API for one test, from the main thread while no request runs.
class PlatformApi {
 public:
  // Overwrites any value already set. The destructor unsets the variable rather than restoring an
  // earlier one, so every later test starts from the default platform host.
  explicit PlatformApi(const std::string& value) { setenv("ROZAVUDI_PLATFORM_API", value.c_str(), 1); }
  ~PlatformApi() { unsetenv("ROZAVUDI_PLATFORM_API"); }
};

// What a browser sends to the callback address; gives the listener's answer.
std::string browser_visit(std::uint16_t port, const std::string& target) {
  // A blocking loopback connection. When connect fails the answer stays empty, and the descriptor
  // is still closed below.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // Browser-like headers, so the listener is driven as a real visit would drive it; the request
    // has no body.
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // Reads until the listener closes the connection or recv fails, so the listener must close
    // after answering or this never returns. The raw response is kept whole, status line included.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

// Walks the whole path. The browser hits the callback with state and code, the code reaches the
// host as an event, the exchange stores the session, entitlements use its token, and sign-out
// removes it.
TEST(SignIn, FromTheBrowserToEntitlementsAndSignOut) {
  standin::Server server;
  server.route(platform, session_path, Reply::json(200, session_answer));
  // Answers 401 unless the exchanged token comes as a bearer, so a success here proves the stored
  // token was used.
  server.route(platform, entitlements_path, [](const standin::RecordedRequest& request) {
    if (request.header("authorization") != "Bearer tok-live-7731") return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"qhr":"owned","tower-field":"trial"}})");
  });
  auto host = make_fake_host();

  // Opens the callback listener and yields its port and the state the callback must carry back.
  const auto start = begin_sign_in(host);
  ASSERT_TRUE(start) << start.error();
  // The code stays percent-encoded: %2B reaches the event and the exchange body unchanged, not as
  // a plus sign.
  const std::string answer = browser_visit(start->port, "/callback?state=" + start->state + "&code=one-time%2B1");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  // The listener passes the code on through a host event. Waiting for it keeps the test from
  // racing the listener thread.
  ASSERT_TRUE(host->wait_for_events(1));
  const RecordedEvent event = host->events()[0];
  EXPECT_EQ(event.target, "*");
  EXPECT_EQ(event.event, "sign-in-code");
  ASSERT_TRUE(event.payload.is_string());
  const std::string code = event.payload.get<std::string>();
  EXPECT_EQ(code, "one-time%2B1");

  const auto session = platform_exchange(*host, code);
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(to_json_text(to_json(*session)),
            R"({"username":"mira","email":"mira@example.org","provider":"qhr","avatarUrl":null})");
  auto requests = server.requests();
  // Only the exchange reached the platform; the callback visit itself made no platform request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].scheme, "https");
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path(), session_path);
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("user-agent"), "rozavudi-launcher");
  // The exchange carries no authorization header; the one-time code in the body is its only
  // credential.
  EXPECT_FALSE(requests[0].header("authorization"));
  EXPECT_EQ(requests[0].body, R"({"code":"one-time%2B1"})");

  const fs::path file = host->config_dir() / "session.json";
  // The file holds the token, so it must be readable and writable by its owner only.
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(read_file_bytes(file),
            R"({"token":"tok-live-7731","session":{"username":"mira","email":"mira@example.org","provider":"qhr","avatarUrl":null}})");
  // Reads the stored file but returns only the public session, without the token.
  const auto shown = platform_session(*host);
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(to_json_text(*shown), R"({"username":"mira","email":"mira@example.org","provider":"qhr","avatarUrl":null})");

  const auto owned = platform_entitlements(*host);
  ASSERT_TRUE(owned) << owned.error();
  EXPECT_EQ(to_json_text(to_json(*owned)), R"({"qhr":"owned","tower-field":"trial"})");
  // Entitlements add a second request, a GET with the stored token as bearer.
  requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer tok-live-7731");

  // Sign-out is local. The file goes, the session reads as null, entitlements fail without asking,
  // and the request count stays at two.
  ASSERT_TRUE(platform_sign_out(*host));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(platform_session(*host).value(), nullptr);
  EXPECT_EQ(platform_entitlements(*host).error(), "You are not signed in to the Rozavudi platform.");
  EXPECT_EQ(server.requests().size(), 2u);
}

// Every rejected code must fail locally with the same message, and no request may reach the
// server.
TEST(PlatformExchange, RefusesCodesThatCannotBeOnesWithoutAsking) {
  standin::Server server;
  server.route(platform, session_path, Reply::json(200, session_answer));
  auto host = make_fake_host();
  // Empty, whitespace only (ASCII, and a non-ASCII space), and 2049 characters, one past the 2048
  // accepted below.
  for (const std::string& code : {std::string(), std::string(" \t\n"), std::string("\u3000"), std::string(2049, 'c')}) {
    const auto session = platform_exchange(*host, code);
    ASSERT_FALSE(session) << code;
    EXPECT_EQ(session.error(), "The sign-in code is invalid.");
  }
  EXPECT_TRUE(server.requests().empty());

  // The longest code is sent, and untrimmed codes go as they are.
  ASSERT_TRUE(platform_exchange(*host, std::string(2048, 'c')));
  // Surrounding spaces do not make a code invalid, and they are not trimmed before sending.
  ASSERT_TRUE(platform_exchange(*host, " c "));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"code":")" + std::string(2048, 'c') + R"("})");
  EXPECT_EQ(requests[1].body, R"({"code":" c "})");
}

// For every failing answer the exchange reports a specific message and leaves the earlier stored
// session untouched.
TEST(PlatformExchange, ReportsEachFailureAndKeepsTheEarlierSession) {
  const std::string address = "https://" + platform + session_path;
  struct Row {
    const char* what;
    Reply reply;
    std::string error;
  };
  // 400 and 401 read as a bad code and ask for a retry. Other statuses, the unnamed 599 included,
  // name the status and the full URL. A 200 whose body is HTML, lacks session, has a blank
  // username or is cut short fails while reading it.
  const Row rows[] = {
      {"400", Reply::text(400, "bad code"), "Sign-in could not be completed. Try again."},
      {"401", Reply::text(401, "expired code"), "Sign-in could not be completed. Try again."},
      {"403", Reply::text(403, "no"),
       "The Rozavudi platform returned HTTP status client error (403 Forbidden) for url (" + address + ")"},
      {"500", Reply::text(500, "boom"),
       "The Rozavudi platform returned HTTP status server error (500 Internal Server Error) for url (" + address + ")"},
      {"599", Reply::text(599, "odd"),
       "The Rozavudi platform returned HTTP status server error (599 <unknown status code>) for url (" + address + ")"},
      {"html", Reply::text(200, "<html>maintenance</html>", "text/html"),
       "The platform returned an invalid session: expected value at line 1 column 1"},
      {"blank user", Reply::json(200, R"({"token":"t","session":{"username":"  ","provider":"qhr"}})"),
       "The platform returned an empty session."},
      {"no session", Reply::json(200, R"({"token":"t"})"),
       "The platform returned an invalid session: missing field `session` at line 1 column 13"},
      {"cut short", Reply{.status = 200, .body = standin::Body::cut_short(R"({"token":)", 500)},
       "Could not read the platform response: request or response body error for url (" + address + ")"},
  };
  for (const Row& row : rows) {
    // A fresh server and host for each row keep requests and stored sessions from carrying over
    // between rows.
    standin::Server server;
    server.route(platform, session_path, row.reply);
    auto host = make_fake_host();
    ASSERT_TRUE(write_session(*host, stored_sample));
    const auto session = platform_exchange(*host, "code-1");
    ASSERT_FALSE(session) << row.what;
    EXPECT_EQ(session.error(), row.error) << row.what;
    // tok-old-1 still being stored shows that the failure did not overwrite the session.
    EXPECT_EQ(read_session(*host).value()->token, "tok-old-1") << row.what;
  }
}

// A 307 to another https host is followed, and a successful exchange overwrites the earlier
// session.
TEST(PlatformExchange, ReplacesAnEarlierSessionAndFollowsRedirectsOnHttps) {
  standin::Server server;
  server.route(platform, session_path, Reply::redirect(307, "https://api." + platform + "/v2/session"));
  server.route("api." + platform, "/v2/session", Reply::json(200, session_answer));
  auto host = make_fake_host();
  ASSERT_TRUE(write_session(*host, stored_sample));
  const auto session = platform_exchange(*host, "code-2");
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->username, "mira");
  EXPECT_EQ(read_session(*host).value()->token, "tok-live-7731");
  // No temporary file is left beside session.json after the replacement.
  EXPECT_FALSE(fs::exists(host->config_dir() / "session.json.tmp"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");  // 307 keeps the method and the body
  EXPECT_EQ(requests[1].body, R"({"code":"code-2"})");
}

TEST(PlatformExchange, NeverSendsTheCodeOverPlainHttpExceptToLoopback) {
  standin::Server server;
  // The empty-host route is the one that answers the plain-http requests this test later sends to
  // this machine.
  server.route("", session_path, Reply::json(200, session_answer));
  // The default https platform redirects to plain http on another host; the second block uses
  // this.
  server.route(platform, session_path, Reply::redirect(302, server.http_url(session_path, "evil.example")));
  auto host = make_fake_host();
  {
    // The variable names a plain-http platform on another machine: nothing is sent.
    const PlatformApi api(server.http_url("", "evil.example"));
    // The refusal comes before connecting: the error names the URL, and no request is recorded
    // below.
    const auto session = platform_exchange(*host, "code-3");
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), "Could not reach the Rozavudi platform: error sending request for url (" +
                                   server.http_url(session_path, "evil.example") +
                                   "): credentials are sent over https only");
  }
  EXPECT_TRUE(server.requests().empty());
  {
    // A redirect from https to plain http is not followed with the code.
    const auto session = platform_exchange(*host, "code-3");
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().rfind("Could not reach the Rozavudi platform: error following redirect", 0), 0u)
        << session.error();
    const auto requests = server.requests();
    // Only the first https request arrived; the http redirect target received nothing.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].scheme, "https");
  }
  // Cleared so that the loopback block counts only its own request.
  server.clear_requests();
  {
    // A platform on this machine (a development server) may use plain http.
    const PlatformApi api(server.http_url("/"));
    const auto session = platform_exchange(*host, "code-3");
    ASSERT_TRUE(session) << session.error();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].scheme, "http");
  }
  {
    // A lone path is not an absolute URL, so building the request fails before anything is sent.
    const PlatformApi api("/");
    EXPECT_EQ(platform_exchange(*host, "code-3").error(), "Could not reach the Rozavudi platform: builder error");
  }
  // Still one, from the loopback exchange; the bad base sent nothing.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(PlatformBase, IsReadAsTheUrlStandardReadsIt) {
  // A base written by hand (a staging platform) may hold characters that an address carries
  // percent-encoded, or percent-encoded dot segments: the request goes where a browser would send it.
  standin::Server server;
  auto host = make_fake_host();
  ASSERT_TRUE(write_session(*host, stored_sample));
  struct Row { std::string base; std::string sent_path; };
  // Sixth row traced: /a/.%2E climbs back to /, then /b/%2e. climbs back again, leaving /c. Three
  // dots are not a dot segment and stay. A vertical bar stays unencoded in a path, while space,
  // braces, caret, quote, angle brackets and backtick are encoded.
  const Row rows[] = {
      {"https://" + platform + "/x y", "/x%20y" + entitlements_path},
      {"https://" + platform + "/st{a}ge^\"<>`|", "/st%7Ba%7Dge%5E%22%3C%3E%60|" + entitlements_path},
      {"https://" + platform + "/caf\xC3\xA9", "/caf%C3%A9" + entitlements_path},
      {"https://" + platform + "/staging/%2e%2e", entitlements_path},
      {"https://" + platform + "/staging/%2E", "/staging" + entitlements_path},
      {"https://" + platform + "/a/.%2E/b/%2e./c", "/c" + entitlements_path},
      {"https://" + platform + "/a/%2e%2e%2e", "/a/%2e%2e%2e" + entitlements_path},
  };
  for (const Row& row : rows) {
    // Each row records only its own request. The route for its expected path is added before the
    // variable is set.
    server.clear_requests();
    server.route(platform, row.sent_path, Reply::json(200, R"({"entitlements":{"qhr":"owned"}})"));
    const PlatformApi api(row.base);
    const auto owned = platform_entitlements(*host);
    ASSERT_TRUE(owned) << row.base << ": " << owned.error();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << row.base;
    // The exact request target is compared, not only the route match, so the encoding is checked
    // byte for byte.
    EXPECT_EQ(requests[0].target, row.sent_path) << row.base;
  }
}

// Over plain http on loopback, redirects are followed only within the same origin: here, relative
// 307 and 302 moves to a /v2 path.
TEST(PlatformBase, APlatformOnThisMachineMayMoveAPathWithinItsOwnOrigin) {
  standin::Server server;
  server.route("", session_path, Reply::redirect(307, "/v2" + session_path));
  server.route("", "/v2" + session_path, Reply::json(200, session_answer));
  server.route("", entitlements_path, Reply::redirect(302, "/v2" + entitlements_path));
  server.route("", "/v2" + entitlements_path, [](const standin::RecordedRequest& request) {
    if (request.header("authorization") != "Bearer tok-live-7731") return Reply::text(401, "who?");
    return Reply::json(200, R"({"entitlements":{"qhr":"owned"}})");
  });
  auto host = make_fake_host();
  const PlatformApi api(server.http_url(""));
  const auto session = platform_exchange(*host, "code-3");
  ASSERT_TRUE(session) << session.error();
  const auto owned = platform_entitlements(*host);
  ASSERT_TRUE(owned) << owned.error();
  auto requests = server.requests();
  // Four requests: each call hits the old path, is redirected, then hits /v2.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].target, "/v2" + session_path);
  // The 307 resent the POST body with the code.
  EXPECT_NE(requests[1].body.find("code-3"), std::string::npos);
  EXPECT_EQ(requests[3].target, "/v2" + entitlements_path);
  for (const auto& request : requests) EXPECT_EQ(request.scheme, "http");

  // Leaving the origin over plain http, even for another loopback name, is still refused.
  const std::string elsewhere = server.http_url("/v2" + entitlements_path, "localhost");
  server.route("", entitlements_path, Reply::redirect(302, elsewhere));
  server.clear_requests();
  EXPECT_EQ(platform_entitlements(*host).error(),
            "Could not reach the Rozavudi platform: error following redirect for url (" + elsewhere + ")");
  requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the redirecting request arrived; the token never reached the other origin.
  EXPECT_EQ(requests[0].target, entitlements_path);
}

// A 401 on entitlements deletes the stored session only when the token stored now is the one the
// refused request carried.
TEST(PlatformEntitlements, EndsTheSessionOnlyWhenThePlatformRefusesTheSameToken) {
  const std::string address = "https://" + platform + entitlements_path;
  standin::Server server;
  server.route(platform, entitlements_path, Reply::text(401, "expired"));
  auto host = make_fake_host();
  const fs::path file = host->config_dir() / "session.json";

  ASSERT_TRUE(write_session(*host, stored_sample));
  // The same token was refused, so the file is removed and the session reads as null.
  EXPECT_EQ(platform_entitlements(*host).error(), "Your Rozavudi session expired. Sign in again.");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(platform_session(*host).value(), nullptr);
  EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer tok-old-1");

  // Signed out by someone else meanwhile: the same message.
  ASSERT_TRUE(write_session(*host, stored_sample));
  // The handler deletes the file mid-request; the outcome is still the expired message, with no
  // error about the missing file.
  server.route(platform, entitlements_path, [&](const standin::RecordedRequest&) {
    fs::remove(file);
    return Reply::text(401, "expired");
  });
  EXPECT_EQ(platform_entitlements(*host).error(), "Your Rozavudi session expired. Sign in again.");
  EXPECT_FALSE(fs::exists(file));

  // A sign-in that finished while the request was under way keeps its new session.
  ASSERT_TRUE(write_session(*host, stored_sample));
  // A session written mid-request has another token, so the 401 for tok-old-1 leaves tok-new-2 in
  // place.
  server.route(platform, entitlements_path, [&](const standin::RecordedRequest&) {
    EXPECT_TRUE(write_session(*host, StoredSession{"tok-new-2", {"new", std::nullopt, "qhr", std::nullopt}}));
    return Reply::text(401, "expired");
  });
  EXPECT_EQ(platform_entitlements(*host).error(), "Your Rozavudi session expired. Sign in again.");
  EXPECT_EQ(read_session(*host).value()->token, "tok-new-2");
}

// Every answer other than 401 leaves the stored session in place, whether it yields a map or an
// error.
TEST(PlatformEntitlements, ReportsEachFailureAndKeepsTheSession) {
  const std::string address = "https://" + platform + entitlements_path;
  struct Row {
    const char* what;
    Reply reply;
    std::string outcome;  // the map as JSON, or the error
  };
  // Extra top-level members such as user are ignored, and an empty map is a success. A non-string
  // value fails with the parser's position.
  const Row rows[] = {
      {"owned", Reply::json(200, R"({"entitlements":{"qhr":"owned"},"user":"mira"})"), R"({"qhr":"owned"})"},
      {"empty", Reply::json(200, R"({"entitlements":{}})"), "{}"},
      {"403", Reply::text(403, "no"),
       "The Rozavudi platform returned HTTP status client error (403 Forbidden) for url (" + address + ")"},
      {"500", Reply::text(500, "boom"),
       "The Rozavudi platform returned HTTP status server error (500 Internal Server Error) for url (" + address + ")"},
      {"number", Reply::json(200, R"({"entitlements":{"a":"owned","b":2}})"),
       "The platform returned invalid entitlements: invalid type: integer `2`, expected a string at line 1 column 34"},
      {"html", Reply::text(200, "<!doctype html>", "text/html"),
       "The platform returned invalid entitlements: expected value at line 1 column 1"},
  };
  for (const Row& row : rows) {
    standin::Server server;
    server.route(platform, entitlements_path, row.reply);
    auto host = make_fake_host();
    ASSERT_TRUE(write_session(*host, stored_sample));
    const auto owned = platform_entitlements(*host);
    // A single string holds either the map as JSON or the error text.
    EXPECT_EQ(owned ? to_json_text(to_json(*owned)) : owned.error(), row.outcome) << row.what;
    EXPECT_TRUE(read_session(*host).value()) << row.what;
  }
}

// Without a readable session the call fails locally: a missing file gives the not-signed-in
// message, and a file lacking token gives the parse error.
TEST(PlatformEntitlements, AsksNothingWithoutAUsableSession) {
  standin::Server server;
  server.route(platform, entitlements_path, Reply::json(200, R"({"entitlements":{}})"));
  auto host = make_fake_host();
  EXPECT_EQ(platform_entitlements(*host).error(), "You are not signed in to the Rozavudi platform.");
  host->root().write("config/session.json", "{}");
  EXPECT_EQ(platform_entitlements(*host).error(),
            "The stored session is unreadable: missing field `token` at line 1 column 2");
  EXPECT_TRUE(server.requests().empty());
  // An unreadable file is reported but not deleted.
  EXPECT_TRUE(fs::exists(host->config_dir() / "session.json"));
}

// The same https-only rule guards the bearer token. A plain-http base on another host fails before
// sending, while a loopback base works.
TEST(PlatformEntitlements, NeverSendsTheTokenOverPlainHttpExceptToLoopback) {
  standin::Server server;
  server.route("", entitlements_path, Reply::json(200, R"({"entitlements":{"x":"owned"}})"));
  auto host = make_fake_host();
  ASSERT_TRUE(write_session(*host, stored_sample));
  {
    const PlatformApi api(server.http_url("/", "evil.example"));
    EXPECT_EQ(platform_entitlements(*host).error(),
              "Could not reach the Rozavudi platform: error sending request for url (" +
                  server.http_url(entitlements_path, "evil.example") + "): credentials are sent over https only");
    EXPECT_TRUE(server.requests().empty());
  }
  {
    const PlatformApi api(server.http_url(""));
    const auto owned = platform_entitlements(*host);
    ASSERT_TRUE(owned) << owned.error();
    EXPECT_EQ(owned->at("x"), "owned");
  }
}

}  // namespace
