// A charged shot through the runtime of a running match: the tumbet selects the Grenade, charges it
// and lets go; the Grenade flies as a live body of the world, goes off on its fuse, the shot's unit of
// ammunition is taken, and no tick of the turn fails.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kGrenadeCode;
using testing::TurnMatch;

struct LaunchMatch : TurnMatch {
  LaunchMatch() { EXPECT_FALSE(state().pacing.stop_error.has_value()); }
  // A launch test also fails on a step that stopped the match.
  void step() {
    TurnMatch::step();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  // The live Grenade of the world, when one flies.
  [[nodiscard]] std::optional<std::size_t> live_grenade() {
    const engine::ProjectileTable& table = engine().projectile;
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].vacant() || table[i].weapon >= engine().configuration.weapons.size()) continue;
      if (engine().configuration.weapons[table[i].weapon].id == kGrenadeCode) return i;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::int32_t grenades(std::uint64_t team) {
    const auto& weapons = engine().configuration.weapons;
    std::size_t row = 0;
    while (row < weapons.size() && weapons[row].id != kGrenadeCode) ++row;
    return engine().inventory.ammo[row][team];
  }
};

TEST(ChargedLaunchThroughTheRuntime, AChargedGrenadeFliesGoesOffAndTakesItsUnit) {
  LaunchMatch m;
  const std::uint64_t slot = *active_slot(m.engine());
  const std::uint64_t team = slot / 8;
  const std::int32_t stock = m.grenades(team);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  for (int t = 0; t < 30; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  const engine::AimControl& shot = m.engine().inventory.actor_controls[slot].shooting;
  EXPECT_EQ(shot.phase, 1);
  EXPECT_GT(shot.charge, 0);
  EXPECT_FALSE(m.live_grenade().has_value());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));

  // The Grenade leaves within a few ticks of the release, thrown from the tumbet's place.
  std::optional<std::size_t> grenade;
  for (int t = 0; t < 5 && !grenade; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    grenade = m.live_grenade();
  }
  ASSERT_TRUE(grenade.has_value());
  const engine::ProjectileRecord& body = m.engine().projectile[*grenade];
  EXPECT_EQ(body.owner_team, team + 1);
  EXPECT_EQ(body.owner_member, slot % 8 + 1);
  EXPECT_TRUE(body.body.vx != 0 || body.body.vy != 0);
  // The unit is marked at the launch and taken when the throw has run out.
  EXPECT_EQ(m.engine().inventory.actor_controls[slot].shooting.ammo_pending, 1);
  EXPECT_EQ(m.grenades(team), stock);
  for (int t = 0; t < 10; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.engine().inventory.actor_controls[slot].shooting.ammo_pending, 0);
  EXPECT_EQ(m.engine().inventory.actor_controls[slot].shooting.phase, 0);
  EXPECT_EQ(m.grenades(team), stock - 1);

  // It goes off on its fuse (the scheme's Grenade does not go off on contact) and leaves the world.
  int ticks = 0;
  while (m.live_grenade().has_value() && ticks < 400) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    ++ticks;
  }
  EXPECT_FALSE(m.live_grenade().has_value());
  EXPECT_GT(ticks, 30);
  EXPECT_EQ(m.grenades(team), stock - 1);
  // The turn runs on to its end without a failed tick.
  for (int t = 0; t < 300; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
}

TEST(ChargedLaunchThroughTheRuntime, HoldingTheChargeLaunchesAtFullPowerWithoutARelease) {
  LaunchMatch m;
  const std::uint64_t slot = *active_slot(m.engine());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  // The charge step runs from the tick that applies the fire: 76 ticks reach full power, one more
  // counts down, and the next one launches.
  int ticks = 0;
  while (!m.live_grenade().has_value() && ticks < 120) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    ++ticks;
  }
  ASSERT_TRUE(m.live_grenade().has_value());
  EXPECT_EQ(ticks, 78);
  const engine::AimControl& shot = m.engine().inventory.actor_controls[slot].shooting;
  EXPECT_EQ(shot.charge, 65536);
  EXPECT_EQ(shot.phase, 3);
  for (int t = 0; t < 400; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_FALSE(m.live_grenade().has_value());
}

TEST(ChargedLaunchThroughTheRuntime, EndingTheTurnWhileChargingNeverFailsATick) {
  for (const GameplayKind end : {GameplayKind::kSkipTurn, GameplayKind::kSurrender}) {
    LaunchMatch m;
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
    ASSERT_NO_FATAL_FAILURE(m.step());
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
    for (int t = 0; t < 10; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
    ASSERT_NO_FATAL_FAILURE(m.route(end));
    for (int t = 0; t < 600; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  }
}

TEST(ChargedLaunchThroughTheRuntime, ATurnStartClearsTheUseRecordsEarlierTurnsLeft) {
  // Records that a skipped or finished use leaves (firearm 4, melee 5, terrain tool 5) on every slot
  // of the other team: they would refuse that team's weapon selection, fuse and bounce for good.
  LaunchMatch m;
  const std::uint64_t team = *active_slot(m.engine()) / 8;
  const std::uint64_t other = 1 - team;
  for (std::uint64_t n = other * 8; n < other * 8 + 8; ++n) {
    engine::ActorControls& c = m.engine().inventory.actor_controls[n];
    c.firearm.phase = 4;
    c.melee.phase = 5;
    c.terrain_tool.phase = 5;
    c.loop = 1;
  }
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  for (int t = 0; t < 3000; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const std::optional<std::uint64_t> now = active_slot(m.engine());
    if (now && *now / 8 == other) break;
  }
  ASSERT_TRUE(active_slot(m.engine()).has_value());
  ASSERT_EQ(*active_slot(m.engine()) / 8, other);
  for (std::uint64_t n = other * 8; n < other * 8 + 8; ++n) {
    const engine::ActorControls& c = m.engine().inventory.actor_controls[n];
    EXPECT_EQ(c.firearm, engine::FirearmState{}) << n;
    EXPECT_EQ(c.melee, engine::MeleeState{}) << n;
    EXPECT_EQ(c.terrain_tool, engine::TerrainToolState{}) << n;
    EXPECT_EQ(c.loop, 0) << n;
  }
}

}  // namespace
}  // namespace zk::runtime
