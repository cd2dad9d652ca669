// When body bytes go on to the caller, on a clock the test moves by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/http/piece_collector.hpp"

using namespace core;

namespace {

using namespace std::chrono_literals;
using Clock = http::PieceCollector::Clock;

// A collector of 8-byte pieces that waits at most 100 ms, with the pieces it handed on.
struct Collected {
  // The fake clock. The collector reads it only through the last lambda, so a test moves time just
  // by changing this field.
  Clock::time_point now{};
  std::vector<std::string> pieces;
  // Added to now inside the taker, so time spent handing on shows up on the clock the collector
  // reads next.
  Clock::duration taker_spends = 0ms;  // what the taker spends on each piece
  // Returned by the taker; false tells the collector to stop the body.
  bool taker_goes_on = true;
  // Declared after the fields its lambdas capture, so those are already initialised when it is
  // built. Arguments: 8-byte pieces, 100 ms longest wait.
  http::PieceCollector collector{8, 100ms,
                                 [this](std::string piece) {
                                   pieces.push_back(std::move(piece));
                                   now += taker_spends;
                                   return taker_goes_on;
                                 },
                                 [this] { return now; }};

  std::vector<std::size_t> sizes() const {
    std::vector<std::size_t> out;
    for (const std::string& piece : pieces) out.push_back(piece.size());
    return out;
  }
};

// One step of a body's arrival: bytes come, the clock moves, the transfer loop wakes, or the body ends.
struct Step {
  // count is a byte count for bytes and milliseconds for wait; wake and end ignore it.
  enum Kind { bytes, wait, wake, end } kind;
  std::size_t count = 0;  // bytes, or milliseconds of waiting
};

TEST(HttpPieceCollector, HandsOnFullPiecesAtOnceAndWaitingBytesAfterTheLongestWait) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::size_t> handed_on;
  };
  // Trace of the first row: 5 bytes at 0 ms, then 7 at 10 ms make 12, so one full piece of 8 goes
  // on and the clock restarts with 4 waiting. The wake at 20 ms is only 10 ms after the restart,
  // so nothing goes on. 9 more bytes make 13, another 8 go on, and end hands on the last 5.
  const Row rows[] = {
      {"a fast body keeps its full pieces and ends with the rest",
       {{Step::bytes, 5}, {Step::wait, 10}, {Step::bytes, 7}, {Step::wait, 10}, {Step::wake}, {Step::bytes, 9},
        {Step::end}},
       {8, 8, 5}},
      {"one write longer than a piece is cut into pieces",
       {{Step::bytes, 19}, {Step::end}},
       {8, 8, 3}},
      {"bytes that waited the longest wait go on when the loop wakes",
       {{Step::bytes, 3}, {Step::wait, 99}, {Step::wake}, {Step::bytes, 2}, {Step::wait, 1}, {Step::wake},
        {Step::end}},
       {5}},
      {"bytes that arrive once the wait is over go on with them",
       {{Step::wait, 100}, {Step::bytes, 3}, {Step::bytes, 2}, {Step::wait, 100}, {Step::bytes, 4}, {Step::end}},
       {3, 6}},
      {"a slow body goes on write by write",
       {{Step::bytes, 2}, {Step::wait, 800}, {Step::wake}, {Step::bytes, 2}, {Step::wait, 800}, {Step::wake},
        {Step::bytes, 2}, {Step::end}},
       {2, 2, 2}},
      {"the clock restarts at each hand-on, full pieces included",
       {{Step::wait, 90}, {Step::bytes, 8}, {Step::wait, 90}, {Step::bytes, 1}, {Step::wake}, {Step::bytes, 2},
        {Step::wait, 10}, {Step::wake}, {Step::end}},
       {8, 3}},
      {"with nothing waiting, a wake hands on nothing",
       {{Step::wait, 500}, {Step::wake}, {Step::bytes, 8}, {Step::wait, 500}, {Step::wake}, {Step::end}},
       {8}},
      {"an empty body ends with no piece",
       {{Step::wait, 500}, {Step::wake}, {Step::end}},
       {}},
  };
  for (const Row& row : rows) {
    Collected collected;
    std::string sent;
    for (const Step& step : row.steps) {
      switch (step.kind) {
        case Step::bytes: {
          // The fill letter comes from the bytes sent so far, so a lost, doubled or reordered
          // piece breaks the final concatenation check.
          const std::string bytes(step.count, static_cast<char>('a' + sent.size() % 26));
          sent += bytes;
          ASSERT_TRUE(collected.collector.add(bytes)) << row.name;
          break;
        }
        // Waiting only moves the clock; the collector notices at its next add, wake or finish.
        case Step::wait: collected.now += std::chrono::milliseconds(step.count); break;
        // All three calls return true while the taker keeps accepting.
        case Step::wake: ASSERT_TRUE(collected.collector.hand_on_if_due()) << row.name; break;
        case Step::end: ASSERT_TRUE(collected.collector.finish()) << row.name; break;
      }
    }
    EXPECT_EQ(collected.sizes(), row.handed_on) << row.name;
    std::string received;
    for (const std::string& piece : collected.pieces) received += piece;
    EXPECT_EQ(received, sent) << row.name;
  }
}

// The window counts from construction or the last hand-on, not from arrival. "abc" added at 30 ms
// leaves 70 ms. Past the deadline the answer is zero rather than negative, and with nothing
// waiting it is empty.
TEST(HttpPieceCollector, TellsTheTransferLoopHowLongItMayWait) {
  Collected collected;
  EXPECT_FALSE(collected.collector.time_until_due()) << "nothing waits: no reason to wake";
  collected.now += 30ms;
  ASSERT_TRUE(collected.collector.add("abc"));
  EXPECT_EQ(collected.collector.time_until_due(), Clock::duration(70ms));
  collected.now += 200ms;
  EXPECT_EQ(collected.collector.time_until_due(), Clock::duration::zero());
  ASSERT_TRUE(collected.collector.hand_on_if_due());
  EXPECT_FALSE(collected.collector.time_until_due());
}

// The taker moves the clock to 250 ms while taking the 8-byte piece. "cd" arrives at 300 ms and is
// still held, so the wait restarts after the taker returns. A restart taken before the call would
// have made it 300 ms old and due.
TEST(HttpPieceCollector, TimeTheTakerSpendsDoesNotCutTheNextPieceShort) {
  Collected collected;
  collected.taker_spends = 250ms;  // a full queue, a slow disk
  ASSERT_TRUE(collected.collector.add(std::string(8, 'x')));
  ASSERT_TRUE(collected.collector.add("ab"));
  collected.now += 50ms;
  ASSERT_TRUE(collected.collector.add("cd"));
  EXPECT_EQ(collected.sizes(), (std::vector<std::size_t>{8}));
}

// A refused piece is still recorded, and the refusal surfaces as false from whichever call handed
// it on: add, hand_on_if_due or finish.
TEST(HttpPieceCollector, ATakerThatRefusesStopsTheBody) {
  Collected collected;
  collected.taker_goes_on = false;
  EXPECT_FALSE(collected.collector.add(std::string(8, 'x')));
  EXPECT_EQ(collected.sizes(), (std::vector<std::size_t>{8}));

  Collected late;
  late.taker_goes_on = false;
  ASSERT_TRUE(late.collector.add("ab"));
  late.now += 100ms;
  EXPECT_FALSE(late.collector.hand_on_if_due());
  Collected last;
  last.taker_goes_on = false;
  ASSERT_TRUE(last.collector.add("ab"));
  EXPECT_FALSE(last.collector.finish());
}

}  // namespace
