// The home feed's format and its validation. The document is judged strictly as a whole and
// leniently per entry: an entry or an optional part that breaks a rule is left out without a
// word. Everything the page receives has passed these rules and is re-written here; none of the
// document's own text is passed through. Texts stay data: "<" and ">" are refused outright.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"

namespace platform {

inline constexpr std::size_t max_feed_bytes = 262'144;

// A secondary link, or the fallback of an action.
struct Link {
  std::string type;
  std::string target;
  std::optional<std::string> label;
};

struct SlideAction {
  std::string type;
  std::string target;
  std::optional<std::string> label;
  std::optional<Link> fallback;
};

// The point of a picture that must stay visible, in percent of its width and height.
struct Focus {
  std::uint8_t x = 0;
  std::uint8_t y = 0;
};

struct Slide {
  std::string id;
  std::string kind;  // release, free, pack or news
  std::string game;  // a feed game code
  std::string headline;
  std::string line;
  std::string art;
  SlideAction action;
  std::string starts;
  std::string ends;
  std::int64_t priority = 0;
  std::optional<std::string> kicker;
  std::optional<std::string> badge;
  std::optional<std::string> tile;
  std::optional<Focus> focus;
  std::optional<Link> secondary;
  std::optional<std::string> replaced_by;
};

struct Event {
  std::string id;
  std::string kind;  // countdown, offer or free
  std::string headline;
  std::string line;
  std::string starts_at;
  std::string ends_at;
  std::optional<std::string> target;  // always there for a countdown
  std::optional<std::string> kicker;
  std::optional<SlideAction> action;
  std::optional<Link> secondary;
  std::string art;
  std::string accent;  // a feed game code, studio included
  std::optional<Focus> focus;
};

struct HomeFeed {
  std::uint32_t version = 1;
  std::vector<Slide> slides;
  std::vector<Event> events;
};

// Writer order; an absent optional field is left out, never written as null.
core::Json to_json(const Link& link);
core::Json to_json(const SlideAction& action);
core::Json to_json(const Focus& focus);
core::Json to_json(const Slide& slide);
core::Json to_json(const Event& event);
core::Json to_json(const HomeFeed& feed);

// At least ten bytes, the first ten shaped like 2025-01-31 (digits are not range-checked).
bool date_like(std::string_view text);
// "bundled", "bundled:" + a built-in picture name, or an https picture on the platform host or
// its "assets." subdomain, without credentials.
bool art_value_ok(std::string_view text);
// A path on the platform's site: "/" first but not "//", no "..", only letters, digits and
// "-._~/".
bool is_site_path(std::string_view text);

// The whole document: too large, not JSON, another version or no slide list fail; the first 24
// slide entries give at most 12 slides and the first 8 event entries at most 4 events, the
// first valid entry with an id winning.
core::Result<HomeFeed> parse_feed(std::string_view bytes);

}  // namespace platform
