// A thrown Grenade leaves the stock that the team carries out of the match: the unit is taken as
// the throw finishes, whatever becomes of the thrower afterwards, so a team that threw its Grenade
// and then saw the match end carries one Grenade less than it started with.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/round_outcome.h"
#include "zk/sim/roster.h"

namespace zk::runtime {
namespace {

constexpr int kCarriedChargeTicks = 2;
constexpr int kCarriedShotTicks = 100;
constexpr int kCarriedMatchTicks = 3000;

TEST(CarriedGrenadeStock, AThrownGrenadeIsGoneFromTheCarriedStock) {
  testing::PlayedTurn m(testing::armed_recipe(1));
  const std::uint64_t team = m.slot / 8;
  const std::int32_t grenades = m.stock(testing::kGrenadeCode);
  ASSERT_GT(grenades, 0);
  ASSERT_NO_FATAL_FAILURE(m.select(testing::kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kCarriedChargeTicks));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  for (int t = 0; t < kCarriedShotTicks && m.stock(testing::kGrenadeCode) == grenades; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_EQ(m.stock(testing::kGrenadeCode), grenades - 1);

  // The other team gives up on its turn, which ends the match.
  bool surrendered = false;
  for (int t = 0; t < kCarriedMatchTicks && m.engine().turn.phase != sim::TurnPhase::MatchOver; ++t) {
    const std::optional<std::uint64_t> active = active_slot(m.engine());
    if (!surrendered && m.engine().turn.phase == sim::TurnPhase::Active && active.has_value() &&
        *active / 8 != team) {
      ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSurrender));
      surrendered = true;
    }
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  ASSERT_EQ(m.engine().turn.phase, sim::TurnPhase::MatchOver);
  const std::optional<std::vector<CarryoverEntry>> carried = collect_carryover_inventory(m.state());
  ASSERT_TRUE(carried.has_value());
  ASSERT_GT(carried->size(), team);
  EXPECT_EQ((*carried)[team].weapons[testing::kGrenadeCode], static_cast<std::uint8_t>(grenades - 1));
  EXPECT_EQ((*carried)[1 - team].weapons[testing::kGrenadeCode], static_cast<std::uint8_t>(grenades));
}

}  // namespace
}  // namespace zk::runtime
