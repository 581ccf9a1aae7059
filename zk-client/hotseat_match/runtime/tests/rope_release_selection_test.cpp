// A weapon chosen after the ninja rope was let go: the turn's tumbet fires the rope at the landscape,
// hangs from it, lets go and lands, then selects a Grenade and throws it. The rope's constraint
// record stays in the slot after the let-go; it is no pending action of the tumbet, so neither that
// selection nor the one at the tumbet's next turn is ignored.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/rope.h"
#include "zk/sim/roster.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kReleaseRopeCode = 29;
constexpr std::uint8_t kReleaseJumpControl = 2;
constexpr std::int32_t kReleaseNearestHook = 20;
constexpr int kReleaseFlightTicks = 60;
constexpr int kReleaseLandingTicks = 400;
constexpr int kReleaseChargeTicks = 20;
constexpr int kReleaseShotTicks = 300;
constexpr int kReleaseTurnTicks = 6000;
// Half of the way up from level: a throw that leaves the thrower well behind.
constexpr std::int32_t kReleaseThrowAim = 40960;

// One tumbet a team, so that the team's next turn is the same tumbet's.
match_testkit::PreparedMatchRecipe release_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::armed_recipe(1);
  recipe.starting_inventory[kReleaseRopeCode] = 2;
  return recipe;
}

struct ReleaseMatch : testing::PlayedTurn {
  ReleaseMatch() : PlayedTurn(release_recipe()) {}

  // Fires the rope at the landscape, hangs, lets go with the jump key and waits until the tumbet
  // stands again.
  void hang_let_go_and_land() {
    ASSERT_NO_FATAL_FAILURE(select(kReleaseRopeCode));
    const std::optional<std::int32_t> aim = aim_at_landscape(kReleaseNearestHook);
    ASSERT_TRUE(aim.has_value());
    ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    for (int t = 0; t < kReleaseFlightTicks && tumbet().mode != MovementMode::kMobilityPose; ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_EQ(tumbet().mode, MovementMode::kMobilityPose) << "mode " << sim::mode_code(tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(run(10));
    ASSERT_NO_FATAL_FAILURE(press(kReleaseJumpControl));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(tumbet().mode, MovementMode::kHeldPose);
    for (int t = 0; t < kReleaseLandingTicks && !standing(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(standing()) << "mode " << sim::mode_code(tumbet().mode);
    // The let-go leaves the rope's constraint words in the slot: the fault this guards against read
    // them as pending actions.
    ASSERT_NE(sim::rope_slot_word(engine().actors[slot], 4), 0u);
  }
  [[nodiscard]] bool standing() {
    const sim::MovementRecord& m = tumbet();
    return (m.mode == MovementMode::kIdle || m.mode == MovementMode::kAiming) && m.vx == 0 && m.vy == 0;
  }
  [[nodiscard]] bool our_turn() {
    return engine().turn.phase == sim::TurnPhase::Active &&
           active_slot(engine()) == std::optional<std::uint64_t>(slot);
  }
  // Selects the Grenade, throws it up and away and waits until the shot is over; the throw takes
  // one Grenade.
  void select_and_throw_grenade() {
    const std::int32_t grenades = stock(testing::kGrenadeCode);
    ASSERT_NO_FATAL_FAILURE(select(testing::kGrenadeCode));
    ASSERT_NO_FATAL_FAILURE(aim_up_to(kReleaseThrowAim));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(run(kReleaseChargeTicks));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    bool launched = false;
    for (int t = 0; t < kReleaseShotTicks && stock(testing::kGrenadeCode) == grenades; ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
      if (controls().shooting.phase >= 3) launched = true;
    }
    EXPECT_TRUE(launched);
    EXPECT_EQ(stock(testing::kGrenadeCode), grenades - 1);
  }
  // Plays on until the turn comes back to this tumbet, skipping the other team's turns.
  void wait_for_next_turn() {
    for (int t = 0; t < kReleaseTurnTicks && our_turn(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_FALSE(our_turn());
    bool skipped = false;
    for (int t = 0; t < kReleaseTurnTicks && !our_turn(); ++t) {
      const std::optional<std::uint64_t> active = active_slot(engine());
      if (engine().turn.phase == sim::TurnPhase::Active && active.has_value() && *active != slot &&
          !skipped) {
        ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSkipTurn));
        skipped = true;
      }
      if (engine().turn.phase != sim::TurnPhase::Active) skipped = false;
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_TRUE(our_turn());
    for (int t = 0; t < kReleaseLandingTicks && !standing(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(standing());
  }
};

TEST(RopeReleaseSelection, AWeaponChosenAfterLettingGoAndLandingIsSelectedAndThrown) {
  ReleaseMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_let_go_and_land());
  ASSERT_NO_FATAL_FAILURE(m.select_and_throw_grenade());
}

TEST(RopeReleaseSelection, AtTheTumbetsNextTurnAWeaponIsSelectedAndThrownToo) {
  ReleaseMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_let_go_and_land());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.wait_for_next_turn());
  ASSERT_NO_FATAL_FAILURE(m.select_and_throw_grenade());
}

}  // namespace
}  // namespace zk::runtime
