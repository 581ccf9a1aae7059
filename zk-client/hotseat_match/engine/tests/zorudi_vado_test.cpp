// The Zorudi Vado's fireball: its launch into the projectile table and its flight (movement, timing,
// body hits, terrain, range).
#include <gtest/gtest.h>

#include <cstdint>

#include <limits>
#include <string_view>

#include "melee_fixture.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/zorudi_vado.h"

namespace zk::engine::melee_test {
namespace {

// Checks the ball at three levels: `step_dragon_ball` on a hand-built packet,
// `zorudi_vado_kind_step` on the packet inside a record, and `launch_dragon_ball`, which makes
// that record. Outcomes are read from the returned `keep` flag, the packet, the fixture's recorded
// hits and the journal's sprites and task events. Positions are 16.16, so boundary cases differ by
// a single raw unit. The entity 60 belongs to table record 12, which puts record 0 at entity 48.
constexpr std::uint64_t kBallEntity = 60;

// A ball at (x, 400) moving at `speed` per sixth of its travel, with plenty of time left.
DragonBallPacket ball(std::int32_t x, std::int32_t speed) {
  DragonBallPacket p;
  p.x = x;
  p.y = px(400);
  p.sound = 72;
  p.damage = 30;
  p.knock_power = 40;
  p.knock_angle = 45;
  p.speed = speed;
  p.remaining_ms = 1000;
  // Nonzero markers in words the step has no use for, so a test can tell whether they survive it.
  p.word2 = 7;
  p.words14[3] = 11;
  return p;
}

// The only tumbet of the fixture is moved far away, so that only the test's own bodies are near.
struct ZvFixture : MeleeFixture {
  ZvFixture() : MeleeFixture() { edit_movement().x = px(1500); }
  // `solid` lists terrain points in whole pixels, such as {112, 400}.
  explicit ZvFixture(const std::vector<std::pair<int, int>>& solid) : MeleeFixture(false, solid) {
    edit_movement().x = px(1500);
  }
};

TEST(StepDragonBall, MovesSixTimesItsSpeedAndKeepsTheUnusedWords) {
  ZvFixture f;
  DragonBallPacket p = ball(px(100), px(2));
  const auto result = step_dragon_ball(f.world, {}, kBallEntity, kSlot, p);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(result->keep);
  // Six times 2 px is added to 100 px, giving 112 px, while one step takes 20 ms off the 1000.
  EXPECT_EQ(p.x, px(112));
  EXPECT_EQ(p.y, px(400));
  EXPECT_EQ(p.phase, 0x1999);
  EXPECT_EQ(p.remaining_ms, 980);
  EXPECT_EQ(p.word2, 7);
  EXPECT_EQ(p.words14[3], 11);
  EXPECT_TRUE(f.hits.hits.empty());
  // The world's task source is put back.
  EXPECT_EQ(f.world.task_source, MeleeTaskSource{});
}

// Entity 47 is one below the identity of record 0. Comparing the whole packet shows that the
// refusal comes before any of it is changed.
TEST(StepDragonBall, RefusesAnEntityBelowTheProjectileIdentities) {
  ZvFixture f;
  DragonBallPacket p = ball(px(100), px(2));
  const DragonBallPacket before = p;
  const auto result = step_dragon_ball(f.world, {}, 47, kSlot, p);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "A Zorudi Vado visit requires its ordered child identity.");
  EXPECT_EQ(p, before);
}

TEST(StepDragonBall, RunningOutOfTimeBurstsWithoutTestingBodies) {
  // One step uses 20 ms, so 20 is the boundary: reaching exactly zero already ends the ball. From
  // 7 the plain difference would be -13, but the packet must hold 0.
  for (const std::int32_t remaining : {20, 0, 7}) {
    ZvFixture f;
    // This body would be hit if the ball had time left, so an empty hit list shows that the time
    // check comes before the body test.
    f.add_actor(0, px(112), px(400));  // right where the ball arrives
    f.slots->edit(0).movement.category = 9;
    DragonBallPacket p = ball(px(100), px(2));
    p.remaining_ms = remaining;
    const std::size_t sprites_before = f.journal.fall_sprites.size();
    const auto result = step_dragon_ball(f.world, {}, kBallEntity, kSlot, p);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_FALSE(result->keep) << remaining;
    EXPECT_EQ(p.remaining_ms, 0);
    EXPECT_TRUE(f.hits.hits.empty()) << remaining;
    EXPECT_EQ(f.journal.fall_sprites.size(), sprites_before + 1) << "the burst particle";
    EXPECT_EQ(f.journal.fall_sprites.back().request.sprite, 504);
    // The burst is at the new x, not at 100 px, so the ball moves before its time is checked.
    EXPECT_EQ(f.journal.fall_sprites.back().request.x.raw(), px(112));
  }
}

TEST(StepDragonBall, HitsTheFirstCloseBodyAndFollowsTheBallsDirection) {
  struct Case {
    std::int32_t speed;
    std::int32_t body_dx;  // from the ball's new x
    bool hit;
  };
  // Just under 4 px is close enough; exactly 4 px is not.
  for (const Case c : {Case{px(2), 0x3FFFF, true}, Case{px(2), 0x40000, false}, Case{-px(2), -0x3FFFF, true},
                       Case{-px(2), 0, true}}) {
    ZvFixture f;
    DragonBallPacket p = ball(px(300), c.speed);
    // A ball starting at 300 px arrives at 312 px when flying right and at 288 px when flying
    // left; body distances count from there.
    const std::int32_t next_x = px(300) + 6 * c.speed;
    // The vertical offset is one raw unit under 20 px (0x140000), so each hit here also covers the
    // last row that still counts as close.
    f.add_actor(0, next_x + c.body_dx, px(400) + 0x13FFFF);
    f.slots->edit(0).movement.category = 9;
    const auto result = step_dragon_ball(f.world, {}, kBallEntity, kSlot, p);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    // An assertion rather than an expectation, because the code below reads `hits[0]`, which must
    // exist.
    ASSERT_EQ(f.hits.hits.size(), c.hit ? 1u : 0u) << c.body_dx;
    EXPECT_EQ(result->keep, !c.hit);
    if (!c.hit) continue;
    const MeleeHit& hit = f.hits.hits[0].hit;
    EXPECT_EQ(f.hits.hits[0].entity, 0u);
    // The hit is centred on the ball's new position and not on the body, which stands almost 20 px
    // lower.
    EXPECT_EQ(hit.centre_x, next_x);
    EXPECT_EQ(hit.centre_y, px(400));
    EXPECT_EQ(hit.hit_kind, 5);
    EXPECT_EQ(hit.damage, 30);
    // 45 degrees: the knock goes up and along the ball's direction.
    EXPECT_LT(hit.push_y, 0);
    if (c.speed > 0) {
      EXPECT_GT(hit.push_x, 0);
    } else {
      EXPECT_LT(hit.push_x, 0);
    }
    // At 45 degrees both parts of the knock have equal size. `push_y` is negative, so a ball
    // flying right needs its negation and a ball flying left the same value.
    EXPECT_EQ(hit.push_x, c.speed > 0 ? -hit.push_y : hit.push_y);
  }
}

TEST(StepDragonBall, IgnoresBodiesOfOtherCategoriesAndRowsFarAway) {
  ZvFixture f;
  DragonBallPacket p = ball(px(300), px(2));
  f.add_actor(0, px(312), px(400));
  // Category 11 is passed over even at the exact arrival point, whereas 9 and 10 are hit in the
  // neighbouring tests.
  f.slots->edit(0).movement.category = 11;
  // Exactly 20 px is out of reach; one raw unit less is a hit in the test above.
  f.add_actor(1, px(312), px(400) + 0x140000);  // 20 px below
  f.slots->edit(1).movement.category = 9;
  const auto result = step_dragon_ball(f.world, {}, kBallEntity, kSlot, p);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(f.hits.hits.empty());
  EXPECT_TRUE(result->keep);
}

TEST(StepDragonBall, AFailedHitEndsTheStepAndLeavesThePacket) {
  ZvFixture f;
  f.hits.failure = "hit refused";
  DragonBallPacket p = ball(px(300), px(2));
  f.add_actor(0, px(312), px(400));
  f.slots->edit(0).movement.category = 10;
  // The ball must move to 312 px for the body to be near, yet the caller's packet has to equal
  // this copy afterwards: a failed hit may not leave a half-made step behind.
  const DragonBallPacket before = p;
  const auto result = step_dragon_ball(f.world, {}, kBallEntity, kSlot, p);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "hit refused");
  EXPECT_EQ(p, before);
}

TEST(StepDragonBall, SolidTerrainAtTheNewPointBurstsTheBall) {
  ZvFixture f({{112, 400}});
  DragonBallPacket p = ball(px(100), px(2));
  const auto result = step_dragon_ball(f.world, {}, kBallEntity, kSlot, p);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_FALSE(result->keep);
  EXPECT_EQ(f.journal.fall_sprites.back().request.sprite, 504);

  // Solid ground one pixel past the arrival point does not stop the ball, so the terrain test does
  // not look ahead.
  ZvFixture clear({{113, 400}});
  DragonBallPacket q = ball(px(100), px(2));
  const auto kept = step_dragon_ball(clear.world, {}, kBallEntity, kSlot, q);
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->keep);
}

TEST(StepDragonBall, LeavingTheRangeDropsTheBallWithoutABurst) {
  struct Case {
    bool narrow;
    std::int32_t next_x;
    bool keep;
  };
  // The narrow range keeps -30 px and 1950 px themselves and drops the ball one raw unit outside.
  // The wide range still keeps -31 px and 3998 px, and drops it 6 raw units past 3998 px or past
  // -2078 px.
  for (const Case c :
       {Case{true, px(-30), true}, Case{true, px(-30) - 1, false}, Case{true, px(1950), true},
        Case{true, px(1950) + 1, false}, Case{false, px(-31), true}, Case{false, px(3998), true},
        Case{false, px(3998) + 6, false}, Case{false, px(-2078) - 6, false}}) {
    ZvFixture f;
    // With a speed of one raw unit the step adds 6, so starting 6 short lands the ball exactly on
    // `next_x`.
    DragonBallPacket p = ball(c.next_x - 6, 1);
    const std::size_t sprites_before = f.journal.fall_sprites.size();
    const auto result = step_dragon_ball(f.world, DragonBallRange{c.narrow}, kBallEntity, kSlot, p);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->keep, c.keep) << c.narrow << " " << c.next_x;
    EXPECT_EQ(f.journal.fall_sprites.size(), sprites_before) << "no burst when leaving the range";
    // Holds for dropped balls too: the new position is stored even when `keep` is false.
    EXPECT_EQ(p.x, c.next_x);
  }
}

TEST(StepDragonBall, NeverHitsItsOwnRecord) {
  ZvFixture f;
  DragonBallPacket p = ball(px(100), px(2));
  // The ball's record (index 12, entity 60) sits where the ball arrives, as a touchable body.
  ProjectileRecord own;
  // Zero marks the record as occupied; the refusal test below fills its table the same way.
  own.body.contact.present = 0;
  own.body.x = px(112);
  own.body.y = px(400);
  own.dragon_ball.present = 1;
  f.projectiles[12] = own;
  const auto result = step_dragon_ball(f.world, {}, kBallEntity, kSlot, p);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(f.hits.hits.empty());
  EXPECT_TRUE(result->keep);
}

TEST(ZorudiVadoKindStep, WritesThePacketBackIntoTheRecord) {
  ZvFixture f;
  ProjectileRecord record;
  record.owner_team = 2;
  record.owner_member = 2;
  // Any nonzero value counts as a ball here; the step writes the flag back as 1.
  record.dragon_ball.present = 5;
  record.dragon_ball.packet = ball(px(100), px(2));
  KindStepContext context;
  // Index 12 stands for the entity 60 that the direct tests pass themselves.
  context.index = 12;
  context.record = &record;
  const auto result = zorudi_vado_kind_step(context, f.world, {});
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(result->keep);
  EXPECT_EQ(record.dragon_ball.present, 1u);
  EXPECT_EQ(record.dragon_ball.packet.x, px(112));
}

// ---------------------------------------------------------------------------------------------
// The launch.

// The fixture's tumbet (slot 9, team 2 member 2, the turn's) throws its ball to the left from
// (300, 400) with the fixture's Zorudi Vado words {71, 72, 3, 20, 30, 40, 5000}.
FireballLaunch zv_launch() {
  FireballLaunch launch;
  launch.slot = kSlot;
  launch.weapon = kZorudiVado;
  launch.position = FixedPair{px(300), px(400)};
  launch.direction = FixedPair{-px(1), 0};
  launch.bounce = 60;
  // Differs from the 5000 in the weapon's words, so the launch test can tell which of the two sets
  // the ball's lifetime.
  launch.fuse_ms = 3000;
  return launch;
}

TEST(LaunchDragonBall, BuildsTheBallIntoTheFirstVacantRecordUnderTheNextTaskIdentity) {
  MeleeFixture f;
  f.add_object(WorldKind::kCrate, px(900), px(100));  // record 0 is taken
  // The record takes 77 as its order and the counter moves on to 78.
  std::uint64_t sequence = 77;
  const std::size_t size = f.projectiles.size();
  const std::size_t events = f.journal.task_events.size();
  const auto launched = launch_dragon_ball(f.world, sequence, zv_launch());
  ASSERT_TRUE(launched.has_value()) << launched.error().message();
  EXPECT_EQ(sequence, 78u);
  // An unchanged size shows that the vacant record was reused and nothing was appended.
  EXPECT_EQ(f.projectiles.size(), size);

  const ProjectileRecord& r = f.projectiles[1];
  EXPECT_EQ(r.order, 77u);
  EXPECT_EQ(r.weapon, kZorudiVado);
  EXPECT_EQ(r.owner_team, 2u);
  EXPECT_EQ(r.owner_member, 2u);
  EXPECT_EQ(r.world.present, static_cast<std::int32_t>(WorldKind::kNone));
  EXPECT_EQ(r.body.x, px(300));
  EXPECT_EQ(r.body.y, px(400));
  EXPECT_EQ(r.dragon_ball.present, 1u);
  const DragonBallPacket& p = r.dragon_ball.packet;
  EXPECT_EQ(p.x, px(300));
  EXPECT_EQ(p.y, px(400));
  // The speed is the launch direction's x, sign included, so this ball flies left.
  EXPECT_EQ(p.speed, -px(1));
  EXPECT_EQ(p.word2, 71);
  EXPECT_EQ(p.sound, 72u);
  EXPECT_EQ(p.word4, 3);
  EXPECT_EQ(p.damage, 20);
  EXPECT_EQ(p.knock_power, 30);
  EXPECT_EQ(p.knock_angle, 40);
  EXPECT_EQ(p.words8[0], 5000);
  // The seventh weapon word is kept in `words8[0]` and also starts the countdown; the launch's own
  // fuse of 3000 does not.
  EXPECT_EQ(p.remaining_ms, 5000);
  EXPECT_EQ(p.phase, 0);

  // Journalled as a normal source of the turn's tumbet, never ranked in the registry.
  ASSERT_EQ(f.journal.task_events.size(), events + 1);
  EXPECT_EQ(f.journal.task_events.back().payload[0], kSlot);
  EXPECT_FALSE(f.journal.registry.index().contains(PhysicalIdentity::world_object(1, 77)));
}

TEST(LaunchDragonBall, TheBallFliesFromItsLaunchOnTheDeferredPass) {
  MeleeFixture f;
  f.edit_movement().x = px(1500);  // the thrower out of the way
  std::uint64_t sequence = 5;
  ASSERT_TRUE(launch_dragon_ball(f.world, sequence, zv_launch()).has_value());
  KindStepContext context;
  context.index = 0;
  // Points straight into the table, so the step's changes show there without a copy back. From 300
  // px at -1 px the ball reaches 294 px, and 5000 ms becomes 4980.
  context.record = &f.projectiles[0];
  const auto stepped = zorudi_vado_kind_step(context, f.world, {});
  ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
  EXPECT_TRUE(stepped->keep);
  EXPECT_EQ(f.projectiles[0].dragon_ball.packet.x, px(294));
  EXPECT_EQ(f.projectiles[0].dragon_ball.packet.remaining_ms, 4980);
}

TEST(LaunchDragonBall, RefusalsLeaveTheTableAndTheSequence) {
  struct Case {
    const char* name;
    void (*prepare)(MeleeFixture&, std::uint64_t&);
    std::string_view text;
  };
  const Case cases[] = {
      {"full table",
       [](MeleeFixture& f, std::uint64_t&) {
         ProjectileRecord live{};
         live.body.contact.present = 0;
         // Filled to capacity, so there is neither a vacant record nor room to append one.
         f.projectiles.assign(kProjectileTableCapacity, live);
       },
       kMeleeTaskRegistryFull},
      {"sequence exhausted",
       [](MeleeFixture&, std::uint64_t& sequence) { sequence = std::numeric_limits<std::uint64_t>::max(); },
       kMeleeChildSequenceExhausted},
      {"journal refused", [](MeleeFixture& f, std::uint64_t&) { f.journal.poisoned = true; },
       "The match task event budget is exhausted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeleeFixture f;
    // A table without a vacant record: the ball's record would be appended.
    for (ProjectileRecord& r : f.projectiles) r.body.contact.present = 0;
    std::uint64_t sequence = 9;
    // Runs after the defaults above so that a case can override them; the comparison values are
    // taken only afterwards, since one case changes the sequence and another the table size.
    c.prepare(f, sequence);
    const std::uint64_t sequence_before = sequence;
    const std::size_t size = f.projectiles.size();
    const auto launched = launch_dragon_ball(f.world, sequence, zv_launch());
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error().message(), c.text);
    EXPECT_EQ(sequence, sequence_before);
    EXPECT_EQ(f.projectiles.size(), size);
    // The size alone would miss a ball written over an existing record, so the records are
    // searched as well.
    EXPECT_EQ(std::ranges::count_if(f.projectiles,
                                    [](const ProjectileRecord& r) { return r.dragon_ball.present != 0; }),
              0);
  }
}

}  // namespace
}  // namespace zk::engine::melee_test
