/*
 * Validates the home feed document and writes out only what passes. parse_feed checks the size,
 * the JSON, the version and the slides list. It then runs validate_slide and validate_event
 * through take_entries over bounded prefixes of the two lists. Each validator builds its record
 * only from values that passed the text rule and the checks for their kind: game codes, link
 * targets, dates, art addresses and percents. A failed required part drops the entry, while a
 * failed optional part is simply left empty. The to_json overloads turn these records back into
 * JSON.
 */
#include "platform/home_feed.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "build_config.hpp"
#include "core/text.hpp"
#include "core/url.hpp"

namespace platform {

namespace {

// Of two equal keys in one object the later counts.
const core::JsonNode* member(const core::JsonNode& object, std::string_view key) {
  if (object.type != core::JsonType::object) return nullptr;
  // Searches from the last member backwards, so a key repeated in one object resolves to its final
  // value.
  for (auto it = object.members.rbegin(); it != object.members.rend(); ++it)
    if (it->key == key) return &it->value;
  return nullptr;
}

// A linear search; the lists it is used with hold at most six names.
template <std::size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// studio is a feed game but not a playable one: a slide's game or an event's accent may be studio,
// but no play, update or install link may target it.
constexpr std::array<std::string_view, 6> feed_games = {"bg", "lr", "kw", "qhr", "swd", "studio"};
constexpr std::array<std::string_view, 5> playable_games = {"bg", "lr", "kw", "qhr", "swd"};
// These are names after "bundled:" in an art value, not game codes: alpha is allowed here though
// it is no feed game, and kw is not.
constexpr std::array<std::string_view, 5> bundled_pictures = {"bg", "lr", "qhr", "swd", "alpha"};
constexpr std::array<std::string_view, 5> slide_kinds = {"release", "update", "free", "pack", "news"};
constexpr std::array<std::string_view, 3> event_kinds = {"countdown", "offer", "free"};

constexpr std::size_t max_slides = 12;
// Counts entries looked at, invalid ones included: if the first 24 slide entries are all invalid,
// no slide is taken even when valid ones follow.
constexpr std::size_t max_slide_entries = 24;  // looked at, valid or not
constexpr std::size_t max_events = 4;
constexpr std::size_t max_event_entries = 8;

// The text rule: the member is a JSON string, not blank, at most `limit` code points as written
// (blanks included), without "<" or ">". Gives the string unchanged.
std::optional<std::string> text(const core::JsonNode& object, std::string_view key, std::size_t limit) {
  const core::JsonNode* value = member(object, key);
  if (!value || value->type != core::JsonType::string) return std::nullopt;
  const std::string& written = value->string;
  if (core::is_blank(written) || core::code_point_count(written) > limit) return std::nullopt;
  if (written.find_first_of("<>") != std::string::npos) return std::nullopt;
  return written;
}

// A date-like text within the text rule's limit.
std::optional<std::string> date_text(const core::JsonNode& object, std::string_view key) {
  // The 40 code points come from the text rule; date_like then needs only the first ten to be
  // shaped like a date, so a trailing time may follow.
  auto value = text(object, key, 40);
  if (!value || !date_like(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> art_text(const core::JsonNode& object) {
  auto value = text(object, "art", 300);
  if (!value || !art_value_ok(*value)) return std::nullopt;
  return value;
}

// Negative values arrive as signed_integer. Unsigned ones are taken up to the int64 maximum, and
// anything larger gives nullopt, which drops the slide.
std::optional<std::int64_t> signed_integer(const core::JsonNode* value) {
  if (!value) return std::nullopt;
  if (value->type == core::JsonType::signed_integer) return value->signed_integer;
  if (value->type == core::JsonType::unsigned_integer &&
      value->unsigned_integer <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(value->unsigned_integer);
  return std::nullopt;
}

std::optional<std::uint8_t> percent(const core::JsonNode* value) {
  // Only the unsigned integer type from 0 to 100 passes: 101, a negative number or any non-integer
  // type fails.
  if (!value || value->type != core::JsonType::unsigned_integer || value->unsigned_integer > 100) return std::nullopt;
  return static_cast<std::uint8_t>(value->unsigned_integer);
}

// Present and valid, or left out; an invalid optional part never costs the entry.
template <class Validate>
auto optional_part(const core::JsonNode& object, std::string_view key, Validate validate) {
  const core::JsonNode* value = member(object, key);
  // A present but invalid part gives nullopt just like an absent one, so the entry keeps its
  // required fields either way.
  return value ? validate(*value) : std::nullopt;
}

void put(core::Json& object, std::string_view key, const std::optional<std::string>& value) {
  // An absent value writes nothing, so the key is missing from the output instead of being null.
  if (value) object[std::string(key)] = *value;
}

template <class Record>
void put(core::Json& object, std::string_view key, const std::optional<Record>& value) {
  // Uses the to_json overload for Record, which covers Link, SlideAction and Focus.
  if (value) object[std::string(key)] = to_json(*value);
}

// Appends what `validate` accepts from the first `max_entries` entries, until `max_taken` are
// taken; a valid entry whose id was taken before is dropped.
template <class Record, class Validate>
std::vector<Record> take_entries(const core::JsonNode& list, std::size_t max_entries, std::size_t max_taken,
                                 Validate validate) {
  std::vector<Record> taken;
  const std::size_t looked_at = std::min(list.items.size(), max_entries);
  // Stops at whichever comes first, the end of the looked-at prefix or max_taken records.
  for (std::size_t i = 0; i < looked_at && taken.size() < max_taken; ++i) {
    std::optional<Record> entry = validate(list.items[i]);
    if (!entry) continue;
    // Only records already taken are compared. With ids a, a, b all valid, the result is the first
    // a and then b. An invalid entry with id x does not block a later valid x.
    const bool repeated = std::any_of(taken.begin(), taken.end(), [&](const Record& r) { return r.id == entry->id; });
    if (!repeated) taken.push_back(std::move(*entry));
  }
  return taken;
}

}  // namespace

core::Json to_json(const Link& link) {
  // type and target are always written because link_parts required both.
  core::Json object{{"type", link.type}, {"target", link.target}};
  put(object, "label", link.label);
  return object;
}

core::Json to_json(const SlideAction& action) {
  core::Json object{{"type", action.type}, {"target", action.target}};
  put(object, "label", action.label);
  put(object, "fallback", action.fallback);
  return object;
}

core::Json to_json(const Focus& focus) { return core::Json{{"x", focus.x}, {"y", focus.y}}; }

core::Json to_json(const Slide& slide) {
  core::Json object{{"id", slide.id},
                    {"kind", slide.kind},
                    {"game", slide.game},
                    {"headline", slide.headline},
                    {"line", slide.line},
                    {"art", slide.art},
                    {"action", to_json(slide.action)},
                    {"starts", slide.starts},
                    {"ends", slide.ends},
                    {"priority", slide.priority}};
  put(object, "kicker", slide.kicker);
  put(object, "badge", slide.badge);
  put(object, "tile", slide.tile);
  put(object, "focus", slide.focus);
  put(object, "secondary", slide.secondary);
  put(object, "replacedBy", slide.replaced_by);
  return object;
}

core::Json to_json(const Event& event) {
  core::Json object{{"id", event.id},     {"kind", event.kind},          {"headline", event.headline},
                    {"line", event.line}, {"startsAt", event.starts_at}, {"endsAt", event.ends_at}};
  put(object, "target", event.target);
  put(object, "kicker", event.kicker);
  put(object, "action", event.action);
  put(object, "secondary", event.secondary);
  // art and accent are required in every event, so they are written directly rather than through
  // put.
  object["art"] = event.art;
  object["accent"] = event.accent;
  put(object, "focus", event.focus);
  return object;
}

core::Json to_json(const HomeFeed& feed) {
  core::Json slides = core::Json::array();
  for (const Slide& slide : feed.slides) slides.push_back(to_json(slide));
  core::Json events = core::Json::array();
  for (const Event& event : feed.events) events.push_back(to_json(event));
  // version is written as feed.version, which parse_feed leaves at its default of 1.
  return core::Json{{"version", feed.version}, {"slides", std::move(slides)}, {"events", std::move(events)}};
}

bool date_like(std::string_view text) {
  // Only the first ten bytes are checked: "2025-01-31T10:00Z" passes, and so does "0000-00-00",
  // since digits are not range-checked.
  if (text.size() < 10) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    const bool dash_place = i == 4 || i == 7;
    if (dash_place ? text[i] != '-' : !core::is_ascii_digit(text[i])) return false;
  }
  return true;
}

bool art_value_ok(std::string_view text) {
  if (text == "bundled") return true;
  // substr(8) drops "bundled:", so "bundled:alpha" passes while "bundled:kw" and a bare "bundled:"
  // fail.
  if (text.starts_with("bundled:")) return is_one_of(text.substr(8), bundled_pictures);
  const auto url = core::parse_absolute_url(text);
  if (!url || url->scheme != "https" || url->has_credentials()) return false;
  const std::string_view platform = build_config::platform_host;
  // The host must match exactly, so only the platform host itself or its "assets." subdomain
  // passes; any other subdomain fails.
  return url->host == platform || url->host == "assets." + std::string(platform);
}

bool is_site_path(std::string_view text) {
  // The ".." test covers the whole text, so "/a..b" fails as well. The character set leaves out
  // "?", "#", "%" and ":", so no query, fragment or percent-escape can pass.
  if (!text.starts_with('/') || text.starts_with("//") || text.find("..") != std::string_view::npos) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return core::is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
  });
}

namespace {

// bg, lr, kw, qhr, swd or studio.
bool is_feed_game(std::string_view code) { return is_one_of(code, feed_games); }

// The part shared by Link and SlideAction, checked once in link_parts.
struct LinkParts {
  std::string type;
  std::string target;
};

// `type` (16) and `target` (200) by the text rule; the target must suit the type: a game code
// other than studio for play, update and install, a site path for news and store.
std::optional<LinkParts> link_parts(const core::JsonNode& value) {
  auto type = text(value, "type", 16);
  auto target = text(value, "target", 200);
  if (!type || !target) return std::nullopt;
  // A type outside the five handled here fails the whole link, even with a valid target.
  if (*type == "play" || *type == "update" || *type == "install") {
    if (!is_one_of(*target, playable_games)) return std::nullopt;
  } else if (*type == "news" || *type == "store") {
    if (!is_site_path(*target)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return LinkParts{std::move(*type), std::move(*target)};
}

std::optional<Link> validate_link(const core::JsonNode& value) {
  auto parts = link_parts(value);
  if (!parts) return std::nullopt;
  // A label that breaks the text rule is just left absent; the link stays.
  return Link{std::move(parts->type), std::move(parts->target), text(value, "label", 28)};
}

// An invalid label or fallback is dropped alone; the action stays.
std::optional<SlideAction> validate_action(const core::JsonNode& value) {
  auto parts = link_parts(value);
  if (!parts) return std::nullopt;
  return SlideAction{std::move(parts->type), std::move(parts->target), text(value, "label", 28),
                     optional_part(value, "fallback", validate_link)};
}

// The `focus` member of a slide or event: integers 0 to 100 for both x and y.
std::optional<Focus> validate_focus(const core::JsonNode& entry) {
  const core::JsonNode* focus = member(entry, "focus");
  if (!focus || focus->type != core::JsonType::object) return std::nullopt;
  // Both coordinates are required; focus {"x": 50} alone gives no focus at all.
  const auto x = percent(member(*focus, "x"));
  const auto y = percent(member(*focus, "y"));
  if (!x || !y) return std::nullopt;
  return Focus{*x, *y};
}

std::optional<Slide> validate_slide(const core::JsonNode& value) {
  auto id = text(value, "id", 80);
  auto kind = text(value, "kind", 16);
  auto game = text(value, "game", 16);
  // The id, kind and game are checked before anything else. These are the fields by which an entry
  // is recognised at all.
  if (!id || !kind || !game) return std::nullopt;
  if (!is_one_of(*kind, slide_kinds) || !is_feed_game(*game)) return std::nullopt;
  // Update slides are a kind the platform may publish, but the launcher shows its own.
  if (*kind == "update") return std::nullopt;
  auto headline = text(value, "headline", 70);
  auto line = text(value, "line", 130);
  auto art = art_text(value);
  if (!headline || !line || !art) return std::nullopt;
  const core::JsonNode* action_member = member(value, "action");
  // A slide needs an action; a missing or invalid one drops the slide, while for events an action
  // is optional.
  auto action = action_member ? validate_action(*action_member) : std::nullopt;
  if (!action) return std::nullopt;
  auto starts = date_text(value, "starts");
  auto ends = date_text(value, "ends");
  if (!starts || !ends) return std::nullopt;
  // A priority is required and must fit an int64; a missing one drops the slide.
  const auto priority = signed_integer(member(value, "priority"));
  if (!priority) return std::nullopt;

  Slide slide;
  slide.id = std::move(*id);
  slide.kind = std::move(*kind);
  slide.game = std::move(*game);
  slide.headline = std::move(*headline);
  slide.line = std::move(*line);
  slide.art = std::move(*art);
  slide.action = std::move(*action);
  slide.starts = std::move(*starts);
  slide.ends = std::move(*ends);
  slide.priority = *priority;
  // Optional parts come after all required checks. Each one is kept only if it passes its own
  // rule.
  slide.kicker = text(value, "kicker", 28);
  slide.badge = text(value, "badge", 10);
  slide.tile = text(value, "tile", 44);
  slide.focus = validate_focus(value);
  slide.secondary = optional_part(value, "secondary", validate_link);
  slide.replaced_by = text(value, "replacedBy", 80);
  return slide;
}

std::optional<Event> validate_event(const core::JsonNode& value) {
  auto id = text(value, "id", 80);
  auto kind = text(value, "kind", 16);
  if (!id || !kind || !is_one_of(*kind, event_kinds)) return std::nullopt;
  auto accent = text(value, "accent", 16);
  // accent must be a feed game code, studio included; a missing accent drops the event.
  if (!accent || !is_feed_game(*accent)) return std::nullopt;
  auto headline = text(value, "headline", 70);
  auto line = text(value, "line", 130);
  auto art = art_text(value);
  if (!headline || !line || !art) return std::nullopt;
  auto starts_at = date_text(value, "startsAt");
  auto ends_at = date_text(value, "endsAt");
  if (!starts_at || !ends_at) return std::nullopt;
  // A target that is no text counts as none; a text that is no date spoils the event.
  auto target = text(value, "target", 40);
  if (target && !date_like(*target)) return std::nullopt;
  // A countdown without a date target is dropped. An offer or free event may have none.
  if (*kind == "countdown" && !target) return std::nullopt;

  Event event;
  event.id = std::move(*id);
  event.kind = std::move(*kind);
  event.headline = std::move(*headline);
  event.line = std::move(*line);
  event.starts_at = std::move(*starts_at);
  event.ends_at = std::move(*ends_at);
  event.target = std::move(target);
  event.kicker = text(value, "kicker", 28);
  // Unlike a slide, an event keeps going when its action is missing or invalid.
  event.action = optional_part(value, "action", validate_action);
  event.secondary = optional_part(value, "secondary", validate_link);
  event.art = std::move(*art);
  event.accent = std::move(*accent);
  event.focus = validate_focus(value);
  return event;
}

}  // namespace

core::Result<HomeFeed> parse_feed(std::string_view bytes) {
  // The size is checked before parsing. fetch_home_feed separately caps the download one byte
  // above this limit.
  if (bytes.size() > max_feed_bytes) return core::fail("The home feed is too large.");
  const auto document = core::parse_json_tree(bytes);
  if (!document) return core::fail("The home feed is not valid JSON: " + document.error());
  const core::JsonNode* version = member(*document, "version");
  // The version must be the unsigned integer 1; any other type or value fails the whole document.
  if (!version || version->type != core::JsonType::unsigned_integer || version->unsigned_integer != 1)
    return core::fail("The home feed has an unsupported version.");
  const core::JsonNode* slides = member(*document, "slides");
  if (!slides || slides->type != core::JsonType::array) return core::fail("The home feed has no slides list.");

  HomeFeed feed;
  feed.slides = take_entries<Slide>(*slides, max_slide_entries, max_slides, validate_slide);
  // The events list is optional: if it is missing or is not an array, events stay empty and the
  // parse does not fail.
  if (const core::JsonNode* events = member(*document, "events"); events && events->type == core::JsonType::array)
    feed.events = take_entries<Event>(*events, max_event_entries, max_events, validate_event);
  return feed;
}

}  // namespace platform
