/*
 * Exercises a bounded queue that hands string pieces from a producer thread to a consumer: pop
 * yields pieces in push order, and an empty result once finish has been called and the queue
 * drained, while cancel makes both push and pop refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/http/piece_queue.hpp"

using namespace core;

namespace {

TEST(HttpPieceQueue, HandsPiecesOverInOrderAndEndsAfterFinish) {
  http::PieceQueue queue(2);
  std::vector<std::string> received;
  std::thread consumer([&] {
    while (auto piece = queue.pop()) received.push_back(*piece);
  });
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(queue.push(std::to_string(i)));
  queue.finish();
  consumer.join();
  ASSERT_EQ(received.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(received[i], std::to_string(i));
  EXPECT_FALSE(queue.cancelled());
}

TEST(HttpPieceQueue, ACancelledQueueRefusesTheProducerEvenWhenFull) {
  http::PieceQueue queue(1);
  ASSERT_TRUE(queue.push("first"));
  // The one slot is already taken, so this push waits until cancel, which must wake it with false
  // rather than leave it blocked.
  std::thread producer([&] { EXPECT_FALSE(queue.push("waits for room, then is refused")); });
  queue.cancel();
  producer.join();
  EXPECT_TRUE(queue.cancelled());
  EXPECT_FALSE(queue.pop());
  EXPECT_FALSE(queue.push("after"));
}

TEST(HttpPieceQueue, PiecesQueuedBeforeFinishStillReachTheConsumer) {
  http::PieceQueue queue(4);
  ASSERT_TRUE(queue.push("a"));
  ASSERT_TRUE(queue.push("b"));
  queue.finish();
  EXPECT_EQ(queue.pop(), "a");
  EXPECT_EQ(queue.pop(), "b");
  EXPECT_FALSE(queue.pop());
}

}  // namespace
