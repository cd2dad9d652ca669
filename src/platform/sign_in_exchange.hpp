// Trading the browser's one-time sign-in code for a session at the platform, and keeping it.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "desktop/host.hpp"
#include "platform/session_store.hpp"

namespace platform {

// Reads the platform's answer to the session exchange and refuses a blank token or user name: such
// a session could not be used.
core::Result<StoredSession> parse_session_response(std::string_view bytes);

// The command: exchanges the code, stores the session (the token goes only into the file) and
// answers the player's public details.
core::Result<PlatformSession> platform_exchange(desktop::Host& app, std::string_view code);

}  // namespace platform
