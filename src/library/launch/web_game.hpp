// Browser games in a window of their own, next to the launcher window, counted as play time
// while the window is open. At most one window per product.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/host.hpp"

namespace library {

inline constexpr std::string_view game_window_prefix = "game-";

// The first 120 characters of the title as given, or "Rozavudi" when those are blank.
std::string web_game_title(std::string_view title);

// The `open_web_game` command (main thread): opens the game's window or brings the open one
// forward.
core::Result<void> open_web_game(const desktop::AppHandle& app, std::string_view product_id, std::string_view url,
                                 std::string_view title);

}  // namespace library
