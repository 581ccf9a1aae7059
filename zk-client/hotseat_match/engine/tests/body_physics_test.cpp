// The body physics tick: water skips and sinking, gravity and wind with both readings of the
// factors, the swept move and its contacts, bounces, ricochets, tumbet pushes, spin, the speed
// clamp and the rest checks.
#include "zk/engine/body_physics.h"

#include <gtest/gtest.h>

#include <vector>

#include "staged_collision_fixture.h"
#include "zk/sim/random.h"

namespace zk::engine {
namespace {

using sim::operator""_fx;
using test_doubles::staged_body;
using test_doubles::staged_mid;
using test_doubles::staged_px;
using test_doubles::StagedWorld;
using Cause = ProjectilePhysicsError::Cause;

// Gives the 16.16 integer that the body fields store, so 1.0 becomes 65536.
constexpr std::int32_t raw(sim::Fixed f) {
  return f.raw();
}

constexpr std::int32_t kWater = 1 << 22;

// The water drag of 0.8 (52,428 / 65,536).
constexpr std::int32_t bpt_drag(std::int32_t v) {
  // The product needs 64 bits: 7.0 is 458752, and times 52428 it is far beyond 32 bits. The result
  // is 366996, a little under 5.6.
  return static_cast<std::int32_t>((std::int64_t{v} * 52428) >> 16);
}

// Tick 1 with stagger 0 is not a multiple of 13, so a resting body would not be woken by accident.
// Rows grow downwards, and level 60 lies below the rows where the tests that keep it start their
// bodies.
BodyTickEnvironment bpt_env(std::int32_t gravity = 0, std::int32_t wind = 0) {
  BodyTickEnvironment e;
  e.gravity = gravity;
  e.wind = wind;
  e.tick = 1;
  e.rest_stagger = 0;
  e.water_level = 60;
  return e;
}

struct BptTick {
  std::expected<BodyPhysicsOutcome, ProjectilePhysicsError> result;
  sim::EngineRandom random;
};

// The generator is copied into the result after the step, so a test can check how many draws were
// made.
BptTick bpt_step(StagedWorld& w, ProjectileRecord& r, const BodyTickEnvironment& e, std::uint32_t seed = 7) {
  sim::EngineRandom random{seed};
  auto result = step_plain_body(r, e, w.staged, random);
  return BptTick{result, random};
}

// A contact rule that records what it was handed and then applies the plain rule.
class BptRecordingRule final : public BodyContactRule {
 public:
  std::vector<std::pair<StagedContact, ContactDirection>> seen;
  std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                         const StagedContact& contact,
                                                         ContactDirection direction,
                                                         StagedCollisionContext& staged,
                                                         sim::EngineRandom& random) override {
    seen.emplace_back(contact, direction);
    return plain_contact_rule(body, contact, direction, staged, random);
  }
};

// Both bodies start one row below the surface at row 40 and differ only in vx. At 7.0 the body
// skips, at 6.0 it sinks, so the limit for this fall speed lies between the two.
TEST(BodyPhysicsWater, AFastFlatGrenadeSkipsAndASlowerOneSinks) {
  StagedWorld w;
  BodyTickEnvironment e = bpt_env(raw(0.25_fx));
  e.water_level = 40;
  ProjectileRecord r = staged_body(10, 41);
  r.collision_mask() = kWater;
  r.body.vx = raw(7.0_fx);
  r.body.vy = raw(2.0_fx);
  // Copied before the first step, which changes r; the copy carries the same mask, place and fall
  // speed.
  ProjectileRecord slow = r;

  BptRecordingRule rule;
  sim::EngineRandom random{1};
  const auto skipped = step_body_physics(r.body, e, w.staged, random, rule);
  ASSERT_TRUE(skipped.has_value());
  EXPECT_TRUE(skipped->skipped_on_water);
  EXPECT_EQ(r.in_water(), 0);
  // Skipped: vy -2.0 and vx 0.8 x 7.0, then gravity (factor 0 here) leaves them alone.
  EXPECT_EQ(r.body.vy, raw(-2.0_fx));
  EXPECT_EQ(r.body.vx, bpt_drag(raw(7.0_fx)));
  // The drag factor is slightly under 0.8, so 366996 is compared with 5.6 only down to a sixteenth
  // of a pixel.
  EXPECT_EQ(r.body.vx >> 12, raw(5.6_fx) >> 12);
  // It left the surface at row 40 and moved one tick from there.
  EXPECT_EQ(r.body.y, staged_px(40) + raw(-2.0_fx));

  slow.body.vx = raw(6.0_fx);
  const auto sunk = step_body_physics(slow.body, e, w.staged, random, rule);
  ASSERT_TRUE(sunk.has_value());
  EXPECT_FALSE(sunk->skipped_on_water);
  EXPECT_TRUE(sunk->entered_water);
  EXPECT_EQ(slow.in_water(), 1);
  EXPECT_EQ(slow.body.vx, bpt_drag(raw(6.0_fx)));
  // The drag applies to the old speed only and gravity is added whole afterwards: 0.25 + about
  // 1.6. Gravity counts here although the body's gravity factor is 0.
  EXPECT_EQ(slow.body.vy, raw(0.25_fx) + bpt_drag(raw(2.0_fx)));
}

// With the flag already set the step reports no new entry, and vx 10.0 causes no skip. The damping
// of 0.5 is there to show it is not used: it would leave 5.0 or less, where the water drag gives
// about 8.0.
TEST(BodyPhysicsWater, ABodyAlreadyInWaterSinksOnWithoutSkipping) {
  StagedWorld w;
  BodyTickEnvironment e = bpt_env(raw(0.5_fx));
  e.water_level = 20;
  ProjectileRecord r = staged_body(10, 30);
  r.collision_mask() = kWater;
  r.in_water() = 1;
  r.body.vx = raw(10.0_fx);
  r.body.vy = 0;
  r.gravity_factor() = 0x10000;
  r.air_damping() = raw(0.5_fx);
  const BptTick t = bpt_step(w, r, e);
  ASSERT_TRUE(t.result.has_value());
  EXPECT_FALSE(t.result->entered_water);
  EXPECT_EQ(r.in_water(), 1);
  // Raw gravity and the water drag; no air damping, no airborne flag.
  EXPECT_EQ(r.body.vx, bpt_drag(raw(10.0_fx)));
  EXPECT_EQ(r.body.vy, raw(0.5_fx));
  EXPECT_EQ(r.airborne(), 0);
}

// The speeds are those that skip in the first water test. Here the pixel at the surface, where the
// skip would put the body, is solid and in its mask, so it sinks instead.
TEST(BodyPhysicsWater, ASkipOntoSomethingAtTheSurfaceSinks) {
  StagedWorld w;
  w.solid(10, 40);
  BodyTickEnvironment e = bpt_env();
  e.water_level = 40;
  ProjectileRecord r = staged_body(10, 41);
  r.collision_mask() = kWater | (1 << 18);
  r.body.vx = raw(7.0_fx);
  r.body.vy = raw(2.0_fx);
  ASSERT_TRUE(bpt_step(w, r, e).result.has_value());
  EXPECT_EQ(r.in_water(), 1);
}

TEST(BodyPhysicsForces, NoEffectiveGravityKeepsTheVelocityUndamped) {
  StagedWorld w;
  ProjectileRecord r = staged_body(10, 10);
  r.collision_mask() = 0;
  r.body.vx = raw(1.0_fx);
  r.body.vy = raw(1.0_fx);
  r.air_damping() = raw(0.5_fx);
  r.gravity_factor() = 0;
  ASSERT_TRUE(bpt_step(w, r, bpt_env(raw(0.5_fx), raw(3.0_fx))).result.has_value());
  EXPECT_EQ(r.body.vx, raw(1.0_fx));
  EXPECT_EQ(r.body.vy, raw(1.0_fx));
  EXPECT_EQ(r.airborne(), 0);
}

// The two readings exchange the roles of the damping and wind factors. The force is added before
// the damping: swapped, vx is (2.0 + 2.0) x 0.5 = 2.0, while damping first would give 3.0. In the
// same way vy is (1.0 + 0.5) x 0.5 = 0.75.
TEST(BodyPhysicsForces, WindRolesAsNamedAndSwapped) {
  StagedWorld w;
  const BodyTickEnvironment e = bpt_env(raw(0.5_fx), raw(2.0_fx));
  ProjectileRecord r = staged_body(20, 20);
  r.air_damping() = raw(1.0_fx);
  r.wind_factor() = raw(0.5_fx);
  r.gravity_factor() = raw(1.0_fx);
  r.body.vx = raw(2.0_fx);
  r.body.vy = raw(1.0_fx);
  ProjectileRecord swapped = r;

  // As named: 1.0 of wind, undamped.
  ASSERT_TRUE(apply_gravity_and_wind(r.body, e, w.staged).has_value());
  EXPECT_EQ(r.body.vx, raw(3.0_fx));
  EXPECT_EQ(r.body.vy, raw(1.5_fx));
  EXPECT_EQ(r.airborne(), 1);
  // Swapped: 2.0 of wind, then damped by half.
  ASSERT_TRUE(apply_gravity_and_wind(swapped.body, e, w.staged, ForceRoles::kSwapped).has_value());
  EXPECT_EQ(swapped.body.vx, raw(2.0_fx));
  EXPECT_EQ(swapped.body.vy, raw(0.75_fx));
}

TEST(BodyPhysicsForces, AWallTowardTheWindBlocksItAndSupportHoldsAStillBody) {
  StagedWorld w;
  w.solid(21, 20);
  w.solid(20, 21);
  const BodyTickEnvironment e = bpt_env(raw(0.5_fx), raw(1.0_fx));
  ProjectileRecord r = staged_body(20, 20);
  r.gravity_factor() = raw(1.0_fx);
  // A body already moving gets gravity even with ground right under it; the sweep then deals with
  // the contact. The still body below, on the same spot, gets none and is not marked airborne.
  r.body.vy = raw(1.0_fx);
  ASSERT_TRUE(apply_gravity_and_wind(r.body, e, w.staged).has_value());
  EXPECT_EQ(r.body.vx, 0);
  EXPECT_EQ(r.body.vy, raw(1.5_fx));

  ProjectileRecord still = staged_body(20, 20);
  still.gravity_factor() = raw(1.0_fx);
  ASSERT_TRUE(apply_gravity_and_wind(still.body, e, w.staged).has_value());
  EXPECT_EQ(still.body.vx, 0);
  EXPECT_EQ(still.body.vy, 0);
  EXPECT_EQ(still.airborne(), 0);
}

TEST(BodyPhysicsSweep, AnExactDiagonalWalksAlongX) {
  // The only solid pixel is right of the start. Walking along x meets it at once (a wall on the
  // right); walking along y would pass it diagonally.
  StagedWorld w;
  w.solid(11, 10);
  ProjectileRecord r = staged_body(10, 10);
  r.body.vx = raw(3.0_fx);
  r.body.vy = raw(3.0_fx);
  BptRecordingRule rule;
  sim::EngineRandom random{1};
  const auto t = step_body_physics(r.body, bpt_env(), w.staged, random, rule);
  ASSERT_TRUE(t.has_value());
  ASSERT_FALSE(rule.seen.empty());
  // A solid pixel is reported as partner 608 with no velocity and category 18, the same contact
  // the other terrain tests build by hand.
  EXPECT_EQ(rule.seen.front().first, (StagedContact{608, 0, 0, 18}));
  EXPECT_EQ(rule.seen.front().second, ContactDirection::kRight);
  EXPECT_EQ(r.body.vx, raw(-3.0_fx));
  EXPECT_EQ(r.body.vy, raw(3.0_fx));
}

TEST(BodyPhysicsSweep, AFloorStopsTheBodyAtTheEdgeOfTheLastFreePixel) {
  StagedWorld w;
  w.solid_row(20);
  ProjectileRecord r = staged_body(10, 10);
  r.body.vy = raw(15.0_fx);
  r.floor_bounce() = raw(0.5_fx);
  BptRecordingRule rule;
  sim::EngineRandom random{1};
  ASSERT_TRUE(step_body_physics(r.body, bpt_env(), w.staged, random, rule).has_value());
  ASSERT_EQ(rule.seen.size(), 1u);
  EXPECT_EQ(rule.seen[0].second, ContactDirection::kDown);
  // It stopped at 19.99998 after 8.5 of its 15 pixels; the bounce sends it up at half speed for
  // the remaining 6.5 / 15 of the tick: 3.25 pixels, to 16.75.
  EXPECT_EQ(r.body.vy, raw(-7.5_fx));
  // The bounds are tight enough to catch a wrong remaining fraction: one pixel more or less
  // counted before the contact moves the end by 7.5 / 15 = 0.5 pixel, to 17.25 or 16.25, both
  // outside.
  EXPECT_GT(r.body.y, staged_px(16) + 0x8000);
  EXPECT_LT(r.body.y, staged_px(17));
}

// A rule that widens the body's collision mask at its first contact, then bounces as the plain rule.
class BptWideningRule final : public BodyContactRule {
 public:
  std::vector<StagedContact> seen;
  std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                         const StagedContact& contact,
                                                         ContactDirection direction,
                                                         StagedCollisionContext& staged,
                                                         sim::EngineRandom& random) override {
    seen.push_back(contact);
    body.mask |= 1 << 9;
    return plain_contact_rule(body, contact, direction, staged, random);
  }
};

TEST(BodyPhysicsSweep, TheSecondPassTestsTheRowsAsTheContactRuleLeftThem) {
  // On the way down the body passes the tumbet, whose category it does not collide with; the rule
  // at the floor adds that category, and the bounce back up meets the tumbet.
  StagedWorld w;
  w.solid_row(20);
  w.tumbet(6, 10, 16, 9);
  ProjectileRecord r = staged_body(10, 10);
  r.body.vy = raw(15.0_fx);
  r.floor_bounce() = raw(0.5_fx);
  BptWideningRule rule;
  sim::EngineRandom random{1};
  ASSERT_TRUE(step_body_physics(r.body, bpt_env(), w.staged, random, rule).has_value());
  // Exactly two contacts, in order: the floor, then the tumbet in slot 6. One contact would mean
  // that the second pass used rows chosen with the old mask; a tumbet listed first would mean that
  // the mask was ignored on the way down.
  ASSERT_EQ(rule.seen.size(), 2u);
  EXPECT_EQ(rule.seen[0], (StagedContact{608, 0, 0, 18}));
  EXPECT_EQ(rule.seen[1].partner, 6u);
  EXPECT_EQ(rule.seen[1].category, 9);
}

TEST(BodyPhysicsSweep, ARuleOfVelocitiesOnlyKeepsItsRowsAndPlanAndAnswersAsOneThatMayRestage) {
  // Bodies thrown at the floor, two walls and tumbets (one tumbling, so that it takes a push) hit
  // things and bounce; the plain rule keeps the candidate rows and the terrain plan across its
  // contacts, the recording rule has them taken again, and both leave the same bodies, rows and
  // random states.
  StagedWorld w;
  w.solid_row(40);
  w.solid_column(2);
  w.solid_column(60);
  w.tumbet(3, 20, 36, 9, 123);
  w.tumbet(8, 40, 30, 9);
  w.tumbet(30, 44, 37, 10, 123);
  PlainContactRule plain;
  // The comparison rests on this: only a rule that promises not to restage lets the step keep its
  // rows and plan.
  ASSERT_FALSE(plain.may_restage());
  int contacts = 0;
  for (const int x : {8, 18, 30, 42, 54}) {
    for (const int y : {12, 28, 35}) {
      for (const std::int32_t vx : {raw(-11.0_fx), raw(6.5_fx)}) {
        for (const std::int32_t vy : {raw(9.0_fx), raw(-3.0_fx)}) {
          ProjectileRecord a = staged_body(x, y);
          a.collision_mask() = (1 << 9) | (1 << 10) | (1 << 18);
          a.body.vx = vx;
          a.body.vy = vy;
          a.wall_bounce() = raw(0.75_fx);
          a.floor_bounce() = raw(0.5_fx);
          ProjectileRecord b = a;
          // Each run gets its own copy of the staged state, because a push writes to the tumbet
          // rows and would otherwise carry over into the other run and into later cases.
          StagedCollisionContext kept = w.staged;
          StagedCollisionContext taken = w.staged;
          sim::EngineRandom kept_random{5};
          sim::EngineRandom taken_random{5};
          BptRecordingRule recording;
          const auto ka = step_body_physics(a.body, bpt_env(raw(0.5_fx)), kept, kept_random, plain);
          const auto kb = step_body_physics(b.body, bpt_env(raw(0.5_fx)), taken, taken_random, recording);
          ASSERT_TRUE(ka.has_value() && kb.has_value());
          ASSERT_EQ(*ka, *kb) << x << ", " << y;
          ASSERT_EQ(a, b) << x << ", " << y;
          ASSERT_EQ(kept.actor_rows, taken.actor_rows) << x << ", " << y;
          ASSERT_EQ(kept_random, taken_random) << x << ", " << y;
          contacts += ka->contacts;
        }
      }
    }
  }
  // Guards against an empty comparison: without enough contacts over the 60 throws the two runs
  // would agree without the kept rows ever being reused.
  EXPECT_GT(contacts, 30);
}

// The clamp limits the speed kept for the next tick, not this tick's path: x goes the full 40
// pixels from 5.5 to 45.5, and only then does vx become 32.0. The negative side is limited in the
// same way. The empty mask keeps contacts out of it.
TEST(BodyPhysicsSweep, SpeedsAreClampedAfterTheMove) {
  StagedWorld w;
  ProjectileRecord r = staged_body(5, 5);
  r.collision_mask() = 0;
  r.body.vx = raw(40.0_fx);
  r.body.vy = raw(-33.0_fx);
  ASSERT_TRUE(bpt_step(w, r, bpt_env()).result.has_value());
  EXPECT_EQ(r.body.x, staged_mid(45));
  EXPECT_EQ(r.body.y, staged_mid(5) - staged_px(33));
  EXPECT_EQ(r.body.vx, raw(32.0_fx));
  EXPECT_EQ(r.body.vy, raw(-32.0_fx));
}

TEST(BodyPhysicsSweep, CoordinateOverflowIsASweepError) {
  StagedWorld w;
  ProjectileRecord r = staged_body(0, 0);
  r.collision_mask() = 0;
  // This is 32767.0, the last whole pixel that fits. Adding 2.0 would pass the 32-bit limit, and
  // the sweep must report that and not wrap to a negative coordinate.
  r.body.x = 0x7FFF0000;
  r.body.vx = raw(2.0_fx);
  const BptTick t = bpt_step(w, r, bpt_env());
  ASSERT_FALSE(t.result.has_value());
  EXPECT_EQ(t.result.error().cause, Cause::SweepCoordinateOverflow);
}

TEST(BodyPhysicsSpin, SpinFollowsTheFinalVelocity) {
  StagedWorld w;
  ProjectileRecord r = staged_body(5, 5);
  r.collision_mask() = 0;
  r.body.vx = raw(2.0_fx);
  r.angle() = 100;
  ASSERT_TRUE(bpt_step(w, r, bpt_env()).result.has_value());
  // The circumference of 16 pixels is 16.0 x 411,774 >> 16; the spin is distance over it.
  const std::int64_t circumference = (std::int64_t{raw(16.0_fx)} * 411774) >> 16;
  // 411774 is 2 pi in 16.16, so the circumference is 6588384, and 131072 x 65536 over it gives a
  // spin of 1303, about 0.02 of a turn with 65536 to the turn. The angle ends at 1403.
  EXPECT_EQ(r.spin(), static_cast<std::int32_t>(std::int64_t{raw(2.0_fx)} * 65536 / circumference));
  EXPECT_EQ(r.angle(), 100 + r.spin());
}

// Resting depends on the airborne flag, not just on support. The first body stands on row 11, so
// gravity is held off and it rests at the end of its first tick.
TEST(BodyPhysicsRest, AStillBodyOnTheFloorComesToRestAndOneInTheAirDoesNot) {
  StagedWorld w;
  w.solid_row(11);
  ProjectileRecord r = staged_body(10, 10);
  r.gravity_factor() = raw(1.0_fx);
  ASSERT_TRUE(bpt_step(w, r, bpt_env(raw(0.25_fx))).result.has_value());
  EXPECT_EQ(r.body.vy, 0);
  EXPECT_EQ(r.at_rest(), 1);

  ProjectileRecord hanging = staged_body(10, 5);
  hanging.airborne() = 1;
  ASSERT_TRUE(settle_body(hanging.body, w.staged).has_value());
  EXPECT_EQ(hanging.at_rest(), 0);
  EXPECT_EQ(hanging.airborne(), 1);
  // Same place and still no support: with the flag cleared the body does come to rest, so a stale
  // flag in either direction changes the outcome.
  hanging.airborne() = 0;
  ASSERT_TRUE(settle_body(hanging.body, w.staged).has_value());
  EXPECT_EQ(hanging.at_rest(), 1);

  // Support clears airborne; in water nothing rests.
  ProjectileRecord wet = staged_body(10, 10);
  wet.airborne() = 1;
  wet.in_water() = 1;
  ASSERT_TRUE(settle_body(wet.body, w.staged).has_value());
  EXPECT_EQ(wet.airborne(), 0);
  EXPECT_EQ(wet.at_rest(), 0);
}

// A resting body is stepped only when tick plus stagger is a multiple of 13, which spreads the
// work over the ticks. Otherwise the record must stay untouched; the second half relies on that,
// as it goes on with the same body.
TEST(BodyPhysicsRest, ARestingBodyIsReexaminedEveryThirteenthTickStaggeredBySlot) {
  StagedWorld w;
  ProjectileRecord r = staged_body(10, 10);
  r.at_rest() = 1;
  r.gravity_factor() = raw(1.0_fx);
  BodyTickEnvironment e = bpt_env(raw(0.5_fx));
  e.tick = 20;
  e.rest_stagger = 5;  // 25: not a multiple of 13
  const ProjectileRecord before = r;
  const BptTick asleep = bpt_step(w, r, e);
  ASSERT_TRUE(asleep.result.has_value());
  EXPECT_FALSE(asleep.result->stepped);
  EXPECT_EQ(r, before);

  e.rest_stagger = 6;  // 26
  const BptTick woken = bpt_step(w, r, e);
  ASSERT_TRUE(woken.result.has_value());
  EXPECT_TRUE(woken.result->stepped);
  EXPECT_EQ(r.at_rest(), 0);  // nothing below: it falls
  EXPECT_EQ(r.body.vy, raw(0.5_fx));
}

// Removal is an error, while an inactive or suspended body is a success that changes nothing. The
// speed of 1.0 matters: a step that ran after all would show in x.
TEST(BodyPhysicsGuards, RemovedFailsAndInactiveOrSuspendedBodiesStayAsTheyAre) {
  StagedWorld w;
  ProjectileRecord r = staged_body(10, 10);
  r.body.vx = raw(1.0_fx);
  r.removed() = 1;
  const BptTick removed = bpt_step(w, r, bpt_env());
  ASSERT_FALSE(removed.result.has_value());
  EXPECT_EQ(removed.result.error().message(), "match projectile physics: already removed body");

  r.removed() = 0;
  r.physics_active() = 0;
  const ProjectileRecord before = r;
  ASSERT_TRUE(bpt_step(w, r, bpt_env()).result.has_value());
  EXPECT_EQ(r, before);
  r.physics_active() = 1;
  r.suspended() = 1;
  ASSERT_TRUE(bpt_step(w, r, bpt_env()).result.has_value());
  r.suspended() = 0;
  // Only the position is compared, since physics_active was set again after the copy was taken and
  // the whole records differ.
  EXPECT_EQ(r.body.x, before.body.x);
}

// The body does not move and is 20 pixels from the tumbet, so the error comes from marking
// overlaps before the sweep and not from a contact.
TEST(BodyPhysicsGuards, AFailedOverlapMarkIsTheContactPreparationError) {
  StagedWorld w;
  w.tumbet(0, 30, 30, 9);
  w.footprints.has_actor = false;
  ProjectileRecord r = staged_body(10, 10);
  const BptTick t = bpt_step(w, r, bpt_env());
  ASSERT_FALSE(t.result.has_value());
  EXPECT_EQ(t.result.error().cause, Cause::ContactPreparation);
}

// The trigger bit matches terrain, category 18. The contact saves the incoming speed as the
// impact, switches the body's physics off and leaves vx unbounced. The body stays one fixed-point
// unit left of column 20, although 12 pixels of travel would have taken it past the wall.
TEST(PlainContactRule, TriggerRecordsTheImpactAndDoesNotBounce) {
  StagedWorld w;
  w.solid_column(20);
  ProjectileRecord r = staged_body(10, 10);
  r.body.vx = raw(12.0_fx);
  r.trigger_mask() = 1 << 18;
  BptRecordingRule rule;
  sim::EngineRandom random{1};
  ASSERT_TRUE(step_body_physics(r.body, bpt_env(), w.staged, random, rule).has_value());
  EXPECT_EQ(rule.seen.size(), 1u);  // a triggered body is not swept on
  EXPECT_EQ(r.triggered(), 1);
  EXPECT_EQ(r.physics_active(), 0);
  EXPECT_EQ(r.body.impact_vx, raw(12.0_fx));
  EXPECT_EQ(r.body.vx, raw(12.0_fx));
  EXPECT_EQ(r.body.x, staged_px(20) - 1);
}

// The count goes down at a contact whose direction is enabled; kRight is bit 2. Reaching 0
// triggers the body at once, ahead of the roll, so even at 100 percent nothing is drawn and the
// generator keeps its seed.
TEST(PlainContactRule, RicochetCountOneStopsAtTheFirstRicochetContact) {
  StagedWorld w;
  ProjectileRecord r = staged_body(10, 10);
  r.body.vx = raw(4.0_fx);
  r.ricochet() = kRicochetPresent;
  r.ricochet_directions() = 1 << 2;
  r.ricochet_percent() = 100;
  r.ricochet_count() = 1;
  sim::EngineRandom random{9};
  const StagedContact wall{608, 0, 0, 18};
  ASSERT_TRUE(plain_contact_rule(r.body, wall, ContactDirection::kRight, w.staged, random).has_value());
  EXPECT_EQ(r.triggered(), 1);
  EXPECT_EQ(r.physics_active(), 0);
  EXPECT_EQ(r.ricochet_count(), 0);
  EXPECT_EQ(r.body.impact_vx, 0);     // not recorded for a spent ricochet
  EXPECT_EQ(r.body.vx, raw(4.0_fx));  // and no bounce
  EXPECT_EQ(random.state, 9u);        // no roll
}

// A count of 0 stays 0 and does not trigger, so it sets no limit, while 3 drops to 2 and the body
// goes on. First case: -4.0 - 1.0 = -5.0, which the wall bounce turns into 5.0.
TEST(PlainContactRule, RicochetRollTurnsTheBodyAroundBeforeTheBounce) {
  struct Case {
    std::int32_t percent;
    std::int32_t vx;
    std::int32_t vy;
    std::int32_t count;
    std::int32_t vx_after;  // before the wall bounce of 1.0 negates it again
    std::int32_t count_after;
  };
  const Case cases[] = {
      {100, raw(4.0_fx), raw(-1.0_fx), 0, raw(-5.0_fx), 0},  // vx > 0: -vx - |vy|
      {100, raw(-4.0_fx), raw(1.0_fx), 3, raw(5.0_fx), 2},   // else |vy| - vx
      {0, raw(4.0_fx), raw(1.0_fx), 0, raw(4.0_fx), 0},      // never rolls under 0
  };
  for (const Case& c : cases) {
    StagedWorld w;
    ProjectileRecord r = staged_body(10, 10);
    r.body.vx = c.vx;
    r.body.vy = c.vy;
    r.ricochet() = kRicochetPresent;
    r.ricochet_directions() = 1 << 2;
    r.ricochet_percent() = c.percent;
    r.ricochet_count() = c.count;
    sim::EngineRandom random{9};
    sim::EngineRandom expected_random{9};
    // Each case makes exactly one draw, also at 0 percent, so the percentage does not shift the
    // random stream for later users.
    expected_random.draw();
    ASSERT_TRUE(
        plain_contact_rule(r.body, StagedContact{608, 0, 0, 18}, ContactDirection::kRight, w.staged, random)
            .has_value());
    EXPECT_EQ(random, expected_random);
    EXPECT_EQ(r.body.vx, -c.vx_after) << c.percent;
    EXPECT_EQ(r.ricochet_count(), c.count_after);
    EXPECT_EQ(r.triggered(), 0);
  }
}

// A category is used as a bit number in 32-bit masks, so 31 is the last usable one. The check must
// come before any shift, and the error carries the category it refused.
TEST(PlainContactRule, ACategoryAbove31IsUnsupported) {
  StagedWorld w;
  ProjectileRecord r = staged_body(10, 10);
  sim::EngineRandom random{1};
  const auto e =
      plain_contact_rule(r.body, StagedContact{608, 0, 0, 32}, ContactDirection::kDown, w.staged, random);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error(), (ProjectilePhysicsError{Cause::UnsupportedCategory, 32}));
  EXPECT_EQ(e.error().message(), "match projectile physics: unsupported contact category");
}

// The speed into the surface is reversed and scaled by its bounce factor, the speed along it by
// the friction: 4.0 becomes -2.0 and 2.0 becomes 1.5. The second bounce starts from those values,
// so -1.5 x 0.25 turned round gives -0.375.
TEST(BounceAtContact, RestitutionFrictionAndTheStopThreshold) {
  StagedWorld w;
  ProjectileRecord r = staged_body(10, 10);
  r.floor_bounce() = raw(0.5_fx);
  r.wall_bounce() = raw(0.25_fx);
  r.friction() = raw(0.75_fx);
  r.body.vx = raw(2.0_fx);
  r.body.vy = raw(4.0_fx);
  const StagedContact ground{608, 0, 0, 18};
  bounce_at_contact(r.body, ground, ContactDirection::kDown, w.staged);
  EXPECT_EQ(r.body.vx, raw(1.5_fx));
  EXPECT_EQ(r.body.vy, raw(-2.0_fx));
  bounce_at_contact(r.body, ground, ContactDirection::kLeft, w.staged);
  EXPECT_EQ(r.body.vx, raw(-0.375_fx));
  // The x speed of -0.375 was kept, because y still had 1.5: a small component is not zeroed by
  // itself.
  EXPECT_EQ(r.body.vy, raw(-1.5_fx));

  // A bounce down to 0.39 stops the body dead.
  ProjectileRecord slow = staged_body(10, 10);
  slow.floor_bounce() = raw(0.5_fx);
  slow.body.vy = raw(0.78_fx);
  bounce_at_contact(slow.body, ground, ContactDirection::kDown, w.staged);
  EXPECT_EQ(slow.body.vx, 0);
  EXPECT_EQ(slow.body.vy, 0);
}

// Partners below 48 are actor slots and write to their row; entity 55 is slot 7 among the other
// bodies. Their velocity comes in with the contact and is stored even though the entry did not
// hold it before.
TEST(BounceAtContact, ThePartnersVelocityGoesToItsRowOrItsMarkedEntry) {
  StagedWorld w;
  w.tumbet(4, 30, 30, 9);
  w.other(7, 40, 40, 10);
  w.other(7, 40, 40, 10);  // a second entry for the same slot is left alone
  ProjectileRecord r = staged_body(10, 10);
  r.body.vy = raw(3.0_fx);

  bounce_at_contact(r.body, StagedContact{4, raw(1.0_fx), raw(-2.0_fx), 9}, ContactDirection::kDown,
                    w.staged);
  EXPECT_EQ(w.staged.actor_rows[4].vx, raw(1.0_fx));
  EXPECT_EQ(w.staged.actor_rows[4].vy, raw(-2.0_fx));

  // A slow partner is stopped; the first entry of slot 7 (entity 55) takes it and is marked.
  bounce_at_contact(r.body, StagedContact{55, raw(0.2_fx), raw(0.1_fx), 10}, ContactDirection::kUp, w.staged);
  // The speeds 0.2 and 0.1 fall under the stop threshold, so zeros are stored. The mark shows
  // which entry was written, and only the first of the two matching ones has it.
  EXPECT_EQ(w.staged.bodies[0].marked, 1);
  EXPECT_EQ(w.staged.bodies[0].vx, 0);
  EXPECT_EQ(w.staged.bodies[0].vy, 0);
  EXPECT_EQ(w.staged.bodies[1].marked, 0);
}

// Slot 2 takes part in the exchange and slot 3, in another state, does not; nor does the terrain
// partner 608. On false neither body may have changed, because the caller then goes on with the
// ordinary bounce.
TEST(PushTumbetAtContact, OnlyFlyingOrTumblingTumbetsExchangeMomentum) {
  StagedWorld w;
  w.tumbet(2, 30, 30, 9, 118);
  w.tumbet(3, 30, 30, 9, 101);
  ProjectileRecord r = staged_body(10, 10);
  r.body.vx = raw(4.0_fx);
  r.weight() = raw(1.0_fx);

  ProjectileRecord standing = r;
  EXPECT_FALSE(push_tumbet_at_contact(standing.body, 3, ContactDirection::kRight, w.staged));
  EXPECT_FALSE(push_tumbet_at_contact(standing.body, 608, ContactDirection::kRight, w.staged));
  EXPECT_EQ(standing, r);

  // Taken before the push, which overwrites r's velocity; afterwards the expected values could no
  // longer be worked out from it.
  sim::MovingBody mover{r.body.vx, r.body.vy, r.weight(), r.friction()};
  sim::MovingBody tumbet{0, 0, raw(1.0_fx), raw(1.0_fx)};
  const sim::ContactVelocities expected = *sim::two_body_contact_response(mover, tumbet, 2);
  ASSERT_TRUE(push_tumbet_at_contact(r.body, 2, ContactDirection::kRight, w.staged));
  EXPECT_EQ(r.body.vx, expected.a.vx);
  EXPECT_EQ(w.staged.actor_rows[2].vx, expected.b.vx);
  EXPECT_NE(w.staged.actor_rows[2].vx, 0);

  // Through the bounce, the exchange replaces everything else.
  ProjectileRecord again = staged_body(10, 10);
  again.body.vx = raw(4.0_fx);
  // Put back to 0 so that the exchange starts from the same state as the first one and must give
  // the same vx.
  w.staged.actor_rows[2].vx = 0;
  bounce_at_contact(again.body, StagedContact{2, 0, 0, 9}, ContactDirection::kRight, w.staged);
  EXPECT_EQ(again.body.vx, expected.a.vx);
}

// The text depends on the cause alone; the value stored beside it, such as a refused category,
// does not appear in the message.
TEST(ProjectilePhysicsError, Texts) {
  const std::pair<Cause, const char*> texts[] = {
      {Cause::RemovedBody, "match projectile physics: already removed body"},
      {Cause::UnsupportedCategory, "match projectile physics: unsupported contact category"},
      {Cause::ContactPreparation, "match projectile physics: contact preparation or force query"},
      {Cause::SweepRemainingFraction, "match projectile physics: sweep remaining fraction"},
      {Cause::SweepSignedMagnitude, "match projectile physics: sweep signed magnitude overflow"},
      {Cause::SweepCoordinateOverflow, "match projectile physics: sweep coordinate overflow"},
      {Cause::SweepContactQuery, "match projectile physics: sweep contact query"},
      {Cause::AngularZeroDivisor, "match projectile physics: angular zero divisor"},
      {Cause::AngularQuotientOverflow, "match projectile physics: angular quotient overflow"},
  };
  for (const auto& [cause, text] : texts) EXPECT_EQ((ProjectilePhysicsError{cause, 0}).message(), text);
}

}  // namespace
}  // namespace zk::engine
