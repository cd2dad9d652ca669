// Commands that read the player's own data answer only the launcher window, never a game window.
#pragma once

#include <string_view>

#include "core/result.hpp"

namespace library {

core::Result<void> require_launcher_window(std::string_view window_label);

}  // namespace library
