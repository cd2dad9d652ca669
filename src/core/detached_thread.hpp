// The one way to start a thread that nothing joins: it ends with its body or with the process.
#pragma once

#include <functional>

#include "core/result.hpp"

namespace core {

// Starts `body` on a thread of its own. When no thread can be started, fails with the system's
// reason, and the body, with whatever it owns (a listening socket, say), is destroyed before this
// returns. What a failure means is the caller's to decide: some end the launcher, some report it.
Result<void> start_detached_thread(std::move_only_function<void()> body);

}  // namespace core
