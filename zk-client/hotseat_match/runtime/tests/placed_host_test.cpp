// The placed explosives through the runtime of a running match: the turn's tumbet selects Dynamite,
// a Mine or the Ming Vase and fires; it aims, lights and lets go of the explosive, which is set down
// where it stands, and the use spends one unit. Dynamite and the vase go off on their fuse, leaving a
// crater and taking health off the tumbet beside them; the Mine arms, senses the tumbet beside it and
// goes off after its own fuse. A tumbet hanging from the rope drops its Dynamite, or throws the Holy
// Grenade with its swing, without leaving the rope. A Mine of the tumbet still lying in the world
// does not let a Teleport be fired without a destination. Every match runs on for hundreds of ticks
// without a failed tick.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/placed_weapons.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kPlacedDynamiteCode = 17;
constexpr std::uint8_t kPlacedMineCode = 18;
constexpr std::uint8_t kPlacedVaseCode = 38;
constexpr std::uint8_t kPlacedRopeCode = 29;
constexpr std::uint8_t kPlacedHolyGrenadeCode = 34;
constexpr std::uint8_t kPlacedTeleportCode = 32;
constexpr std::uint8_t kPlacedStock = 3;
// Longer than the longest fuse of the test match's explosives (13 seconds at 50 ticks a second).
constexpr int kPlacedFuseTicks = 900;
constexpr int kPlacedUseTicks = 20;
constexpr int kPlacedRunTicks = 300;

struct PlacedMatch : testing::PlayedTurn {
  PlacedMatch()
      : PlayedTurn(testing::stocked_recipe({{kPlacedDynamiteCode, kPlacedStock},
                                            {kPlacedMineCode, kPlacedStock},
                                            {kPlacedVaseCode, kPlacedStock},
                                            {kPlacedRopeCode, kPlacedStock},
                                            {kPlacedHolyGrenadeCode, kPlacedStock},
                                            {kPlacedTeleportCode, kPlacedStock}})) {}

  [[nodiscard]] std::int32_t health() { return engine().actors[slot].health.record.health; }
  [[nodiscard]] std::size_t live_bodies() {
    std::size_t live = 0;
    for (const engine::ProjectileRecord& r : engine().projectile) live += r.vacant() ? 0 : 1;
    return live;
  }
  [[nodiscard]] bool solid(std::int32_t x, std::int32_t y) {
    return sim::plane_bit_at(terrain_source::terrain_layout_view(engine().terrain).plane, x, y);
  }
  // Fires the selected explosive and steps until its body is in the world.
  void place(std::uint8_t code) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    for (int t = 0; t < kPlacedUseTicks && !body_of(code); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(body_of(code).has_value());
  }
};

TEST(PlacedHostThroughTheRuntime, DynamiteIsSetDownLitAndBlastsACrater) {
  PlacedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kPlacedDynamiteCode));
  const sim::MovementRecord start = m.tumbet();
  const std::int32_t health = m.health();
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The tumbet aims the explosive, then lights it: the body is set down where the tumbet stands.
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
  bool lit = false;
  bool let_go = false;
  for (int t = 0; t < kPlacedUseTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    lit = lit || m.tumbet().mode == sim::MovementMode::kToolSecondStage;
    let_go = let_go || m.tumbet().mode == sim::MovementMode::kToolLastStage;
  }
  EXPECT_TRUE(lit);
  EXPECT_TRUE(let_go);
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kIdle);
  // The use is over: its phase is not left behind to block the tumbet's next weapon.
  EXPECT_EQ(m.controls().shooting.phase, 0);
  const std::optional<std::size_t> dynamite = m.body_of(kPlacedDynamiteCode);
  ASSERT_TRUE(dynamite.has_value());
  const engine::ProjectileRecord body = m.engine().projectile[*dynamite];
  EXPECT_EQ(body.body.x, start.x);
  EXPECT_EQ(body.body.vx, 0);
  EXPECT_EQ(body.owner_team, m.slot / 8 + 1);
  EXPECT_EQ(body.owner_member, m.slot % 8 + 1);
  EXPECT_EQ(body.mine.present, engine::kAbsentPartTag);

  // The unit released is marked, and spent once.
  EXPECT_EQ(m.controls().shooting.ammo_pending, 1);
  const std::int32_t x = body.body.x >> 16;
  const std::int32_t y = body.body.y >> 16;
  std::optional<std::int32_t> ground;
  for (std::int32_t dy = 0; dy < 20 && !ground; ++dy) {
    if (m.solid(x, y + dy)) ground = y + dy;
  }
  ASSERT_TRUE(ground.has_value());
  ASSERT_TRUE(m.wait_until_gone(*dynamite, body.order, kPlacedFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedUseTicks));
  EXPECT_FALSE(m.solid(x, *ground)) << "no crater under the Dynamite";
  EXPECT_LT(m.engine().actors[m.slot].health.record.health, health);
  EXPECT_EQ(m.stock(kPlacedDynamiteCode), kPlacedStock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedRunTicks));
  EXPECT_EQ(m.stock(kPlacedDynamiteCode), kPlacedStock - 1);
}

TEST(PlacedHostThroughTheRuntime, AMineArmsSensesTheTumbetBesideItAndGoesOff) {
  PlacedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kPlacedMineCode));
  const std::int32_t health = m.health();
  ASSERT_NO_FATAL_FAILURE(m.place(kPlacedMineCode));
  const std::size_t mine = *m.body_of(kPlacedMineCode);
  const engine::ProjectileRecord placed = m.engine().projectile[mine];
  const weapons::MineRecord& profile = m.engine().configuration.weapons[placed.weapon].placed.mine;
  // The body is a live mine of its weapon's record, not yet armed.
  ASSERT_EQ(placed.mine.present, 0);
  EXPECT_EQ(placed.mine.profile.power, profile.power);
  EXPECT_EQ(placed.mine.profile.proximity_mask, profile.proximity_mask);
  EXPECT_EQ(placed.mine.radius, profile.radius);
  EXPECT_EQ(placed.mine.response88, 0);
  EXPECT_EQ(placed.mine.triggered, 0);

  // It arms, then senses the tumbet standing on it and runs its fuse.
  bool armed = false;
  bool triggered = false;
  for (int t = 0; t < kPlacedFuseTicks && !triggered; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const engine::ProjectileRecord& r = m.engine().projectile[mine];
    ASSERT_FALSE(r.vacant());
    armed = armed || r.mine.response88 != 0;
    triggered = r.mine.triggered != 0;
  }
  EXPECT_TRUE(armed);
  ASSERT_TRUE(triggered);
  ASSERT_TRUE(m.wait_until_gone(mine, placed.order, kPlacedFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedUseTicks));
  EXPECT_LT(m.health(), health);
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedRunTicks));
  EXPECT_EQ(m.stock(kPlacedMineCode), kPlacedStock - 1);
}

TEST(PlacedHostThroughTheRuntime, TheMingVaseIsSetDownAndBursts) {
  PlacedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kPlacedVaseCode));
  const std::int32_t health = m.health();
  ASSERT_NO_FATAL_FAILURE(m.place(kPlacedVaseCode));
  const std::size_t vase = *m.body_of(kPlacedVaseCode);
  const engine::ProjectileRecord placed = m.engine().projectile[vase];
  EXPECT_EQ(placed.mine.present, engine::kAbsentPartTag);
  EXPECT_EQ(placed.body.vx, 0);
  ASSERT_TRUE(m.wait_until_gone(vase, placed.order, kPlacedFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedUseTicks));
  EXPECT_LT(m.health(), health);
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedRunTicks));
  EXPECT_EQ(m.stock(kPlacedVaseCode), kPlacedStock - 1);
}

TEST(PlacedHostThroughTheRuntime, DynamiteDroppedFromTheRopeLeavesTheTumbetHanging) {
  PlacedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kPlacedRopeCode));
  // The controls turn a selection down while the rope's words are held, so the Dynamite is put in
  // the tumbet's hand the way a selection leaves it.
  ASSERT_NO_FATAL_FAILURE(m.hold(kPlacedDynamiteCode));
  ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose);
  const auto fired = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The drop is at once: the explosive falls from where the tumbet hangs, and the tumbet hangs on.
  const std::optional<std::size_t> dynamite = m.body_of(kPlacedDynamiteCode);
  ASSERT_TRUE(dynamite.has_value());
  const engine::ProjectileRecord body = m.engine().projectile[*dynamite];
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose);
  EXPECT_EQ(m.controls().exit.exit_word, kPlacedDynamiteCode);
  EXPECT_EQ(m.controls().exit.exit_count, 1);
  // A second Fire drops nothing more: the drop was the turn's shot.
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  if (m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0}).has_value()) {
    ASSERT_NO_FATAL_FAILURE(m.run(5));
  }
  std::size_t dropped = 0;
  for (const engine::ProjectileRecord& r : m.engine().projectile)
    dropped += !r.vacant() && r.weapon < m.engine().configuration.weapons.size() &&
                       m.code_of(r) == kPlacedDynamiteCode
                   ? 1
                   : 0;
  EXPECT_EQ(dropped, 1u);
  ASSERT_TRUE(m.wait_until_gone(*dynamite, body.order, kPlacedFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedRunTicks));
  EXPECT_EQ(m.stock(kPlacedDynamiteCode), kPlacedStock - 1);
  EXPECT_EQ(m.stock(kPlacedRopeCode), kPlacedStock - 1);
}

TEST(PlacedHostThroughTheRuntime, TheHolyGrenadeIsThrownFromTheRopeWithTheSwing) {
  PlacedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kPlacedRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(kPlacedHolyGrenadeCode));
  const auto fired = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::optional<std::size_t> grenade = m.body_of(kPlacedHolyGrenadeCode);
  ASSERT_TRUE(grenade.has_value());
  // The throw closes the use at once; the tumbet hangs on.
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kMobilityPose);
  EXPECT_EQ(m.controls().exit.exit_count, 1);
  EXPECT_EQ(m.controls().exit.closing_count, 1);
  EXPECT_EQ(m.controls().exit.closing_limit, 1);
  const engine::ProjectileRecord body = m.engine().projectile[*grenade];
  // Each component of the launch is a multiple of 24 (its charge is the swing's length / 24).
  EXPECT_EQ(body.body.vx % 24, 0);
  EXPECT_EQ(body.body.vy % 24, 0);
  ASSERT_TRUE(m.wait_until_gone(*grenade, body.order, kPlacedFuseTicks));
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedRunTicks));
  EXPECT_EQ(m.stock(kPlacedHolyGrenadeCode), kPlacedStock - 1);
}

TEST(PlacedHostThroughTheRuntime, AMineLyingInTheWorldIsNoTargetForATeleportFiredWithoutOne) {
  PlacedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kPlacedMineCode));
  ASSERT_NO_FATAL_FAILURE(m.place(kPlacedMineCode));
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedUseTicks));
  // The tumbet's Mine still lies in the world when the tumbet's turn comes again (here the turn is
  // given back to it at once), and it holds a Teleport with no destination chosen.
  ASSERT_TRUE(m.body_of(kPlacedMineCode).has_value());
  m.engine().turn.phase = sim::TurnPhase::Active;
  ASSERT_NO_FATAL_FAILURE(m.hold(kPlacedTeleportCode));
  const auto fired = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(fired.has_value());
  EXPECT_EQ(fired.error().message(), kChooseTargetFirstText);
  ASSERT_NO_FATAL_FAILURE(m.run(kPlacedUseTicks));
}

}  // namespace
}  // namespace zk::runtime
