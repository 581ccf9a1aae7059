// A match whose desktop gives it no sound registry (no audio side is attached) still plays: the cues
// of its turns (the last seconds of a turn, the end of a weapon's delay) keep their own sound numbers
// instead of stopping the match.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::runtime {
namespace {

using testing::TurnMatch;

TEST(SoundFreeMatch, TurnsPassAndWeaponDelaysEndWithoutASoundRegistry) {
  TurnMatch m;
  m.state().services.sounds = nullptr;
  // The Grenade is held back for each team's next turn, whose start announces its end.
  for (std::size_t team = 0; team < 2; ++team) m.engine().inventory.delay[testing::kGrenadeCode][team] = 1;
  const std::optional<std::uint64_t> first = active_slot(m.engine());
  ASSERT_TRUE(first.has_value());
  // Nobody acts: the turn's clock runs down through its countdown cues and the turn passes.
  std::optional<std::uint64_t> now = first;
  for (int t = 0; t < 20'000 && (!now || *now / 8 == *first / 8); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    ASSERT_FALSE(m.state().pacing.stop_error.has_value()) << *m.state().pacing.stop_error;
    now = active_slot(m.engine());
  }
  ASSERT_TRUE(now.has_value());
  EXPECT_NE(*now / 8, *first / 8) << "the turn never passed";
  // Two more turns, skipped, bring both teams' Grenades back.
  for (int turn = 0; turn < 2; ++turn) {
    const std::uint64_t team = *now / 8;
    ASSERT_TRUE(m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kSkipTurn, 0, 0}).has_value());
    for (int t = 0; t < 20'000 && (!now || *now / 8 == team); ++t) {
      ASSERT_NO_FATAL_FAILURE(m.step());
      ASSERT_FALSE(m.state().pacing.stop_error.has_value()) << *m.state().pacing.stop_error;
      now = active_slot(m.engine());
    }
    ASSERT_TRUE(now.has_value());
  }
  for (std::size_t team = 0; team < 2; ++team)
    EXPECT_EQ(m.engine().inventory.delay[testing::kGrenadeCode][team], 0) << team;
}

}  // namespace
}  // namespace zk::runtime
