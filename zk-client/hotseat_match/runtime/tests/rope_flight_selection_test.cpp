// A weapon chosen while the ninja rope flies: the turn's tumbet fires the rope at the landscape and
// asks for another weapon before the rope hooks. The flying rope keeps its weapon: the selection is
// ignored, the rope hooks as fired and the match runs on without a failed tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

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

match_testkit::PreparedMatchRecipe flight_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::armed_recipe();
  recipe.starting_inventory[kFlightRopeCode] = 2;
  return recipe;
}

struct FlightMatch : testing::TestMatch {
  FlightMatch() : TestMatch(flight_recipe()) {
    for (int t = 0; t < 60 && !active_slot(engine()); ++t) step();
    EXPECT_TRUE(active_slot(engine()).has_value());
    slot = active_slot(engine()).value_or(0);
  }
  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void run(int ticks) {
    for (int t = 0; t < ticks; ++t) ASSERT_NO_FATAL_FAILURE(step());
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  [[nodiscard]] std::int32_t stock(std::uint8_t code) {
    const auto& weapons = engine().configuration.weapons;
    std::size_t row = 0;
    while (row < weapons.size() && weapons[row].id != code) ++row;
    return engine().inventory.ammo[row][slot / 8];
  }
  [[nodiscard]] std::uint8_t selected_code() {
    const engine::ActorControls& c = engine().inventory.actor_controls[slot];
    return engine().configuration.weapons[c.selected_weapon].id;
  }
  [[nodiscard]] const sim::MovementRecord& tumbet() { return engine().actors[slot].movement; }
  // The aim (a multiple of 512) at which a rope from the tumbet meets the landscape between 60 and
  // 500 pixels away, so that it flies for a few ticks before it hooks.
  [[nodiscard]] std::optional<std::int32_t> aim_at_landscape() {
    const sim::BitPlane plane = terrain_source::terrain_layout_view(engine().terrain).plane;
    const sim::MovementRecord& m = tumbet();
    for (std::int32_t aim = 65536; aim >= 32768; aim -= 512) {
      const std::int64_t turned = m.facing >= 0 ? aim : 131072 - aim;
      const sim::FixedPair d = sim::angle_direction(static_cast<sim::BinaryAngle>(turned / 2));
      for (std::int32_t i = 0; i < 500; ++i) {
        if (sim::plane_bit_at(plane, (m.x + d.x * i) >> 16, (m.y - d.y * i) >> 16)) {
          if (i >= 60) return aim;
          break;
        }
      }
    }
    return std::nullopt;
  }
  // An aim at which a rope from the tumbet meets nothing within its reach.
  [[nodiscard]] std::optional<std::int32_t> aim_into_open_air() {
    const sim::BitPlane plane = terrain_source::terrain_layout_view(engine().terrain).plane;
    const sim::MovementRecord& m = tumbet();
    for (std::int32_t aim = 65536; aim >= 32768; aim -= 512) {
      const std::int64_t turned = m.facing >= 0 ? aim : 131072 - aim;
      const sim::FixedPair d = sim::angle_direction(static_cast<sim::BinaryAngle>(turned / 2));
      bool open = true;
      for (std::int32_t i = 0; i < 700 && open; ++i) {
        open = !sim::plane_bit_at(plane, (m.x + d.x * i) >> 16, (m.y - d.y * i) >> 16);
      }
      if (open) return aim;
    }
    return std::nullopt;
  }
  // Selects the rope, aims it at the landscape (or into the open air) and fires it; returns once the
  // rope flies.
  void fire_rope(bool open_air = false) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, kFlightRopeCode));
    ASSERT_NO_FATAL_FAILURE(step());
    const std::optional<std::int32_t> aim = open_air ? aim_into_open_air() : aim_at_landscape();
    ASSERT_TRUE(aim.has_value());
    for (std::int32_t a = engine().inventory.actor_controls[slot].shooting.aim; a < *aim; a += 512) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimUp));
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    for (int t = 0; t < kFlightHookTicks && tumbet().entry_tail == 0; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NE(tumbet().entry_tail, 0u) << "mode " << sim::mode_code(tumbet().mode);
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kToolRopeReentry);
  }
  std::uint64_t slot = 0;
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
