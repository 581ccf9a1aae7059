// The selected weapon used by a hanging tumbet, through the runtime of a running match. A thrown or
// launched weapon leaves a tumbet on the rope along its swing and the tumbet hangs on; from a Bungee's
// cord or an open Parachute it leaves the same way and ends the tool's use. An animal is let go, a
// strike is called in (with its carrier or without), the Nuclear Bomb goes off where the tumbet hangs
// and the Teleport takes it to its destination. Every use spends one unit of the weapon, and the match
// runs on for hundreds of ticks without a failed tick. The Pneumatic Drill from the hang has its own
// tests (hanging_drill_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/hanging_uses.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kHangUseRopeCode = 29;
constexpr std::uint8_t kHangUseBungeeCode = 30;
constexpr std::uint8_t kHangUseParachuteCode = 31;
constexpr std::uint8_t kHangUseBazookaCode = 1;
constexpr std::uint8_t kHangUseHomingMissileCode = 2;
constexpr std::uint8_t kHangUseGrenadeCode = 5;
constexpr std::uint8_t kHangUseBananaCode = 7;
constexpr std::uint8_t kHangUseSheepCode = 19;
constexpr std::uint8_t kHangUseAirStrikeCode = 21;
constexpr std::uint8_t kHangUseMbBombCode = 36;
constexpr std::uint8_t kHangUseNuclearCode = 47;
constexpr std::uint8_t kHangUseDrillCode = 26;
// The rise runs over ten seconds of 50 ticks; a few ticks more see it finished.
constexpr int kHangUseRiseTicks = 520;
constexpr std::uint8_t kHangUseStock = 3;
// Longer than the longest fuse of the test match's weapons (13 seconds at 50 ticks a second).
constexpr int kHangUseFuseTicks = 900;
constexpr int kHangUseRunTicks = 300;
constexpr std::int32_t kHangUseLift = 150 << 16;

match_testkit::PreparedMatchRecipe hang_use_recipe() {
  match_testkit::PreparedMatchRecipe recipe =
      testing::stocked_recipe({{kHangUseRopeCode, kHangUseStock},
                               {kHangUseBungeeCode, kHangUseStock},
                               {kHangUseParachuteCode, kHangUseStock},
                               {kHangUseBazookaCode, kHangUseStock},
                               {kHangUseGrenadeCode, kHangUseStock},
                               {kHangUseBananaCode, kHangUseStock},
                               {kHangUseSheepCode, kHangUseStock},
                               {kHangUseAirStrikeCode, kHangUseStock},
                               {kHangUseNuclearCode, kHangUseStock},
                               {testing::kTeleportWeaponCode, kHangUseStock},
                               {kHangUseDrillCode, kHangUseStock}});
  // The strikes without a carrier are left out of the hotseat list.
  recipe.beyond_hotseat.push_back(kHangUseMbBombCode);
  recipe.starting_inventory[kHangUseMbBombCode] = kHangUseStock;
  recipe.starting_inventory[kHangUseHomingMissileCode] = kHangUseStock;
  return recipe;
}

struct HangUseMatch : testing::PlayedTurn {
  HangUseMatch() : PlayedTurn(hang_use_recipe()) {
    // The match preparation records the tools' movement sprites for every tumbet; the test match is
    // built without that step.
    for (const std::uint8_t tool : {kHangUseBungeeCode, kHangUseParachuteCode}) {
      EXPECT_TRUE(
          sim::ensure_mobility_profile(sprites, engine().actors.edit(slot).metadata, tool).has_value());
    }
  }

  // The strike carriers in the world.
  [[nodiscard]] std::size_t carriers() {
    std::size_t count = 0;
    for (const engine::ProjectileRecord& r : engine().projectile)
      count += !r.vacant() && r.strike.carrier.present != engine::kAbsentPartTag ? 1 : 0;
    return count;
  }
  // Chooses a target on a tumbet of the other team; answers its point.
  sim::FixedPair choose_target() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    std::uint64_t enemy = first;
    while (enemy < first + 8 && !engine().actors[enemy].occupied()) ++enemy;
    EXPECT_LT(enemy, first + 8);
    const sim::MovementRecord& t = engine().actors[enemy].movement;
    const TargetChoice target{engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                              engine().turn.owner_member, t.x,           t.y};
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, target});
    EXPECT_TRUE(chosen.has_value()) << chosen.error().message();
    return sim::FixedPair{t.x, t.y};
  }
  // Chooses a target and the strike's direction, left to right.
  void aim_strike() {
    static_cast<void>(choose_target());
    const auto direction =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStrikeDirection, 0, 1});
    ASSERT_TRUE(direction.has_value()) << direction.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }
  [[nodiscard]] std::expected<void, base::TextError> fire() {
    const auto fired = runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    if (!fired) return std::unexpected(fired.error());
    return {};
  }

  // Lifts the tumbet into the open air with the Parachute selected and opens it once it falls.
  void hang_from_parachute() {
    ASSERT_NO_FATAL_FAILURE(select(kHangUseParachuteCode));
    engine().actors.edit(slot).movement.y -= kHangUseLift;
    const auto falling = [&] {
      const MovementMode mode = tumbet().mode;
      return (mode == MovementMode::kJumpInAir || mode == MovementMode::kFalling) && tumbet().vy > 0;
    };
    for (int t = 0; t < 200 && !falling(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(falling()) << sim::mode_code(tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    ASSERT_EQ(tumbet().mode, MovementMode::kParachute) << sim::mode_code(tumbet().mode);
  }
};

enum class HangUseHold : std::uint8_t { kRope, kBungee, kParachute };

struct HangUseThrowCase {
  const char* name;
  HangUseHold hold;
  std::uint8_t weapon;
};

void hang_use_hang(HangUseMatch& m, HangUseHold hold) {
  switch (hold) {
    case HangUseHold::kRope:
      m.hang_from_rope(kHangUseRopeCode);
      return;
    case HangUseHold::kBungee:
      m.hang_from_bungee(kHangUseBungeeCode);
      return;
    case HangUseHold::kParachute:
      m.hang_from_parachute();
      return;
  }
}

MovementMode hang_use_mode(HangUseHold hold) {
  switch (hold) {
    case HangUseHold::kRope:
      return MovementMode::kMobilityPose;
    case HangUseHold::kBungee:
      return MovementMode::kMobilityPoseAlternate;
    case HangUseHold::kParachute:
      return MovementMode::kParachute;
  }
  return MovementMode::kIdle;
}

class HangingThrowThroughTheRuntime : public ::testing::TestWithParam<HangUseThrowCase> {};

TEST_P(HangingThrowThroughTheRuntime, TheWeaponLeavesTheHangingTumbetAndGoesOff) {
  const HangUseThrowCase& c = GetParam();
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, c.hold));
  ASSERT_NO_FATAL_FAILURE(m.hold(c.weapon));
  const std::int32_t stock = m.stock(c.weapon);
  const std::int32_t hold_stock =
      m.stock(c.hold == HangUseHold::kRope
                  ? kHangUseRopeCode
                  : (c.hold == HangUseHold::kBungee ? kHangUseBungeeCode : kHangUseParachuteCode));
  const sim::MovementRecord before = m.tumbet();
  ASSERT_EQ(before.mode, hang_use_mode(c.hold));
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());

  const std::optional<std::size_t> body = m.body_of(c.weapon);
  ASSERT_TRUE(body.has_value());
  const engine::ProjectileRecord thrown = m.engine().projectile[*body];
  // The launch is the swing's direction scaled by its length in 24ths: each component is a
  // multiple of 24, and a launched weapon starts ahead of the tumbet.
  EXPECT_EQ(thrown.body.vx % 24, 0);
  EXPECT_EQ(thrown.body.vy % 24, 0);
  // The throw is the turn's shot: the unit is spent at once, the hold itself is not.
  EXPECT_EQ(m.stock(c.weapon), stock - 1);
  if (c.hold == HangUseHold::kRope) {
    // The tumbet hangs on, and the rope's use closed the throw's.
    EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPose);
    EXPECT_EQ(m.controls().exit.exit_word, 0u);
    EXPECT_EQ(m.stock(kHangUseRopeCode), hold_stock);
  } else {
    EXPECT_EQ(m.controls().exit.exit_word, 0u);
    EXPECT_EQ(m.controls().exit.exit_count, 0);
  }

  // A second Fire throws nothing more. The throw started the retreat, through which a tumbet on the
  // rope hangs on (a launch that bursts at once on the tumbet ends the turn instead).
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  if (c.hold == HangUseHold::kRope && m.engine().turn.phase == sim::TurnPhase::Retreat) {
    EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPose) << sim::mode_code(m.tumbet().mode);
  }
  if (m.fire().has_value()) {
    ASSERT_NO_FATAL_FAILURE(m.run(5));
  }
  EXPECT_EQ(m.stock(c.weapon), stock - 1);

  ASSERT_TRUE(m.wait_until_gone(*body, thrown.order, kHangUseFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kHangUseRunTicks));
}

const HangUseThrowCase kHangUseThrowCases[] = {
    {"GrenadeFromTheRope", HangUseHold::kRope, kHangUseGrenadeCode},
    {"BazookaFromTheRope", HangUseHold::kRope, kHangUseBazookaCode},
    {"BananaBombFromTheRope", HangUseHold::kRope, kHangUseBananaCode},
    {"GrenadeFromTheBungee", HangUseHold::kBungee, kHangUseGrenadeCode},
    {"BazookaFromTheBungee", HangUseHold::kBungee, kHangUseBazookaCode},
    {"GrenadeFromTheParachute", HangUseHold::kParachute, kHangUseGrenadeCode},
    {"BazookaFromTheParachute", HangUseHold::kParachute, kHangUseBazookaCode},
};

INSTANTIATE_TEST_SUITE_P(Holds, HangingThrowThroughTheRuntime, ::testing::ValuesIn(kHangUseThrowCases),
                         [](const ::testing::TestParamInfo<HangUseThrowCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A homing weapon launched from the hang steers toward the tumbet's chosen target.
TEST(HangingThrowThroughTheRuntime, AHomingMissileFromTheRopeSteersTowardTheChosenTarget) {
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHangUseRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHangUseHomingMissileCode));
  const sim::FixedPair target = m.choose_target();
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t stock = m.stock(kHangUseHomingMissileCode);
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::optional<std::size_t> body = m.body_of(kHangUseHomingMissileCode);
  ASSERT_TRUE(body.has_value());
  const engine::ProjectileRecord& missile = m.engine().projectile[*body];
  ASSERT_NE(missile.homing.present, 0);
  EXPECT_EQ(missile.homing.target_x, target.x);
  EXPECT_EQ(missile.homing.target_y, target.y);
  EXPECT_EQ(m.stock(kHangUseHomingMissileCode), stock - 1);
  EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPose);
  ASSERT_NO_FATAL_FAILURE(m.run(kHangUseRunTicks));
}

// A strike is called in at once from the hang: its carrier is in the sky on the tick of the Fire, the
// tumbet hangs on, and the strike is spent.
class HangingStrikeThroughTheRuntime : public ::testing::TestWithParam<HangUseHold> {};

TEST_P(HangingStrikeThroughTheRuntime, TheCarrierIsCalledInAtOnceAndOneStrikeIsSpent) {
  const HangUseHold hold = GetParam();
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, hold));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHangUseAirStrikeCode));
  ASSERT_NO_FATAL_FAILURE(m.aim_strike());
  const std::int32_t stock = m.stock(kHangUseAirStrikeCode);
  ASSERT_EQ(m.carriers(), 0u);
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.carriers(), 1u);
  EXPECT_EQ(m.stock(kHangUseAirStrikeCode), stock - 1);
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  EXPECT_EQ(m.tumbet().mode, hang_use_mode(hold)) << sim::mode_code(m.tumbet().mode);
  // The carrier crosses the sky and drops its payloads; the match runs on.
  ASSERT_NO_FATAL_FAILURE(m.run(kHangUseRunTicks));
  EXPECT_EQ(m.stock(kHangUseAirStrikeCode), stock - 1);
}

// A strike Fire that reaches the tick before a target is chosen (the routing refuses the player's
// own) calls nothing in and spends nothing; the tumbet keeps its hold.
TEST_P(HangingStrikeThroughTheRuntime, AFireWithoutATargetDoesNothing) {
  const HangUseHold hold = GetParam();
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, hold));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHangUseAirStrikeCode));
  const std::int32_t stock = m.stock(kHangUseAirStrikeCode);
  EXPECT_FALSE(m.fire().has_value());
  ASSERT_TRUE(
      admit_command_checked(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt)
          .has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.carriers(), 0u);
  EXPECT_EQ(m.stock(kHangUseAirStrikeCode), stock);
  EXPECT_EQ(m.tumbet().mode, hang_use_mode(hold));
  EXPECT_EQ(m.engine().turn.phase, sim::TurnPhase::Active);
  ASSERT_NO_FATAL_FAILURE(m.run(50));
  EXPECT_EQ(m.stock(kHangUseAirStrikeCode), stock);
}

INSTANTIATE_TEST_SUITE_P(Holds, HangingStrikeThroughTheRuntime,
                         ::testing::Values(HangUseHold::kRope, HangUseHold::kBungee, HangUseHold::kParachute),
                         [](const ::testing::TestParamInfo<HangUseHold>& param_info) {
                           switch (param_info.param) {
                             case HangUseHold::kRope:
                               return std::string("Rope");
                             case HangUseHold::kBungee:
                               return std::string("Bungee");
                             default:
                               return std::string("Parachute");
                           }
                         });

// A Sheep fired from the hang is let go at the tumbet with a push toward the side it faces: the
// animal is in the world on the tick of the Fire and one Sheep is spent. On the rope the rope's use
// closed the drop and the tumbet hangs on; from a Bungee or a Parachute the tool's use ends with it.
// The Sheep runs its course and the match runs on.
class HangingDropThroughTheRuntime : public ::testing::TestWithParam<HangUseHold> {};

TEST_P(HangingDropThroughTheRuntime, ASheepIsLetGoFromTheHang) {
  const HangUseHold hold = GetParam();
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, hold));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHangUseSheepCode));
  const std::int32_t stock = m.stock(kHangUseSheepCode);
  const std::int32_t ropes = m.stock(kHangUseRopeCode);
  ASSERT_FALSE(m.body_of(kHangUseSheepCode).has_value());
  const sim::MovementRecord before = m.tumbet();
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());

  const std::optional<std::size_t> body = m.body_of(kHangUseSheepCode);
  ASSERT_TRUE(body.has_value());
  const engine::ProjectileRecord sheep = m.engine().projectile[*body];
  // The push leaves toward the side the tumbet faces.
  if (before.facing >= 0) {
    EXPECT_GE(sheep.body.vx, 0);
  } else {
    EXPECT_LE(sheep.body.vx, 0);
  }
  EXPECT_EQ(m.stock(kHangUseSheepCode), stock - 1);
  EXPECT_EQ(m.stock(kHangUseRopeCode), ropes);
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  EXPECT_EQ(m.controls().exit.exit_count, 0);
  if (hold == HangUseHold::kRope) {
    EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPose);
  }

  // A second Fire drops nothing more.
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  if (m.fire().has_value()) {
    ASSERT_NO_FATAL_FAILURE(m.run(5));
  }
  EXPECT_EQ(m.stock(kHangUseSheepCode), stock - 1);
  ASSERT_TRUE(m.wait_until_gone(*body, sheep.order, kHangUseFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kHangUseRunTicks));
}

INSTANTIATE_TEST_SUITE_P(Holds, HangingDropThroughTheRuntime,
                         ::testing::Values(HangUseHold::kRope, HangUseHold::kBungee, HangUseHold::kParachute),
                         [](const ::testing::TestParamInfo<HangUseHold>& param_info) {
                           switch (param_info.param) {
                             case HangUseHold::kRope:
                               return std::string("Rope");
                             case HangUseHold::kBungee:
                               return std::string("Bungee");
                             default:
                               return std::string("Parachute");
                           }
                         });

// A Nuclear Bomb fired from the hang goes off where the tumbet hangs: the water starts to rise at
// once by the configured amount, the bomb is spent on the tick of the Fire, the use is closed and the
// tumbet keeps its hold. The water climbs to its new line and the match runs on.
class HangingNuclearThroughTheRuntime : public ::testing::TestWithParam<HangUseHold> {};

TEST_P(HangingNuclearThroughTheRuntime, TheBombGoesOffAndTheWaterRises) {
  const HangUseHold hold = GetParam();
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, hold));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHangUseNuclearCode));
  const std::int32_t stock = m.stock(kHangUseNuclearCode);
  const std::int32_t line = m.engine().trailer.entry_context.world_height;
  const std::int32_t rise = m.engine().configuration.nuclear.mode;
  ASSERT_GT(rise, 0);
  ASSERT_GT(line, rise);
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());

  EXPECT_EQ(m.engine().environment.water_start, line * 65536);
  EXPECT_EQ(m.engine().environment.water_target, (line - rise) * 65536);
  EXPECT_EQ(m.engine().environment.water_coefficient, 10);
  EXPECT_EQ(m.stock(kHangUseNuclearCode), stock - 1);
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  EXPECT_EQ(m.controls().exit.exit_count, 0);
  EXPECT_EQ(m.tumbet().mode, hang_use_mode(hold)) << sim::mode_code(m.tumbet().mode);

  // A second Fire sets nothing more off.
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  if (m.fire().has_value()) {
    ASSERT_NO_FATAL_FAILURE(m.run(5));
  }
  EXPECT_EQ(m.stock(kHangUseNuclearCode), stock - 1);
  // The bomb was the turn's shot: the turn moves on to its retreat while the water climbs.
  bool turn_moved_on = false;
  for (int t = 0; t < kHangUseRiseTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    turn_moved_on = turn_moved_on || m.engine().turn.phase != sim::TurnPhase::Active;
  }
  EXPECT_TRUE(turn_moved_on);
  EXPECT_EQ(m.engine().trailer.entry_context.world_height, line - rise);
  ASSERT_NO_FATAL_FAILURE(m.run(kHangUseRunTicks));
  EXPECT_EQ(m.stock(kHangUseNuclearCode), stock - 1);
}

// A tumbet on a Bungee's cord that holds the bomb hangs on, tick after tick, until it fires.
TEST(HangingNuclearHoldThroughTheRuntime, ATumbetOnTheCordHoldingTheBombHangsOn) {
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, HangUseHold::kBungee));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHangUseNuclearCode));
  ASSERT_NO_FATAL_FAILURE(m.run(50));
  EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPoseAlternate) << sim::mode_code(m.tumbet().mode);
}

INSTANTIATE_TEST_SUITE_P(Holds, HangingNuclearThroughTheRuntime,
                         ::testing::Values(HangUseHold::kRope, HangUseHold::kBungee, HangUseHold::kParachute),
                         [](const ::testing::TestParamInfo<HangUseHold>& param_info) {
                           switch (param_info.param) {
                             case HangUseHold::kRope:
                               return std::string("Rope");
                             case HangUseHold::kBungee:
                               return std::string("Bungee");
                             default:
                               return std::string("Parachute");
                           }
                         });

// A Teleport fired from the hang leaves for the chosen destination: the tumbet lets go of its hold,
// teleports and arrives there, and one Teleport is spent. A Fire before a destination is chosen does
// nothing and spends nothing.
class HangingTeleportThroughTheRuntime : public ::testing::TestWithParam<HangUseHold> {};

TEST_P(HangingTeleportThroughTheRuntime, TheTumbetTeleportsToItsDestination) {
  const HangUseHold hold = GetParam();
  HangUseMatch m;
  // Under an open Parachute the controls hold the tumbet and take no destination: it is chosen on
  // the ground with the Teleport in hand, and kept.
  std::optional<TargetChoice> chosen;
  const auto choose = [&] {
    ASSERT_NO_FATAL_FAILURE(m.hold(testing::kTeleportWeaponCode));
    const std::vector<TargetChoice> targets = m.teleport_targets(1);
    ASSERT_EQ(targets.size(), 1u);
    ASSERT_TRUE(admit_target_choice(m.state(), targets[0]).has_value());
    ASSERT_NO_FATAL_FAILURE(m.step());
    chosen = targets[0];
  };
  if (hold == HangUseHold::kParachute) {
    ASSERT_NO_FATAL_FAILURE(choose());
  }
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, hold));
  if (hold == HangUseHold::kParachute) {
    ASSERT_NO_FATAL_FAILURE(m.hold(testing::kTeleportWeaponCode));
  } else {
    ASSERT_NO_FATAL_FAILURE(choose());
  }
  ASSERT_TRUE(chosen.has_value());
  const TargetChoice destination = *chosen;
  const std::int32_t stock = m.stock(testing::kTeleportWeaponCode);
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  bool departed = false;
  bool arrived = false;
  for (int t = 0; t < kHangUseRunTicks && !arrived; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    departed = departed || m.tumbet().mode == MovementMode::kToolInstalled;
    arrived = m.tumbet().x == destination.x && m.tumbet().y == destination.y;
  }
  EXPECT_TRUE(departed);
  EXPECT_TRUE(arrived);
  ASSERT_NO_FATAL_FAILURE(m.run(kHangUseRunTicks));
  EXPECT_EQ(m.stock(testing::kTeleportWeaponCode), stock - 1);
  EXPECT_FALSE(factory::hanging_hold(m.tumbet().mode).has_value()) << sim::mode_code(m.tumbet().mode);
}

TEST_P(HangingTeleportThroughTheRuntime, AFireWithoutADestinationDoesNothing) {
  const HangUseHold hold = GetParam();
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, hold));
  ASSERT_NO_FATAL_FAILURE(m.hold(testing::kTeleportWeaponCode));
  const std::int32_t stock = m.stock(testing::kTeleportWeaponCode);
  ASSERT_TRUE(
      admit_command_checked(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt)
          .has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.tumbet().mode, hang_use_mode(hold)) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  ASSERT_NO_FATAL_FAILURE(m.run(50));
  EXPECT_EQ(m.stock(testing::kTeleportWeaponCode), stock);
}

INSTANTIATE_TEST_SUITE_P(Holds, HangingTeleportThroughTheRuntime,
                         ::testing::Values(HangUseHold::kRope, HangUseHold::kBungee, HangUseHold::kParachute),
                         [](const ::testing::TestParamInfo<HangUseHold>& param_info) {
                           switch (param_info.param) {
                             case HangUseHold::kRope:
                               return std::string("Rope");
                             case HangUseHold::kBungee:
                               return std::string("Bungee");
                             default:
                               return std::string("Parachute");
                           }
                         });

// A strike without a carrier called in from the hang drops its payload at the chosen target on the
// tick of the Fire: the MB Bomb falls from the sky there, one is spent, the tumbet keeps its hold, and
// the match runs on while the bomb falls and goes off.
class HangingUncarriedStrikeThroughTheRuntime : public ::testing::TestWithParam<HangUseHold> {};

TEST_P(HangingUncarriedStrikeThroughTheRuntime, ThePayloadFallsAtTheTarget) {
  const HangUseHold hold = GetParam();
  HangUseMatch m;
  ASSERT_NO_FATAL_FAILURE(hang_use_hang(m, hold));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHangUseMbBombCode));
  // The bomb falls straight down: a target is all it takes.
  static_cast<void>(m.choose_target());
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t stock = m.stock(kHangUseMbBombCode);
  ASSERT_FALSE(m.body_of(kHangUseMbBombCode).has_value());
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::optional<std::size_t> bomb = m.body_of(kHangUseMbBombCode);
  ASSERT_TRUE(bomb.has_value());
  const engine::ProjectileRecord payload = m.engine().projectile[*bomb];
  EXPECT_EQ(m.stock(kHangUseMbBombCode), stock - 1);
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  EXPECT_EQ(m.tumbet().mode, hang_use_mode(hold)) << sim::mode_code(m.tumbet().mode);
  ASSERT_TRUE(m.wait_until_gone(*bomb, payload.order, kHangUseFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kHangUseRunTicks));
  EXPECT_EQ(m.stock(kHangUseMbBombCode), stock - 1);
}

INSTANTIATE_TEST_SUITE_P(Holds, HangingUncarriedStrikeThroughTheRuntime,
                         ::testing::Values(HangUseHold::kRope, HangUseHold::kBungee, HangUseHold::kParachute),
                         [](const ::testing::TestParamInfo<HangUseHold>& param_info) {
                           switch (param_info.param) {
                             case HangUseHold::kRope:
                               return std::string("Rope");
                             case HangUseHold::kBungee:
                               return std::string("Bungee");
                             default:
                               return std::string("Parachute");
                           }
                         });

}  // namespace
}  // namespace zk::runtime
