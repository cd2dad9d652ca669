// Opening an allowed page in the player's browser.
#pragma once

#include <string_view>

#include "core/result.hpp"

namespace platform {

// Checks the address against the web hosts, then hands its normalised form to the desktop's
// default handler without waiting for it. A browser that fails later is never reported.
core::Result<void> open_external(std::string_view url);

}  // namespace platform
