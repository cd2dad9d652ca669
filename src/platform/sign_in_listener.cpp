#include "platform/sign_in_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/sign_in_callback.hpp"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Enough for any request line a browser sends here; more is never read.
constexpr std::size_t request_cap = 8192;
// The listener polls rather than blocks in accept, so that it notices its deadline.
constexpr auto accept_poll = 60ms;

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string system_error_text(int error) { return std::strerror(error); }

// Rounded up, so that a wait never ends before `until`.
int milliseconds_left(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

void set_receive_timeout(int fd, std::chrono::milliseconds limit) {
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(limit.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);  // best effort
}

// Reads until the request line has arrived (a line feed), the cap is reached, the peer stops
// sending or the limit passes: a browser's bytes may come in more than one piece after the
// accept. Whatever came is the request.
std::string read_request_line(int fd, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  std::string request;
  char buffer[request_cap];
  while (request.size() < request_cap && request.find('\n') == std::string::npos) {
    const int left = milliseconds_left(until);
    if (left == 0) break;
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&waiting, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = ::recv(fd, buffer, request_cap - request.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  return request;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the browser went away: nothing to tell anyone
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Failures that Linux reports from accept for a connection that died while it waited: the
// listener itself is fine and keeps waiting (see accept(2)).
bool is_transient_accept_error(int error) {
  switch (error) {
    case EAGAIN:
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

// Waits for one connection until the deadline; -1 when none came or accepting failed.
int accept_one(int listener, Clock::time_point deadline) {
  for (;;) {
    const int left = milliseconds_left(deadline);
    if (left == 0) return -1;
    pollfd waiting{.fd = listener, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&waiting, 1, std::min<int>(left, accept_poll.count()));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    if (!is_transient_accept_error(errno)) return -1;
  }
}

// Binds and listens on one port; -1 when it is taken (or the socket cannot be made).
int bind_port(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The previous sign-in's connection may still linger in TIME_WAIT on this port.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

core::Result<SignInListener> SignInListener::open() {
  for (std::uint32_t port = first_sign_in_port; port <= last_sign_in_port; ++port) {
    const int fd = bind_port(static_cast<std::uint16_t>(port));
    if (fd < 0) continue;
    SignInListener listener(fd, 0);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
      return core::fail("Could not configure the sign-in listener: " + system_error_text(errno));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
      return core::fail("Could not read the sign-in port: " + system_error_text(errno));
    listener.port_ = ntohs(bound.sin_port);
    return listener;
  }
  return core::fail("No launcher sign-in port is available (tried 47832-47841).");
}

SignInListener::SignInListener(SignInListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

SignInListener& SignInListener::operator=(SignInListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

SignInListener::~SignInListener() { close(); }

void SignInListener::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void serve_sign_in_callback(SignInListener listener, const std::string& state, const desktop::AppHandle& app,
                            CallbackTimes times) {
  const auto deadline = Clock::now() + times.deadline;
  const int accepted = accept_one(listener.fd(), deadline);
  if (accepted < 0) return;  // the listener closes with `listener`
  const Connection connection(accepted);

  // Read in blocking mode, whatever the platform lets an accepted socket inherit.
  const int flags = ::fcntl(connection.fd(), F_GETFL);
  if (flags >= 0) ::fcntl(connection.fd(), F_SETFL, flags & ~O_NONBLOCK);
  set_receive_timeout(connection.fd(), times.read_limit);

  const CallbackOutcome outcome = judge_callback(read_request_line(connection.fd(), times.read_limit), state);
  write_all(connection.fd(), callback_answer(outcome.code.has_value()));
  if (outcome.code && app) app->emit("sign-in-code", core::Json(*outcome.code));
  // One connection only: the connection and the listener close here, so a second request
  // finds the port closed.
}

}  // namespace platform
