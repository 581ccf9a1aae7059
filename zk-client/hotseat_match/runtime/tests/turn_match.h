// An armed test match stepped until its first turn is under way (the turn start has run), with a
// step that fails the test on a step error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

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
  // The turn start draws the tumbet's remembered weapon, or its team's smallest-code weapon; a test
  // of a turn in which nothing has been chosen yet takes that selection back.
  void clear_turn_selection() {
    const std::optional<std::uint64_t> slot = active_slot(engine());
    ASSERT_TRUE(slot.has_value());
    engine().inventory.actor_controls[*slot].selection_present = 0;
  }
};

}  // namespace zk::runtime::testing
