// The ledger's timing rules, driven by a test clock: nothing here sleeps.
#include "library/play/ledger.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace library;

namespace {

using namespace std::chrono_literals;
using library::Instant;
using library::Ledger;
using library::Playtime;
using library::Totals;

// Drives Ledger from a fixed test clock point and checks how checkpoints credit elapsed
// milliseconds per key, how overlapping sessions of one key count, when the dirty flag is set and
// how totals saturate. It then checks the text that playtime_file_text writes and
// parse_playtime_file accepts. Each ledger test builds its own Ledger, calls start before
// checkpoint or finish, and reads results through totals() and active(). t0 sits 1000 hours past
// the clock's epoch, so every offset used here, including the backward reading, stays well after
// it.
const Instant t0 = Instant{} + 1000h;  // any fixed point of the test clock
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

// Each row starts a fresh ledger at t0 and makes one checkpoint after the gap. The rows show that
// one checkpoint credits at most 10,000 ms and truncates to whole milliseconds: 4,999.9 ms credits
// 4,999, and 999 us credits 0.
TEST(Ledger, CreditsElapsedTimeCappedPerCheckpoint) {
  struct Row {
    const char* name;
    std::chrono::nanoseconds gap;
    std::uint64_t credited;
  };
  const Row rows[] = {
      {"25 s", 25s, 10'000},
      {"exactly 10 s", 10s, 10'000},
      {"10 s and 1 ns", 10s + 1ns, 10'000},
      {"4,999.9 ms", 4'999'900us, 4'999},
      {"999 us", 999us, 0},
      {"nothing", 0ns, 0},
      {"an hour", 1h, 10'000},
  };
  for (const Row& row : rows) {
    Ledger ledger;
    ledger.start("tower-field", t0, 1);
    ledger.checkpoint(t0 + row.gap);
    EXPECT_EQ(ledger.totals().at("tower-field").milliseconds, row.credited) << row.name;
    // Whatever was credited, the session's since moves to the checkpoint time. Time beyond the cap
    // is therefore dropped, not carried into the next checkpoint.
    EXPECT_EQ(ledger.active().at("tower-field").since, t0 + row.gap) << row.name;
  }
}

TEST(Ledger, EachCheckpointCreditsOnlyTheTimeSinceTheLastOne) {
  Ledger ledger;
  ledger.start("qhr", t0, 1);
  ledger.checkpoint(t0 + 5s);
  ledger.checkpoint(t0 + 10s);
  ledger.checkpoint(t0 + 40s);  // a 30-second stall still credits at most 10 s
  // 5 s + 5 s + the capped 10 s of the stall = 20,000 ms.
  EXPECT_EQ(ledger.totals().at("qhr").milliseconds, 20'000u);
  // A clock reading earlier than the credit point credits nothing.
  ledger.checkpoint(t0 + 39s);
  EXPECT_EQ(ledger.totals().at("qhr").milliseconds, 20'000u);
}

TEST(Ledger, DirtyFlagFollowsChangesOnly) {
  Ledger ledger;
  EXPECT_FALSE(ledger.dirty());
  ledger.checkpoint(t0);  // nothing running: an idle ledger is never rewritten
  EXPECT_FALSE(ledger.dirty());

  ledger.start("qhr", t0, 1);
  EXPECT_TRUE(ledger.dirty());
  ledger.mark_saved();
  ledger.checkpoint(t0);  // a running key marks the ledger dirty even for a credit of 0
  EXPECT_TRUE(ledger.dirty());

  // finish at t0 + 1s credits that 1 s. The checkpoint after it finds nothing running, so the
  // ledger stays clean.
  ledger.finish("qhr", t0 + 1s);
  ledger.mark_saved();
  ledger.checkpoint(t0 + 2s);
  EXPECT_FALSE(ledger.dirty());
  EXPECT_EQ(ledger.totals().at("qhr").milliseconds, 1'000u);
}

TEST(Ledger, SaturatesInsteadOfWrapping) {
  // The total starts 4,000 ms below the largest uint64 value, so the 5 s credit would overflow.
  // The total stops at max_u64, and a further credit leaves it there.
  Ledger ledger(Totals{{"qhr", Playtime{max_u64 - 4'000, 7, false}}});
  ledger.start("qhr", t0, 8);
  ledger.checkpoint(t0 + 5s);
  EXPECT_EQ(ledger.totals().at("qhr").milliseconds, max_u64);
  ledger.checkpoint(t0 + 10s);
  EXPECT_EQ(ledger.totals().at("qhr").milliseconds, max_u64);
}

TEST(Ledger, OverlappingSessionsOfOneKeyCountTimeOnce) {
  Ledger ledger;
  // Starting a key that is already running raises its count and keeps the first since.
  // last_played_at takes the later start's value.
  ledger.start("vadu-zodid", t0, 100);
  ledger.start("vadu-zodid", t0 + 2s, 200);  // the browser game while the desktop app runs
  EXPECT_EQ(ledger.active().at("vadu-zodid").count, 2u);
  EXPECT_EQ(ledger.active().at("vadu-zodid").since, t0);
  EXPECT_EQ(ledger.totals().at("vadu-zodid").last_played_at, 200u);

  // The first finish only drops the count to 1; running stays true until the last session of the
  // key ends.
  ledger.finish("vadu-zodid", t0 + 4s);
  EXPECT_TRUE(ledger.totals().at("vadu-zodid").running);
  EXPECT_EQ(ledger.active().at("vadu-zodid").count, 1u);
  ledger.finish("vadu-zodid", t0 + 6s);
  EXPECT_FALSE(ledger.totals().at("vadu-zodid").running);
  EXPECT_TRUE(ledger.active().empty());
  // The one span from t0 to t0 + 6s counts once: 6,000 ms, not the 4 s and 6 s of the two sessions
  // added together.
  EXPECT_EQ(ledger.totals().at("vadu-zodid").milliseconds, 6'000u);
}

TEST(Ledger, FinishingAKeyWithoutASessionStillCreditsTheOthers) {
  Ledger ledger(Totals{{"bg", Playtime{50, 5, false}}});
  ledger.start("qhr", t0, 1);
  ledger.mark_saved();
  // bg has no session, so its own totals stay as loaded. The finish still checkpoints qhr for the
  // 3 s since t0, which marks the ledger dirty after the save.
  ledger.finish("bg", t0 + 3s);
  EXPECT_EQ(ledger.totals().at("bg").milliseconds, 50u);
  EXPECT_FALSE(ledger.totals().at("bg").running);
  EXPECT_EQ(ledger.totals().at("qhr").milliseconds, 3'000u);
  EXPECT_TRUE(ledger.dirty());
}

TEST(Ledger, AOneMillisecondSessionIsRecorded) {
  Ledger ledger;
  // last_played_at is the value handed to start, stored unchanged alongside the clock-based
  // duration.
  ledger.start("kw", t0, 1'700'000'000'000);
  ledger.finish("kw", t0 + 1ms);
  const Playtime& kw = ledger.totals().at("kw");
  EXPECT_EQ(kw.milliseconds, 1u);
  EXPECT_EQ(kw.last_played_at, 1'700'000'000'000u);
  EXPECT_FALSE(kw.running);
  EXPECT_TRUE(ledger.dirty());
}

// The written record is compact, with its keys in field order: milliseconds, lastPlayedAt,
// running. An empty Totals writes an empty object.
TEST(PlaytimeFile, WritesCompactRecordsInFieldOrder) {
  const Totals totals{{"qhr", Playtime{12, 34, true}}};
  EXPECT_EQ(library::playtime_file_text(totals), R"({"qhr":{"milliseconds":12,"lastPlayedAt":34,"running":true}})");
  EXPECT_EQ(library::playtime_file_text({}), "{}");
}

// Accepted: surrounding whitespace, any key order, a missing or non-boolean running, unknown
// fields, a two-element array form and the largest uint64. Refused: a missing field, a repeated
// field, negative, fractional, quoted or too-large numbers, a three-element array, any non-object
// entry even beside a good one, a top-level array, trailing text and empty input.
TEST(PlaytimeFile, ReadsAllOrNothing) {
  struct Row {
    const char* text;
    bool accepted;
  };
  const Row rows[] = {
      {R"({"qhr":{"milliseconds":5,"lastPlayedAt":6,"running":true}})", true},
      {" \n{\"qhr\":{\"lastPlayedAt\":6,\"milliseconds\":5}}\t", true},
      {R"({"qhr":{"milliseconds":5,"lastPlayedAt":6,"running":"yes","icon":[1]}})", true},
      {R"({"qhr":[5,6]})", true},
      {R"({"qhr":{"milliseconds":18446744073709551615,"lastPlayedAt":0}})", true},
      {"{}", true},
      {R"({"qhr":{"milliseconds":5}})", false},
      {R"({"qhr":{"milliseconds":5,"milliseconds":5,"lastPlayedAt":6}})", false},
      {R"({"qhr":{"milliseconds":-1,"lastPlayedAt":6}})", false},
      {R"({"qhr":{"milliseconds":1.5,"lastPlayedAt":6}})", false},
      {R"({"qhr":{"milliseconds":"5","lastPlayedAt":6}})", false},
      {R"({"qhr":{"milliseconds":18446744073709551616,"lastPlayedAt":6}})", false},
      {R"({"qhr":[5,6,true]})", false},
      {R"({"ok":{"milliseconds":1,"lastPlayedAt":1},"bad":null})", false},
      {R"([{"milliseconds":1,"lastPlayedAt":1}])", false},
      {R"({"qhr":{"milliseconds":5,"lastPlayedAt":6}} x)", false},
      {"", false},
  };
  for (const Row& row : rows) {
    const auto read = library::parse_playtime_file(row.text);
    EXPECT_EQ(read.has_value(), row.accepted) << row.text << (read ? "" : " -> " + read.error());
  }
}

// Of two records with the same top-level key, only the later one is kept. running read as true
// comes back false.
TEST(PlaytimeFile, LoadsEveryEntryAsNotRunningAndTheLaterDuplicateWins) {
  const auto read = library::parse_playtime_file(
      R"({"qhr":{"milliseconds":1,"lastPlayedAt":2,"running":true},"qhr":{"milliseconds":3,"lastPlayedAt":4,"running":true}})");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 1u);
  const Playtime& qhr = read->at("qhr");
  EXPECT_EQ(qhr.milliseconds, 3u);
  EXPECT_EQ(qhr.last_played_at, 4u);
  EXPECT_FALSE(qhr.running);
}

}  // namespace
