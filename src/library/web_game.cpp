/*
 * Opens a game page in a window of its own, labelled by product id, and ties the play session to
 * that window. The session starts once the window is made and finishes when it is destroyed. A
 * second open for the same product shows and focuses the existing window instead.
 */
#include "library/web_game.hpp"

#include <memory>

#include "core/text.hpp"
#include "library/activity.hpp"
#include "library/activity_key.hpp"
#include "platform/platform_address.hpp"

namespace {

constexpr std::size_t max_title_characters = 120;

}  // namespace

std::string web_game_title(std::string_view title) {
  // The title is first cut to 120 code points; a blank result falls back to a fixed name.
  const std::string_view shown = first_code_points(title, max_title_characters);
  if (is_blank(shown)) return "Rozavudi";
  return std::string(shown);
}

Result<void> open_web_game(const AppHandle& app, std::string_view product_id, std::string_view url,
                           std::string_view title) {
  if (!is_valid_product_id(product_id)) return fail("Invalid product id.");
  const Url address = TRY(validate_url(url, WEB_HOSTS));
  // One label per product, so this label is what finds an already open window.
  const std::string label = std::string(game_window_prefix) + std::string(product_id);

  Windows& windows = app->windows();
  if (windows.exists(label)) {
    // The open window keeps its page and title, and no second session begins.
    windows.show(label);
    windows.focus(label);
    return {};
  }

  const WindowSpec spec{.label = label,
                        .url = address.text,
                        .external = true,
                        .title = web_game_title(title),
                        .width = 1280,
                        .height = 800,
                        .min_width = 900,
                        .min_height = 600,
                        .center = true};
  if (auto created = windows.create(spec); !created)
    return fail("Could not open the game window: " + created.error());
  // Watching begins only after creation succeeded, so a failed window leaves no session running.
  watch_window(app, product_id, label);
  return {};
}

void watch_window(const AppHandle& app, std::string_view product_id, std::string_view window_label) {
  std::string key = activity::activity_key(product_id);
  activity::start(*app, key);
  // A weak handle: the window's handler lives inside the application and must not keep it alive.
  app->windows().on_destroyed(window_label, [weak = std::weak_ptr<Host>(app), key = std::move(key)] {
    // If the application is already gone when the window closes, the session is not finished.
    if (const auto kept = weak.lock()) activity::finish(*kept, key);
  });
}
