/*
 * Runs two httplib listeners, each on its own thread: HTTPS on port 443 for all addresses, and
 * plain HTTP on a loopback port the system picks. Every method on both goes to serve(). serve()
 * records the request, looks up a route by lowercased host and exact path, and turns the stored
 * Reply, or a Handler's result, into a response. The body is sent whole, in chunks, or against an
 * announced length. Routes and recorded requests sit behind one mutex that test threads share with
 * the listeners. That mutex and a condition variable let stop() cut short any delay an answer is
 * sleeping through. The constructor starts the listeners, and the destructor must stop and join
 * them before Impl goes away.
 */
#include "support/standin/standin_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace standin {

namespace {

// The HTTPS listener binds this fixed port, which is why url() can leave the port out.
constexpr int https_port = 443;

// Lowercases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// "rozavudi.com", "127.0.0.1:8080" or "[::1]:443" -> the host alone.
std::string host_without_port(const std::string& host_header) {
  // A bracketed IPv6 literal keeps its brackets; without a closing bracket the header is returned
  // unchanged.
  if (host_header.starts_with('[')) {
    const auto close = host_header.find(']');
    return close == std::string::npos ? host_header : host_header.substr(0, close + 1);
  }
  // With no colon, find returns npos, and substr(0, npos) keeps the whole string.
  return host_header.substr(0, host_header.find(':'));
}

// Header names compare case-insensitively and the first Content-Type wins; a reply without one
// goes out as octet-stream.
std::string content_type_of(const Reply& reply) {
  for (const auto& [name, value] : reply.headers) {
    if (lower(name) == "content-type") return value;
  }
  return "application/octet-stream";
}

}  // namespace

struct Server::Impl {
  using Answer = std::variant<Reply, Handler>;

  httplib::SSLServer https;
  httplib::Server http;
  std::thread https_thread;
  std::thread http_thread;
  // Stays 0 until start() binds the loopback listener; http_url() and http_port() report it as is.
  int http_port = 0;
  // Becomes true only once both listeners are bound and seen running.
  bool started = false;
  std::string start_error;

  // Guards stopping, routes and requests; it is mutable so that const members such as find_route()
  // and requests() can lock it.
  mutable std::mutex mutex;
  std::condition_variable wake;
  // Once true, every pause() returns false at once, so answers that are sleeping give up.
  bool stopping = false;
  // Keyed by (lowercased host, exact path); an empty host is the catch-all entry.
  std::map<std::pair<std::string, std::string>, Answer> routes;
  std::vector<RecordedRequest> requests;

  // With an empty folder the paths become the bare names "server.crt" and "server.key"; start()
  // checks is_valid() before using the server.
  explicit Impl(const std::filesystem::path& cert_dir)
      : https((cert_dir / "server.crt").c_str(), (cert_dir / "server.key").c_str()) {}

  // Sleeps unless the server stops first; false means the answer should be abandoned.
  bool pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    // wait_for with a predicate returns the predicate's value, so it is true if stopping was set
    // before the time ran out, and pause then returns false.
    return !wake.wait_for(lock, duration, [this] { return stopping; });
  }

  // Builds the record before taking the lock, so the lock is held only for the push; routing then
  // works on the same values the test later reads.
  RecordedRequest record(std::string scheme, const httplib::Request& request) {
    RecordedRequest recorded{.scheme = std::move(scheme),
                             .method = request.method,
                             .host = lower(host_without_port(request.get_header_value("Host"))),
                             .target = request.target,
                             .body = request.body};
    for (const auto& [name, value] : request.headers) {
      // httplib adds the peer's address as a header of its own; it was not sent by the client.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
        continue;
      recorded.headers.emplace_back(name, value);
    }
    std::lock_guard lock(mutex);
    requests.push_back(recorded);
    return recorded;
  }

  std::optional<Answer> find_route(const std::string& host, const std::string& path) const {
    std::lock_guard lock(mutex);
    // Tries the exact host first and then the empty catch-all, so an exact route wins; the Answer
    // is copied out so that a Handler later runs without the lock.
    for (const std::string& candidate : {host, std::string()}) {
      const auto found = routes.find({candidate, path});
      if (found != routes.end()) return found->second;
    }
    return std::nullopt;
  }

  void serve(const std::string& scheme, const httplib::Request& request, httplib::Response& response) {
    // Recording comes first, so requests that end in 404 or are abandoned are counted too.
    const RecordedRequest recorded = record(scheme, request);
    const std::optional<Answer> answer = find_route(recorded.host, recorded.path());
    if (!answer) {
      response.status = 404;
      response.set_content("no route", "text/plain");
      return;
    }
    // A Handler runs on the listener's thread with the mutex released, so it may itself call
    // route() or requests().
    const Reply reply = std::holds_alternative<Reply>(*answer) ? std::get<Reply>(*answer)
                                                               : std::get<Handler>(*answer)(recorded);
    // A zero delay skips the pause; a stop during the delay answers 503 with no headers or body
    // from the reply.
    if (reply.delay_before_headers.count() > 0 && !pause(reply.delay_before_headers)) {
      response.status = 503;
      return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
      // Content-Type is left out here because set_content and the content providers set it from
      // content_type_of().
      if (lower(name) != "content-type") response.set_header(name, value);
    }
    send_body(reply, response);
  }

  void send_body(const Reply& reply, httplib::Response& response) {
    const Body& body = reply.body;
    const std::string type = content_type_of(reply);
    if (body.sent_in_one_go()) {
      // An empty body sets no content, but a Content-Type other than the octet-stream default is
      // still sent as a header.
      if (!body.content.empty()) response.set_content(body.content, type);
      else if (type != "application/octet-stream") response.set_header("Content-Type", type);
      return;
    }
    // Each call of the provider sends one piece; returning false closes the connection.
    auto send_piece = [this, body](std::size_t offset, httplib::DataSink& sink) -> bool {
      // The offset counts bytes already written, so both the pause and the before_next_piece hook
      // run between pieces, never before the first.
      if (offset > 0 && body.pause_between_pieces.count() > 0 && !pause(body.pause_between_pieces))
        return false;
      if (offset > 0 && body.before_next_piece && !body.before_next_piece(offset)) return false;
      // Each piece is piece_size bytes except the last: with size 10 and piece_size 4, offsets 0,
      // 4 and 8 send 4, 4 and 2 bytes.
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(body.piece_size, body.size() - offset));
      if (!body.generated_size) return sink.write(body.content.data() + offset, count);
      const std::string& pattern = generated_pattern();
      // A generated body repeats generated_pattern(), so byte k is pattern[k % pattern size];
      // starting at that index keeps the pieces seamless across calls.
      std::size_t at = offset % pattern.size();
      for (std::size_t left = count; left > 0;) {
        const std::size_t take = std::min(left, pattern.size() - at);
        if (!sink.write(pattern.data() + at, take)) return false;
        left -= take;
        // After the first stretch, each further copy starts at the pattern's beginning.
        at = 0;
      }
      return true;
    };
    if (body.framing == Body::Framing::chunked) {
      // Chunked framing has no length to keep, so done() ends the stream once the offset reaches
      // the body's real size.
      response.set_chunked_content_provider(type, [body, send_piece](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        return send_piece(offset, sink);
      });
      return;
    }
    // The announced length may differ from the real size, and httplib asks for bytes only up to
    // the announced length.
    const std::uint64_t announced = body.announced_length.value_or(body.size());
    response.set_content_provider(
        static_cast<std::size_t>(announced), type,
        [body, send_piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= body.size()) return false;  // announced more than there is: cut it here
          return send_piece(offset, sink);
        });
  }

  template <class ServerType>
  void install(ServerType& server, const std::string& scheme) {
    // Tags each request with its scheme so that one serve() serves both listeners.
    auto handler = [this, scheme](const httplib::Request& request, httplib::Response& response) {
      serve(scheme, request, response);
    };
    server.Get(".*", handler).Post(".*", handler).Put(".*", handler).Patch(".*", handler);
    server.Delete(".*", handler).Options(".*", handler);
    // These timeouts are in seconds; a short keep-alive lets idle connections close soon after a
    // test's last request.
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(5);
    server.set_write_timeout(2);
  }

  // Polls every 2 ms for up to 500 tries, about one second; the SSL server is passed through its
  // httplib::Server base.
  static bool wait_until_running(const httplib::Server& server) {
    for (int tries = 0; tries < 500; ++tries) {
      if (server.is_running()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Each failing step returns with started still false and start_error saying why, and the
  // constructor then reports it.
  void start() {
    if (!https.is_valid()) {
      start_error = "the stand-in could not load its certificate and key";
      return;
    }
    install(https, "https");
    install(http, "http");
    // "::" takes IPv4 as well (httplib clears IPV6_V6ONLY), so both lines of the hosts file work.
    if (!https.bind_to_port("::", https_port)) {
      start_error = "the stand-in could not listen on port 443 (run the test through run-in-standin.sh)";
      return;
    }
    // bind_to_any_port returns the port the system chose, or a non-positive value when binding
    // fails.
    http_port = http.bind_to_any_port("127.0.0.1");
    if (http_port <= 0) {
      start_error = "the stand-in could not listen on a loopback port";
      return;
    }
    // Both threads capture this, so stop() must join them before Impl is destroyed.
    https_thread = std::thread([this] { https.listen_after_bind(); });
    http_thread = std::thread([this] { http.listen_after_bind(); });
    if (!wait_until_running(https) || !wait_until_running(http)) {
      start_error = "the stand-in's listeners did not start";
      return;
    }
    started = true;
  }

  // Setting stopping under the lock before notify_all means that a pause starting after this point
  // sees it too.
  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    // httplib's stop() does nothing until the accept loop runs, and a join would then hang.
    if (https_thread.joinable()) {
      wait_until_running(https);
      https.stop();
      https_thread.join();
    }
    if (http_thread.joinable()) {
      wait_until_running(http);
      http.stop();
      http_thread.join();
    }
  }
};

namespace {
// An unset variable gives an empty path, which the constructor checks before calling start().
std::filesystem::path cert_dir_from_environment() {
  const char* dir = std::getenv("ROZAVUDI_STANDIN_CERT_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}
}  // namespace

// The environment is read twice: once for Impl's certificate folder and once more for the empty
// check below.
Server::Server() : impl_(std::make_unique<Impl>(cert_dir_from_environment())) {
  // A client that hangs up mid-answer must fail one write, not end the test program.
  signal(SIGPIPE, SIG_IGN);
  if (cert_dir_from_environment().empty()) {
    impl_->start_error = "ROZAVUDI_STANDIN_CERT_DIR is not set (run the test through run-in-standin.sh)";
  } else {
    impl_->start();
  }
  // A failed start marks the current test as failed but does not throw, so the test can still
  // check started() and start_error().
  if (!impl_->started) ADD_FAILURE() << "The stand-in did not start: " << impl_->start_error;
}

Server::~Server() { impl_->stop(); }

bool Server::started() const { return impl_->started; }
const std::string& Server::start_error() const { return impl_->start_error; }

void Server::route(std::string host, std::string path, Reply reply) {
  std::lock_guard lock(impl_->mutex);
  // The host is lowercased to match record(), which lowercases the Host header; the path is stored
  // as given, so its case matters.
  impl_->routes.insert_or_assign({lower(std::move(host)), std::move(path)}, std::move(reply));
}

void Server::route(std::string host, std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.insert_or_assign({lower(std::move(host)), std::move(path)}, std::move(handler));
}

std::string Server::url(std::string_view host, std::string_view path) {
  return "https://" + std::string(host) + std::string(path);
}

std::string Server::http_url(std::string_view path, std::string_view host) const {
  // Before a successful start the port is 0, so the URL holds ":0".
  return "http://" + std::string(host) + ":" + std::to_string(impl_->http_port) + std::string(path);
}

int Server::http_port() const { return impl_->http_port; }

std::vector<RecordedRequest> Server::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy, so callers can read it while the listener threads keep appending.
  return impl_->requests;
}

void Server::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace standin
