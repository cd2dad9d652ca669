// Starting a browser sign-in: a loopback listener waits for the platform to send the browser
// back with a one-time code, and the page learns the port and state to put on the platform's
// start page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/detached_thread.hpp"
#include "core/json/json.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"
#include "platform/sign_in_listener.hpp"

namespace platform {

struct SignInStart {
  std::string return_url;  // "http://127.0.0.1:<port>/callback?state=<state>"
  std::uint16_t port = 0;
  std::string state;
};

core::Json to_json(const SignInStart& start);

inline constexpr std::size_t sign_in_state_length = 32;
// 32 characters drawn uniformly from the ASCII letters and digits by the operating system's
// secure generator: the browser's return is only taken with it.
core::Result<std::string> draw_sign_in_state();

// Runs the listener's body on a thread of its own, or fails with the reason and drops the body
// (which closes the listener).
using ListenerThreadStarter = std::function<core::Result<void>(std::move_only_function<void()> body)>;

// The command: binds the listener, draws the state, starts the listener thread and answers at
// once. `times` and `start_thread` are the listener's defaults in the launcher.
core::Result<SignInStart> begin_sign_in(const desktop::AppHandle& app, CallbackTimes times = {},
                                        const ListenerThreadStarter& start_thread = core::start_detached_thread);

}  // namespace platform
