// The launch handoff: a one-time code that the platform issues for the signed-in player and the
// launcher passes to the game in its environment. The code is never stored, shown or logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/host.hpp"

namespace library {

struct HandoffOutcome {
  bool requested = false;           // the launch named a handoff client id
  std::optional<std::string> code;  // only when the platform gave one
};

inline constexpr std::size_t max_handoff_code_bytes = 512;

// The trimmed `code` of the platform's answer, 1 to 512 bytes; none for anything else.
std::optional<std::string> parse_handoff_code(std::string_view bytes);

// Asks the platform for a code for this client id. Never fails: without a session, an answer or
// a code, the game starts without one.
HandoffOutcome request_handoff(const desktop::Host& app, std::string_view client_id);

}  // namespace library
