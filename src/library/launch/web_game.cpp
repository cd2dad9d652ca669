#include "library/launch/web_game.hpp"

#include <memory>

#include "core/text.hpp"
#include "library/play/activity.hpp"
#include "library/play/activity_key.hpp"
#include "platform/platform_address.hpp"

namespace library {

namespace {

constexpr std::size_t max_title_characters = 120;

}  // namespace

std::string web_game_title(std::string_view title) {
  const std::string_view shown = core::first_code_points(title, max_title_characters);
  if (core::is_blank(shown)) return "Rozavudi";
  return std::string(shown);
}

namespace {

// Begins the play session of the product's activity key and ends it when the window is
// destroyed.
void watch_window(const desktop::AppHandle& app, std::string_view product_id, std::string_view window_label) {
  std::string key = activity_key(product_id);
  activity::start(*app, key);
  // A weak handle: the window's handler lives inside the application and must not keep it alive.
  app->windows().on_destroyed(window_label, [weak = std::weak_ptr<desktop::Host>(app), key = std::move(key)] {
    if (const auto kept = weak.lock()) activity::finish(*kept, key);
  });
}

}  // namespace

core::Result<void> open_web_game(const desktop::AppHandle& app, std::string_view product_id, std::string_view url,
                                 std::string_view title) {
  if (!core::is_valid_product_id(product_id)) return core::fail("Invalid product id.");
  const core::Url address = TRY(platform::validate_url(url, platform::WEB_HOSTS));
  const std::string label = std::string(game_window_prefix) + std::string(product_id);

  desktop::Windows& windows = app->windows();
  if (windows.exists(label)) {
    // The open window keeps its page and title, and no second session begins.
    windows.show(label);
    windows.focus(label);
    return {};
  }

  const desktop::WindowSpec spec{.label = label,
                                 .url = address.text,
                                 .external = true,
                                 .title = web_game_title(title),
                                 .width = 1280,
                                 .height = 800,
                                 .min_width = 900,
                                 .min_height = 600,
                                 .center = true};
  if (auto created = windows.create(spec); !created)
    return core::fail("Could not open the game window: " + created.error());
  watch_window(app, product_id, label);
  return {};
}

}  // namespace library
