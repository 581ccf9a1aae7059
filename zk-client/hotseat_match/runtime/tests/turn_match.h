// An armed test match stepped until its first turn is under way (the turn start has run), with a
// step that fails the test on a step error.
#pragma once

#include <gtest/gtest.h>

#include "runtime_test_support.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime::testing {

struct TurnMatch : TestMatch {
  TurnMatch() : TestMatch(armed_recipe()) {
    for (int t = 0; t < 60 && !active_slot(engine()); ++t) step();
    EXPECT_TRUE(active_slot(engine()).has_value());
  }
  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
  }
};

}  // namespace zk::runtime::testing
