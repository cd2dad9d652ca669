// A started game's play session: begun when the process starts, ended when it exits.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "desktop/host.hpp"

namespace library {

// Begins a session for the product's activity key and waits for the process on a thread of its
// own, which ends the session whatever the wait reports. The launcher never signals the game.
void watch_process(desktop::Host& app, std::string_view product_id, pid_t process);

}  // namespace library
