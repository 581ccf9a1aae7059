// A weapon chosen while the ninja rope flies: the turn's tumbet fires the rope at the landscape and
// asks for another weapon before the rope hooks. The flying rope keeps its weapon: the selection is
// ignored, the rope hooks as fired and the match runs on without a failed tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kFlightRopeCode = 29;
constexpr int kFlightHookTicks = 60;
constexpr int kFlightRunTicks = 300;
constexpr std::int32_t kFlightNearestHook = 60;

struct FlightMatch : testing::PlayedTurn {
  FlightMatch() : PlayedTurn(testing::stocked_recipe({{kFlightRopeCode, 2}})) {}
  // Selects the rope, aims it at the landscape (or into the open air) and fires it; returns once the
  // rope flies.
  void fire_rope(bool open_air = false) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, kFlightRopeCode));
    ASSERT_NO_FATAL_FAILURE(step());
    // A hook at least 60 pixels away lets the rope fly for a few ticks before it hooks.
    const std::optional<std::int32_t> aim =
        open_air ? aim_into_open_air() : aim_at_landscape(kFlightNearestHook);
    ASSERT_TRUE(aim.has_value());
    ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    for (int t = 0; t < kFlightHookTicks && tumbet().entry_tail == 0; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NE(tumbet().entry_tail, 0u) << "mode " << sim::mode_code(tumbet().mode);
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kToolRopeReentry);
  }
};

// The rope flies on and hooks as fired: the selection is ignored, so the rope stays selected, the
// hook spends one rope, and the tumbet hangs through the ticks that follow.
TEST(RopeFlightSelection, AWeaponChosenWhileTheRopeFliesIsIgnoredAndTheRopeHooks) {
  FlightMatch m;
  const std::int32_t ropes = m.stock(kFlightRopeCode);
  const std::int32_t grenades = m.stock(testing::kGrenadeCode);
  ASSERT_NO_FATAL_FAILURE(m.fire_rope());
  // A Fire queued behind the selection meets the flying rope, which has nothing to do with it.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, testing::kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  EXPECT_EQ(m.selected_code(), kFlightRopeCode);
  bool hung = false;
  for (int t = 0; t < kFlightRunTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (m.tumbet().mode == sim::MovementMode::kMobilityPose) hung = true;
  }
  EXPECT_TRUE(hung);
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.selected_code(), kFlightRopeCode);
  EXPECT_EQ(m.engine().inventory.team_weapon[m.slot / 8], kFlightRopeCode);
  EXPECT_EQ(m.stock(kFlightRopeCode), ropes - 1);
  EXPECT_EQ(m.stock(testing::kGrenadeCode), grenades);
  EXPECT_EQ(m.engine().inventory.actor_controls[m.slot].shooting.ammo_pending, 0);
}

// A rope that meets nothing gives up; the selection made during its flight was ignored, no rope is
// spent, and the same selection made afterwards goes through.
TEST(RopeFlightSelection, AfterARopeGivesUpTheSelectionGoesThrough) {
  FlightMatch m;
  const std::int32_t ropes = m.stock(kFlightRopeCode);
  ASSERT_NO_FATAL_FAILURE(m.fire_rope(true));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, testing::kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.selected_code(), kFlightRopeCode);
  for (int t = 0; t < kFlightHookTicks && m.tumbet().entry_tail != 0; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().entry_tail, 0u);
  ASSERT_NO_FATAL_FAILURE(m.run(10));
  EXPECT_NE(m.tumbet().mode, sim::MovementMode::kMobilityPose);
  EXPECT_EQ(m.selected_code(), kFlightRopeCode);

  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, testing::kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.selected_code(), testing::kGrenadeCode);
  ASSERT_NO_FATAL_FAILURE(m.run(kFlightRunTicks));
  EXPECT_EQ(m.stock(kFlightRopeCode), ropes);
}

}  // namespace
}  // namespace zk::runtime
