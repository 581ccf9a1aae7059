// The ninja rope through the runtime of a running match: the turn's tumbet selects the rope, aims and
// fires it at the landscape, hangs from it, climbs up and down, and jumps off; the match runs on for
// several hundred ticks without a failed tick and the rope use spends one rope. The rope fired again
// from the rope is admitted; the weapons whose use from the hang has no host are listed by kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/match_engine.h"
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
// A rope from the tumbet hooks on the landscape at least this many pixels away.
constexpr std::int32_t kRopeNearestHook = 20;
constexpr std::uint8_t kRopeJumpControl = 2;
constexpr int kRopeHangingRunTicks = 200;

struct RopeMatch : testing::PlayedTurn {
  RopeMatch() : PlayedTurn(testing::stocked_recipe({{kRopeCode, 2}})) {}
  // Selects the rope, aims it at the landscape and fires it; the tumbet ends hanging from it.
  void hang() {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, kRopeCode));
    ASSERT_NO_FATAL_FAILURE(step());
    const std::optional<std::int32_t> aim = aim_at_landscape(kRopeNearestHook);
    ASSERT_TRUE(aim.has_value());
    ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    for (int t = 0; t < kRopeFlightTicks && tumbet().mode != sim::MovementMode::kMobilityPose; ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kMobilityPose) << "mode " << sim::mode_code(tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(run(10));
  }
  [[nodiscard]] std::int32_t ropes() { return stock(kRopeCode); }
  [[nodiscard]] std::int32_t rope_length() {
    return static_cast<std::int32_t>(sim::rope_slot_word(engine().actors[slot], 3));
  }
};

TEST(NinjaRopeThroughTheRuntime, ATumbetHangsClimbsAndJumpsOff) {
  RopeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t ropes = m.ropes();
  const std::optional<std::int32_t> aim = m.aim_at_landscape(kRopeNearestHook);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(*aim));
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kAiming);
  // The aim the rope's steps leave is the actor's aim record, which its aiming pose follows.
  EXPECT_EQ(m.engine().actor_inventory.aim[m.slot], (engine::ActorAimRecord{1, m.controls().shooting.aim}));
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

  // Climbing shortens the rope and takes the tumbet along.
  const std::int32_t hanging = m.rope_length();
  const sim::MovementRecord before_climb = m.tumbet();
  for (int i = 0; i < 5; ++i) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_EQ(m.rope_length(), hanging - 5 * (4 << 16));
  EXPECT_NE(m.tumbet().x, before_climb.x);

  // Climbing down pays the rope out again through the room the tumbet has just climbed, as far as
  // the slope below lets it go: once it has swung back against the slope below its anchor, the slope
  // holds it where it is.
  const std::int32_t climbed = m.rope_length();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimDown));
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_GT(m.rope_length(), climbed);

  // It hangs on while it swings against that slope.
  ASSERT_NO_FATAL_FAILURE(m.run(30));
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
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(*aim));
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
// rope itself, the mobility tools and the firearms have nothing of the hang's own to do, and a placed
// explosive, a thrown or launched weapon and a strike with a carrier have their hosts.
TEST(NinjaRopeThroughTheRuntime, TheHangingUsesWithoutAHost) {
  match_testkit::PreparedMatchRecipe recipe = testing::stocked_recipe({{kRopeCode, 2}});
  for (const int code : {9, 17, 19, 21, 26, 30, 31}) recipe.starting_inventory[code] = 1;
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
      {testing::kGirderWeaponCode, factory::HangingUse::kAttachedGirder},
      {26, factory::HangingUse::kAttachedTool},  // the Pneumatic Drill
      {testing::kTeleportWeaponCode, factory::HangingUse::kAttachedTeleport},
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
    // A placed explosive is dropped from the hang by the placed explosives' own host; a thrown
    // weapon, a dropped animal, a strike, the Teleport and the Girder leave the hang through the
    // hanging uses; the Pneumatic Drill has no host yet.
    const bool refused =
        c.use != factory::HangingUse::kNone && c.use != factory::HangingUse::kPlacedExplosive &&
        c.use != factory::HangingUse::kThrow && c.use != factory::HangingUse::kDrop &&
        c.use != factory::HangingUse::kStrike && c.use != factory::HangingUse::kUncarriedStrike &&
        c.use != factory::HangingUse::kAttachedTeleport && c.use != factory::HangingUse::kAttachedGirder;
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
