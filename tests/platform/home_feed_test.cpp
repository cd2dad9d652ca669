/*
 * Tests the home feed parser and writer through parse_feed and to_json. A document is built as
 * Json, changed by small Change functions, written as text and parsed; the surviving slides and
 * events are then counted or written back as JSON text. A fault in a required member drops the
 * whole entry, a fault in an optional member drops only that member, and only document-level
 * faults (size, JSON syntax, version, slides list) fail the parse with a sentence. Further tests
 * pin the entry caps, duplicate ids, the order members are written in, and the rules date_like,
 * is_site_path and art_value_ok.
 */
#include "platform/home_feed.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "build_config.hpp"

using namespace core;
using namespace platform;

namespace {

const std::string platform(build_config::platform_host);

// Builds length-limit values; because limits are counted in characters, repeat of the two-byte é
// 70 times gives 140 bytes but 70 characters.
std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// A slide that passes every rule; each table row changes one member of it, so a dropped entry
// points at that single change.
Json valid_slide(const std::string& id = "s1") {
  return Json{{"id", id},
              {"kind", "release"},
              {"game", "qhr"},
              {"headline", "Rarod Aruruz 1.4"},
              {"line", "New maps and a faster start."},
              {"art", "bundled:qhr"},
              {"action", {{"type", "play"}, {"target", "qhr"}}},
              {"starts", "2025-05-01T00:00:00Z"},
              {"ends", "2025-06-01"},
              {"priority", 10}};
}

// A countdown event that passes every rule; countdown is the kind whose target must be a date-like
// text, which offer and free do not require.
Json valid_event(const std::string& id = "e1") {
  return Json{{"id", id},
              {"kind", "countdown"},
              {"accent", "swd"},
              {"headline", "Launch day"},
              {"line", "Counting down."},
              {"art", "bundled"},
              {"startsAt", "2025-05-01"},
              {"endsAt", "2025-05-20"},
              {"target", "2025-05-20T18:00:00Z"}};
}

// Goes through the text form so parse_feed sees the same bytes a served document would hold.
Result<platform::HomeFeed> parse(const Json& document) { return platform::parse_feed(to_json_text(document)); }

// With events null the member is left out, which the whole-document rows show is read as an empty
// events list.
Json feed_of(Json slides, Json events = nullptr) {
  Json document{{"version", 1}, {"slides", std::move(slides)}};
  if (!events.is_null()) document["events"] = std::move(events);
  return document;
}

using Change = std::function<void(Json&)>;

// Each Change captures its arguments by value, so a table of them can be built once and applied to
// a fresh copy per row.
Change set(std::string key, Json value) {
  return [key, value](Json& entry) { entry[key] = value; };
}
Change erase(std::string key) {
  return [key](Json& entry) { entry.erase(key); };
}
// Applies first, then second, to one entry; used where one rule depends on another member, such as
// an event's kind and its target.
Change both(Change first, Change second) {
  return [first, second](Json& entry) {
    first(entry);
    second(entry);
  };
}
// Swaps the whole entry, for example for a list or a bare text, to show a non-object entry is
// skipped while the parse still succeeds.
Change replace_with(Json value) {
  return [value](Json& entry) { entry = value; };
}

Json link(std::string type, std::string target) {
  return Json{{"type", std::move(type)}, {"target", std::move(target)}};
}

// Changes one member inside a nested object such as action and keeps that object's other members.
Change set_in(std::string outer, std::string key, Json value) {
  return [outer, key, value](Json& entry) { entry[outer][key] = value; };
}

// One table row: a name for the failure message, the change made to a valid entry, and whether the
// entry must survive it.
struct EntryRow {
  const char* what;
  Change change;
  bool kept;
};

TEST(HomeFeedSlides, KeepOnlyEntriesThatPassEveryRule) {
  const EntryRow rows[] = {
      {"as given", [](Json&) {}, true},
      {"id missing", erase("id"), false},
      {"id a number", set("id", 5), false},
      {"id blank", set("id", " \t "), false},
      {"id of 80", set("id", repeat("i", 80)), true},
      {"id of 81", set("id", repeat("i", 81)), false},
      {"id with <", set("id", "a<b"), false},
      {"kind free", set("kind", "free"), true},
      {"kind pack", set("kind", "pack"), true},
      {"kind news", set("kind", "news"), true},
      {"kind update", set("kind", "update"), false},
      {"kind promo", set("kind", "promo"), false},
      {"kind Release", set("kind", "Release"), false},
      {"game studio", set("game", "studio"), true},
      {"game kw", set("game", "kw"), true},
      {"game unknown", set("game", "xx"), false},
      {"game in capitals", set("game", "BG"), false},
      {"headline of 70 accented letters", set("headline", repeat("é", 70)), true},
      {"headline of 71 characters", set("headline", repeat("é", 70) + "!"), false},
      {"headline with <", set("headline", "1 < 2"), false},
      {"headline with >", set("headline", "2 > 1"), false},
      {"headline of blanks", set("headline", "   "), false},
      {"headline of Unicode blanks", set("headline", "\u3000\u00a0"), false},
      {"headline empty", set("headline", ""), false},
      {"headline of 66 letters and 4 blanks", set("headline", "  " + repeat("a", 66) + "  "), true},
      {"headline of 67 letters and 4 blanks", set("headline", "  " + repeat("a", 67) + "  "), false},
      {"headline null", set("headline", nullptr), false},
      {"line of 130", set("line", repeat("l", 130)), true},
      {"line of 131", set("line", repeat("l", 131)), false},
      {"line missing", erase("line"), false},
      {"art bundled", set("art", "bundled"), true},
      {"art bundled alpha", set("art", "bundled:alpha"), true},
      {"art bundled bg", set("art", "bundled:bg"), true},
      {"art bundled kw", set("art", "bundled:kw"), false},
      {"art bundled studio", set("art", "bundled:studio"), false},
      {"art bundled nothing", set("art", "bundled:"), false},
      {"art bundled in capitals", set("art", "Bundled"), false},
      {"art on the assets host", set("art", "https://assets." + platform + "/a/b.png?w=2#x"), true},
      {"art on the platform host", set("art", "https://" + platform + "/b.png"), true},
      {"art on the assets host in capitals", set("art", "HTTPS://ASSETS." + platform + "/b.png"), true},
      {"art on another subdomain", set("art", "https://cdn." + platform + "/b.png"), false},
      {"art on a deeper subdomain", set("art", "https://x.assets." + platform + "/b.png"), false},
      {"art over http", set("art", "http://assets." + platform + "/b.png"), false},
      {"art with a user", set("art", "https://me@assets." + platform + "/b.png"), false},
      {"art on a look-alike host", set("art", "https://assets." + platform + ".evil.example/b.png"), false},
      {"art relative", set("art", "/b.png"), false},
      {"art of 301", set("art", "https://" + platform + "/" + repeat("a", 301 - 9 - platform.size())), false},
      {"art of 300", set("art", "https://" + platform + "/" + repeat("a", 300 - 9 - platform.size())), true},
      {"action missing", erase("action"), false},
      {"action a text", set("action", "play"), false},
      {"action play studio", set_in("action", "target", "studio"), false},
      {"action update lr", set("action", link("update", "lr")), true},
      {"action install swd", set("action", link("install", "swd")), true},
      {"action Play", set_in("action", "type", "Play"), false},
      {"action open", set_in("action", "type", "open"), false},
      {"action store /", set("action", link("store", "/")), true},
      {"action news path", set("action", link("news", "/news/2025-05_a~b.c")), true},
      {"action store with a query", set("action", link("store", "/store?x=1")), false},
      {"action store with a fragment", set("action", link("store", "/s#x")), false},
      {"action store //", set("action", link("store", "//evil.example/")), false},
      {"action store ..", set("action", link("store", "/a/../b")), false},
      {"action store with an escape", set("action", link("store", "/a%20b")), false},
      {"action store relative", set("action", link("store", "store")), false},
      {"action store absolute", set("action", link("store", "https://" + platform + "/store")), false},
      {"action store of 201", set("action", link("store", "/" + repeat("a", 200))), false},
      {"action store of 200", set("action", link("store", "/" + repeat("a", 199))), true},
      {"starts plain date", set("starts", "2025-05-01"), true},
      {"starts month 99 day 99", set("starts", "2025-99-99"), true},
      {"starts with anything after", set("starts", "2025-05-01 whenever"), true},
      {"starts one-digit month", set("starts", "2025-5-01"), false},
      {"starts nine bytes", set("starts", "2025-05-0"), false},
      {"starts with slashes", set("starts", "2025/05/01"), false},
      {"starts a word", set("starts", "tomorrow!!"), false},
      {"starts of 41", set("starts", "2025-05-01" + repeat("x", 31)), false},
      {"starts a number", set("starts", 20250501), false},
      {"ends missing", erase("ends"), false},
      {"ends with full-width digits", set("ends", "\uff12\uff10\uff12\uff15-05-01"), false},
      {"priority -5", set("priority", -5), true},
      {"priority largest", set("priority", INT64_MAX), true},
      {"priority smallest", set("priority", INT64_MIN), true},
      {"priority 2^63", set("priority", 9223372036854775808ULL), false},
      {"priority 2.5", set("priority", 2.5), false},
      {"priority 1.0", set("priority", 1.0), false},
      {"priority a text", set("priority", "5"), false},
      {"priority missing", erase("priority"), false},
      {"not an object", replace_with(Json::array({"s1", "release"})), false},
  };
  // Other rows show lowercase-only sets for kind, game and the bundled art name; art as https only
  // on the platform host or its assets subdomain; a play action refusing target studio though
  // studio is a valid game; dates judged by shape, not value; and priority as a signed 64-bit
  // integer, where 2^63 and any floating value, even 1.0, drop the slide.
  for (const EntryRow& row : rows) {
    // A fresh valid slide per row keeps changes from piling up.
    Json slide = valid_slide();
    row.change(slide);
    const auto feed = parse(feed_of(Json::array({slide})));
    ASSERT_TRUE(feed) << row.what << ": " << feed.error();
    // The slide is written back in the message so a wrong verdict shows the exact input.
    EXPECT_EQ(feed->slides.size(), row.kept ? 1u : 0u) << row.what << ": " << to_json_text(slide);
  }
}

// Priority is spliced in as raw text, since a Json value cannot keep how a number was spelled: -0
// is an integer and kept, while an exponent, a fraction or a value past the int64 range drops the
// slide.
TEST(HomeFeedSlides, PriorityAsWrittenInTheDocument) {
  struct Row {
    const char* written;
    bool kept;
  };
  const Row rows[] = {
      {"-5", true},  {"1e2", false},  {"9223372036854775808", false}, {"-9223372036854775809", false},
      {"-0", true},  {"-0.0", false}, {"-0e0", false}};
  for (const Row& row : rows) {
    std::string document = to_json_text(feed_of(Json::array({valid_slide()})));
    // The compact text holds "priority":10, so find lands on its opening quote; adding 11, the
    // length of "priority":, reaches the two digits 10, which the replace swaps for the row's
    // text.
    document.replace(document.find("\"priority\":10") + 11, 2, row.written);
    const auto feed = platform::parse_feed(document);
    ASSERT_TRUE(feed) << feed.error();
    EXPECT_EQ(feed->slides.size(), row.kept ? 1u : 0u) << row.written;
  }
}

// The same raw-text splice for focus: -0 reads as the integer 0 and keeps focus, while a fraction
// or an exponent on either coordinate drops focus but never the slide.
TEST(HomeFeedSlides, FocusAsWrittenInTheDocument) {
  struct Row {
    const char* written;
    bool kept;
  };
  const Row rows[] = {{R"({"x":-0,"y":100})", true}, {R"({"x":-0.0,"y":1})", false}, {R"({"x":1,"y":-0e0})", false}};
  for (const Row& row : rows) {
    Json slide = valid_slide();
    slide["focus"] = Json{{"x", 7}, {"y", 7}};
    std::string document = to_json_text(feed_of(Json::array({slide})));
    // 13 is the length of the placeholder text {"x":7,"y":7} being replaced.
    document.replace(document.find(R"({"x":7,"y":7})"), 13, row.written);
    const auto feed = platform::parse_feed(document);
    ASSERT_TRUE(feed) << feed.error();
    ASSERT_EQ(feed->slides.size(), 1u) << row.written;
    EXPECT_EQ(feed->slides[0].focus.has_value(), row.kept) << row.written;
    if (row.kept) {
      // The -0 coordinate comes out as 0.
      EXPECT_EQ(feed->slides[0].focus->x, 0) << row.written;
    }
  }
}

TEST(HomeFeedSlides, DropInvalidOptionalPartsAlone) {
  struct Row {
    const char* what;
    Change change;
    const char* key;  // the member looked at in the reply
    bool present;     // whether it is there
  };
  // Limits here: kicker 28, badge 10 without < or >, tile 44, focus an object with integer x and y
  // from 0 to 100, secondary a valid link with optional label. replacedBy need not name a slide in
  // the feed, but a null or 81-character one is dropped.
  const Row rows[] = {
      {"kicker of 28", set("kicker", repeat("k", 28)), "kicker", true},
      {"kicker of 29", set("kicker", repeat("k", 29)), "kicker", false},
      {"badge of 10", set("badge", repeat("b", 10)), "badge", true},
      {"badge of 11", set("badge", repeat("b", 11)), "badge", false},
      {"badge with >", set("badge", "new>"), "badge", false},
      {"tile of 44", set("tile", repeat("t", 44)), "tile", true},
      {"tile of 45", set("tile", repeat("t", 45)), "tile", false},
      {"focus 100 and 0", set("focus", Json{{"x", 100}, {"y", 0}}), "focus", true},
      {"focus x 101", set("focus", Json{{"x", 101}, {"y", 0}}), "focus", false},
      {"focus negative", set("focus", Json{{"x", -1}, {"y", 0}}), "focus", false},
      {"focus without y", set("focus", Json{{"x", 5}}), "focus", false},
      {"focus fraction", set("focus", Json{{"x", 5}, {"y", 2.5}}), "focus", false},
      {"focus as a list", set("focus", Json::array({5, 5})), "focus", false},
      {"secondary news", set("secondary", Json{{"type", "news"}, {"target", "/news"}, {"label", "Read"}}), "secondary",
       true},
      {"secondary play studio", set("secondary", Json{{"type", "play"}, {"target", "studio"}}), "secondary", false},
      {"replacedBy any id", set("replacedBy", "not-in-this-feed"), "replacedBy", true},
      {"replacedBy of 81", set("replacedBy", repeat("r", 81)), "replacedBy", false},
      {"replacedBy null", set("replacedBy", nullptr), "replacedBy", false},
  };
  for (const Row& row : rows) {
    Json slide = valid_slide();
    row.change(slide);
    const auto feed = parse(feed_of(Json::array({slide})));
    ASSERT_TRUE(feed) << row.what;
    ASSERT_EQ(feed->slides.size(), 1u) << row.what;
    // Presence is read from the written JSON, so a member counts as kept only if to_json writes
    // it.
    EXPECT_EQ(platform::to_json(feed->slides[0]).contains(row.key), row.present) << row.what;
  }
}

// Inside an action, label and fallback are optional too: a 29-character label and a fallback whose
// target has a query each drop alone, and the action keeps its type and target.
TEST(HomeFeedSlides, KeepAnActionWithoutItsInvalidLabelOrFallback) {
  Json slide = valid_slide();
  slide["action"] = {{"type", "install"},
                     {"target", "bg"},
                     {"label", repeat("l", 29)},
                     {"fallback", {{"type", "store"}, {"target", "/store?bad"}}}};
  auto feed = parse(feed_of(Json::array({slide})));
  ASSERT_TRUE(feed && feed->slides.size() == 1);
  EXPECT_EQ(to_json_text(platform::to_json(feed->slides[0].action)), R"({"type":"install","target":"bg"})");

  // Second pass: a valid label and a fallback whose only fault is its label, which drops that
  // label but keeps the fallback link.
  slide["action"]["label"] = "Get it";
  slide["action"]["fallback"] = {{"type", "store"}, {"target", "/store/bg"}, {"label", "<b>"}};
  feed = parse(feed_of(Json::array({slide})));
  ASSERT_TRUE(feed && feed->slides.size() == 1);
  EXPECT_EQ(to_json_text(platform::to_json(feed->slides[0].action)),
            R"({"type":"install","target":"bg","label":"Get it","fallback":{"type":"store","target":"/store/bg"}})");
}

TEST(HomeFeedEvents, KeepOnlyEntriesThatPassEveryRule) {
  // Events share the slide rules for id, headline, line and art and use accent in place of game.
  // Target must be date-like for countdown; for offer it may be missing or blank but a word drops
  // the event, while the free row keeps a target starting with <. Unlike a slide, an event keeps
  // itself when its action play studio fails.
  const EntryRow rows[] = {
      {"as given", [](Json&) {}, true},
      {"kind offer", set("kind", "offer"), true},
      {"kind free", set("kind", "free"), true},
      {"kind sale", set("kind", "sale"), false},
      {"id of 81", set("id", repeat("i", 81)), false},
      {"accent studio", set("accent", "studio"), true},
      {"accent unknown", set("accent", "zz"), false},
      {"accent missing", erase("accent"), false},
      {"headline of 71", set("headline", repeat("h", 71)), false},
      {"line with <", set("line", "<script>"), false},
      {"art bundled kw", set("art", "bundled:kw"), false},
      {"startsAt a word", set("startsAt", "yesterday!"), false},
      {"endsAt missing", erase("endsAt"), false},
      {"countdown without target", erase("target"), false},
      {"countdown with a blank target", set("target", "  "), false},
      {"countdown with a target not a text", set("target", 5), false},
      {"countdown with a word as target", set("target", "launch day"), false},
      {"countdown with a target of 41", set("target", "2025-05-20" + repeat("x", 31)), false},
      {"offer without target", both(set("kind", "offer"), erase("target")), true},
      {"offer with a blank target", both(set("kind", "offer"), set("target", "")), true},
      {"offer with a word as target", both(set("kind", "offer"), set("target", "launch day")), false},
      {"free with a target with <", both(set("kind", "free"), set("target", "<2025-05-20")), true},
      {"action play studio", set("action", Json{{"type", "play"}, {"target", "studio"}}), true},
      {"not an object", replace_with("e1"), false},
  };
  for (const EntryRow& row : rows) {
    Json event = valid_event();
    row.change(event);
    // The event sits beside an empty slides list, since slides must always be a list.
    const auto feed = parse(feed_of(Json::array(), Json::array({event})));
    ASSERT_TRUE(feed) << row.what << ": " << feed.error();
    EXPECT_EQ(feed->events.size(), row.kept ? 1u : 0u) << row.what << ": " << to_json_text(event);
  }
}

// An offer without target and with four faulty optional parts; the expected text keeps only the
// required members and the secondary link without its 29-character label.
TEST(HomeFeedEvents, DropInvalidOptionalPartsAlone) {
  Json event = valid_event();
  event["kind"] = "offer";
  event.erase("target");
  event["kicker"] = repeat("k", 29);
  event["action"] = {{"type", "play"}, {"target", "studio"}};
  event["secondary"] = {{"type", "store"}, {"target", "/store"}, {"label", repeat("l", 29)}};
  event["focus"] = {{"x", 50}, {"y", 101}};
  const auto feed = parse(feed_of(Json::array(), Json::array({event})));
  ASSERT_TRUE(feed && feed->events.size() == 1);
  EXPECT_EQ(to_json_text(platform::to_json(feed->events[0])),
            R"({"id":"e1","kind":"offer","headline":"Launch day","line":"Counting down.","startsAt":"2025-05-01",)"
            R"("endsAt":"2025-05-20","secondary":{"type":"store","target":"/store"},"art":"bundled","accent":"swd"})");
}

// The input lists members in another order and adds unknown members at both levels; the written
// text follows one fixed order and leaves out unknown and absent members. For events, art, accent
// and focus come after the links, unlike slides.
TEST(HomeFeed, WritesFieldsInWriterOrderAndLeavesAbsentOnesOut) {
  Json full_slide = valid_slide();
  full_slide["replacedBy"] = "s2";
  full_slide["secondary"] = {{"label", "Notes"}, {"target", "/news/qhr"}, {"type", "news"}};
  full_slide["focus"] = {{"y", 40}, {"x", 60}};
  full_slide["tile"] = "Tile";
  full_slide["badge"] = "NEW";
  full_slide["kicker"] = "Out now";
  full_slide["unknown"] = "dropped";
  Json full_event = valid_event();
  full_event["focus"] = {{"x", 1}, {"y", 2}};
  full_event["kicker"] = "Soon";
  full_event["action"] = {{"type", "store"},
                          {"target", "/store/swd"},
                          {"label", "Wishlist"},
                          {"fallback", {{"type", "news"}, {"target", "/news"}}}};
  full_event["secondary"] = {{"type", "install"}, {"target", "swd"}};
  const auto feed = parse(Json{{"events", Json::array({full_event})},
                               {"slides", Json::array({full_slide, valid_slide("s3")})},
                               {"version", 1},
                               {"extra", true}});
  ASSERT_TRUE(feed) << feed.error();
  EXPECT_EQ(to_json_text(platform::to_json(*feed)),
            R"({"version":1,"slides":[{"id":"s1","kind":"release","game":"qhr","headline":"Rarod Aruruz 1.4",)"
            R"("line":"New maps and a faster start.","art":"bundled:qhr","action":{"type":"play","target":"qhr"},)"
            R"("starts":"2025-05-01T00:00:00Z","ends":"2025-06-01","priority":10,"kicker":"Out now","badge":"NEW",)"
            R"("tile":"Tile","focus":{"x":60,"y":40},"secondary":{"type":"news","target":"/news/qhr","label":"Notes"},)"
            R"("replacedBy":"s2"},{"id":"s3","kind":"release","game":"qhr","headline":"Rarod Aruruz 1.4",)"
            R"("line":"New maps and a faster start.","art":"bundled:qhr","action":{"type":"play","target":"qhr"},)"
            R"("starts":"2025-05-01T00:00:00Z","ends":"2025-06-01","priority":10}],"events":[{"id":"e1",)"
            R"("kind":"countdown","headline":"Launch day","line":"Counting down.","startsAt":"2025-05-01",)"
            R"("endsAt":"2025-05-20","target":"2025-05-20T18:00:00Z","kicker":"Soon","action":{"type":"store",)"
            R"("target":"/store/swd","label":"Wishlist","fallback":{"type":"news","target":"/news"}},)"
            R"("secondary":{"type":"install","target":"swd"},"art":"bundled","accent":"swd","focus":{"x":1,"y":2}}]})");
  // The plain second slide writes its ten required members and nothing else.
  EXPECT_EQ(platform::to_json(feed->slides[1]).size(), 10u);
}

// Texts are stored without trimming or escaping: end blanks, &, quotes and non-ASCII characters
// come back byte for byte.
TEST(HomeFeed, KeepsTextsAsWritten) {
  Json slide = valid_slide();
  slide["headline"] = "  Two blanks  ";
  slide["line"] = "Tom & Jerry's \"quote\" \u00e9\u4e2d";
  const auto feed = parse(feed_of(Json::array({slide})));
  ASSERT_TRUE(feed && feed->slides.size() == 1);
  EXPECT_EQ(feed->slides[0].headline, "  Two blanks  ");
  EXPECT_EQ(feed->slides[0].line, "Tom & Jerry's \"quote\" \u00e9\u4e2d");
}

// At most 24 entries are looked at and at most 12 kept: of thirty valid slides s0 to s11 survive.
TEST(HomeFeed, TakesAtMostTwelveSlidesOfTheFirstTwentyFour) {
  Json thirty = Json::array();
  for (int i = 0; i < 30; ++i) thirty.push_back(valid_slide("s" + std::to_string(i)));
  auto feed = parse(feed_of(thirty));
  ASSERT_TRUE(feed);
  ASSERT_EQ(feed->slides.size(), 12u);
  EXPECT_EQ(feed->slides.front().id, "s0");
  EXPECT_EQ(feed->slides.back().id, "s11");

  Json late = Json::array();
  // Entries holding only an id fail the required rules yet still use up the 24-entry window, so
  // the five valid slides after them are never reached.
  for (int i = 0; i < 24; ++i) late.push_back(Json{{"id", "bad" + std::to_string(i)}});
  for (int i = 0; i < 5; ++i) late.push_back(valid_slide("s" + std::to_string(i)));
  feed = parse(feed_of(late));
  ASSERT_TRUE(feed);
  EXPECT_TRUE(feed->slides.empty());

  // 23 invalid entries leave room for one more look.
  late.erase(late.begin());
  feed = parse(feed_of(late));
  ASSERT_TRUE(feed);
  ASSERT_EQ(feed->slides.size(), 1u);
  EXPECT_EQ(feed->slides[0].id, "s0");
}

// The first valid entry claims its id and later ones with it are dropped; an invalid entry claims
// nothing, so taken-later is kept from its second, valid entry.
TEST(HomeFeed, TakesTheFirstValidEntryOfEachId) {
  Json first = valid_slide("same");
  first["headline"] = "First";
  Json second = valid_slide("same");
  second["headline"] = "Second";
  Json invalid = valid_slide("taken-later");
  invalid["kind"] = "update";
  Json later = valid_slide("taken-later");
  Json duplicate_events = Json::array({valid_event("e"), valid_event("e"), valid_event("f")});
  duplicate_events[0]["headline"] = "First";
  duplicate_events[1]["headline"] = "Second";
  const auto feed = parse(feed_of(Json::array({first, second, invalid, later}), duplicate_events));
  ASSERT_TRUE(feed);
  ASSERT_EQ(feed->slides.size(), 2u);
  EXPECT_EQ(feed->slides[0].headline, "First");
  EXPECT_EQ(feed->slides[1].id, "taken-later");
  ASSERT_EQ(feed->events.size(), 2u);
  EXPECT_EQ(feed->events[0].headline, "First");
  EXPECT_EQ(feed->events[1].id, "f");
}

// Events look at 8 entries and keep 4: nine valid events keep e0 to e3, eight nulls use up the
// whole window, and an object in place of the list gives no events without failing the parse.
TEST(HomeFeed, TakesAtMostFourEventsOfTheFirstEight) {
  Json nine = Json::array();
  for (int i = 0; i < 9; ++i) nine.push_back(valid_event("e" + std::to_string(i)));
  auto feed = parse(feed_of(Json::array(), nine));
  ASSERT_TRUE(feed);
  ASSERT_EQ(feed->events.size(), 4u);
  EXPECT_EQ(feed->events.back().id, "e3");

  Json late = Json::array();
  for (int i = 0; i < 8; ++i) late.push_back(nullptr);
  late.push_back(valid_event());
  feed = parse(feed_of(Json::array(), late));
  ASSERT_TRUE(feed);
  EXPECT_TRUE(feed->events.empty());

  feed = parse(feed_of(Json::array(), Json{{"e1", valid_event()}}));  // an object is no list
  ASSERT_TRUE(feed);
  EXPECT_TRUE(feed->events.empty());
}

TEST(HomeFeed, JudgesTheDocumentAsAWhole) {
  struct Row {
    std::string document;
    std::string outcome;  // the reply, or the sentence
  };
  // Version must be the integer 1; 1.0, a text, 2, -1, a missing member and a document that is not
  // an object all give the version sentence. Slides must be a list, and JSON syntax errors append
  // the parser's message with line and column.
  const Row rows[] = {
      {R"({"version":1,"slides":[]})", R"({"version":1,"slides":[],"events":[]})"},
      {R"({"version":1,"slides":[],"events":null})", R"({"version":1,"slides":[],"events":[]})"},
      {R"({"slides":[],"version":1,"ignored":{"a":[1,2]}})", R"({"version":1,"slides":[],"events":[]})"},
      {R"({"version":1.0,"slides":[]})", "The home feed has an unsupported version."},
      {R"({"version":"1","slides":[]})", "The home feed has an unsupported version."},
      {R"({"version":2,"slides":[]})", "The home feed has an unsupported version."},
      {R"({"version":-1,"slides":[]})", "The home feed has an unsupported version."},
      {R"({"slides":[]})", "The home feed has an unsupported version."},
      {R"([{"version":1,"slides":[]}])", "The home feed has an unsupported version."},
      {R"("feed")", "The home feed has an unsupported version."},
      {R"({"version":1})", "The home feed has no slides list."},
      {R"({"version":1,"slides":{}})", "The home feed has no slides list."},
      {R"({"version":1,"slides":null})", "The home feed has no slides list."},
      {R"({"version":1,"slides":[]} x)", "The home feed is not valid JSON: trailing characters at line 1 column 27"},
      {"", "The home feed is not valid JSON: EOF while parsing a value at line 1 column 0"},
      {"{\"version\":1,\"slides\":[\"\xff\"]}",
       "The home feed is not valid JSON: invalid unicode code point at line 1 column 26"},
  };
  for (const Row& row : rows) {
    const auto feed = platform::parse_feed(row.document);
    // Success is compared as written JSON and failure as its sentence, so one column holds both.
    EXPECT_EQ(feed ? to_json_text(platform::to_json(*feed)) : feed.error(), row.outcome) << row.document;
  }
}

// Padding with spaces to exactly max_feed_bytes passes; one more space leaves valid JSON, so the
// failure comes from size alone.
TEST(HomeFeed, ParsesUpTo262144Bytes) {
  const std::string document = R"({"version":1,"slides":[]})";
  const std::string padded = document + std::string(platform::max_feed_bytes - document.size(), ' ');
  ASSERT_EQ(padded.size(), 262'144u);
  EXPECT_TRUE(platform::parse_feed(padded));
  const auto too_large = platform::parse_feed(padded + " ");
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), "The home feed is too large.");
}

TEST(HomeFeedRules, DatesArtAndSitePaths) {
  // date_like checks only the shape of the first ten bytes, four digits, dash, two digits, dash,
  // two digits, and ignores what follows; digit values are not range-checked, so all zeros and
  // month 99 pass, and a leading blank fails.
  for (const char* date : {"2025-05-01", "0000-00-00", "2025-99-99T", "2025-05-01 and then anything"})
    EXPECT_TRUE(platform::date_like(date)) << date;
  for (const char* date : {"", "2025-05-1", "2025-5-01x", "2025.05.01", "25-05-2025", "2025-05-0a", " 2025-05-01"})
    EXPECT_FALSE(platform::date_like(date)) << date;
  for (const char* path : {"/", "/store", "/news/2025/05/a-b_c.d~e", "/A/Z/0/9"})
    EXPECT_TRUE(platform::is_site_path(path)) << path;
  // A site path starts with one slash and holds only ASCII letters, digits and a few marks; .. is
  // refused even inside a name, as are queries, fragments, percent escapes, blanks, backslash,
  // colon and @.
  for (const char* path : {"", "store", "//", "//store", "/a/../b", "/..", "/a..b", "/a?b", "/a#b", "/a%2e", "/a b",
                           "/a\\b", "/é", "/a:b", "/a@b"})
    EXPECT_FALSE(platform::is_site_path(path)) << path;
  // Art is bare bundled, bundled: with a name and nothing more, or https on the platform host or
  // its assets subdomain without user parts.
  for (const std::string& art : std::vector<std::string>{"bundled", "bundled:swd", "https://" + platform + "/",
                                                         "https://assets." + platform + "/x"})
    EXPECT_TRUE(platform::art_value_ok(art)) << art;
  for (const std::string& art :
       std::vector<std::string>{"bundled:", "bundled:alpha ", "bundled: bg", "https://a:b@" + platform + "/x",
                                "https://www." + platform + "/x", "data:image/png;base64,AAAA", "javascript:alert(1)",
                                "ftp://" + platform + "/x"})
    EXPECT_FALSE(platform::art_value_ok(art)) << art;
}

}  // namespace
