// The animal step: flight, landing in water, the side limit, the owner checks, the walk rules and
// the jumps, and the anonymous world projectile's tick with the built-in profile and its burst once
// it is set off.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "world_step_fixture.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/mine_step.h"

namespace zk::engine {
namespace {

using test::kOne;
using test::WorldStepWorld;

// A walking animal of weapon 1 standing at (x, y) px, without an owner.
ProjectileRecord walking_animal(std::int32_t x_px, std::int32_t y_px) {
  ProjectileRecord r;
  r.order = 55;
  r.weapon = 1;
  r.body.x = x_px * kOne;
  r.body.y = y_px * kOne;
  r.weight() = kOne;
  r.animal.present = 0;
  r.animal.kind = kAnimalWalking;
  r.animal.facing = 1;
  r.animal.fuse_ms = 100'000;  // an animal whose timers have both run out is triggered
  return r;
}

TEST(AnimalStep, BeyondTheSideLimitTheAnimalIsTriggered) {
  for (const std::int32_t x : {960 + 12'499, 960 + 12'500, 960 - 12'500}) {
    WorldStepWorld w;
    w.walks.probe = {AnimalWalkProbe::Outcome::kWalk, x * kOne, 100 * kOne};
    w.place(3, walking_animal(x, 100));
    const auto result = step_animal(w.context, w.animal);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(w.working.triggered(), x == 960 + 12'499 ? 0 : 1) << x;
    EXPECT_EQ(w.working.animal.present, 0);  // the event is put back
  }
}

TEST(AnimalStep, ALandingInWaterDividesTheVelocityAndStopsTheLoop) {
  WorldStepWorld w;
  w.profiles[1].loop_stop = 1;
  w.animal.profiles = w.profiles;
  ProjectileRecord r = walking_animal(100, WorldStepWorld::kWater + 5);
  r.animal.kind = kAnimalFlying;
  r.animal.direction = -100;  // heading left of up: facing -1 after the landing
  r.animal.loop_present = 1;
  r.in_water() = 1;
  r.body.vx = 9 * kOne;
  r.body.vy = -6 * kOne;
  r.suspended() = 1;
  w.place(3, r);
  ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
  EXPECT_EQ(w.working.animal.kind, kAnimalInWater);
  EXPECT_EQ(w.working.animal.facing, -1);
  EXPECT_EQ(w.working.body.vx, 3 * kOne);
  EXPECT_EQ(w.working.body.vy, -2 * kOne);
  EXPECT_EQ(w.working.suspended(), 0);
  EXPECT_EQ(w.working.animal.loop_present, 0);
  EXPECT_EQ(w.working.collision_mask(), kAnimalWaterMask);
  EXPECT_TRUE(w.animal_box.present);
}

TEST(AnimalStep, AFlyingAnimalMovesEightPixelsAlongItsHeadingAndDropsAPuff) {
  WorldStepWorld w;
  ProjectileRecord r = walking_animal(300, 200);
  r.animal.kind = kAnimalFlying;
  r.animal.direction = 16'384;  // right
  w.place(3, r);
  ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
  EXPECT_EQ(w.working.body.vx, 8 * kOne);
  ASSERT_FALSE(w.moves.tries.empty());
  EXPECT_EQ(w.moves.tries[0].first, 308 * kOne);
  EXPECT_EQ(w.working.triggered(), 0);
  // A blocked flight triggers the animal.
  WorldStepWorld blocked;
  blocked.moves.free = [](std::int32_t, std::int32_t) { return false; };
  blocked.place(3, r);
  ASSERT_TRUE(step_animal(blocked.context, blocked.animal).has_value());
  EXPECT_EQ(blocked.working.triggered(), 1);
}

TEST(AnimalStep, AFlightOfAnOwnerOutsideTheRosterFails) {
  WorldStepWorld w;
  ProjectileRecord r = walking_animal(300, 200);
  r.animal.kind = kAnimalFlying;
  r.owner_team = 1;
  r.owner_member = 9;
  w.place(3, r);
  // The owner check of the crates runs first; give the owner no crate context by taking it out.
  const auto result = step_anonymous_world_projectile(w.context, w.animal);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kAnimalWithoutSource);
}

TEST(AnimalStep, ABlockedWalkWithANegativeFirstJumpAngleTriggers) {
  WorldStepWorld w;
  w.profiles[1].first_jump = {-1, 0, 0};
  w.profiles[1].walk_speed = 50;
  w.animal.profiles = w.profiles;
  w.walks.probe = {AnimalWalkProbe::Outcome::kBlocked, 100 * kOne, 100 * kOne};
  w.place(3, walking_animal(100, 100));
  ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
  EXPECT_EQ(w.working.triggered(), 1);
  ASSERT_EQ(w.walks.steps.size(), 1u);
  EXPECT_EQ(w.walks.steps[0], kOne);  // 50 percent of 2.0
}

TEST(AnimalStep, ABlockedWalkJumpsTheSecondJumpWhenThePlaceAboveIsFree) {
  for (const bool above_free : {true, false}) {
    WorldStepWorld w;
    w.profiles[1].first_jump = {0, 0, 0};
    w.profiles[1].second_jump = {45, 100, 0};
    w.animal.profiles = w.profiles;
    w.walks.probe = {AnimalWalkProbe::Outcome::kBlocked, 100 * kOne, 100 * kOne};
    // The look-ahead 60 px on is blocked; 48 px up is free or not.
    w.moves.free = [&](std::int32_t x, std::int32_t y) {
      if (x == 160 * kOne) return false;
      if (y == 52 * kOne) return above_free;
      return true;
    };
    w.place(3, walking_animal(100, 100));
    ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
    EXPECT_EQ(w.working.triggered(), 0);
    if (above_free) {
      EXPECT_GT(w.working.body.vx, 0);
      EXPECT_LT(w.working.body.vy, 0);
    } else {
      EXPECT_EQ(w.working.body.vx, 0);
      EXPECT_EQ(w.working.body.vy, 0);
    }
    // The settling move uses the settle mask and leaves the animal's own mask as it was.
    ASSERT_FALSE(w.moves.masks.empty());
    EXPECT_EQ(w.moves.masks.back(), kAnimalSettleMask);
    EXPECT_EQ(w.working.collision_mask(), 0);
  }
}

TEST(AnimalStep, ANegativeSecondJumpAngleTriggersWhereTheAnimalTurnsOrReachesWater) {
  {
    WorldStepWorld w;
    w.profiles[1].second_jump = {-5, 0, 0};
    w.animal.profiles = w.profiles;
    w.walks.probe = {AnimalWalkProbe::Outcome::kTurn, 100 * kOne, 100 * kOne};
    w.place(3, walking_animal(100, 100));
    ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
    EXPECT_EQ(w.working.triggered(), 1);
    EXPECT_EQ(w.working.animal.facing, 1);  // a negative angle does not turn the facing
  }
  {
    WorldStepWorld w;
    w.profiles[1].second_jump = {-5, 0, 0};
    w.animal.profiles = w.profiles;
    w.walks.probe = {AnimalWalkProbe::Outcome::kWalk, 102 * kOne, WorldStepWorld::kWater * kOne};
    w.place(3, walking_animal(100, WorldStepWorld::kWater - 1));
    ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
    EXPECT_EQ(w.working.triggered(), 1);
    EXPECT_EQ(w.moves.tries.back().second, (WorldStepWorld::kWater - 1) * kOne);
  }
  {
    // A plain walk does not trigger it.
    WorldStepWorld w;
    w.profiles[1].second_jump = {-5, 0, 0};
    w.animal.profiles = w.profiles;
    w.walks.probe = {AnimalWalkProbe::Outcome::kWalk, 102 * kOne, 100 * kOne};
    w.place(3, walking_animal(100, 100));
    ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
    EXPECT_EQ(w.working.triggered(), 0);
    EXPECT_EQ(w.working.body.x, 102 * kOne);
  }
}

TEST(AnimalStep, AJumpCueIsNotRepeatedWithin25Ticks) {
  WorldStepWorld w;
  w.profiles[1].first_jump = {30, 50, 7};
  w.animal.profiles = w.profiles;
  w.walks.probe = {AnimalWalkProbe::Outcome::kBlocked, 100 * kOne, 100 * kOne};
  w.place(3, walking_animal(100, 100));
  std::vector<std::uint64_t> cued;
  for (std::uint64_t tick = 100; tick < 160; ++tick) {
    w.animal.tick = tick;
    w.working.body.vx = 0;  // at rest again for the next walk
    w.working.body.vy = 0;
    const std::size_t before = w.walks.cues.size();
    ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
    if (w.walks.cues.size() != before) cued.push_back(tick);
  }
  EXPECT_EQ(cued, (std::vector<std::uint64_t>{100, 126, 152}));
}

TEST(AnimalStep, TheSecondTimerPlaysItsCueOnceAndThenTriggers) {
  WorldStepWorld w;
  w.profiles[1].timer_cue = 33;
  w.animal.profiles = w.profiles;
  w.walks.probe = {AnimalWalkProbe::Outcome::kWalk, 100 * kOne, 100 * kOne};
  ProjectileRecord r = walking_animal(100, 100);
  r.animal.fuse_ms = 0;
  r.animal.timer_ms = 40;
  w.place(3, r);
  ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
  EXPECT_EQ(w.working.animal.present, 1);
  EXPECT_EQ(w.journal.entity_effects.size(), 1u);  // the unowned animal's cue
  ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
  EXPECT_EQ(w.journal.entity_effects.size(), 1u);
  EXPECT_EQ(w.working.triggered(), 0);
  ASSERT_TRUE(step_animal(w.context, w.animal).has_value());
  EXPECT_EQ(w.working.triggered(), 1);  // both timers 0 and no explode-on-timer flag
}

TEST(AnonymousWorldProjectile, WalksWithTheBuiltInProfileAndItsOwnerChecksStay) {
  WorldStepWorld w;
  w.walks.probe = {AnimalWalkProbe::Outcome::kWalk, 102 * kOne, 100 * kOne};
  ProjectileRecord r = walking_animal(100, 100);
  r.world.present = static_cast<std::int32_t>(WorldKind::kAnonymous);
  w.place(3, r);
  ASSERT_TRUE(step_world_record(w.context, w.world).has_value());
  ASSERT_EQ(w.walks.steps.size(), 1u);
  EXPECT_EQ(w.walks.steps[0], 2 * kOne);  // walk speed 100: 2.0 px per tick
  EXPECT_EQ(w.working.triggered(), 0);

  // An owner whose team has no member left: triggered at once.
  WorldStepWorld gone;
  gone.walks.probe = w.walks.probe;
  r.owner_team = 2;
  r.owner_member = 8;
  r.remote = 1;
  gone.place(3, r);
  ASSERT_TRUE(step_world_record(gone.context, gone.world).has_value());
  EXPECT_EQ(gone.working.triggered(), 1);
}

TEST(AnonymousWorldProjectile, OnceSetOffItBurstsWhereTheTickFoundItAndIsRemoved) {
  struct Case {
    std::string name;
    void (*make)(ProjectileRecord&);
    bool bursts;
  };
  const std::vector<Case> cases{
      // The contact rule of the projectile step set it off (it touched the terrain or a tumbet).
      {"set off by a contact", [](ProjectileRecord& r) { r.triggered() = 1; }, true},
      // Its fuse has run out and it has no second timer: the animal rules set it off.
      {"its fuse ran out", [](ProjectileRecord& r) { r.animal.fuse_ms = 0; }, true},
      {"its fuse still runs", [](ProjectileRecord& r) { r.animal.fuse_ms = 5'000; }, false},
      // It sank to the removal row: it is removed without a burst.
      {"at the removal row",
       [](ProjectileRecord& r) {
         r.body.y = WorldStepWorld::kRemovalRow * kOne;
         r.animal.fuse_ms = 40;
       },
       false},
  };
  for (const Case& c : cases) {
    WorldStepWorld w;
    // A walk would carry it on to (102, 100): the burst is where the step began.
    w.walks.probe = {AnimalWalkProbe::Outcome::kWalk, 102 * kOne, 100 * kOne};
    ProjectileRecord r = walking_animal(100, 100);
    r.world.present = static_cast<std::int32_t>(WorldKind::kAnonymous);
    c.make(r);
    const bool at_removal_row = (r.body.y >> 16) >= WorldStepWorld::kRemovalRow;
    const std::pair<std::int32_t, std::int32_t> start{r.body.x, r.body.y};
    w.place(3, r);
    const KindStepResult result = step_world_record(w.context, w.world);
    ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
    if (c.bursts) {
      ASSERT_EQ(w.receivers.bursts.size(), 1u) << c.name;
      EXPECT_EQ(w.receivers.bursts[0], start) << c.name;
      EXPECT_EQ((std::pair{w.working.body.x, w.working.body.y}), start) << c.name;
    } else {
      EXPECT_TRUE(w.receivers.bursts.empty()) << c.name;
    }
    const bool gone = c.bursts || at_removal_row;
    EXPECT_EQ(result->keep, !gone) << c.name;
    EXPECT_EQ(w.working.removed(), gone ? 1 : 0) << c.name;
    // The animal event is put back all the same.
    EXPECT_EQ(w.working.animal.present, 0) << c.name;
  }
}

TEST(AnonymousWorldProjectile, WithoutAnAnimalEventTheStepFailsWithoutABurst) {
  WorldStepWorld w;
  ProjectileRecord r = walking_animal(100, 100);
  r.world.present = static_cast<std::int32_t>(WorldKind::kAnonymous);
  r.animal.present = kAbsentPartTag;
  r.triggered() = 1;
  w.place(3, r);
  const KindStepResult result = step_world_record(w.context, w.world);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kAnonymousStateLost);
  EXPECT_TRUE(w.receivers.bursts.empty());
}

TEST(AnimalStepDeathTest, ARecordWithoutAnAnimalEventStops) {
  WorldStepWorld w;
  ProjectileRecord r = walking_animal(100, 100);
  r.animal.present = kAbsentPartTag;
  w.place(3, r);
  EXPECT_DEATH(static_cast<void>(step_animal(w.context, w.animal)), "selected animal event");
}

}  // namespace
}  // namespace zk::engine
