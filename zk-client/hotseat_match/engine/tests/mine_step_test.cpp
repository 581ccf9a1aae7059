// The world-record step: mines (arming, sensing, the fuse, duds, water and the splash), crates and
// oil drums, and the sensing of nearby entities.
#include <gtest/gtest.h>

#include "world_step_fixture.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/mine_step.h"

namespace zk::engine::mine_step_test {
namespace {

using test::kOne;
using test::WorldStepWorld;

// A live armed mine at rest at (x, y) px, sensing tumbets (category 9).
ProjectileRecord armed_mine(std::int32_t x_px, std::int32_t y_px) {
  // A present field of 0 means the mine state exists; the step writes 1 when the mine is gone.
  // Speed, fuse and flags keep their defaults, and each test sets just the ones it is about.
  ProjectileRecord r;
  r.order = 77;
  r.body.x = x_px * kOne;
  r.body.y = y_px * kOne;
  r.mine.present = 0;
  r.mine.profile.power = 40;
  r.mine.profile.proximity_mask = 1u << 9;
  r.mine.radius = 30;
  return r;
}

// Tests compare this count before and after a step, since beeps, splashes, duds and the sensing
// click all land in the same list.
std::size_t cues(const WorldStepWorld& w) {
  return w.journal.entity_effects.size();
}

TEST(MineStep, ArmingCountsDownThenArmsWithTheConfiguredFriction) {
  WorldStepWorld w;
  w.world.mine_friction_percent = 50;
  ProjectileRecord mine = armed_mine(100, 100);
  // Each step takes 20 ms, so 40 needs two. The friction of 50 percent, kOne / 2, and the response
  // flag are checked only on the step that reaches zero.
  mine.mine.arming_ms = 40;
  w.place(3, mine);
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(w.working.mine.arming_ms, 20);
  EXPECT_EQ(w.working.mine.response88, 0);
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(w.working.mine.arming_ms, 0);
  EXPECT_EQ(w.working.mine.response88, 1);
  EXPECT_EQ(w.working.friction(), kOne / 2);
}

TEST(MineStep, AFuseOfThreeSecondsBeepsTwelveTimesThenExplodesBelowTheMine) {
  WorldStepWorld w;
  ProjectileRecord mine = armed_mine(100, 100);
  mine.mine.triggered = 1;
  mine.mine.forced = 1;
  mine.mine.fuse_ms = 3'000;
  w.place(3, mine);
  std::vector<std::int32_t> beeps;
  // 3000 ms is 150 steps of 20 ms. The loop runs 149 and leaves 20 ms, so the explosion belongs to
  // the separate step after it.
  for (int tick = 0; tick < 149; ++tick) {
    const std::size_t before = cues(w);
    ASSERT_TRUE(step_mine(w.context, w.world).has_value());
    // A beep falls on the step where fuse_ms / 250 changes. 3000 / 250 is 12 and the first step
    // leaves 2980, giving 11; the last beep comes at 240, giving 0. That makes twelve.
    if (cues(w) != before) beeps.push_back(w.working.mine.fuse_ms / 250);
  }
  EXPECT_EQ(beeps, (std::vector<std::int32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_TRUE(w.explosions.notices.empty());
  const auto last = step_mine(w.context, w.world);
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->keep);
  ASSERT_EQ(w.explosions.notices.size(), 1u);
  // The explosion is placed 16 px below the mine's own position, 100 + 16.
  EXPECT_EQ(w.explosions.notices[0].y, 116 * kOne);
  EXPECT_EQ(w.explosions.notices[0].power, 40);
  EXPECT_EQ(w.explosions.notices[0].knock, 100);
  // Here 1 means the mine state is no longer present, the reverse of what the name suggests.
  EXPECT_EQ(w.working.mine.present, 1);
}

TEST(MineStep, ANearbyMineWithDudsDisabledAlwaysExplodes) {
  for (const bool duds : {false, true}) {
    WorldStepWorld w;
    w.world.duds_enabled = duds;
    // A deck that deals only non-zero cards.
    w.engine->mine_deck.available.fill(1);
    w.engine->mine_deck.available_len = 16;
    w.engine->mine_deck.dealt_len = 0;
    const sim::MatchActorSlot& target = w.slot(0);
    // At 5 px from the tumbet the mine has something near it in both passes, so only duds_enabled
    // decides the outcome.
    ProjectileRecord mine = armed_mine((target.movement.x >> 16) + 5, target.movement.y >> 16);
    mine.mine.triggered = 1;
    // One step's worth of fuse, so the first call to step_mine already reaches the decision
    // between dud and explosion.
    mine.mine.fuse_ms = 20;
    w.place(3, mine);
    // A copy of the generator taken before the step. It is later advanced by the expected 10 * 3 =
    // 30 draws and compared, so one draw too many or too few fails the test.
    sim::EngineRandom effects = w.engine->trailer.random.effects;
    const auto result = step_mine(w.context, w.world);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    if (!duds) {
      EXPECT_EQ(w.explosions.notices.size(), 1u);
      EXPECT_FALSE(result->keep);
    } else {
      // A dud: no explosion, the fuse is spent and the mine stays.
      EXPECT_TRUE(w.explosions.notices.empty());
      EXPECT_TRUE(result->keep);
      EXPECT_EQ(w.working.mine.dud, 1);
      EXPECT_EQ(w.working.mine.triggered, 0);
      EXPECT_EQ(w.working.mine.fuse_ms, 0);
      EXPECT_EQ(w.working.mine.beep, 0);
      // The dud cue, and ten smoke children of three EffectRandom steps each.
      EXPECT_EQ(cues(w), 1u);
      static_cast<void>(effects.draw_many(30));
      EXPECT_EQ(w.engine->trailer.random.effects, effects);
    }
  }
}

TEST(MineStep, ADudNeedsSomethingNearADealtCardAndAnUnprotectedMine) {
  struct Case {
    bool near;
    std::uint32_t card;
    std::int32_t protected_;
    std::int32_t forced;
    bool dud;
  };
  // The first row meets every condition for a dud. Each later row changes exactly one of them, and
  // that alone must turn the dud into an explosion.
  for (const Case c : {Case{true, 1, 0, 0, true}, Case{false, 1, 0, 0, false}, Case{true, 0, 0, 0, false},
                       Case{true, 1, 1, 0, false}, Case{true, 1, 0, 1, false}}) {
    WorldStepWorld w;
    w.world.duds_enabled = true;
    w.engine->mine_deck.available.fill(c.card);
    w.engine->mine_deck.available_len = 16;
    w.engine->mine_deck.dealt_len = 0;
    const sim::MatchActorSlot& target = w.slot(0);
    // 2 x power + 10 = 90 px senses the tumbet 85 px away.
    const std::int32_t offset = c.near ? 85 : 95;
    ProjectileRecord mine = armed_mine((target.movement.x >> 16) + offset, target.movement.y >> 16);
    mine.mine.triggered = 1;
    mine.mine.fuse_ms = 20;
    mine.mine.protected_ = c.protected_;
    mine.mine.forced = c.forced;
    w.place(3, mine);
    ASSERT_TRUE(step_mine(w.context, w.world).has_value());
    EXPECT_EQ(w.working.mine.dud, c.dud ? 1 : 0) << c.near << c.card << c.protected_ << c.forced;
    EXPECT_EQ(w.explosions.notices.size(), c.dud ? 0u : 1u);
  }
}

TEST(SenseNearbyEntities, OccupiedGravesAreCategory15) {
  WorldStepWorld w;
  w.place(3, armed_mine(400, 300));
  // The same category and a larger radius find nothing while the grave is vacant, so the later
  // success comes from occupying it.
  EXPECT_FALSE(sense_nearby_entities(w.context, 10, 1u << 15));
  GraveRecord& grave = w.engine->grave[7];
  grave.body.contact.present = 0;  // occupied
  grave.body.x = 405 * kOne;
  grave.body.y = 303 * kOne;
  // The offsets add up to 5 + 3 = 8, which radius 8 reaches and 7 does not. A straight-line
  // distance of about 5.8 would have passed at 7 as well.
  EXPECT_TRUE(sense_nearby_entities(w.context, 8, 1u << 15));
  EXPECT_FALSE(sense_nearby_entities(w.context, 7, 1u << 15));
}

TEST(MineStep, AnIdleMineSensesWhenTheTickWordAllowsIt) {
  struct Case {
    std::uint32_t tick_word;
    std::int32_t speed;  // vx, 16.16
    bool senses;
  };
  // At rest k = 10; at 2.25 px per tick k = 10 - 9 = 1 and every tick senses.
  for (const Case c : {Case{20, 0, true}, Case{23, 0, false}, Case{23, 0x24000, true},
                       Case{7, 0x10000, false}, Case{12, 0x10000, true}}) {
    WorldStepWorld w;
    w.world.tick_word = c.tick_word;
    const sim::MatchActorSlot& target = w.slot(0);
    // 10 px is well inside the mine's radius of 30, so a mine that stays quiet does so because of
    // the tick and not the distance.
    ProjectileRecord mine = armed_mine((target.movement.x >> 16) + 10, target.movement.y >> 16);
    mine.body.vx = c.speed;
    w.place(3, mine);
    ASSERT_TRUE(step_mine(w.context, w.world).has_value());
    EXPECT_EQ(w.working.mine.triggered, c.senses ? 1 : 0) << c.tick_word << " " << c.speed;
    // Triggering plays one cue, and a step that does not sense stays silent.
    EXPECT_EQ(cues(w), c.senses ? 1u : 0u);
  }
}

TEST(SenseNearbyEntities, ADistanceEqualToTheRadiusCounts) {
  WorldStepWorld w;
  const sim::MatchActorSlot& target = w.slot(0);
  const std::int32_t tx = target.movement.x >> 16;
  const std::int32_t ty = target.movement.y >> 16;
  // The offsets 20 and 10 add to exactly 30. The limit is inclusive, so 30 senses and 29 does not,
  // although the straight-line distance is only about 22 px.
  ProjectileRecord mine = armed_mine(tx + 20, ty + 10);
  w.place(3, mine);
  EXPECT_TRUE(sense_nearby_entities(w.context, 30, 1u << 9));
  EXPECT_FALSE(sense_nearby_entities(w.context, 29, 1u << 9));
  EXPECT_FALSE(sense_nearby_entities(w.context, 30, 1u << 14));  // no crate near
  // Another record: a crate 5 px away is category 14.
  ProjectileRecord crate;
  crate.world.present = static_cast<std::int32_t>(WorldKind::kCrate);
  crate.body.x = mine.body.x + 5 * kOne;
  crate.body.y = mine.body.y;
  // The record vector has to be lengthened before index 600 is used. This covers the records whose
  // entity numbers come after the graves.
  w.projectiles.resize(601, vacant_projectile_record());
  w.projectiles[600] = crate;  // a high index (entity 697)
  EXPECT_TRUE(sense_nearby_entities(w.context, 5, 1u << 14));
  // The stepped mine itself is visited too (category 13).
  EXPECT_TRUE(sense_nearby_entities(w.context, 0, 1u << 13));
}

TEST(MineStep, AMineFallingIntoWaterSplashesOnce) {
  WorldStepWorld w;
  ProjectileRecord mine = armed_mine(100, WorldStepWorld::kWater + 2);
  // 2 px per tick is fast enough for a splash. The water flag is set by hand, because step_mine
  // reads it and the movement that would set it does not run in this test.
  mine.body.vy = 2 * kOne;
  mine.in_water() = 1;
  mine.airborne() = 1;
  w.place(3, mine);
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(w.working.submerged(), 1);
  EXPECT_EQ(w.working.mine.contact, 1);
  EXPECT_EQ(w.working.mine.water_collision, 1);
  EXPECT_EQ(w.working.collision_mask(), 0x400000);
  ASSERT_EQ(cues(w), 1u);  // the splash
  // The second step starts with submerged already set, which is what holds back another splash.
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(cues(w), 1u);  // not repeated while submerged
  // Back above the water the flag clears.
  w.working.body.y = 100 * kOne;
  w.working.in_water() = 0;
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(w.working.submerged(), 0);
  EXPECT_EQ(w.working.mine.contact, 0);
}

TEST(MineStep, ASlowMineEntersTheWaterWithoutASplash) {
  WorldStepWorld w;
  ProjectileRecord mine = armed_mine(100, WorldStepWorld::kWater + 2);
  // At half a pixel per tick the contact is still recorded, but no cue is queued. Entering the
  // water and splashing are separate decisions.
  mine.body.vy = kOne / 2;
  mine.in_water() = 1;
  w.place(3, mine);
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(w.working.mine.contact, 1);
  EXPECT_EQ(cues(w), 0u);
}

TEST(MineStep, ATriggeredRecordExplodesAndAMineAtTheRemovalRowIsRemoved) {
  {
    WorldStepWorld w;
    ProjectileRecord mine = armed_mine(100, 100);
    // This is the flag of the record itself, not mine.triggered: it explodes the mine on this
    // step, without any fuse.
    mine.triggered() = 1;
    w.place(3, mine);
    const auto result = step_mine(w.context, w.world);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->keep);
    ASSERT_EQ(w.explosions.notices.size(), 1u);
    EXPECT_EQ(w.explosions.notices[0].x, 100 * kOne);
    EXPECT_EQ(w.explosions.notices[0].y, 116 * kOne);
  }
  {
    WorldStepWorld w;
    // Reaching the removal row ends the mine quietly: keep is false and the state is marked gone,
    // but no explosion is reported.
    w.place(3, armed_mine(100, WorldStepWorld::kRemovalRow));
    const auto result = step_mine(w.context, w.world);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->keep);
    EXPECT_EQ(w.working.mine.present, 1);
    EXPECT_TRUE(w.explosions.notices.empty());
  }
}

TEST(MineStep, AMovingMineIsDrawnOnTopAndForcedClearsAtRest) {
  WorldStepWorld w;
  ProjectileRecord other;
  other.physical_rank = 1;
  w.projectiles[5] = other;
  ProjectileRecord mine = armed_mine(100, 100);
  mine.physical_rank = 3;
  mine.body.vx = kOne;
  mine.mine.forced = 1;
  // At 1 px per tick k is 6 and 1 is not a multiple of it, so the mine does not sense on this step
  // and only the drawing order is at work.
  w.world.tick_word = 1;
  w.place(3, mine);
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(w.working.physical_rank, 0);
  // Rank 0 is the top. The mine moves from 3 to 0, and the record that was at 1, ahead of it,
  // shifts back to 2 so the ranks stay distinct.
  EXPECT_EQ(w.projectiles[5].physical_rank, 2);
  // The forced flag survives while the mine moves and is dropped on the first step at rest, which
  // is why the speed is cleared before the second call.
  EXPECT_EQ(w.working.mine.forced, 1);
  EXPECT_EQ(w.world_box.hold, kWorldActivityHold);
  w.working.body.vx = 0;
  ASSERT_TRUE(step_mine(w.context, w.world).has_value());
  EXPECT_EQ(w.working.mine.forced, 0);
}

TEST(WorldRecordStep, RecordsWithoutTheirStateFailWithTheirTexts) {
  struct Case {
    std::int32_t kind;
    std::string_view text;
  };
  // Kind 0 shares the mine text with -1, so both values lead to the mine step; 1, 2 and 3 each
  // have their own.
  for (const Case c : {Case{-1, kMineStateLost}, Case{0, kMineStateLost}, Case{1, kAnonymousStateLost},
                       Case{2, kCrateReceiverLost}, Case{3, kOilReceiverLost}}) {
    WorldStepWorld w;
    ProjectileRecord r;
    r.world.present = c.kind;
    w.place(3, r);
    // Comparing with a full copy shows that a missing state is detected before anything in the
    // record is written.
    const ProjectileRecord before = w.working;
    const auto result = step_world_record(w.context, w.world);
    ASSERT_FALSE(result.has_value()) << c.kind;
    EXPECT_EQ(result.error().message(), c.text);
    EXPECT_EQ(w.working, before);
  }
}

// A crate waiting on the ground decides its fall after one second (50 ticks).
TEST(CrateStep, AWaitingCrateProbes180PixelsBelowAfterOneSecond) {
  for (const bool touched : {false, true}) {
    WorldStepWorld w;
    // Stands in for the terrain test below the crate: every probe gives the same answer, so the
    // two passes cover ground at the first row and no ground at all.
    w.receivers.touches = [&](std::int32_t) { return touched; };
    ProjectileRecord crate;
    crate.world.present = static_cast<std::int32_t>(WorldKind::kCrate);
    crate.world.event = 0;
    crate.crate_state = kCrateWaiting;
    crate.body.x = 100 * kOne;
    crate.body.y = 100 * kOne;
    w.place(4, crate);
    // Fifty steps pass without a probe, and the decision falls on the fifty-first call. The probe
    // list has to be empty before it, or the crate decided too early.
    for (int tick = 0; tick < 50; ++tick) ASSERT_TRUE(step_world_record(w.context, w.world).has_value());
    EXPECT_EQ(w.working.crate_state, kCrateWaiting);
    EXPECT_TRUE(w.receivers.probed.empty());
    ASSERT_TRUE(step_world_record(w.context, w.world).has_value());
    if (touched) {
      EXPECT_EQ(w.working.crate_state, kCrateFalling);
      EXPECT_EQ(w.working.air_damping(), kOne);
      // The search ends at the first touch, so ground at offset 0 costs one probe. With ground
      // below, the crate falls undamped instead of opening its parachute, whose factor of 59637 is
      // about 0.91.
      EXPECT_EQ(w.receivers.probed.size(), 1u);
    } else {
      EXPECT_EQ(w.working.crate_state, kCrateParachute);
      EXPECT_EQ(w.working.air_damping(), 59'637);
      // Offsets 0, 16, ..., 176: twelve tests.
      ASSERT_EQ(w.receivers.probed.size(), 12u);
      EXPECT_EQ(w.receivers.probed.back(), (100 + 176) * kOne);
    }
  }
}

TEST(CrateStep, ASinkingCrateBubblesAndIsRemovedAtTheRemovalRow) {
  WorldStepWorld w;
  ProjectileRecord crate;
  crate.world.present = static_cast<std::int32_t>(WorldKind::kCrate);
  crate.world.event = 0;
  crate.crate_state = kCrateWaiting;
  crate.in_water() = 1;
  crate.body.x = 100 * kOne;
  crate.body.y = (WorldStepWorld::kWater + 10) * kOne;
  crate.order = 91;
  // A moving world object is journalled as moved: its identity must be registered.
  ASSERT_TRUE(
      register_physical_identity(w.journal.registry, PhysicalIdentity::world_object(4, 91)).has_value());
  w.place(4, crate);
  // Being in the water turns the waiting crate into a sinking one. Each tick adds a quarter to the
  // bubble phase, so the fourth brings the first bubble.
  for (int tick = 0; tick < 4; ++tick) ASSERT_TRUE(step_world_record(w.context, w.world).has_value());
  EXPECT_EQ(w.working.crate_state, kCrateSinking);
  EXPECT_EQ(w.bubbles.size(), 1u);  // one bubble every four ticks
  w.working.body.y = WorldStepWorld::kRemovalRow * kOne;
  const auto result = step_world_record(w.context, w.world);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->keep);
  // Removal must also lower the count of crates, not just return keep as false.
  EXPECT_EQ(w.crate_count, 0u);
}

TEST(OilDrumStep, AWetDrumBubblesTakesTheWaterMaskAndSinksAtTheRemovalRow) {
  WorldStepWorld w;
  ProjectileRecord drum;
  drum.world.present = static_cast<std::int32_t>(WorldKind::kOilDrum);
  drum.world.event = 0;
  drum.order = 92;
  drum.in_water() = 1;
  drum.body.x = 100 * kOne;
  drum.body.y = (WorldStepWorld::kWater + 10) * kOne;
  ASSERT_TRUE(
      register_physical_identity(w.journal.registry, PhysicalIdentity::world_object(4, 92)).has_value());
  w.place(4, drum);
  // Eight ticks at a quarter bubble each give two bubbles, and the drum has to survive all of
  // them: being in the water does not remove it, only the removal row does.
  for (int tick = 0; tick < 8; ++tick) {
    const auto result = step_world_record(w.context, w.world);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(result->keep);
  }
  EXPECT_EQ(w.working.collision_mask(), 0x400000);
  ASSERT_EQ(w.bubbles.size(), 2u);
  // The variant is drawn at random, so the test checks its range from 1 to 4 and not one value.
  // The order ties the bubble to the drum that made it.
  EXPECT_GE(w.bubbles[0].variant, 1u);
  EXPECT_LE(w.bubbles[0].variant, 4u);
  EXPECT_EQ(w.bubbles[0].order, 92u);
  w.working.body.y = WorldStepWorld::kRemovalRow * kOne;
  const auto sunk = step_world_record(w.context, w.world);
  ASSERT_TRUE(sunk.has_value());
  EXPECT_FALSE(sunk->keep);
}

TEST(SceneBubbles, AFullListDropsLaterBubbles) {
  WorldStepWorld w;
  w.bubbles.resize(kSceneBubbleLimit);
  ProjectileRecord crate;
  crate.world.present = static_cast<std::int32_t>(WorldKind::kCrate);
  crate.world.event = 0;
  crate.crate_state = kCrateSinking;
  crate.world.bubble_phase = 0xC000;  // one whole unit is due this tick
  crate.body.y = 100 * kOne;
  w.place(4, crate);
  ASSERT_TRUE(step_world_record(w.context, w.world).has_value());
  EXPECT_EQ(w.bubbles.size(), kSceneBubbleLimit + 1);  // 8,191 held: one more fits, then no more
  // The phase is set back to 0xC000 so that a bubble is due again. The step still succeeds with
  // the list full; the extra bubble is dropped without an error.
  w.working.world.bubble_phase = 0xC000;
  ASSERT_TRUE(step_world_record(w.context, w.world).has_value());
  EXPECT_EQ(w.bubbles.size(), kSceneBubbleLimit + 1);
}

}  // namespace
}  // namespace zk::engine::mine_step_test
