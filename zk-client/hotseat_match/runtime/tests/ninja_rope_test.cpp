// The ninja rope through the runtime of a running match: the turn's tumbet selects the rope, aims and
// fires it at the landscape, hangs from it, climbs up and down, and jumps off; the match runs on for
// several hundred ticks without a failed tick and the rope use spends one rope. The rope fired again
// from the rope is admitted; the weapons whose use from the hang has no host are listed by kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/principal_visits.h"
#include "zk/factory/hanging_uses.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/rope.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kRopeCode = 29;
constexpr int kRopeFlightTicks = 60;
constexpr int kRopeRunTicks = 400;
constexpr std::uint8_t kRopePress = 0;
constexpr std::uint8_t kRopeJumpControl = 2;
constexpr int kRopeHangingRunTicks = 200;

match_testkit::PreparedMatchRecipe rope_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::armed_recipe();
  recipe.starting_inventory[kRopeCode] = 2;
  return recipe;
}

struct RopeMatch : testing::TestMatch {
  RopeMatch() : TestMatch(rope_recipe()) {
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
  void press(std::uint8_t code) {
    const LocalControlView view = *runtime->local_control_view();
    const auto applied =
        runtime->submit_control_input(ControlInput{view.tick, view.epoch, ++ordinal, kRopePress, code});
    ASSERT_TRUE(applied.has_value()) << applied.error().message();
  }
  // Selects the rope, aims it at the landscape and fires it; the tumbet ends hanging from it.
  void hang() {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, kRopeCode));
    ASSERT_NO_FATAL_FAILURE(step());
    const std::optional<std::int32_t> aim = aim_at_landscape();
    ASSERT_TRUE(aim.has_value());
    for (std::int32_t a = engine().inventory.actor_controls[slot].shooting.aim; a < *aim; a += 512) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimUp));
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    for (int t = 0; t < kRopeFlightTicks && tumbet().mode != sim::MovementMode::kMobilityPose; ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kMobilityPose) << "mode " << sim::mode_code(tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(run(10));
  }
  [[nodiscard]] std::int32_t ropes() {
    const auto& weapons = engine().configuration.weapons;
    std::size_t row = 0;
    while (row < weapons.size() && weapons[row].id != kRopeCode) ++row;
    return engine().inventory.ammo[row][slot / 8];
  }
  // The aim (a multiple of 512) at which a rope from the tumbet meets the landscape between 20 and
  // 500 pixels away, searched from straight up downwards, on the side the tumbet faces.
  [[nodiscard]] std::optional<std::int32_t> aim_at_landscape() {
    const sim::BitPlane plane = terrain_source::terrain_layout_view(engine().terrain).plane;
    const sim::MovementRecord& m = tumbet();
    for (std::int32_t aim = 65536; aim >= 32768; aim -= 512) {
      const std::int64_t turned = m.facing >= 0 ? aim : 131072 - aim;
      const sim::FixedPair d = sim::angle_direction(static_cast<sim::BinaryAngle>(turned / 2));
      for (std::int32_t i = 0; i < 500; ++i) {
        const std::int32_t x = (m.x + d.x * i) >> 16;
        const std::int32_t y = (m.y - d.y * i) >> 16;
        if (sim::plane_bit_at(plane, x, y)) {
          if (i >= 20) return aim;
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
  [[nodiscard]] const sim::MovementRecord& tumbet() { return engine().actors[slot].movement; }
  [[nodiscard]] std::int32_t rope_length() {
    return static_cast<std::int32_t>(sim::rope_slot_word(engine().actors[slot], 3));
  }
  std::uint64_t slot = 0;
  std::uint64_t ordinal = 0;
};

TEST(NinjaRopeThroughTheRuntime, ATumbetHangsClimbsAndJumpsOff) {
  RopeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t ropes = m.ropes();
  const std::optional<std::int32_t> aim = m.aim_at_landscape();
  ASSERT_TRUE(aim.has_value());
  for (std::int32_t a = m.engine().inventory.actor_controls[m.slot].shooting.aim; a < *aim; a += 512) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kAiming);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  bool flew = false;
  bool hung = false;
  for (int t = 0; t < kRopeFlightTicks && !hung; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (m.tumbet().mode == sim::MovementMode::kToolRopeReentry) flew = true;
    if (m.tumbet().mode == sim::MovementMode::kMobilityPose) hung = true;
  }
  EXPECT_TRUE(flew);
  ASSERT_TRUE(hung) << "mode " << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.ropes(), ropes - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(20));
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose);

  // Climbing shortens the rope and takes the tumbet along; it hangs on while it swings against the
  // slope below its anchor.
  const std::int32_t hanging = m.rope_length();
  const sim::MovementRecord before_climb = m.tumbet();
  for (int i = 0; i < 5; ++i) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_EQ(m.rope_length(), hanging - 5 * (4 << 16));
  EXPECT_NE(m.tumbet().x, before_climb.x);
  ASSERT_NO_FATAL_FAILURE(m.run(30));
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose);

  // Climbing down pays the rope out again, as far as the slope below lets the tumbet go.
  const std::int32_t climbed = m.rope_length();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimDown));
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_GT(m.rope_length(), climbed);
  ASSERT_NO_FATAL_FAILURE(m.run(10));
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose);

  ASSERT_NO_FATAL_FAILURE(m.press(kRopeJumpControl));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kHeldPose);
  ASSERT_NO_FATAL_FAILURE(m.run(kRopeRunTicks));
  EXPECT_EQ(m.ropes(), ropes - 1);
  EXPECT_EQ(m.engine().inventory.actor_controls[m.slot].shooting.ammo_pending, 0);
}

TEST(NinjaRopeThroughTheRuntime, ARopeThatMeetsNothingGivesUpAndSpendsNoRope) {
  RopeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t ropes = m.ropes();
  const std::optional<std::int32_t> aim = m.aim_into_open_air();
  ASSERT_TRUE(aim.has_value());
  for (std::int32_t a = m.engine().inventory.actor_controls[m.slot].shooting.aim; a < *aim; a += 512) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  bool flew = false;
  for (int t = 0; t < kRopeFlightTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (m.tumbet().mode == sim::MovementMode::kToolRopeReentry) flew = true;
    EXPECT_NE(m.tumbet().mode, sim::MovementMode::kMobilityPose);
  }
  EXPECT_TRUE(flew);
  EXPECT_EQ(m.tumbet().entry_tail, 0u);
  EXPECT_TRUE(m.tumbet().mode == sim::MovementMode::kAiming || m.tumbet().mode == sim::MovementMode::kIdle);
  ASSERT_NO_FATAL_FAILURE(m.run(kRopeRunTicks));
  EXPECT_EQ(m.ropes(), ropes);
}

TEST(NinjaRopeThroughTheRuntime, TheRopeFiredAgainFromTheRopeIsAdmitted) {
  RopeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang());
  const engine::ActorControls& controls = m.engine().inventory.actor_controls[m.slot];
  ASSERT_EQ(m.engine().configuration.weapons[controls.selected_weapon].id, kRopeCode);
  const auto charged = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_TRUE(charged.has_value()) << charged.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kRopeHangingRunTicks));
}

// The weapons whose use from the hang has no host, on the rope and on a Bungee or a Parachute; the
// rope itself, the mobility tools and the firearms have nothing of the hang's own to do.
TEST(NinjaRopeThroughTheRuntime, TheHangingUsesWithoutAHost) {
  match_testkit::PreparedMatchRecipe recipe = rope_recipe();
  for (const int code : {9, 17, 19, 21, 30, 31}) recipe.starting_inventory[code] = 1;
  testing::TestMatch m(recipe);
  struct Case {
    std::uint8_t code;
    factory::HangingUse use;
  };
  const Case cases[] = {
      {testing::kGrenadeCode, factory::HangingUse::kThrow},
      {testing::kBazookaCode, factory::HangingUse::kThrow},
      {9, factory::HangingUse::kNone},              // the Shotgun
      {17, factory::HangingUse::kPlacedExplosive},  // the Dynamite
      {19, factory::HangingUse::kDrop},             // the Sheep
      {21, factory::HangingUse::kStrike},           // the Air Strike
      {testing::kGirderWeaponCode, factory::HangingUse::kAttachedTool},
      {testing::kTeleportWeaponCode, factory::HangingUse::kAttachedTool},
      {kRopeCode, factory::HangingUse::kNone},
      {30, factory::HangingUse::kNone},  // the Bungee
      {31, factory::HangingUse::kNone},  // the Parachute
  };
  const auto& weapons = m.engine().configuration.weapons;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    std::size_t row = 0;
    while (row < weapons.size() && weapons[row].id != c.code) ++row;
    ASSERT_LT(row, weapons.size());
    const weapons::ConfiguredWeapon& weapon = weapons[row];
    EXPECT_EQ(factory::hanging_use(weapon, factory::HangingHold::kRope), c.use);
    EXPECT_EQ(factory::hanging_use(weapon, factory::HangingHold::kMobilityTool), c.use);
    const bool refused = c.use != factory::HangingUse::kNone;
    for (const sim::MovementMode mode :
         {sim::MovementMode::kMobilityPose, sim::MovementMode::kMobilityPoseAlternate,
          sim::MovementMode::kParachute}) {
      EXPECT_EQ(factory::hanging_fire_unhosted(weapon, mode), refused) << sim::mode_code(mode);
    }
    EXPECT_FALSE(factory::hanging_fire_unhosted(weapon, sim::MovementMode::kIdle));
    EXPECT_FALSE(factory::hanging_fire_unhosted(weapon, sim::MovementMode::kHeldPose));
  }
}

}  // namespace
}  // namespace zk::runtime
