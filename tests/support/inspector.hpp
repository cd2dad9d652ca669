// Drives a page in the real launcher window through WebKit's remote inspector (started by the
// launcher when WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT is in its environment): evaluates
// script in the page, awaiting promises, over the inspector's WebSocket.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"

struct InspectorTarget {
  std::string socket_path;  // "/socket/1/1/WebPage"
  std::string url;
};

// The pages the inspector lists, in its order.
core::Result<std::vector<InspectorTarget>> list_inspector_targets(int port);

class WebSocketConnection;

struct Evaluation {
  bool thrown = false;  // the expression threw, or its promise rejected
  core::Json value;     // the value, or what was thrown (a string for the bridge's error texts)
};

class InspectorSession {
 public:
  // Connects to one page; retries until the inspector answers or the timeout passes.
  static core::Result<std::unique_ptr<InspectorSession>> connect(
      int port, const std::string& socket_path, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  ~InspectorSession();

  // Evaluates the expression in the page; a promise is awaited.
  core::Result<Evaluation> evaluate(const std::string& expression,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Evaluates until the expression gives true (polling), or fails after the timeout.
  core::Result<void> wait_until(const std::string& expression,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Sends one protocol command to the page and gives its result; events arriving meanwhile are dropped.
  core::Result<core::Json> call(const std::string& method, const core::Json& params, std::chrono::milliseconds timeout);
  // The parameters of the next event of that name from the page, skipping every other message.
  core::Result<core::Json> next_event(const std::string& method, std::chrono::milliseconds timeout);

 private:
  InspectorSession() = default;

  std::unique_ptr<WebSocketConnection> socket_;
  std::string target_id_;
  int next_id_ = 1;
};

// A free TCP port on 127.0.0.1 at the moment of the call.
int free_loopback_port();
