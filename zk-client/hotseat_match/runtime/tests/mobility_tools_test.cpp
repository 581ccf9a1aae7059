// The mobility tools through the runtime of a running match: the turn's tumbet selects the tool and
// fires it, and the match runs on for several hundred ticks without a failed tick. The Teleport
// takes the tumbet to its chosen target and spends its unit; a Bungee or a Parachute fired on the
// ground is not a command of the tool and changes nothing. A Sheep chosen under an open Parachute is
// let go from it; the Pneumatic Drill under one, in a match without the tool footprints to dig with,
// is refused before it reaches the tick.
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"

namespace zk::runtime {
namespace {

using testing::kTeleportWeaponCode;

constexpr std::uint8_t kMobilityBungeeCode = 30;
constexpr std::uint8_t kMobilityParachuteCode = 31;
constexpr std::uint8_t kMobilitySheepCode = 19;
constexpr std::uint8_t kMobilityDrillCode = 26;
constexpr int kMobilityRunTicks = 600;
constexpr int kMobilityHangingRunTicks = 200;
constexpr std::uint8_t kMobilityJumpControl = 2;

struct MobilityMatch : testing::PlayedTurn {
  MobilityMatch()
      : PlayedTurn(testing::stocked_recipe({{kMobilityBungeeCode, 2},
                                            {kMobilityParachuteCode, 2},
                                            {kMobilitySheepCode, 2},
                                            {kMobilityDrillCode, 2}})) {}
};

TEST(MobilityToolsThroughTheRuntime, ATeleportTakesTheTumbetToItsTarget) {
  MobilityMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kTeleportWeaponCode));
  const std::vector<TargetChoice> targets = m.teleport_targets(1);
  ASSERT_EQ(targets.size(), 1u);
  const TargetChoice* destination = &targets[0];
  ASSERT_TRUE(admit_target_choice(m.state(), *destination).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t teleports = m.stock(kTeleportWeaponCode);

  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  bool departed = false;
  bool arrived = false;
  for (int t = 0; t < kMobilityRunTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (m.tumbet().mode == sim::MovementMode::kToolInstalled) departed = true;
    if (m.tumbet().x == destination->x && m.tumbet().y == destination->y) arrived = true;
  }
  EXPECT_TRUE(departed);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(m.stock(kTeleportWeaponCode), teleports - 1);
  EXPECT_EQ(m.engine().inventory.actor_controls[m.slot].shooting.ammo_pending, 0);
}

TEST(MobilityToolsThroughTheRuntime, AParachuteFiredOnTheGroundChangesNothing) {
  MobilityMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kMobilityParachuteCode));
  // A Fire of the Parachute on the ground is not a command of the tool: the match runs on.
  const std::int32_t parachutes = m.stock(kMobilityParachuteCode);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kMobilityRunTicks));
  EXPECT_EQ(m.stock(kMobilityParachuteCode), parachutes);
}

TEST(MobilityToolsThroughTheRuntime, ABungeeFiredOnTheGroundChangesNothing) {
  MobilityMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kMobilityBungeeCode));
  const std::int32_t bungees = m.stock(kMobilityBungeeCode);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kMobilityRunTicks));
  EXPECT_EQ(m.stock(kMobilityBungeeCode), bungees);
}

// Opens the Parachute of the turn's tumbet in the air, then chooses `weapon` under it.
void open_parachute_with(MobilityMatch& m, std::uint8_t weapon) {
  // The match preparation records a tool's movement sprite for every tumbet when the match has the
  // tool; the test match is built without that step, so the Parachute's is recorded here.
  ASSERT_TRUE(
      sim::ensure_mobility_profile(m.sprites, m.engine().actors.edit(m.slot).metadata, kMobilityParachuteCode)
          .has_value());
  ASSERT_NO_FATAL_FAILURE(m.select(kMobilityParachuteCode));
  ASSERT_TRUE(m.control(ControlSubKind::kPress, kMobilityJumpControl).has_value());
  for (int t = 0; t < 60 && m.tumbet().mode != sim::MovementMode::kJumpInAir; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kJumpInAir);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kParachute) << sim::mode_code(m.tumbet().mode);
  ASSERT_NO_FATAL_FAILURE(m.select(weapon));
  ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kParachute);
}

TEST(MobilityToolsThroughTheRuntime, ASheepChosenUnderAnOpenParachuteIsLetGoAndTheMatchRunsOn) {
  MobilityMatch m;
  ASSERT_NO_FATAL_FAILURE(open_parachute_with(m, kMobilitySheepCode));
  const std::int32_t sheep = m.stock(kMobilitySheepCode);
  ASSERT_FALSE(m.body_of(kMobilitySheepCode).has_value());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_TRUE(m.body_of(kMobilitySheepCode).has_value());
  EXPECT_EQ(m.stock(kMobilitySheepCode), sheep - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(kMobilityHangingRunTicks));
  EXPECT_EQ(m.stock(kMobilitySheepCode), sheep - 1);
}

// The test match is built without the tool footprints: the Drill has nothing to dig with from the
// Parachute, as on the ground.
TEST(MobilityToolsThroughTheRuntime, ADrillUnderAnOpenParachuteWithoutToolFootprintsIsRefused) {
  MobilityMatch m;
  ASSERT_NO_FATAL_FAILURE(open_parachute_with(m, kMobilityDrillCode));

  const std::int32_t drills = m.stock(kMobilityDrillCode);
  const std::uint64_t receipt = m.state().next_receipt;
  const std::size_t pending = m.state().pending.size();
  const std::uint64_t accepted = m.state().accepted_history_len;
  // Every way to fire is refused with the same sentence and leaves the runtime as it was.
  const auto charged = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(charged.has_value());
  EXPECT_EQ(charged.error().message(), kUnhostedWeaponText);
  const auto pressed = m.control(ControlSubKind::kPress, kChargeControlCode);
  ASSERT_FALSE(pressed.has_value());
  EXPECT_EQ(pressed.error().message(), kUnhostedWeaponText);
  const auto shortcut = m.control(ControlSubKind::kShortcutKey, kToolShortcutCode);
  ASSERT_FALSE(shortcut.has_value());
  EXPECT_EQ(shortcut.error().message(), kUnhostedWeaponText);
  EXPECT_EQ(m.state().next_receipt, receipt);
  EXPECT_EQ(m.state().pending.size(), pending);
  EXPECT_EQ(m.state().accepted_history_len, accepted);
  EXPECT_FALSE(m.state().held[kChargeControlCode]);

  ASSERT_NO_FATAL_FAILURE(m.run(kMobilityHangingRunTicks));
  EXPECT_EQ(m.stock(kMobilityDrillCode), drills);
}

}  // namespace
}  // namespace zk::runtime
