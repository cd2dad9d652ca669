/*
 * Drives a page through its inspector from tests, with HTTP and WebSocket written by hand over
 * loopback TCP. list_inspector_targets scrapes the inspector's HTML listing;
 * InspectorSession::connect waits until the page is listed, upgrades a socket, and learns the
 * target id from a Target.targetCreated message. call wraps each request in
 * Target.sendMessageToTarget and finds its reply by id inside Target.dispatchMessageFromTarget,
 * and evaluate and wait_until build on call. next_event reads the same stream for one method name,
 * and any message read while waiting for something else is dropped.
 */
#include "support/inspector.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <regex>
#include <thread>

#include "core/unique_fd.hpp"
#include "support/json_member.hpp"

using namespace core;

namespace {

using Clock = std::chrono::steady_clock;

Result<UniqueFd> connect_loopback(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return fail(std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail(std::strerror(errno));
  int one = 1;
  // TCP_NODELAY sends each small frame at once instead of holding it back to merge with later
  // writes.
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return rather than a SIGPIPE that
    // would end the test program.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads exactly `count` bytes before the deadline.
bool read_exact(int fd, char* out, std::size_t count, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < count) {
    // Each poll waits only for the time left until the shared deadline, so many partial reads
    // cannot add up past it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t n = ::recv(fd, out + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The page's own message inside a Target.dispatchMessageFromTarget envelope; null for anything else.
Json message_from_page(const std::string& text) {
  const Json envelope = Json::parse(text, nullptr, false);
  if (member(envelope, "method") != "Target.dispatchMessageFromTarget") return nullptr;
  const Json& inner = member(member(envelope, "params"), "message");
  // The page's own message travels as a JSON string inside the envelope, so it is parsed a second
  // time.
  return inner.is_string() ? Json::parse(inner.get<std::string>(), nullptr, false) : Json();
}

Result<std::string> http_get(int port, const std::string& path) {
  UniqueFd fd = TRY(connect_loopback(port));
  if (!send_all(fd.get(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
    return fail("send failed");
  std::string response;
  char buffer[4096];
  // Connection: close makes the server end the stream, so reading until recv returns 0 or an error
  // collects the whole response; this read has no deadline.
  for (;;) {
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    response.append(buffer, static_cast<std::size_t>(n));
  }
  return response;
}

}  // namespace

class WebSocketConnection {
 public:
  static Result<std::unique_ptr<WebSocketConnection>> open(int port, const std::string& path) {
    UniqueFd fd = TRY(connect_loopback(port));
    const std::string request = "GET " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!send_all(fd.get(), request)) return fail("could not send the upgrade request");
    std::string head;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // One byte at a time stops exactly at the blank line ending the head, so no frame bytes sent
    // right after it are consumed here.
    while (head.find("\r\n\r\n") == std::string::npos) {
      char c;
      if (!read_exact(fd.get(), &c, 1, deadline)) return fail("no upgrade answer");
      head += c;
    }
    // Only status 101 means the server switched to WebSocket; otherwise the first line of the
    // answer is reported.
    if (head.find(" 101 ") == std::string::npos) return fail("upgrade refused: " + head.substr(0, head.find('\r')));
    auto connection = std::unique_ptr<WebSocketConnection>(new WebSocketConnection(std::move(fd)));
    return connection;
  }

  bool send_text(const std::string& text) {
    std::string frame;
    // 0x81 sets FIN with opcode 1: a whole text message in one frame.
    frame += static_cast<char>(0x81);
    const std::size_t size = text.size();
    // Under 126 the length fits in seven bits; a 300-byte text gives 126, then 0x01 0x2C; 65536
    // bytes or more give 127 and eight big-endian bytes. 0x80 marks the payload as masked.
    if (size < 126) {
      frame += static_cast<char>(0x80 | size);
    } else if (size < 65536) {
      frame += static_cast<char>(0x80 | 126);
      frame += static_cast<char>(size >> 8);
      frame += static_cast<char>(size & 0xFF);
    } else {
      frame += static_cast<char>(0x80 | 127);
      for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
    }
    unsigned char mask[4];
    // A new random mask for each frame; payload byte i is XORed with mask[i % 4].
    for (auto& byte : mask) byte = static_cast<unsigned char>(random_());
    frame.append(reinterpret_cast<char*>(mask), 4);
    for (std::size_t i = 0; i < size; ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return send_all(fd_.get(), frame);
  }

  // The next whole text message, or nothing by the deadline.
  Result<std::string> receive_text(Clock::time_point deadline) {
    std::string message;
    for (;;) {
      unsigned char head[2];
      if (!read_exact(fd_.get(), reinterpret_cast<char*>(head), 2, deadline)) return fail("timed out");
      const bool fin = head[0] & 0x80;
      const int opcode = head[0] & 0x0F;
      std::uint64_t length = head[1] & 0x7F;
      // 126 and 127 mean the real length follows in 2 or 8 big-endian bytes.
      if (length >= 126) {
        unsigned char ext[8];
        const std::size_t bytes = length == 126 ? 2 : 8;
        if (!read_exact(fd_.get(), reinterpret_cast<char*>(ext), bytes, deadline)) return fail("timed out");
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | ext[i];
      }
      std::string payload(length, '\0');
      if (length && !read_exact(fd_.get(), payload.data(), length, deadline)) return fail("timed out");
      // Opcode 8 is the server's close frame.
      if (opcode == 8) return fail("the inspector closed the connection");
      if (opcode == 9 || opcode == 10) continue;  // ping/pong: nothing to do for a test client
      // Fragments are appended until a frame with FIN set completes the message; frames from the
      // server are unmasked, so payloads are used as read.
      message += payload;
      if (fin) return message;
    }
  }

 private:
  explicit WebSocketConnection(UniqueFd fd) : fd_(std::move(fd)), random_(std::random_device{}()) {}
  UniqueFd fd_;
  std::mt19937 random_;
};

Result<std::vector<InspectorTarget>> list_inspector_targets(int port) {
  const std::string page = TRY(http_get(port, "/"));
  std::vector<InspectorTarget> targets;
  // Each match pairs a target URL in the listing page with the socket path in the script that
  // builds its ws link; the lazy .*? takes the nearest path after each URL.
  const std::regex row(R"(targeturl">([^<]*)</div>.*?ws=' \+ window\.location\.host \+ '([^']*)')");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it)
    targets.push_back({(*it)[2].str(), (*it)[1].str()});
  return targets;
}

Result<std::unique_ptr<InspectorSession>> InspectorSession::connect(int port, const std::string& socket_path,
                                                                   std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string last_error = "the inspector did not answer";
  // Every failed step sleeps 100 ms and tries again until the deadline, keeping the latest error
  // to report.
  while (Clock::now() < deadline) {
    // Asking for a page socket before the inspector lists that page breaks its server for good, so
    // wait for the listing first.
    auto targets = list_inspector_targets(port);
    bool listed = false;
    if (targets)
      for (const InspectorTarget& target : *targets) listed = listed || target.socket_path == socket_path;
    if (!listed) {
      last_error = targets ? "the page is not listed by the inspector" : targets.error();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    auto socket = WebSocketConnection::open(port, socket_path);
    if (!socket) {
      last_error = socket.error();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    auto session = std::unique_ptr<InspectorSession>(new InspectorSession());
    session->socket_ = std::move(*socket);
    // The inspector accepts the socket before the page exists and then closes it: start over.
    while (session->target_id_.empty()) {
      auto text = session->socket_->receive_text(deadline);
      if (!text) break;
      const Json message = Json::parse(*text, nullptr, false);
      const Json& target_id = member(member(member(message, "params"), "targetInfo"), "targetId");
      if (member(message, "method") == "Target.targetCreated" && target_id.is_string())
        session->target_id_ = target_id.get<std::string>();
    }
    if (!session->target_id_.empty()) return session;
    last_error = "no inspector target";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail(last_error);
}

InspectorSession::~InspectorSession() = default;

Result<Json> InspectorSession::call(const std::string& method, const Json& params, std::chrono::milliseconds timeout) {
  // Ids rise by one per call, so each reply can be told from earlier ones.
  const int id = next_id_++;
  const Json inner = {{"id", id}, {"method", method}, {"params", params}};
  // The outer request gets the inner id plus 100000, e.g. inner id 3 goes out as 100003.
  const Json outer = {{"id", 100000 + id},
                      {"method", "Target.sendMessageToTarget"},
                      {"params", {{"targetId", target_id_}, {"message", inner.dump()}}}};
  if (!socket_->send_text(outer.dump())) return fail("could not send to the inspector");
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::string text = TRY(socket_->receive_text(deadline));
    const Json answer = message_from_page(text);
    // Replies to other ids, events, and anything not relayed from the page are read and dropped.
    if (member(answer, "id") != id) continue;
    if (!member(answer, "error").is_null()) return fail("inspector error: " + member(answer, "error").dump());
    return member(answer, "result");
  }
}

Result<Json> InspectorSession::next_event(const std::string& method, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::string text = TRY(socket_->receive_text(deadline));
    const Json inner = message_from_page(text);
    if (member(inner, "method") != method) continue;
    const Json& params = member(inner, "params");
    return params.is_null() ? Json::object() : params;
  }
}

Result<Evaluation> InspectorSession::evaluate(const std::string& expression, std::chrono::milliseconds timeout) {
  // Always a promise, so a value, a thrown error and a rejection all come back the same way.
  const std::string wrapped = "(async () => (" + expression + "\n))()";
  // returnByValue is false so the promise comes back as an object id that can be awaited.
  const Json started = TRY(call("Runtime.evaluate", {{"expression", wrapped}, {"returnByValue", false}}, timeout));
  const Json& promise = member(started, "result");
  // When the wrapped expression throws before any promise exists, such as on a syntax error, there
  // is no objectId; its description becomes the thrown value.
  if (member(started, "wasThrown") == true || member(promise, "objectId").is_null()) {
    const Json& description = member(promise, "description");
    return Evaluation{true, description.is_null() ? Json("the expression could not be evaluated") : description};
  }
  const Json result = TRY(call("Runtime.awaitPromise",
                               {{"promiseObjectId", member(promise, "objectId")}, {"returnByValue", true}}, timeout));
  const Json& remote = member(result, "result");
  const bool thrown = member(result, "wasThrown") == true;
  Json value = member(remote, "value");
  // A thrown error object has no plain value, so its description is reported instead.
  if (thrown && value.is_null()) value = member(remote, "description");
  return Evaluation{thrown, value};
}

Result<void> InspectorSession::wait_until(const std::string& expression, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    auto outcome = evaluate(expression);
    // Only a strict true ends the wait; a truthy string or number does not, and a failed or thrown
    // evaluation simply retries after 100 ms.
    if (outcome && !outcome->thrown && outcome->value == true) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail("timed out waiting for: " + expression);
}

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back; the socket
// closes on return, so the port is free at that moment but not reserved.
int free_loopback_port() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}
