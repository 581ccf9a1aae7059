/*
 * Checks one tick of a flame, and the effect of a blast on it, down to the exact fixed-point word.
 * A test keeps its flame in a local variable and passes it to step_flame, which moves or burns it,
 * then handles smoke, contact, splitting, scorching and death. What the flame does to its
 * surroundings ends up in the FireWorld: sparks and child flames in the object table, contacts,
 * cues and scorch marks in recorders. Expected random values come from a copy of the generator
 * taken before the step and drawn in the same order, so changing the number or order of draws
 * breaks these tests. Positions, speeds and sizes are 16.16, so 0x10000 is 1.0.
 */
#include "zk/engine/flame_step.h"

#include <gtest/gtest.h>

#include <string>

#include "fire_test_world.h"
#include "zk/engine/fire_host.h"
#include "zk/sim/trig.h"

namespace zk::engine::flame_step_test {
namespace {

using fire_test::FireWorld;
using fire_test::kFloorRow;
using fire_test::kWaterRow;
using fire_test::px;

// A flame part as construct_flame leaves it, at (x, y), without splits and with no decay unless a
// test asks for them.
FlamePart flame_at(std::int32_t x, std::int32_t y) {
  // Generation 0 prevents splitting and decay 0 keeps the size, so a flame stays as it is unless a
  // test changes these. The position is set twice because the request keeps the starting point
  // while live holds the current one.
  FlamePart f;
  f.present = 1;
  f.request.x = x;
  f.request.y = y;
  f.request.burn_weight = 1000;
  f.request.child_delay = 40;
  f.request.generation = 0;
  f.live.x = x;
  f.live.y = y;
  f.live.size = 0x10000;
  f.live.decay = 0;
  return f;
}

// A flame resting on the floor (the pixel under it is solid).
FlamePart resting_flame() {
  return flame_at(px(500), px(kFloorRow - 1));
}

// Runs one tick on the copy and answers whether it lives; the test fails on an error.
bool tick(FireWorld& w, FlamePart& flame) {
  // A failure is reported and then answered as dead, so callers need no check of their own. The
  // flame is not stored in the table, which leaves slots 0 and 1 free for the first sparks or
  // children.
  const auto r = step_flame(w.c, 0, flame);
  EXPECT_TRUE(r.has_value()) << r.error().message();
  return r.value_or(false);
}

// Reads four bytes as a little-endian signed word; at may be 12 at most. The top byte is widened
// to unsigned before its shift, as shifting it by 24 as an int could run into the sign bit.
std::int32_t word(const std::array<std::uint8_t, 16>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                   (std::uint32_t{bytes[at + 3]} << 24));
}

// ---------------------------------------------------------------------------------------------
// Falling and resting.

TEST(EngineFlameStep, FlameOnSolidGroundNeverMovesButBurnsDown) {
  // Lying still does not clear the velocity; the words are simply not used. Burning down is tied
  // to resting: each tick takes off the decay, so the size after t ticks is 0x8000 - 1000 * t.
  FireWorld w;
  FlamePart flame = resting_flame();
  flame.live.vx = 0x100;
  flame.live.vy = 0x200;
  flame.live.size = 0x8000;
  flame.live.decay = 1000;
  for (int t = 1; t <= 5; ++t) {
    ASSERT_TRUE(tick(w, flame));
    EXPECT_EQ(flame.live.x, px(500));
    EXPECT_EQ(flame.live.y, px(kFloorRow - 1));
    EXPECT_EQ(flame.live.vx, 0x100);
    EXPECT_EQ(flame.live.vy, 0x200);
    EXPECT_EQ(flame.live.size, 0x8000 - 1000 * t);
    EXPECT_EQ(flame.live.anim_phase, static_cast<std::uint16_t>(1507 * t));
  }
}

// Comparing the generators afterwards proves that exactly two draws were taken, so no jitter was
// drawn for a flame at rest. Each flicker spans about -1.5 to 1.5. The smoke owed is 1365 + 1310 =
// 2675 of the 65536 that make a spark.
TEST(EngineFlameStep, RestingFlameDrawsOnlyItsFlickerFromEngineRandom) {
  FireWorld w;
  FlamePart flame = resting_flame();
  flame.live.size = 0x8000;
  sim::EngineRandom play = w.random().play;
  const std::int32_t e = static_cast<std::int32_t>(play.draw() & 0xFFFF);
  const std::int32_t f = static_cast<std::int32_t>(play.draw() & 0xFFFF);
  ASSERT_TRUE(tick(w, flame));
  EXPECT_EQ(flame.live.flicker_x, e * 3 - 0x18000);
  EXPECT_EQ(flame.live.flicker_y, f * 3 - 0x18000);
  EXPECT_EQ(w.random().play, play);
  // Smoke owed: (1.0 - 0.5) / 24 + 0.02, not yet a whole spark.
  EXPECT_EQ(flame.live.smoke_accumulator, static_cast<std::uint32_t>(0x8000 / 24 + 1310));
  EXPECT_EQ(w.sparks(), 0u);
  EXPECT_EQ(flame.live.scorch_accumulator, static_cast<std::uint32_t>(0x8000 / 40));
}

// Damping leaves about 18 of the 20 pixels, and 0.2 of that is 3.6, already past the three rows to
// the floor. With no free point before it, the flame stays put and loses its velocity on both
// axes.
TEST(EngineFlameStep, FallingFlameWhoseFirstSweepPointIsSolidKeepsItsPlaceAndStops) {
  FireWorld w;
  // Three rows above the floor, falling 20 pixels a tick: 0.2 of the step already reaches it.
  FlamePart flame = flame_at(px(500), px(kFloorRow - 3));
  flame.live.vy = px(20);
  flame.live.decay = 100;
  ASSERT_TRUE(tick(w, flame));
  EXPECT_EQ(flame.live.x, px(500));
  EXPECT_EQ(flame.live.y, px(kFloorRow - 3));
  EXPECT_EQ(flame.live.vx, 0);
  EXPECT_EQ(flame.live.vy, 0);
  EXPECT_EQ(flame.live.size, 0x10000 - 100);  // it did not move, so it burned down
}

TEST(EngineFlameStep, FreeFallTakesWindGravityAndJitterDampedAndEndsAtTheLastSweepPoint) {
  FireWorld w;
  w.c.wind = 0x1000;
  w.c.gravity = 0x2000;
  FlamePart flame = flame_at(px(500), px(100));
  flame.live.vx = 0x4000;
  flame.live.decay = 100;
  sim::EngineRandom play = w.random().play;
  // Held in 64 bits because the damping product can pass the 32-bit limit: 0xCFFF * 0xE666 is
  // about 3.1 billion.
  const std::int64_t e1 = play.draw() & 0xFFFF;
  const std::int64_t e2 = play.draw() & 0xFFFF;
  const auto vx = static_cast<std::int32_t>(((0x4000 + 0x1000 + (e1 - 0x8000)) * 0xE666) >> 16);
  const auto vy = static_cast<std::int32_t>(((0 + 2 * 0x2000 + (e2 - 0x8000)) * 0xE666) >> 16);
  ASSERT_TRUE(tick(w, flame));
  EXPECT_EQ(flame.live.vx, vx);
  EXPECT_EQ(flame.live.vy, vy);
  EXPECT_EQ(flame.live.x, px(500) + static_cast<std::int32_t>((std::int64_t{vx} * 65531) >> 16));
  EXPECT_EQ(flame.live.y, px(100) + static_cast<std::int32_t>((std::int64_t{vy} * 65531) >> 16));
  // A flame that moved does not burn down. The condition covers the rare draw whose jitter cancels
  // the motion.
  if (flame.live.x != px(500) || flame.live.y != px(100)) {
    EXPECT_EQ(flame.live.size, 0x10000);
  }
}

// At 36 pixels a tick the first point lies near row 397 and the second near row 401, inside the
// floor, so the flame ends near 397. Jitter shifts this a little, hence bounds instead of an exact
// row.
TEST(EngineFlameStep, SweepStopsAtThePointBeforeTheFirstSolidOne) {
  FireWorld w;
  // 10 rows above the floor, falling about 36 pixels a tick: the sweep points are 0.2, 0.3, ... of
  // the step, so the flame stops at the last point above row 400.
  FlamePart flame = flame_at(px(500), px(kFloorRow - 10));
  flame.live.vy = px(40);
  ASSERT_TRUE(tick(w, flame));
  EXPECT_EQ(flame.live.vx, 0);
  EXPECT_EQ(flame.live.vy, 0);
  EXPECT_LT(flame.live.y >> 16, kFloorRow);
  EXPECT_GT(flame.live.y, px(kFloorRow - 10));
}

// ---------------------------------------------------------------------------------------------
// Smoke.

TEST(EngineFlameStep, SmokeSparksForEveryWholeUnitOwed) {
  // Smoke draws from the effects generator, not from play, in the order vx, vy, age. The flame
  // owes 2730 + 1310 = 4040 this tick; added to 0xFFFF that makes one whole spark with 4039
  // carried over.
  FireWorld w;
  FlamePart flame = resting_flame();
  flame.live.size = 0;  // owes (1.0 / 24 + 0.02) per tick
  flame.live.smoke_accumulator = 0xFFFF;
  // A negative decay raises the size from 0 to 1, as a flame with no size left would die in this
  // tick.
  flame.live.decay = -1;  // keep it alive
  sim::EngineRandom effects = w.random().effects;
  const std::int32_t r1 = static_cast<std::int32_t>(effects.draw() & 0xFFFF);
  const std::int32_t r2 = static_cast<std::int32_t>(effects.draw() & 0xFFFF);
  const std::int32_t r3 = static_cast<std::int32_t>(effects.draw() & 0xFFFF);
  ASSERT_TRUE(tick(w, flame));
  ASSERT_EQ(w.sparks(), 1u);
  const FireSparkPart& s = w.table()[0].fire_spark;
  EXPECT_EQ(s.kind, kSmokeSparkKind);
  EXPECT_EQ(s.first_word, kFireSparkFirstWord);
  EXPECT_EQ(s.x, px(500));
  EXPECT_EQ(s.vx, r1 - 0x8000);
  EXPECT_EQ(s.vy, r2 - 0x8000);
  EXPECT_EQ(s.age_step, static_cast<std::int32_t>((((r3 >> 3) * 5243) >> 17) + 524));
  EXPECT_EQ(flame.live.smoke_accumulator,
            static_cast<std::uint32_t>((0xFFFF + 0x10000 / 24 + 1310) & 0xFFFF));
}

// ---------------------------------------------------------------------------------------------
// Contact.

TEST(EngineFlameStep, ContactBurnsTheFirstTumbetInReachPushingAwayAndLifted) {
  // One tick burns a single tumbet, the first in slot order and not the nearest. The push points
  // from the flame to a spot 8 pixels above the tumbet's position, and as it points upward it is
  // lifted by a further 0.3 (19660). The new cooldown is random, so only its range is checked.
  FireWorld w;
  w.place_actor(8, px(510), px(kFloorRow - 1));
  w.place_actor(0, px(512), px(kFloorRow - 1));  // farther, but slot 0 is scanned first
  FlamePart flame = resting_flame();
  ASSERT_TRUE(tick(w, flame));
  ASSERT_EQ(w.actor_contacts.calls.size(), 1u);
  const auto& call = w.actor_contacts.calls[0];
  EXPECT_EQ(call.slot, 0u);
  const std::optional<sim::FixedDirection> d = sim::fixed_direction(px(12), px(-8));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(word(call.contact.data, 0), px(500));
  EXPECT_EQ(word(call.contact.data, 4), px(kFloorRow - 1));
  EXPECT_EQ(word(call.contact.data, 8), d->unit_x);
  EXPECT_EQ(word(call.contact.data, 12), d->unit_y - 19660);  // upward: lifted further up
  EXPECT_EQ(call.contact.value, 8u);
  EXPECT_GE(flame.live.contact_cooldown, 100);
  EXPECT_LE(flame.live.contact_cooldown, 227);
  ASSERT_EQ(w.sparks(), 1u);
  EXPECT_EQ(w.table()[0].fire_spark.kind, kContactSparkKind);
}

// At size 1.0 the reach is 20 pixels, so 19 burns and 20 does not. At 0.5 it is 12.5, so 12 burns
// and 13 does not.
TEST(EngineFlameStep, ContactReachGrowsWithSize) {
  struct Case {
    std::int32_t size;
    std::int32_t offset;  // pixels to the right
    bool burns;
  };
  // Reach: size x 15 + 5 pixels, exclusive.
  const Case cases[] = {{0x10000, 19, true}, {0x10000, 20, false}, {0x8000, 12, true}, {0x8000, 13, false}};
  for (const Case& c : cases) {
    FireWorld w;
    w.place_actor(0, px(500 + c.offset), px(kFloorRow - 1));
    FlamePart flame = resting_flame();
    flame.live.size = c.size;
    ASSERT_TRUE(tick(w, flame));
    EXPECT_EQ(w.actor_contacts.calls.size(), c.burns ? 1u : 0u) << c.size << " " << c.offset;
  }
}

// The contact is skipped when tick plus generation is a multiple of 16: 16 + 0 and 13 + 3 skip, 17
// + 0 and 14 + 3 do not. Flames of different generations thus skip on different ticks.
TEST(EngineFlameStep, ContactIsSkippedOnEverySixteenthTickStaggeredByGeneration) {
  struct Case {
    std::int32_t generation;
    std::uint32_t tick_word;
    bool contact;
  };
  const Case cases[] = {{0, 16, false}, {0, 17, true}, {3, 13, false}, {3, 14, true}};
  for (const Case& c : cases) {
    FireWorld w;
    w.c.tick_word = c.tick_word;
    w.place_actor(0, px(505), px(kFloorRow - 1));
    FlamePart flame = resting_flame();
    flame.request.generation = c.generation;
    flame.live.size = 0x1000;  // too small to split
    ASSERT_TRUE(tick(w, flame));
    EXPECT_EQ(w.actor_contacts.calls.size(), c.contact ? 1u : 0u) << c.generation << " " << c.tick_word;
  }
}

// Each tick takes 20 off the cooldown before it is tested, so 30 becomes 10 and still blocks,
// while 20 and 5 run out and allow a contact in the same tick. An after of -1 means that the
// contact has set a new random cooldown, which is checked by its lower bound.
TEST(EngineFlameStep, CooldownCountsDownBeforeTheNextContact) {
  struct Case {
    std::int32_t cooldown;
    std::int32_t after;
    bool contact;
  };
  const Case cases[] = {{30, 10, false}, {20, -1, true}, {5, -1, true}};
  for (const Case& c : cases) {
    FireWorld w;
    w.place_actor(0, px(505), px(kFloorRow - 1));
    FlamePart flame = resting_flame();
    flame.live.contact_cooldown = c.cooldown;
    ASSERT_TRUE(tick(w, flame));
    EXPECT_EQ(w.actor_contacts.calls.size(), c.contact ? 1u : 0u) << c.cooldown;
    if (c.after >= 0) {
      EXPECT_EQ(flame.live.contact_cooldown, c.after);
    }
    if (c.contact) {
      EXPECT_GE(flame.live.contact_cooldown, 100);
    }
  }
}

TEST(EngineFlameStep, OilDrumsAreBurnedAndOtherWorldObjectsAreNot) {
  FireWorld w;
  w.table()[3] = ProjectileRecord{};
  w.table()[3].world.present = static_cast<std::int32_t>(WorldKind::kCrate);
  w.table()[3].body.x = px(502);
  w.table()[3].body.y = px(kFloorRow - 1);
  // Copying the crate and changing only its kind makes the kind the one difference between the two
  // objects. The drum gains the same 8 that a tumbet's contact carries, well below its threshold
  // of 100, and the crate does not even get a heat entry.
  w.table()[7] = w.table()[3];
  w.table()[7].world.present = static_cast<std::int32_t>(WorldKind::kOilDrum);
  w.objects->heat[7].threshold = 100;
  FlamePart flame = resting_flame();
  ASSERT_TRUE(tick(w, flame));
  EXPECT_TRUE(w.actor_contacts.calls.empty());
  EXPECT_EQ(w.objects->heat[7].heat, 8u);
  EXPECT_EQ(w.objects->heat.count(3), 0u);
}

// The failure comes after the smoke and flicker work of the same tick, so an unchanged flame shows
// that the step worked on its own copy.
TEST(EngineFlameStep, ContactFailureEndsTheStepWithItsText) {
  FireWorld w;
  w.place_actor(0, px(505), px(kFloorRow - 1));
  w.actor_contacts.failure = "The actor contact failed.";
  FlamePart flame = resting_flame();
  const FlamePart before = flame;
  const auto r = step_flame(w.c, 0, flame);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The actor contact failed.");
  EXPECT_EQ(flame, before);  // the flame's words are written back only on success
}

// ---------------------------------------------------------------------------------------------
// Splitting.

TEST(EngineFlameStep, FlameSplitsOnceIntoTwoChildrenAfterItsDelay) {
  // The timer gains on the delay by 20 a tick, so a delay of 40 splits on the second tick; -1 then
  // marks the split as spent. Children have one generation less, which ends the chain at 0, and
  // three quarters of the velocity: -0x2001 * 3 / 4 gives -6144, where a right shift would give
  // -6145.
  FireWorld w;
  w.owner.live_flames = 1;  // the flame itself
  FlamePart flame = resting_flame();
  flame.request.generation = 2;
  flame.request.child_delay = 40;
  flame.live.vx = 0x1001;
  flame.live.vy = -0x2001;
  ASSERT_TRUE(tick(w, flame));
  EXPECT_EQ(flame.live.split_timer, 20);
  EXPECT_EQ(w.flames_alive(), 0u);
  ASSERT_TRUE(tick(w, flame));
  EXPECT_EQ(flame.live.split_timer, -1);
  ASSERT_EQ(w.flames_alive(), 2u);
  EXPECT_EQ(w.owner.live_flames, 3u);
  const FlameRequest& left = w.table()[0].flame.request;
  const FlameRequest& right = w.table()[1].flame.request;
  EXPECT_EQ(left.direction, -1);
  EXPECT_EQ(right.direction, 1);
  for (const FlameRequest* child : {&left, &right}) {
    EXPECT_EQ(child->generation, 1);
    EXPECT_EQ(child->vx, 0x1001 * 3 / 4);
    EXPECT_EQ(child->vy, -0x2001 * 3 / 4);  // truncated toward zero
    EXPECT_EQ(child->burn_weight, 1000);
    EXPECT_EQ(child->child_delay, 40);
  }
  EXPECT_LT(left.x, px(500));
  EXPECT_GT(right.x, px(500));
  // A flame splits at most once.
  for (int t = 0; t < 5; ++t) ASSERT_TRUE(tick(w, flame));
  EXPECT_EQ(w.flames_alive(), 2u);
}

// A flame that already has a side passes it on to a single child, so only a flame without one
// spreads both ways. The delay of 20 is used up by the first tick.
TEST(EngineFlameStep, SidedFlameMakesOneChildWithItsOwnDirection) {
  FireWorld w;
  FlamePart flame = resting_flame();
  flame.request.generation = 1;
  flame.request.direction = 1;
  flame.request.child_delay = 20;
  ASSERT_TRUE(tick(w, flame));
  ASSERT_EQ(w.flames_alive(), 1u);
  EXPECT_EQ(w.table()[0].flame.request.direction, 1);
  EXPECT_EQ(w.table()[0].flame.request.generation, 0);
}

// A timer of 0 means it never started and -1 that the split was spent. In the last case it is
// spent although no child was made, so the flame does not try again once fewer flames are alive.
TEST(EngineFlameStep, NoSplitWithoutGenerationsOrSizeAndNoneWhenTooManyFlamesLive) {
  struct Case {
    std::int32_t generation;
    std::int32_t size;
    std::uint32_t live_flames;
    std::int32_t timer;  // after two ticks
    std::size_t children;
  };
  const Case cases[] = {
      {0, 0x10000, 1, 0, 0},    // generation 0: never
      {2, 6552, 1, 0, 0},       // 0.1 or smaller: the timer never starts
      {2, 6553, 1, -1, 2},      // just above
      {2, 0x10000, 201, -1, 0}  // more than 200 flames alive: the split makes none
  };
  for (const Case& c : cases) {
    FireWorld w;
    w.owner.live_flames = c.live_flames;
    FlamePart flame = resting_flame();
    flame.request.generation = c.generation;
    flame.request.child_delay = 40;
    flame.live.size = c.size;
    ASSERT_TRUE(tick(w, flame));
    ASSERT_TRUE(tick(w, flame));
    EXPECT_EQ(flame.live.split_timer, c.timer) << c.generation << " " << c.size;
    EXPECT_EQ(w.flames_alive(), c.children) << c.generation << " " << c.size;
  }
}

// ---------------------------------------------------------------------------------------------
// Life and death.

TEST(EngineFlameStep, FlameDiesWhenItHasNoSizeLeft) {
  // The size reaches exactly 0, which already counts as dead. The missing cue separates burning
  // out from drowning.
  FireWorld w;
  FlamePart flame = resting_flame();
  flame.live.size = 500;
  flame.live.decay = 500;
  EXPECT_FALSE(tick(w, flame));
  EXPECT_EQ(flame.live.size, 0);
  EXPECT_TRUE(w.journal.common_cues.empty());  // no drowning burst
}

// The table order of the sparks shows the order within the tick: smoke, contact, then the hiss. At
// size 0x1000 the reach is still 5.9 pixels, so the tumbet 5 pixels away is burned, while the
// flame is too small to split despite its generation.
TEST(EngineFlameStep, FlameInTheWaterDiesTheSameTickAfterSmokeAndContact) {
  FireWorld w;
  // Resting on the bottom below the water line, a tumbet beside it.
  FlamePart flame = flame_at(px(500), px(kWaterRow));
  flame.request.generation = 1;
  flame.live.size = 0x1000;
  flame.live.smoke_accumulator = 0xFFFF;
  w.place_actor(0, px(505), px(kWaterRow));
  EXPECT_FALSE(tick(w, flame));
  EXPECT_EQ(w.actor_contacts.calls.size(), 1u);
  // One smoke spark, one contact spark, then generation x 4 + 4 sparks of the hiss.
  ASSERT_EQ(w.sparks(), 1u + 1u + 8u);
  EXPECT_EQ(w.table()[0].fire_spark.kind, kSmokeSparkKind);
  EXPECT_EQ(w.table()[1].fire_spark.kind, kContactSparkKind);
  for (std::size_t i = 2; i < 10; ++i) EXPECT_EQ(w.table()[i].fire_spark.kind, kDrowningSparkKind);
  ASSERT_EQ(w.journal.common_cues.size(), 1u);
  EXPECT_EQ(w.journal.common_cues[0].sound, kDrowningBurstSprite);
  EXPECT_EQ(w.journal.common_cues[0].kind, 1u);
}

// The class changes at 0.75, 0.5 and 0.25, and each limit belongs to the larger class. The point
// packs x into the low 32 bits and y into the high ones. The remainder is carried on: at 0xC000,
// 0xFFFF + 1228 leaves 1227 after one mark.
TEST(EngineFlameStep, ScorchMarkClassBySizeWhenTheAccumulatorFills) {
  struct Case {
    std::int32_t size;
    std::uint32_t stamp_class;
  };
  const Case cases[] = {{0xC000, 0}, {0xBFFF, 1}, {0x8000, 1}, {0x7FFF, 2}, {0x4000, 2}, {0x3FFF, 3}};
  for (const Case& c : cases) {
    FireWorld w;
    FlamePart flame = resting_flame();
    flame.live.size = c.size;
    flame.live.scorch_accumulator = 0xFFFF;
    ASSERT_TRUE(tick(w, flame));
    ASSERT_EQ(w.scorches.size(), 1u) << c.size;
    EXPECT_EQ(w.scorches[0].tag, std::uint64_t{c.stamp_class} * 256 + 1) << c.size;
    EXPECT_EQ(w.scorches[0].point, 500u | (std::uint64_t{kFloorRow - 1} << 32));
    EXPECT_EQ(flame.live.scorch_accumulator, static_cast<std::uint32_t>((0xFFFF + c.size / 40) & 0xFFFF));
  }
  FireWorld w;
  FlamePart flame = resting_flame();
  ASSERT_TRUE(tick(w, flame));
  EXPECT_TRUE(w.scorches.empty());  // 1.0 / 40 is not a whole mark yet
}

// Fills the stamp list to its limit so that the next mark is refused.
TEST(EngineFlameStep, RefusedScorchStampEndsTheStepAndKeepsTheMarkOwed) {
  FireWorld w;
  w.scorches.resize(sim::kTerrainStampLimit);
  FlamePart flame = resting_flame();
  flame.live.scorch_accumulator = 0xFFFF;
  const FlamePart before = flame;
  const auto r = step_flame(w.c, 0, flame);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The accepted tick exceeds its bounded terrain stamp budget.");
  EXPECT_EQ(flame, before);

  // Calls the scorch function directly, because step_flame's write-back on success alone would
  // hide a change to the accumulator. The function itself must take the mark off only after the
  // stamp was accepted.
  FlamePart direct = resting_flame();
  direct.live.scorch_accumulator = 0xFFFF;
  ASSERT_FALSE(flame_scorch(direct, w.c).has_value());
  EXPECT_EQ(direct.live.scorch_accumulator, 0xFFFFu);
}

// ---------------------------------------------------------------------------------------------
// The blast on a flame.

TEST(EngineFlameBlast, BlastFeedsAndPushesAFlameWithinTenPixelsPerPower) {
  // A strength of 8 out of 100 adds 5242 to the size and half its value, 4.0 pixels a tick, to the
  // velocity away from the blast. Size is capped at 0xFFFF, just below 1.0.
  FlamePartBlastReceiver receiver;
  ProjectileRecord record;
  record.flame = flame_at(px(110), px(100));
  record.flame.live.size = 0x8000;
  ASSERT_TRUE(
      receiver.flame_blast_response(record, 0, BlastNotice{px(100), px(100), 10, 100, 0}).has_value());
  // Reach 100 pixels, distance 10: share (0.9 in 16.16, truncated to 58,982) x 10 >> 16 = 8.
  EXPECT_EQ(record.flame.live.size, 0x8000 + 8 * 65536 / 100);
  EXPECT_EQ(record.flame.live.vx, 8 * 65536 / 2);
  EXPECT_EQ(record.flame.live.vy, 0);

  record.flame.live.size = 0xFFF0;
  ASSERT_TRUE(
      receiver.flame_blast_response(record, 0, BlastNotice{px(100), px(100), 10, 100, 0}).has_value());
  EXPECT_EQ(record.flame.live.size, 0xFFFF);  // capped

  // At the centre the distance is 0 and gives no direction to push in; at 100 pixels the reach of
  // power 10 is used up. Both calls succeed and change nothing.
  const FlamePart before = record.flame;
  ASSERT_TRUE(
      receiver.flame_blast_response(record, 0, BlastNotice{px(110), px(100), 10, 100, 0}).has_value());
  ASSERT_TRUE(receiver.flame_blast_response(record, 0, BlastNotice{px(10), px(100), 10, 100, 0}).has_value());
  EXPECT_EQ(record.flame, before);  // at the centre and at the reach: nothing

  // A power of 256 is refused with an error rather than clamped.
  const auto r = receiver.flame_blast_response(record, 0, BlastNotice{px(100), px(100), 256, 100, 0});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "InvalidPower(256)");
}

}  // namespace
}  // namespace zk::engine::flame_step_test
