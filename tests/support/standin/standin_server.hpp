// The platform stand-in: an HTTPS server on port 443 (inside the private network of
// run-in-standin.sh, where the platform's host names lead here and the test CA is trusted) and a
// plain-HTTP listener on a loopback port. A test programs the answers per host and path, makes its
// requests, then asserts what the server received.
//
//   standin::Server server;                 // a failure to start fails the current test
//   server.route("rozavudi.com", "/account/api/catalog", standin::Reply::json(200, "{}"));
//   ... request https://rozavudi.com/account/api/catalog ...
//   EXPECT_EQ(server.requests().size(), 1u);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/standin/recorded_request.hpp"
#include "support/standin/reply.hpp"

namespace standin {

class Server {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  Server();
  // Stops both listeners, wakes every paused answer and joins all server threads.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool started() const;
  const std::string& start_error() const;

  // An empty host matches any host; a route for the exact host wins over it. A path is matched
  // exactly, without the query. A later route for the same host and path replaces the earlier.
  // Requests without a route get 404 "no route".
  void route(std::string host, std::string path, Reply reply);
  void route(std::string host, std::string path, Handler handler);

  // "https://" + host + path (the server listens on 443, so no port).
  static std::string url(std::string_view host, std::string_view path);
  // "http://" + host + ":" + the loopback listener's port + path.
  std::string http_url(std::string_view path, std::string_view host = "127.0.0.1") const;
  int http_port() const;

  std::vector<RecordedRequest> requests() const;
  void clear_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
