// The one-shot loopback listener that receives the browser's return from the platform's
// sign-in page: bound to 127.0.0.1 on the first free port of a small fixed range (the platform
// only sends browsers back to these), answers exactly one connection, then frees its port.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "desktop/host.hpp"

namespace platform {

inline constexpr std::uint16_t first_sign_in_port = 47832;
inline constexpr std::uint16_t last_sign_in_port = 47841;

// Owns the listening socket; closing it (destruction) frees the port.
class SignInListener {
 public:
  // Binds the first port of the range that is free, non-blocking.
  static core::Result<SignInListener> open();

  SignInListener(SignInListener&& other) noexcept;
  SignInListener& operator=(SignInListener&& other) noexcept;
  SignInListener(const SignInListener&) = delete;
  SignInListener& operator=(const SignInListener&) = delete;
  ~SignInListener();

  std::uint16_t port() const { return port_; }
  int fd() const { return fd_; }
  void close();

 private:
  SignInListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

struct CallbackTimes {
  // How long the listener waits for the browser.
  std::chrono::milliseconds deadline{180'000};
  // How long the accepted connection may take to deliver its request line.
  std::chrono::milliseconds read_limit{5'000};
};

// The listener thread's body: waits for one connection until the deadline, answers it with the
// success or failure page, and on success then emits `sign-in-code` with the code. Ends with
// the listener closed.
void serve_sign_in_callback(SignInListener listener, const std::string& state, const desktop::AppHandle& app,
                            CallbackTimes times = {});

}  // namespace platform
