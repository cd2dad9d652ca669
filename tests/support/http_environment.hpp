// Sets up the HTTP stack once for a test program, before any test starts a thread.
#pragma once

#include <gtest/gtest.h>

#include "core/http/global_init.hpp"

class HttpEnvironment : public testing::Environment {
  void SetUp() override { ASSERT_TRUE(core::http::init_http()); }
};

// Inline: one registration however many test files include this.
inline testing::Environment* const http_environment = testing::AddGlobalTestEnvironment(new HttpEnvironment);
