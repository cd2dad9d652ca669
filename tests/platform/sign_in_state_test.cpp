/*
 * Checks the two sign-in values that need no network. Each drawn state is 32 ASCII letters or
 * digits, and 200 draws are all different and between them use all 62 characters. A sign-in start
 * is written as JSON with returnUrl, port and state in that order.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/sign_in.hpp"

using namespace core;
using namespace platform;

namespace {

TEST(SignInState, IsThirtyTwoLettersOrDigitsDrawnAfresh) {
  std::set<std::string> states;
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    const auto state = draw_sign_in_state();
    ASSERT_TRUE(state) << state.error();
    ASSERT_EQ(state->size(), 32u);
    for (char c : *state) {
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << *state;
      seen.insert(c);
    }
    states.insert(*state);
  }
  EXPECT_EQ(states.size(), 200u);
  // 6400 draws: a character of the 62 that never came would point to a broken alphabet.
  EXPECT_EQ(seen.size(), 62u);
}

TEST(SignInStart, IsWrittenInFieldOrder) {
  const SignInStart start{"http://127.0.0.1:47832/callback?state=S", 47832, "S"};
  EXPECT_EQ(to_json_text(to_json(start)), R"({"returnUrl":"http://127.0.0.1:47832/callback?state=S","port":47832,"state":"S"})");
}

}  // namespace
