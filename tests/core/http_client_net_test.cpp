// The HTTP client against the platform stand-in, inside its private network.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "core/http/client.hpp"
#include "core/http/global_init.hpp"
#include "support/http_environment.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;

namespace {

using namespace std::chrono_literals;
using standin::Body;
using standin::Reply;

// Tests reach the server under the platform's configured name and its assets subdomain, and the
// test network routes both names to it.
const std::string platform(build_config::platform_host);
const std::string assets = "assets." + platform;
// The distinctive token, starting "tok-", can be searched for in recorded requests and error
// texts.
const std::string token = "tok-3f9a-secret-session";

// Builds the server's URL for a path on the platform host.
std::string on_platform(std::string_view path) { return standin::Server::url(platform, path); }

// Redirects are followed unless asked otherwise, and the limit is 10 s; the EXPECT reports a
// client that could not be created.
http::Client make_client(bool follow = true, std::chrono::milliseconds limit = 10s) {
  auto client = http::Client::create({.time_limit = limit, .follow_redirects = follow});
  EXPECT_TRUE(client);
  return std::move(*client);
}

// Everything one streamed request delivered.
struct Streamed {
  // Starts as an empty error because the struct needs some value; stream() replaces it with the
  // call's real result.
  http::HttpResult<http::ResponseHead> result;
  // Filled by the head callback, so a test can tell whether the head arrived before a failure.
  std::optional<http::ResponseHead> head;
  // Kept in the order they arrived, so tests can check piece sizes as well as the joined body.
  std::vector<std::string> pieces;
  std::string body() const {
    std::string all;
    for (const auto& piece : pieces) all += piece;
    return all;
  }
};

// Runs client.stream with a head callback that keeps the head and accepts it, and a body callback
// that keeps every piece; both return true, so only the client or the server can end the transfer.
Streamed stream(http::Client& client, const http::Request& request) {
  Streamed out{.result = std::unexpected(http::Error{})};
  out.result = client.stream(
      request, [&](const http::ResponseHead& head) { out.head = head; return true; },
      [&](std::string piece) { out.pieces.push_back(std::move(piece)); return true; });
  return out;
}

// A port on loopback where nothing listens.
int closed_port() { return 9; }

// The fetch carries a cap of 1024 bytes, a JSON body, a bearer token and carries_secret. The
// checks cover the response and what the server recorded. Response header lookup ignores case, as
// "CONTENT-TYPE" shows.
TEST(HttpClient, SendsUserAgentBearerAndJsonBody) {
  standin::Server server;
  server.route(platform, "/account/launcher/session", Reply::json(200, R"({"ok":true})"));
  http::Client client = make_client();
  const auto fetched = client.fetch({.method = http::Method::post,
                                     .address = on_platform("/account/launcher/session"),
                                     .json_body = R"({"code":"abc"})",
                                     .bearer_token = token,
                                     .carries_secret = true},
                                    1024);
  ASSERT_TRUE(fetched) << fetched.error().text;
  EXPECT_EQ(fetched->head.status, 200);
  ASSERT_TRUE(fetched->body);
  EXPECT_EQ(*fetched->body, R"({"ok":true})");
  EXPECT_EQ(fetched->head.headers.get("CONTENT-TYPE"), "application/json");
  EXPECT_EQ(fetched->head.final_address, on_platform("/account/launcher/session"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("user-agent"), "rozavudi-launcher");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token);
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"code":"abc"})");
}

// A request with no bearer_token and no method given goes out as GET without any authorization
// header.
TEST(HttpClient, SendsNoAuthorizationWithoutAToken) {
  standin::Server server;
  server.route(platform, "/download/launcher/home.json", Reply::json(200, "{}"));
  http::Client client = make_client(false);
  ASSERT_TRUE(client.fetch({.address = on_platform("/download/launcher/home.json")}, 1024));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_FALSE(requests[0].header("authorization"));
}

// One Client object makes both fetches, so a client must stay usable after a completed request.
TEST(HttpClient, OneClientServesTwoRequests) {
  standin::Server server;
  server.route(platform, "/download/launcher/manifest.json", Reply::json(200, "{}"));
  server.route(platform, "/download/launcher/manifest.json.sig", Reply::text(200, "c2ln"));
  http::Client client = make_client();
  const auto manifest = client.fetch({.address = on_platform("/download/launcher/manifest.json")}, 1 << 20);
  const auto signature = client.fetch({.address = on_platform("/download/launcher/manifest.json.sig")}, 1 << 20);
  ASSERT_TRUE(manifest && signature);
  EXPECT_EQ(*manifest->body, "{}");
  EXPECT_EQ(*signature->body, "c2ln");
}

// Error texts name the address that gave the status, not the first one asked for: /start goes by a
// relative and then an absolute redirect to the assets host. With hide_query_in_errors the "?x=1"
// is cut from the text.
TEST(HttpClient, StatusErrorTextsNameTheFinalAddressAfterRedirects) {
  standin::Server server;
  server.route(platform, "/start", Reply::redirect(302, "/moved"));                          // relative
  server.route(platform, "/moved", Reply::redirect(301, standin::Server::url(assets, "/gone")));  // absolute
  server.route(assets, "/gone", Reply::text(404, "nothing here"));
  server.route(platform, "/broken", Reply::redirect(307, "/broken-final?x=1"));
  server.route(platform, "/broken-final", Reply::text(500, "oops"));
  struct Row { std::string address; bool hide_query; long status; std::string text; };
  const Row rows[] = {
      {on_platform("/start"), false, 404,
       "HTTP status client error (404 Not Found) for url (https://" + assets + "/gone)"},
      {on_platform("/broken"), false, 500,
       "HTTP status server error (500 Internal Server Error) for url (https://" + platform + "/broken-final?x=1)"},
      {on_platform("/broken"), true, 500,
       "HTTP status server error (500 Internal Server Error) for url (https://" + platform + "/broken-final)"},
  };
  for (const Row& row : rows) {
    http::Client client = make_client();
    const auto fetched = client.fetch({.address = row.address, .hide_query_in_errors = row.hide_query}, 1024);
    ASSERT_TRUE(fetched) << row.address << ": " << fetched.error().text;
    EXPECT_EQ(fetched->head.status, row.status) << row.address;
    EXPECT_EQ(http::status_error_text(fetched->head), row.text) << row.address;
  }
}

// From /r1 the chain needs ten redirects to reach /r11 and is followed. From /r0 it needs eleven,
// so the fetch fails and the error names /r10, the address whose answer was the eleventh redirect.
TEST(HttpClient, FollowsTenRedirectsButNotAnEleventh) {
  standin::Server server;
  for (int i = 0; i < 11; ++i)
    server.route(platform, "/r" + std::to_string(i), Reply::redirect(302, "/r" + std::to_string(i + 1)));
  server.route(platform, "/r11", Reply::text(200, "arrived"));

  http::Client ten = make_client();
  const auto after_ten = ten.fetch({.address = on_platform("/r1")}, 1024);
  ASSERT_TRUE(after_ten) << after_ten.error().text;
  EXPECT_EQ(*after_ten->body, "arrived");
  EXPECT_EQ(after_ten->head.final_address, on_platform("/r11"));

  server.clear_requests();
  http::Client eleven = make_client();
  const auto after_eleven = eleven.fetch({.address = on_platform("/r0")}, 1024);
  ASSERT_FALSE(after_eleven);
  EXPECT_EQ(after_eleven.error().kind, http::ErrorKind::redirect);
  EXPECT_EQ(after_eleven.error().text, "error following redirect for url (" + on_platform("/r10") + ")");
  // /r0 through /r10 were asked for, which is 11 requests.
  EXPECT_EQ(server.requests().size(), 11u);  // /r11 was never asked for
}

// The targets are another scheme, a file address, an unclosed IPv6 bracket and a port above 65535;
// each fails as a redirect error, not as a builder error.
TEST(HttpClient, ARedirectToAnUnusableAddressIsARedirectError) {
  standin::Server server;
  const char* locations[] = {"ftp://rozavudi.com/x", "file:///etc/passwd", "http://[::1", "https://rozavudi.com:99999/"};
  for (const char* location : locations) {
    server.route(platform, "/away", Reply::redirect(302, location));
    http::Client client = make_client();
    const auto fetched = client.fetch({.address = on_platform("/away")}, 1024);
    ASSERT_FALSE(fetched) << location;
    EXPECT_EQ(fetched.error().kind, http::ErrorKind::redirect) << location << ": " << fetched.error().text;
    EXPECT_TRUE(fetched.error().text.starts_with("error following redirect for url (")) << fetched.error().text;
  }
}

// With redirects off, the 302 comes back as a normal response with its Location untouched, and the
// object storage host is never contacted.
TEST(HttpClient, ARedirectNotFollowedComesBackUnchanged) {
  standin::Server server;
  server.route(platform, "/account/launcher/download/qhr/linux-x86_64",
               Reply::redirect(302, "https://" + std::string(build_config::object_storage_host) + "/f?sig=1"));
  http::Client client = make_client(false);
  const auto fetched = client.fetch({.address = on_platform("/account/launcher/download/qhr/linux-x86_64"),
                                     .bearer_token = token},
                                    1024);
  ASSERT_TRUE(fetched) << fetched.error().text;
  EXPECT_EQ(fetched->head.status, 302);
  EXPECT_EQ(fetched->head.headers.get("Location"),
            "https://" + std::string(build_config::object_storage_host) + "/f?sig=1");
  EXPECT_EQ(server.requests().size(), 1u);
}

// The bearer token goes to the platform host only; after the redirect to the assets host, the
// token must not appear anywhere in the second request.
TEST(HttpClient, TheBearerHeaderStaysBehindWhenARedirectLeadsToAnotherHost) {
  standin::Server server;
  server.route(platform, "/account/launcher/entitlements",
               Reply::redirect(302, standin::Server::url(assets, "/entitlements")));
  server.route(assets, "/entitlements", Reply::json(200, "{}"));
  http::Client client = make_client();
  const auto fetched = client.fetch({.address = on_platform("/account/launcher/entitlements"), .bearer_token = token}, 1024);
  ASSERT_TRUE(fetched) << fetched.error().text;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token);
  EXPECT_EQ(requests[1].host, assets);
  EXPECT_FALSE(requests[1].mentions(token));
}

// The route with an empty host answers every name, so the same path is fetched over IPv4, IPv6 and
// the name localhost.
TEST(HttpClient, ReachesTheStandInOverIpv4AndIpv6) {
  standin::Server server;
  server.route("", "/x", Reply::text(200, "here"));
  for (const std::string address : {"https://127.0.0.1/x", "https://[::1]/x", "https://localhost/x"}) {
    http::Client client = make_client();
    const auto fetched = client.fetch({.address = address}, 1024);
    ASSERT_TRUE(fetched) << address << ": " << fetched.error().text;
    EXPECT_EQ(*fetched->body, "here") << address;
  }
}

TEST(HttpClient, UnreachableAndUntrustedServersAreSendErrors) {
  standin::Server server;
  struct Row { std::string address; };
  const Row rows[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/x"},
      {"https://" + platform + ":" + std::to_string(closed_port()) + "/x"},
      // Listening, but 127.0.0.2 is not a name on the certificate: TLS checks run as shipped.
      {"https://127.0.0.2/x"},
  };
  for (const Row& row : rows) {
    http::Client client = make_client();
    const auto fetched = client.fetch({.address = row.address}, 1024);
    ASSERT_FALSE(fetched) << row.address;
    EXPECT_EQ(fetched.error().kind, http::ErrorKind::send) << row.address;
    EXPECT_EQ(fetched.error().text, "error sending request for url (" + row.address + ")");
  }
  EXPECT_TRUE(server.requests().empty());
}

// The server announces 4 MiB but sends 700 KiB and then closes. The head (200, length 4 << 20) and
// every byte that did arrive must reach the callbacks before the body error is returned.
TEST(HttpClient, ACutBodyIsABodyErrorAfterThePiecesThatArrived) {
  standin::Server server;
  const std::string sent = standin::generated_bytes(0, 700 * 1024);
  server.route(platform, "/cut", Reply{.body = Body::cut_short(sent, 4 << 20)});
  http::Client client = make_client();
  const Streamed streamed = stream(client, {.address = on_platform("/cut")});
  ASSERT_FALSE(streamed.result);
  EXPECT_EQ(streamed.result.error().kind, http::ErrorKind::body);
  EXPECT_EQ(streamed.result.error().text, "request or response body error for url (" + on_platform("/cut") + ")");
  ASSERT_TRUE(streamed.head);
  EXPECT_EQ(streamed.head->status, 200);
  EXPECT_EQ(streamed.head->content_length, 4u << 20);
  EXPECT_EQ(streamed.body(), sent);
}

// 1280 KiB + 5 bytes sent in 100 KiB chunks has no announced length. Since no piece may exceed
// http::piece_size, at least three pieces are needed, and an empty piece is never handed on.
TEST(HttpClient, AChunkedBodyAnnouncesNoLengthAndArrivesInPiecesOfAtMost512KiB) {
  standin::Server server;
  const std::string content = standin::generated_bytes(0, 1280 * 1024 + 5);
  server.route(platform, "/chunked", Reply{.body = Body::chunked(content, 100 * 1024)});
  http::Client client = make_client();
  const Streamed streamed = stream(client, {.address = on_platform("/chunked")});
  ASSERT_TRUE(streamed.result) << streamed.result.error().text;
  EXPECT_FALSE(streamed.result->content_length);
  EXPECT_EQ(streamed.body(), content);
  // How many pieces depends on how the bytes came over time (a pause hands on an unfilled piece);
  // that a fast body keeps its full pieces is the piece collector's test.
  ASSERT_GE(streamed.pieces.size(), 3u);
  for (const std::string& piece : streamed.pieces) {
    EXPECT_LE(piece.size(), http::piece_size);
    EXPECT_FALSE(piece.empty());
  }
}

// Four bodies are served: one with a length, one chunked, one slow with pauses, and one generated.
// Only the chunked one comes without a length.
TEST(HttpClient, EveryWholeBodyShapeArrivesIntact) {
  standin::Server server;
  const std::string content = standin::generated_bytes(7, 200 * 1024);
  struct Row { const char* path; Body body; bool announced; };
  const Row rows[] = {
      {"/text", Body::text(content), true},
      {"/chunked", Body::chunked(content, 7000), false},
      {"/slow", Body::slow(content, 64 * 1024, std::chrono::milliseconds(20)), true},
      {"/generated", Body::generated(200 * 1024), true},
  };
  for (const Row& row : rows) server.route(platform, row.path, Reply{.body = row.body});
  for (const Row& row : rows) {
    http::Client client = make_client();
    const Streamed streamed = stream(client, {.address = on_platform(row.path)});
    ASSERT_TRUE(streamed.result) << row.path << ": " << streamed.result.error().text;
    EXPECT_EQ(streamed.result->content_length.has_value(), row.announced) << row.path;
    // The generated body is compared with generated_bytes starting at 0, not with content, which
    // was made starting at 7.
    const std::string expected = row.body.generated_size ? standin::generated_bytes(0, 200 * 1024) : content;
    EXPECT_EQ(streamed.body(), expected) << row.path;
  }
}

// The pieces that a client handed on, for a stand-in body that sends its next write only once
// everything sent so far has been handed on: each piece then matches one write, however fast or
// slow the machine is.
class HandedOn {
 public:
  // Records one piece and wakes any thread waiting in reached() so it can check the new total.
  void add(std::size_t size) {
    std::lock_guard lock(mutex_);
    sizes_.push_back(size);
    bytes_ += size;
    changed_.notify_all();
  }
  // Body::paced's question; the bound only ends a test whose client holds its bytes back.
  bool reached(std::uint64_t sent) {
    // Waits until the bytes handed on reach sent, or returns false after 30 s, so a client that
    // holds bytes back fails the test and does not hang it.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return bytes_ >= sent; });
  }
  std::vector<std::size_t> sizes() {
    std::lock_guard lock(mutex_);
    return sizes_;
  }

 private:
  // Guards both fields, which the client's body callback and the server's pacing thread use at the
  // same time.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> sizes_;
  std::uint64_t bytes_ = 0;
};

// Twelve writes are sent, and a new one starts only after the previous bytes were handed on, so
// the piece sizes must be twelve copies of the write size. For chunked framing, 16384 - 8 = 16376
// bytes of data leave room for the chunk header and trailer within one record.
TEST(HttpClient, ASlowBodyIsHandedOnWriteByWriteAsItArrives) {
  // Each write fits one TLS record (16 KiB), its chunk framing included, so that it reaches the
  // client in one go.
  struct Row { const char* name; Body::Framing framing; std::size_t write; };
  const Row rows[] = {{"with a length", Body::Framing::length, 16 * 1024},
                      {"chunked", Body::Framing::chunked, 16 * 1024 - 8}};
  for (const Row& row : rows) {
    const std::size_t write = row.write;
    const std::string content = standin::generated_bytes(3, 12 * write);
    standin::Server server;
    HandedOn handed_on;
    // The paced body asks handed_on before each new write, tying the server's pace to what the
    // client has delivered.
    Body body = Body::paced(content, write, [&](std::uint64_t sent) { return handed_on.reached(sent); });
    body.framing = row.framing;
    server.route(platform, "/slow", Reply{.body = body});
    // The 120 s limit is far above the run time, so only the pacing decides when bytes arrive.
    http::Client client = make_client(true, 120s);
    std::string received;
    const auto result = client.stream({.address = on_platform("/slow")}, {}, [&](std::string piece) {
      received += piece;
      handed_on.add(piece.size());
      return true;
    });
    ASSERT_TRUE(result) << row.name << ": " << result.error().text;
    EXPECT_EQ(handed_on.sizes(), std::vector<std::size_t>(12, write)) << row.name;
    EXPECT_EQ(received, content) << row.name;
  }
}

// The handler checks each request's authorization header, so one client gets 200 with the token
// and 401 without; the 401 text names the address.
TEST(HttpClient, AHandlerRouteAnswersEachRequestByWhatItCarries) {
  standin::Server server;
  server.route(platform, "/account/launcher/entitlements", [](const standin::RecordedRequest& request) {
    return request.header("authorization") == "Bearer " + token ? Reply::json(200, R"({"products":[]})")
                                                                 : Reply::json(401, "{}");
  });
  http::Client client = make_client();
  const auto with_token = client.fetch({.address = on_platform("/account/launcher/entitlements"), .bearer_token = token}, 1024);
  const auto without = client.fetch({.address = on_platform("/account/launcher/entitlements")}, 1024);
  ASSERT_TRUE(with_token && without);
  EXPECT_EQ(with_token->head.status, 200);
  EXPECT_EQ(without->head.status, 401);
  EXPECT_EQ(http::status_error_text(without->head),
            "HTTP status client error (401 Unauthorized) for url (" + on_platform("/account/launcher/entitlements") + ")");
}

// The limit leaves room for a slow TLS handshake on a loaded machine; the answers are slower still.
TEST(HttpClient, TheTimeLimitIsASendErrorBeforeTheHeadersAndABodyErrorAfter) {
  // With a 3 s limit, /silent holds its headers for 5 s and so fails as a send error with no head.
  // /trickle sends its head, then 1024-byte slices 5 s apart, and fails as a body error after the
  // head. Both must end within 4.5 s, showing the limit cut them short.
  standin::Server server;
  server.route(platform, "/silent", Reply{.body = Body::text("late"), .delay_before_headers = 5s});
  server.route(platform, "/trickle", Reply{.body = Body::slow(std::string(4096, 'x'), 1024, 5s)});
  struct Row { const char* path; http::ErrorKind kind; const char* text; bool head; };
  const Row rows[] = {
      {"/silent", http::ErrorKind::send, "error sending request", false},
      {"/trickle", http::ErrorKind::body, "request or response body error", true},
  };
  for (const Row& row : rows) {
    http::Client client = make_client(true, 3s);
    const auto started = std::chrono::steady_clock::now();
    const Streamed streamed = stream(client, {.address = on_platform(row.path)});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(streamed.result) << row.path;
    EXPECT_EQ(streamed.result.error().kind, row.kind) << row.path;
    EXPECT_EQ(streamed.result.error().text, std::string(row.text) + " for url (" + on_platform(row.path) + ")");
    EXPECT_EQ(streamed.head.has_value(), row.head) << row.path;
    EXPECT_LT(took, 4500ms) << row.path;
  }
}

// Header values with CR, LF, NUL or DEL, a colon in a header name, or an LF in the token are
// builder errors whose text names the address. Addresses that cannot be used give plain "builder
// error", and in every row the server records no request.
TEST(HttpClient, UnformableRequestsAreBuilderErrorsAndSendNothing) {
  standin::Server server;
  server.route(platform, "/x", Reply::text(200, "fine"));
  const std::string with_address = "builder error for url (" + on_platform("/x") + ")";
  struct Row { const char* name; http::Request request; std::string text; };
  const Row rows[] = {
      {"CR LF in a value", {.address = on_platform("/x"), .headers = {{"x-note", "a\r\nx-injected: 1"}}}, with_address},
      {"LF in a value", {.address = on_platform("/x"), .headers = {{"accept", "a\nb"}}}, with_address},
      {"NUL in a value", {.address = on_platform("/x"), .headers = {{"accept", std::string("a\0b", 3)}}}, with_address},
      {"DEL in a value", {.address = on_platform("/x"), .headers = {{"accept", "a\x7f"}}}, with_address},
      {"colon in a name", {.address = on_platform("/x"), .headers = {{"x:y", "1"}}}, with_address},
      {"LF in the token", {.address = on_platform("/x"), .bearer_token = "tok\nx-injected: 1"}, with_address},
      {"not an address", {.address = "not a url"}, "builder error"},
      {"a bare path", {.address = "/account/launcher/session"}, "builder error"},
      {"empty", {.address = ""}, "builder error"},
      {"another scheme", {.address = "ftp://" + platform + "/x"}, "builder error"},
      {"a file", {.address = "file:///etc/hosts"}, "builder error"},
  };
  for (const Row& row : rows) {
    http::Client client = make_client();
    const auto fetched = client.fetch(row.request, 1024);
    ASSERT_FALSE(fetched) << row.name;
    EXPECT_EQ(fetched.error().kind, http::ErrorKind::builder) << row.name;
    EXPECT_EQ(fetched.error().text, row.text) << row.name;
  }
  EXPECT_TRUE(server.requests().empty());
}

// A tab and non-ASCII bytes are allowed in a header value and arrive unchanged.
TEST(HttpClient, AHeaderValueWithATabOrNonAsciiIsSent) {
  standin::Server server;
  server.route(platform, "/x", Reply::text(200, "fine"));
  http::Client client = make_client();
  ASSERT_TRUE(client.fetch({.address = on_platform("/x"), .headers = {{"x-note", "a\tb \xC3\xA9"}, {"x-empty", ""}}}, 1024));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("x-note"), "a\tb \xC3\xA9");
  // An empty value is sent too ("x-empty:"), but the stand-in's parser drops empty headers.
}

TEST(HttpClient, CredentialsTravelOverPlainHttpOnlyToLoopback) {
  standin::Server server;
  server.route("", "/account/launcher/entitlements", Reply::json(200, "{}"));
  server.route("", "/account/launcher/session", Reply::json(200, "{}"));
  struct Row { std::string name; http::Request request; bool sent; };
  const Row rows[] = {
      {"token to the platform's name", {.address = server.http_url("/account/launcher/entitlements", platform), .bearer_token = token}, false},
      {"sign-in code to the platform's name",
       {.method = http::Method::post, .address = server.http_url("/account/launcher/session", platform),
        .json_body = R"({"code":"c"})", .carries_secret = true}, false},
      {"own authorization header to the platform's name",
       {.address = server.http_url("/account/launcher/entitlements", platform), .headers = {{"Authorization", "Basic eDp5"}}}, false},
      {"token to 127.0.0.1", {.address = server.http_url("/account/launcher/entitlements"), .bearer_token = token}, true},
      {"token to localhost", {.address = server.http_url("/account/launcher/entitlements", "localhost"), .bearer_token = token}, true},
      {"no credential to the platform's name", {.address = server.http_url("/account/launcher/entitlements", platform)}, true},
  };
  for (const Row& row : rows) {
    server.clear_requests();
    http::Client client = make_client();
    const auto fetched = client.fetch(row.request, 1024);
    // Refused rows must have sent nothing, so the check is on the server's record and not only on
    // the returned error.
    EXPECT_EQ(server.requests().size(), row.sent ? 1u : 0u) << row.name;
    if (row.sent) {
      EXPECT_TRUE(fetched) << row.name;
      continue;
    }
    ASSERT_FALSE(fetched) << row.name;
    EXPECT_EQ(fetched.error().kind, http::ErrorKind::send) << row.name;
    EXPECT_EQ(fetched.error().text, "error sending request for url (" + row.request.address +
                                        "): credentials are sent over https only") << row.name;
  }
}

// A 307 from https to plain http is refused for a request that carries a secret, and the error
// names the plain-http target. The same request with carries_secret off follows the redirect to
// the same target.
TEST(HttpClient, ASecretIsNotCarriedOnToPlainHttpByARedirect) {
  standin::Server server;
  server.route(platform, "/account/launcher/session", Reply::redirect(307, server.http_url("/landing")));
  server.route("", "/landing", Reply::json(200, "{}"));
  const http::Request with_code{.method = http::Method::post, .address = on_platform("/account/launcher/session"),
                                .json_body = R"({"code":"c"})", .carries_secret = true};
  http::Client client = make_client();
  const auto refused = client.fetch(with_code, 1024);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, http::ErrorKind::redirect);
  EXPECT_EQ(refused.error().text, "error following redirect for url (" + server.http_url("/landing") + ")");
  // No recorded request used plain http, so the body holding the code never left over it.
  for (const auto& request : server.requests()) EXPECT_NE(request.scheme, "http");

  // Without a secret, the same redirect is followed.
  server.clear_requests();
  http::Request plain = with_code;
  plain.carries_secret = false;
  http::Client other = make_client();
  const auto followed = other.fetch(plain, 1024);
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->head.final_address, server.http_url("/landing"));
}

TEST(HttpClient, ASecretSentToAPlainHttpLoopbackServerFollowsRedirectsOnlyWithinItsOrigin) {
  standin::Server server;
  const std::string start = "/account/launcher/entitlements";
  const std::string same_origin = server.http_url("/moved");
  server.route("", "/moved", Reply::json(200, R"({"moved":true})"));
  server.route("", "/twice", Reply::redirect(308, "/moved"));
  server.route(platform, "/moved", Reply::json(200, R"({"moved":true})"));
  struct Row { std::string name; std::string location; std::string final_address; };
  const Row rows[] = {
      {"a path on the same origin", "/moved", same_origin},
      {"the same origin written out", same_origin, same_origin},
      {"the same origin with the scheme in capitals", "HTTP" + same_origin.substr(4), same_origin},
      {"twice within the origin", "/twice", same_origin},
      {"to https", on_platform("/moved"), on_platform("/moved")},
      {"another port", "http://127.0.0.1:" + std::to_string(closed_port()) + "/moved", ""},
      {"another loopback name", server.http_url("/moved", "localhost"), ""},
      {"another loopback address", server.http_url("/moved", "127.0.0.2"), ""},
      {"a plain-http host elsewhere", server.http_url("/moved", platform), ""},
  };
  for (const Row& row : rows) {
    // Token rows use GET with a 302, and sign-in rows use POST with a 307, which keeps the method
    // and the body on the next request.
    for (const bool post : {false, true}) {
      const std::string name = row.name + (post ? " (sign-in code)" : " (token)");
      server.route("", start, Reply::redirect(post ? 307 : 302, row.location));
      server.clear_requests();
      http::Request request{.address = server.http_url(start), .bearer_token = token};
      if (post) request = {.method = http::Method::post, .address = server.http_url(start),
                           .json_body = R"({"code":"c"})", .carries_secret = true};
      http::Client client = make_client();
      const auto fetched = client.fetch(request, 1024);
      const auto requests = server.requests();
      if (row.final_address.empty()) {
        ASSERT_FALSE(fetched) << name;
        EXPECT_EQ(fetched.error().kind, http::ErrorKind::redirect) << name;
        EXPECT_EQ(fetched.error().text, "error following redirect for url (" + row.location + ")") << name;
        // Only the first request is recorded, so nothing reached the refused target.
        EXPECT_EQ(requests.size(), 1u) << name << ": nothing was sent to the redirect's target";
        continue;
      }
      ASSERT_TRUE(fetched) << name << ": " << fetched.error().text;
      EXPECT_EQ(fetched->head.final_address, row.final_address) << name;
      EXPECT_EQ(*fetched->body, R"({"moved":true})") << name;
      ASSERT_GE(requests.size(), 2u) << name;
      // A final plain-http address means the fetch stayed in the origin. The token must arrive
      // exactly there and must be gone after the move to https on the platform host, while the
      // POST body arrives either way.
      const bool within_origin = row.final_address.starts_with("http:");
      if (post) EXPECT_EQ(requests.back().body, R"({"code":"c"})") << name;
      else EXPECT_EQ(requests.back().header("authorization") == "Bearer " + token, within_origin) << name;
    }
  }
}

// For each failing address, the first fetch carries a header value of "\r" and so fails as a
// builder error, and the second fetch goes out plainly. Neither error nor status text may contain
// the token. The 500 ms limit makes /slow fail quickly.
TEST(HttpClient, TheTokenAppearsInNoErrorText) {
  standin::Server server;
  server.route(platform, "/404", Reply::text(404, token));
  server.route(platform, "/500", Reply::redirect(302, "/500-final"));
  server.route(platform, "/500-final", Reply::text(500, "no"));
  server.route(platform, "/cut", Reply{.body = Body::cut_short("ab", 100)});
  server.route(platform, "/slow", Reply{.delay_before_headers = 5s});
  const std::string addresses[] = {on_platform("/404"), on_platform("/500"), on_platform("/cut"),
                                   on_platform("/slow"), "http://127.0.0.1:" + std::to_string(closed_port()) + "/",
                                   server.http_url("/x", platform), "not a url"};
  for (const std::string& address : addresses) {
    http::Client client = make_client(true, 500ms);
    const auto fetched = client.fetch({.address = address, .headers = {{"x-bad", "\r"}}, .bearer_token = token}, 1024);
    ASSERT_FALSE(fetched) << address;
    EXPECT_EQ(fetched.error().text.find(token), std::string::npos) << fetched.error().text;
    const auto again = client.fetch({.address = address, .bearer_token = token}, 1024);
    // Uses the status text when the body arrived, the body error when it did not, and the request
    // error when the fetch itself failed.
    const std::string text = again ? (again->body ? http::status_error_text(again->head) : again->body.error().text)
                                   : again.error().text;
    EXPECT_EQ(text.find("tok-"), std::string::npos) << address << ": " << text;
  }
}

// The cap is 262144 bytes. A body of exactly that size fits. One byte more, announced by its
// length, sets over_cap with nothing read. A 2 MiB chunked body sets over_cap after keeping the
// first 262144 bytes. A 404 keeps its 5 bytes, and each row is still a successful fetch.
TEST(HttpClient, FetchReportsABodyOverTheCap) {
  standin::Server server;
  const std::string feed(262'144, 'f');
  server.route(platform, "/exact", Reply::text(200, feed));
  server.route(platform, "/over", Reply::text(200, feed + "!"));
  server.route(platform, "/over-chunked", Reply{.body = Body::chunked(std::string(2 << 20, 'c'), 64 * 1024)});
  server.route(platform, "/error-page", Reply::text(404, "small"));
  struct Row { const char* path; bool over; std::size_t kept; long status; };
  const Row rows[] = {
      {"/exact", false, 262'144, 200},
      {"/over", true, 0, 200},  // announced length over the cap: nothing read
      {"/over-chunked", true, 262'144, 200},
      {"/error-page", false, 5, 404},
  };
  for (const Row& row : rows) {
    http::Client client = make_client(false);
    const auto fetched = client.fetch({.address = on_platform(row.path)}, 262'144);
    ASSERT_TRUE(fetched) << row.path << ": " << fetched.error().text;
    EXPECT_EQ(fetched->over_cap, row.over) << row.path;
    EXPECT_EQ(fetched->head.status, row.status) << row.path;
    ASSERT_TRUE(fetched->body) << row.path;
    EXPECT_EQ(fetched->body->size(), row.kept) << row.path;
  }
}

// A 503 whose body is cut short still returns the head; only the body part holds the body error.
TEST(HttpClient, FetchKeepsTheHeadWhenTheBodyFails) {
  standin::Server server;
  server.route(platform, "/cut-error", Reply{.status = 503, .body = Body::cut_short("par", 1000)});
  http::Client client = make_client();
  const auto fetched = client.fetch({.address = on_platform("/cut-error")}, 1 << 20);
  ASSERT_TRUE(fetched) << fetched.error().text;
  EXPECT_EQ(fetched->head.status, 503);
  ASSERT_FALSE(fetched->body);
  EXPECT_EQ(fetched->body.error().kind, http::ErrorKind::body);
}

// The head callback returns false, because the final address is not on that host, so the stream
// ends as aborted before any body piece is handed on.
TEST(HttpClient, AHeadCallbackThatRefusesLeavesTheBodyUnread) {
  standin::Server server;
  server.route(platform, "/big", Reply{.body = Body::generated(64 << 20)});
  http::Client client = make_client();
  bool body_called = false;
  const auto result = client.stream(
      {.address = on_platform("/big")},
      [](const http::ResponseHead& head) { return head.final_address.starts_with("https://not-this-host/"); },
      [&](std::string) { body_called = true; return true; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, http::ErrorKind::aborted);
  EXPECT_FALSE(body_called);
}

// The body callback returns true for the first piece and false for the second, so exactly two
// pieces are handed on before the transfer is aborted.
TEST(HttpClient, ABodyCallbackThatRefusesStopsTheTransfer) {
  standin::Server server;
  server.route(platform, "/big", Reply{.body = Body::generated(64 << 20)});
  http::Client client = make_client();
  int pieces = 0;
  const auto result = client.stream({.address = on_platform("/big")}, {}, [&](std::string) { return ++pieces < 2; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, http::ErrorKind::aborted);
  EXPECT_EQ(pieces, 2);
}

// A 204 with no body still calls the head callback and hands on no pieces.
TEST(HttpClient, AnEmptyBodyStillDeliversTheHead) {
  standin::Server server;
  server.route(platform, "/empty", Reply{.status = 204});
  http::Client client = make_client();
  const Streamed streamed = stream(client, {.address = on_platform("/empty")});
  ASSERT_TRUE(streamed.result) << streamed.result.error().text;
  ASSERT_TRUE(streamed.head);
  EXPECT_EQ(streamed.head->status, 204);
  EXPECT_TRUE(streamed.pieces.empty());
}

}  // namespace
