/*
 * Tests Runtime's two entry points: spawn, which must run tasks side by side, and blocking, which
 * runs one function and hands its outcome back as a Result. A plain return value is wrapped, a
 * returned Result passes through as it is, and a thrown exception becomes "background task failed"
 * without its own message. An optional phrase given to blocking is prefixed only to that
 * thrown-case text.
 */
#include "desktop/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>

using namespace core;
using namespace desktop;

namespace {

TEST(Runtime, LongTasksDoNotStarveNewOnes) {
  Runtime runtime;
  // Twenty tasks that only end together: they can finish only if all of them run at once.
  constexpr int tasks = 20;
  // The latch opens only when all 20 tasks have arrived, so a runtime running fewer at once would
  // leave them all waiting and the 10-second wait would time out.
  std::latch all_running(tasks);
  std::promise<void> done;
  std::atomic<int> finished = 0;
  for (int i = 0; i < tasks; ++i) {
    runtime.spawn([&] {
      all_running.arrive_and_wait();
      // Only the task whose increment reaches 20 sets the promise, so set_value runs once.
      if (++finished == tasks) done.set_value();
    });
  }
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(Runtime, BlockingWorkGivesItsValueOrTheBackgroundFailure) {
  Runtime runtime;
  EXPECT_EQ(runtime.blocking([] { return 42; }).value(), 42);
  bool ran = false;
  EXPECT_TRUE(runtime.blocking([&] { ran = true; }));
  EXPECT_TRUE(ran);
  // The exception's own text "boom" is not carried into the error.
  const auto thrown = runtime.blocking([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), "background task failed");
}

TEST(Runtime, BlockingWorkThatReturnsAResultGivesThatResult) {
  Runtime runtime;
  const Result<int> value = runtime.blocking([]() -> Result<int> { return 7; });
  EXPECT_EQ(value, Result<int>(7));
  const Result<void> refused = runtime.blocking([]() -> Result<void> { return fail("The disk is full."); });
  EXPECT_EQ(refused, Result<void>(fail("The disk is full.")));
  const Result<int> thrown = runtime.blocking([]() -> Result<int> { throw std::runtime_error("boom"); });
  EXPECT_EQ(thrown, Result<int>(fail("background task failed")));
}

TEST(Runtime, ABackgroundFailureComesInTheStepsOwnPhrase) {
  Runtime runtime;
  const Result<void> thrown =
      runtime.blocking([]() -> Result<void> { throw std::runtime_error("boom"); }, "Could not place the game: ");
  EXPECT_EQ(thrown, Result<void>(fail("Could not place the game: background task failed")));
  const Result<void> refused =
      runtime.blocking([]() -> Result<void> { return fail("The disk is full."); }, "Could not place the game: ");
  // The prefix is added only to the thrown case; a failure the task returned is kept word for
  // word.
  EXPECT_EQ(refused, Result<void>(fail("The disk is full."))) << "the task's own sentence is already whole";
}

}  // namespace
