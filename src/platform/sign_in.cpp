#include "platform/sign_in.hpp"

#include <sodium.h>

#include <string_view>

namespace platform {

namespace {

constexpr std::string_view state_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

core::Json to_json(const SignInStart& start) {
  return core::Json{{"returnUrl", start.return_url}, {"port", start.port}, {"state", start.state}};
}

core::Result<std::string> draw_sign_in_state() {
  // Safe to call from any thread and more than once; it seeds the generator from the system.
  if (sodium_init() < 0) return core::fail("Could not start the random-number generator.");
  std::string state(sign_in_state_length, '\0');
  for (char& c : state) c = state_alphabet[randombytes_uniform(static_cast<std::uint32_t>(state_alphabet.size()))];
  return state;
}

core::Result<SignInStart> begin_sign_in(const desktop::AppHandle& app, CallbackTimes times,
                                        const ListenerThreadStarter& start_thread) {
  SignInListener listener = TRY(SignInListener::open());
  const std::uint16_t port = listener.port();
  std::string state = TRY(draw_sign_in_state());
  auto started = start_thread([listener = std::move(listener), state, app, times]() mutable {
    serve_sign_in_callback(std::move(listener), state, app, times);
  });
  // The body, and with it the listener, is gone by now: the port is free again.
  if (!started) return core::fail("Could not start the sign-in listener: " + started.error());
  return SignInStart{"http://127.0.0.1:" + std::to_string(port) + "/callback?state=" + state, port, std::move(state)};
}

}  // namespace platform
