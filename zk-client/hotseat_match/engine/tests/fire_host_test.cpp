/*
 * Checks what sparks, debris, flames, bursts, terrain stamps and explosions leave behind when they
 * are asked for through a FireContext. Tests build a FireWorld, adjust a few fields, call a fire
 * function with w.c, and read the outcome from the record table, the owner counters, the order
 * word and the journal. Spawning and queueing calls that return nothing put a refusal in
 * c.deferred, while the others return it in std::expected. Random results are predicted by copying
 * a generator before the call and drawing from the copy, so comparing the two afterwards also
 * proves how many draws were made.
 */
#include "zk/engine/fire_host.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fire_test_world.h"
#include "zk/engine/journal_writers.h"

namespace zk::engine::fire_host_test {
namespace {

using fire_test::FireWorld;
using fire_test::px;

// Only the position varies between sparks. The fixed velocity, kind and age step of 700 are the
// values the first spark test reads back from the record.
SparkRequest spark_at(std::int32_t x, std::int32_t y) {
  return SparkRequest{kFireSparkFirstWord, x, y, 0x1000, -0x2000, kSmokeSparkKind, 700};
}

// burn_weight is a parameter because the constructor divides by a product of it, so the tests need
// weights that make the divisor zero as well as the usual 1000.
FlameRequest flame_at(std::int32_t x, std::int32_t y, std::int32_t burn_weight = 1000) {
  FlameRequest r;
  r.x = x;
  r.y = y;
  r.vy = px(4);
  r.burn_weight = burn_weight;
  r.child_delay = 500;
  r.generation = 2;
  return r;
}

// Fills the table with `live` live records after the vacant ones are used up.
void fill_live(ProjectileTable& table, std::size_t live) {
  // Clearing first drops the vacant records. The resize then adds default records, and a default
  // ProjectileRecord is not vacant, so at kProjectileTableCapacity there is neither a free record
  // nor room to grow.
  table.clear();
  table.resize(live);
}

// ---------------------------------------------------------------------------------------------
// Live sparks.

TEST(EngineFireHostSparks, SparkFillsTheFirstVacantRecordWithItsPart) {
  FireWorld w;
  w.table()[0] = ProjectileRecord{};  // a live body in record 0
  // The profile index is expected back as the record's weapon, so it gets a value that differs
  // from the record index 1.
  w.c.profile_index = 3;
  spawn_live_spark(w.c, spark_at(px(10), px(20)), true);
  ASSERT_FALSE(w.c.deferred.has_value()) << w.c.deferred->message();
  const ProjectileRecord& r = w.table()[1];
  ASSERT_FALSE(r.vacant());
  EXPECT_EQ(r.fire_spark.present, 1u);
  EXPECT_EQ(r.fire_spark.x, px(10));
  EXPECT_EQ(r.fire_spark.y, px(20));
  EXPECT_EQ(r.fire_spark.vx, 0x1000);
  EXPECT_EQ(r.fire_spark.vy, -0x2000);
  EXPECT_EQ(r.fire_spark.first_word, kFireSparkFirstWord);
  EXPECT_EQ(r.fire_spark.age, 0);
  EXPECT_EQ(r.fire_spark.age_step, 700);
  EXPECT_EQ(r.fire_spark.kind, kSmokeSparkKind);
  EXPECT_EQ(r.fire_spark.damping, 0xF333);
  EXPECT_EQ(r.fire_spark.lift, -9830);
  EXPECT_EQ(r.world.present, -1);
  EXPECT_EQ(r.weapon, 3u);
  // The record takes the order word as it was before the call, 1000, and the word then moves on to
  // 1001 for the next record.
  EXPECT_EQ(r.order, 1000u);
  EXPECT_EQ(r.flame.present, 0u);
  EXPECT_EQ(r.body.x, px(10));
  EXPECT_EQ(w.order, 1001u);
  EXPECT_EQ(w.owner.live_sparks, 1u);
  // Using a vacant record must not lengthen the table; its size stays at the initial count.
  EXPECT_EQ(w.table().size(), kInitialProjectileRecords);
  // The identity is journaled, not ranked: task = the record (common source), payload (1, 5).
  ASSERT_EQ(w.journal.task_events.size(), 1u);
  const TaskEvent& event = w.journal.task_events.back();
  EXPECT_EQ(event.payload[0], 1u);
  // Bytes 24 and 28 carry the payload pair. The second value tells the kinds apart: a spark
  // journals 5 here, a flame 6.
  EXPECT_EQ(event.payload[24], 1u);
  EXPECT_EQ(event.payload[28], 5u);
  EXPECT_EQ(event.payload[36], kFireTaskRegistrationMode);
}

TEST(EngineFireHostSparks, LimitedRequestAddsNothingWith24LiveSparksAndUnlimitedStillAdds) {
  FireWorld w;
  // The count reaches 24 exactly, the last value at which a limited request has still been
  // accepted. Every one of these takes an order, which brings the word from 1000 to 1024.
  for (int i = 0; i < 24; ++i) spawn_live_spark(w.c, spark_at(px(i), px(5)), true);
  ASSERT_EQ(w.sparks(), 24u);
  ASSERT_EQ(w.owner.live_sparks, 24u);
  // A copy of the whole table is kept so that the comparison catches a change to any record, not
  // just a changed spark count.
  const ProjectileTable before = w.table();
  const std::size_t events = w.journal.task_events.size();
  spawn_live_spark(w.c, spark_at(px(50), px(5)), true);
  EXPECT_EQ(w.table(), before);
  EXPECT_EQ(w.owner.live_sparks, 24u);
  EXPECT_EQ(w.order, 1024u);
  EXPECT_EQ(w.journal.task_events.size(), events);
  EXPECT_FALSE(w.c.deferred.has_value());

  // With the last argument false the limit is not applied, so the same request that was just
  // dropped becomes spark 25. The earlier drop was silent: it stored no error.
  spawn_live_spark(w.c, spark_at(px(50), px(5)), false);
  EXPECT_EQ(w.sparks(), 25u);
  EXPECT_EQ(w.owner.live_sparks, 25u);
}

TEST(EngineFireHostSparks, ActorSourceRegistersTheActorSlotAsANormalTask) {
  FireWorld w;
  // For an actor source the task is named by the actor's slot instead of the record index. Slots
  // come in blocks of eight per team, and teams and members count from 1.
  w.c.source = FireSource::actor(2, 3);
  spawn_live_spark(w.c, spark_at(px(1), px(1)), true);
  ASSERT_EQ(w.journal.task_events.size(), 1u);
  EXPECT_EQ(w.journal.task_events.back().payload[0], 10u);  // slot (2 - 1) * 8 + (3 - 1)
}

TEST(EngineFireHostSparks, RefusalsAreDeferredAndTakeNoRecord) {
  {
    FireWorld w;
    // At the largest 64-bit value the order cannot advance without wrapping to 0, which would
    // break the ordering of records, so the spawn must refuse before it takes a record or raises
    // the live count.
    w.order = std::numeric_limits<std::uint64_t>::max();
    spawn_live_spark(w.c, spark_at(0, 0), true);
    ASSERT_TRUE(w.c.deferred.has_value());
    EXPECT_EQ(w.c.deferred->message(), "The live spark order is exhausted.");
    EXPECT_EQ(w.sparks(), 0u);
    EXPECT_EQ(w.owner.live_sparks, 0u);
  }
  {
    FireWorld w;
    // The request is unlimited, so the spark limit cannot be what stops it; only the full table
    // can. The order must stay at 1000, since no record was made.
    fill_live(w.table(), kProjectileTableCapacity);
    spawn_live_spark(w.c, spark_at(0, 0), false);
    ASSERT_TRUE(w.c.deferred.has_value());
    EXPECT_EQ(w.c.deferred->message(),
              "The shared task registry is full at the original 0x900000-byte task arena bound.");
    EXPECT_EQ(w.table().size(), kProjectileTableCapacity);
    EXPECT_EQ(w.order, 1000u);
  }
  {
    FireWorld w;
    // A journal that can take no more task events must also stop the spawn. Otherwise a live spark
    // would exist that the journal never mentions.
    w.journal.poisoned = true;
    spawn_live_spark(w.c, spark_at(0, 0), false);
    ASSERT_TRUE(w.c.deferred.has_value());
    EXPECT_EQ(w.c.deferred->message(), std::string(kTaskEventBudgetText));
    EXPECT_EQ(w.sparks(), 0u);
    EXPECT_EQ(w.order, 1000u);
  }
}

TEST(EngineFireHostSparks, ProfileOutOfRangeGivesTheDefaultPhysics) {
  FireWorld w;
  FireLaunchProfile profile;
  profile.settings.velocity = 50;
  profile.power = 40;
  // One profile means that index 0 is valid and index 1 is just past the end. The second spawn
  // must fall back to defaults instead of reading beyond the array.
  const FireLaunchProfile profiles[] = {profile};
  w.c.profiles = profiles;
  w.c.profile_index = 0;
  spawn_live_spark(w.c, spark_at(0, 0), false);
  w.c.profile_index = 1;
  spawn_live_spark(w.c, spark_at(0, 0), false);
  // Velocity 50 is scaled against 0x10000 as 100 percent, which gives 0x8000. The out-of-range
  // spark below gets the full 0x10000 in both words.
  EXPECT_EQ(w.table()[0].body.motion.a0, 0x8000);  // 50 %
  EXPECT_EQ(w.table()[0].body.motion.bc, px(40) / 100);
  EXPECT_EQ(w.table()[1].body.motion.a0, 0x10000);  // 100 %
  EXPECT_EQ(w.table()[1].body.motion.bc, 0x10000);
}

// ---------------------------------------------------------------------------------------------
// Debris.

TEST(EngineFireHostDebris, DebrisHoldsItsRecordAndStopsAt24) {
  FireWorld w;
  const DebrisRequest d{px(3), px(4), 100, -200, 0, 15 * 700, 0, 700, kDebrisFlagsVariant};
  spawn_fire_debris(w.c, d);
  const ProjectileRecord& r = w.table()[0];
  EXPECT_EQ(r.common_debris.present, 1u);
  EXPECT_EQ(r.common_debris.x, px(3));
  EXPECT_EQ(r.common_debris.vy, -200);
  EXPECT_EQ(r.common_debris.age, 0);
  EXPECT_EQ(r.common_debris.age_step, 15 * 700);
  EXPECT_EQ(r.common_debris.last_smoke, 700);
  EXPECT_EQ(r.common_debris.flags, kDebrisFlagsVariant);
  // Debris belongs to no launch profile, so its weapon word is all ones rather than the context's
  // profile index.
  EXPECT_EQ(r.weapon, ~std::uint64_t{0});
  EXPECT_EQ(r.fire_spark.present, 0u);
  EXPECT_EQ(w.owner.live_sparks, 0u);  // debris keeps no live count
  // One piece exists already. Of these 29 requests 23 are accepted and the last 6 are dropped
  // without an error, so the order word stops at 1000 + 24.
  for (int i = 1; i < 30; ++i) spawn_fire_debris(w.c, d);
  EXPECT_EQ(w.debris(), 24u);
  EXPECT_EQ(w.order, 1024u);
  EXPECT_FALSE(w.c.deferred.has_value());

  // A fresh world is needed here: the first one already holds 24 pieces, where a further request
  // is dropped silently and would never show the order error.
  FireWorld x;
  x.order = std::numeric_limits<std::uint64_t>::max();
  spawn_fire_debris(x.c, d);
  ASSERT_TRUE(x.c.deferred.has_value());
  EXPECT_EQ(x.c.deferred->message(), "The debris order is exhausted.");
}

TEST(EngineFireHostDebris, ExplosionDebrisCountsAndTheCapOf24) {
  // made is the number of records and draws the number of random words used. Pieces asked for are
  // power / 6 rounded down, so 5 gives none, 6 gives one and 12 gives two. For 255 the draws are
  // 42 * 4 = 168 although only 24 records appear.
  struct Case {
    std::int32_t power;
    std::size_t made;
    std::uint32_t draws;
  };
  // Power 255 asks for 42 pieces; the cap keeps 24 and drops the rest, each still drawing its four
  // random words.
  const Case cases[] = {{5, 0, 0}, {6, 1, 4}, {12, 2, 8}, {255, 24, 168}};
  for (const Case& c : cases) {
    FireWorld w;
    sim::EngineRandom expected = w.random().effects;
    // The copy is advanced by the expected number of draws. If dropped pieces skipped their draws,
    // every later effect would see a different random sequence.
    for (std::uint32_t i = 0; i < c.draws; ++i) expected.draw();
    spawn_explosion_debris(w.c, px(100), px(100), c.power);
    EXPECT_EQ(w.debris(), c.made) << c.power;
    EXPECT_EQ(w.random().effects, expected) << c.power;
  }
}

TEST(EngineFireHostDebris, ExplosionDebrisVelocityTimingAndFlagsFromFourDraws) {
  FireWorld w;
  sim::EngineRandom r = w.random().effects;
  // Each declarator finishes before the next begins, so r1 to r4 hold the four draws in call
  // order. Putting the draws in one expression or argument list would lose that guarantee.
  const std::int64_t r1 = r.draw() & 0xFFFF, r2 = r.draw() & 0xFFFF, r3 = r.draw() & 0xFFFF,
                     r4 = r.draw() & 0xFFFF;
  spawn_explosion_debris(w.c, px(100), px(50), 6);
  const CommonDebrisPart& d = w.table()[0].common_debris;
  // For power 6 the scale is 49154. It is 64-bit because the product with an offset of up to 98304
  // does not fit in 32 bits.
  const std::int64_t s = 6 * 8192 + 2;
  const std::int32_t t = static_cast<std::int32_t>(r4 / 40 + 655);
  EXPECT_EQ(d.x, px(100));
  EXPECT_EQ(d.y, px(50));
  // The first draw is centred on zero, so the piece may go either way: a draw of 0 gives -24577
  // and a draw of 0x8000 gives 0.
  EXPECT_EQ(d.vx, static_cast<std::int32_t>(((r1 - 0x8000) * s) >> 16));
  // The larger offset keeps this factor between -98304 and -32769, so vy is negative for every
  // draw. A draw of 0 gives -73731.
  EXPECT_EQ(d.vy, static_cast<std::int32_t>(((r2 - 0x18000) * s) >> 16));
  // One draw sets both times. t runs from 655 to 65535 / 40 + 655 = 2293, and the age step is
  // fifteen times that value.
  EXPECT_EQ(d.age_step, 15 * t);
  EXPECT_EQ(d.last_smoke, t);
  // Only bit 15 of the third draw matters; it decides whether flag 0x40000 is left out or set.
  EXPECT_EQ(d.flags, (r3 & 0x8000) != 0 ? 0x251u : 0x40251u);
}

// ---------------------------------------------------------------------------------------------
// Flames.

TEST(EngineFireHostFlames, FlameTakesPhaseAndBurnPeriodFromTwoEngineRandomDraws) {
  FireWorld w;
  w.owner.appearance_serial = 0x1234;
  // Flames draw from the play generator, while debris draws from effects. The phase is the first
  // draw and the spread the second, so swapping them would change both results.
  sim::EngineRandom play = w.random().play;
  const std::uint32_t phase = play.draw() & 0xFFFF;
  const std::uint32_t spread = play.draw() & 0xFFFF;
  const FlameRequest request = flame_at(px(30), px(40), 1000);
  const auto index = construct_flame(w.c, request);
  ASSERT_TRUE(index.has_value()) << index.error().message();
  EXPECT_EQ(*index, 0u);
  const FlamePart& f = w.table()[0].flame;
  EXPECT_EQ(f.present, 1u);
  EXPECT_EQ(f.request, request);
  EXPECT_EQ(f.live.x, px(30));
  EXPECT_EQ(f.live.vy, px(4));
  EXPECT_EQ(f.live.anim_phase, phase);
  // 65,536,000 / (1,000 x 50) = 1,310, plus the spread / 500.
  EXPECT_EQ(f.live.decay, static_cast<std::int32_t>(spread / 500 + 1310));
  EXPECT_EQ(f.live.size, 0x10000);
  EXPECT_EQ(f.live.split_timer, 0);
  // Only the low byte of the appearance serial is kept: 0x1234 becomes 0x34.
  EXPECT_EQ(f.live.owner_byte, 0x34);
  EXPECT_EQ(w.random().play, play);
  EXPECT_EQ(w.owner.live_flames, 1u);
  EXPECT_EQ(w.order, 1001u);
  ASSERT_EQ(w.journal.task_events.size(), 1u);
  EXPECT_EQ(w.journal.task_events.back().payload[28], 6u);
}

TEST(EngineFireHostFlames, BurnWeightZeroIsRefusedAndTakesNoRecord) {
  // 0 and the weight whose product with 50 wraps to 0.
  for (const std::int32_t weight : {0, std::numeric_limits<std::int32_t>::min()}) {
    FireWorld w;
    // All generators are copied because the refusal must come before the two play draws; a refused
    // flame may not shift later random results.
    const sim::EngineRandomSet random = w.random();
    const auto r = construct_flame(w.c, flame_at(px(30), px(40), weight));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Flame constructor is unavailable: DivideByZero");
    EXPECT_EQ(w.flames_alive(), 0u);
    EXPECT_EQ(w.owner.live_flames, 0u);
    EXPECT_EQ(w.order, 1000u);
    EXPECT_EQ(w.random(), random);
    EXPECT_TRUE(w.journal.task_events.empty());
  }
}

TEST(EngineFireHostFlames, RefusalsEndTheConstructorWithTheirTexts) {
  {
    FireWorld w;
    w.order = std::numeric_limits<std::uint64_t>::max();
    const auto r = construct_flame(w.c, flame_at(0, 0));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "The live entity order is exhausted.");
  }
  {
    FireWorld w;
    // By the slot formula team 7 would give (7 - 1) * 8 = 48. The identity is rejected before a
    // record is taken or a random word drawn.
    w.c.source = FireSource::actor(7, 1);
    const sim::EngineRandomSet random = w.random();
    const auto r = construct_flame(w.c, flame_at(0, 0));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "The constructed task identity is outside its normal registry.");
    EXPECT_EQ(w.flames_alive(), 0u);
    EXPECT_EQ(w.random(), random);
  }
  {
    FireWorld w;
    fill_live(w.table(), kProjectileTableCapacity);
    const auto r = construct_flame(w.c, flame_at(0, 0));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "The shared task registry is full at the original 0x900000-byte task arena bound.");
  }
  {
    FireWorld w;
    // When the journal refuses the task event, neither the record nor the live flame count may
    // remain.
    w.journal.poisoned = true;
    const auto r = construct_flame(w.c, flame_at(0, 0));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), std::string(kTaskEventBudgetText));
    EXPECT_EQ(w.flames_alive(), 0u);
    EXPECT_EQ(w.owner.live_flames, 0u);
  }
}

TEST(EngineFireHostFlames, ActorSourceNamesTheFlameOwner) {
  FireWorld w;
  w.c.source = FireSource::actor(2, 1);
  ASSERT_TRUE(construct_flame(w.c, flame_at(0, 0)).has_value());
  EXPECT_EQ(w.table()[0].owner_team, 2u);
  EXPECT_EQ(w.table()[0].owner_member, 1u);
  // Team 2, member 1 is slot (2 - 1) * 8 + 0 = 8, the same numbering that sparks use.
  EXPECT_EQ(w.journal.task_events.back().payload[0], 8u);
}

// ---------------------------------------------------------------------------------------------
// Bursts.

TEST(EngineFireHostBursts, BurstIsJournaledInTheNameOfItsSource) {
  // The values 27 and 5 come back in the journal: 27 as the entity effect's value or the cue's
  // sound, 5 as the cue's kind.
  const FireBurst burst{px(5), px(6), 27, 5};
  {
    FireWorld w;
    w.c.source = FireSource::actor(2, 2);
    queue_fire_burst(w.c, burst);
    ASSERT_FALSE(w.c.deferred.has_value()) << w.c.deferred->message();
    ASSERT_EQ(w.journal.actor_effects.size(), 1u);
    ASSERT_EQ(w.journal.index.size(), 1u);
    // Team 2, member 2 is slot (2 - 1) * 8 + 1 = 9.
    EXPECT_EQ(w.journal.index[0].entity, 9u);
    EXPECT_EQ(w.journal.index[0].kind, kActorBurstCode);
  }
  {
    FireWorld w;
    w.table().resize(601);  // index 600: entity id 697
    w.table()[600] = ProjectileRecord{};
    w.table()[600].order = 44;
    w.c.source = FireSource::world_object(600);
    queue_fire_burst(w.c, burst);
    ASSERT_FALSE(w.c.deferred.has_value()) << w.c.deferred->message();
    ASSERT_EQ(w.journal.entity_effects.size(), 1u);
    // Entity ids of world objects are the record index plus 97, so they do not collide with the
    // small slot numbers used for actors.
    EXPECT_EQ(w.journal.entity_effects[0].entity, 697u);
    EXPECT_EQ(w.journal.entity_effects[0].value, 27u);
  }
  {
    // No source is set here, so the world's common source applies and the burst becomes a common
    // cue instead of an actor or entity effect.
    FireWorld w;
    queue_fire_burst(w.c, burst);
    ASSERT_FALSE(w.c.deferred.has_value()) << w.c.deferred->message();
    ASSERT_EQ(w.journal.common_cues.size(), 1u);
    const CommonCueRecord& cue = w.journal.common_cues[0];
    EXPECT_EQ(cue.type, kCommonEnvironmentCue);
    EXPECT_EQ(cue.team, 2u);
    EXPECT_EQ(cue.sound, 27u);
    EXPECT_EQ(cue.kind, 5u);
  }
}

TEST(EngineFireHostBursts, RefusedSourcesAreDeferredWithTheirTexts) {
  const FireBurst burst{0, 0, 27, 5};
  {
    // Team 3 is not present in a match of two teams.
    FireWorld w;
    w.c.source = FireSource::actor(3, 1);
    queue_fire_burst(w.c, burst);
    ASSERT_TRUE(w.c.deferred.has_value());
    EXPECT_EQ(w.c.deferred->message(), "The committed fire source has no admitted actor identity.");
    EXPECT_TRUE(w.journal.actor_effects.empty());
  }
  {
    // A world-object source whose record went vacant stops its bursts.
    FireWorld w;
    // Nothing has been spawned in this world, so record 5 of the initial table is still vacant.
    w.c.source = FireSource::world_object(5);
    queue_fire_burst(w.c, burst);
    ASSERT_TRUE(w.c.deferred.has_value());
    EXPECT_EQ(w.c.deferred->message(), "The world fire source has left its active visit.");
    EXPECT_TRUE(w.journal.entity_effects.empty());
  }
}

TEST(EngineFireHostBursts, ExplosionBurstSpritesBySourceKind) {
  for (std::int32_t kind = 0; kind <= 6; ++kind) {
    FireWorld w;
    sim::EngineRandom expected = w.random().effects;
    // Kinds 1, 3, 4 and 5 use exactly one effects draw; 0, 2 and 6 use none. The draw happens even
    // when kinds 3 to 5 end up showing nothing.
    const std::uint32_t r = kind == 1 || (kind >= 3 && kind <= 5) ? expected.draw() : 0;
    queue_explosion_burst(w.c, kind, px(10), px(10));
    EXPECT_EQ(w.random().effects, expected) << kind;
    if (kind == 1) {
      ASSERT_EQ(w.journal.common_cues.size(), 1u);
      // The low byte modulo 3 picks 37, 38 or 39. A low byte of 5, for example, gives 5 % 3 = 2
      // and so 39.
      EXPECT_EQ(w.journal.common_cues[0].sound, 37 + (r & 0xFF) % 3);
      EXPECT_EQ(w.journal.common_cues[0].kind, 7u);
    } else if (kind >= 3 && kind <= 5 && (r & 0xF) == 0) {
      ASSERT_EQ(w.journal.common_cues.size(), 1u);
      EXPECT_EQ(w.journal.common_cues[0].sound, 51u);
    } else {
      EXPECT_TRUE(w.journal.common_cues.empty()) << kind;
    }
  }
}

TEST(EngineFireHostBursts, RareBurstComesWhenTheLowFourBitsAreZero) {
  // Find a seed whose next EffectRandom value has its low four bits clear, and one where they are set.
  for (const bool rare : {true, false}) {
    FireWorld w;
    std::uint32_t seed = 1;
    for (;; ++seed) {
      sim::EngineRandom probe{seed};
      if (((probe.draw() & 0xF) == 0) == rare) break;
    }
    // Setting the state to the seed found makes the call's first draw equal to the probe's first
    // draw, so the outcome is known in advance.
    w.random().effects.state = seed;
    queue_explosion_burst(w.c, 4, 0, 0);
    EXPECT_EQ(w.journal.common_cues.size(), rare ? 1u : 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// Deferred errors and the close.

TEST(EngineFireHostClose, FirstStoredErrorIsReportedAndTheSecondDropped) {
  FireWorld w;
  keep_first_fire_error(w.c, base::TextError("first"));
  keep_first_fire_error(w.c, base::TextError("second"));
  // Closing hands the error to the caller and empties the slot. If the error stayed stored, the
  // second close below would report it again instead of flushing.
  const auto closed = close_fire_request(w.c);
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error().message(), "first");
  EXPECT_FALSE(w.c.deferred.has_value());
  // Without a stored error the close flushes the actors' requests.
  ASSERT_TRUE(w.engine->actors.edit(0).append_request(12, 0, 0, 0));
  // The flush moves the actor's request with code 12 into the journal and resets its count, so the
  // same request cannot be journaled twice.
  ASSERT_TRUE(close_fire_request(w.c).has_value());
  EXPECT_EQ(w.engine->actors[0].request_count, 0u);
  ASSERT_FALSE(w.journal.index.empty());
  EXPECT_EQ(w.journal.index.back().kind, 12u);
}

// ---------------------------------------------------------------------------------------------
// Terrain stamps.

TEST(EngineFireHostStamps, ScorchStampIsQueuedAndMakesTheStagedCopy) {
  FireWorld w;
  ASSERT_TRUE(queue_terrain_stamp(w.c, 2, 30, 40).has_value());
  ASSERT_EQ(w.scorches.size(), 1u);
  EXPECT_EQ(w.scorches[0].tag, 2u * 256 + 1);
  EXPECT_EQ(w.scorches[0].sequence, 77u);
  // Both coordinates share one 64-bit word, x in the low half and y in the high half. The 40 must
  // be 64-bit before the shift, since shifting a 32-bit value by 32 is undefined.
  EXPECT_EQ(w.scorches[0].point, 30u | (std::uint64_t{40} << 32));
  EXPECT_TRUE(w.staged.has_value());

  // The list is filled to its limit with default stamps. The next stamp must be refused without
  // making the list longer.
  w.scorches.resize(sim::kTerrainStampLimit);
  const auto r = queue_terrain_stamp(w.c, 0, 1, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The accepted tick exceeds its bounded terrain stamp budget.");
  EXPECT_EQ(w.scorches.size(), sim::kTerrainStampLimit);
}

// A stamper that refuses every scorch. The call count is mutable because stamp_scorch is const,
// and it proves that the refusal came from the carving step and not from an earlier check.
class RefusingScorches : public ScorchStamper {
 public:
  mutable int calls = 0;
  std::expected<void, base::TextError> stamp_scorch(terrain_source::TerrainCheckpoint&,
                                                    const terrain_source::TerrainSource&, std::uint32_t,
                                                    std::int32_t, std::int32_t) const override {
    ++calls;
    return std::unexpected(base::TextError("no scorch masks"));
  }
};

TEST(EngineFireHostStamps, RefusedCarvingQueuesNothingAndLeavesNoStagedCopy) {
  FireWorld w;
  RefusingScorches scorcher;
  w.c.scorcher = &scorcher;
  const auto r = queue_terrain_stamp(w.c, 1, 5, 5);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "no scorch masks");
  EXPECT_EQ(scorcher.calls, 1);
  EXPECT_TRUE(w.scorches.empty());
  // The copy was absent before the call, so a failed first stamp must not leave one behind that
  // looks like changed terrain.
  EXPECT_FALSE(w.staged.has_value());
}

// ---------------------------------------------------------------------------------------------
// The explosion of a fire.

FireTerrainNotice fire_notice(std::int32_t power, std::int32_t kind = 1, std::uint32_t flags = 0) {
  return FireTerrainNotice{px(300), px(300), kind, 100, power, flags};
}

TEST(EngineFireTerrainEffects, PowerOutsideTheByteFailsBeforeAnythingIsQueued) {
  // These are the nearest values on either side of 0..255. The check has to precede all effects,
  // so blasts, staged terrain, cues and random state are all compared.
  for (const std::int32_t power : {256, -1}) {
    FireWorld w;
    const sim::EngineRandomSet random = w.random();
    const auto r = apply_fire_terrain_effects(w.c, fire_notice(power), 0);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Fire terrain effects are unavailable: common terrain burst power outside0..255: " +
                  std::to_string(power));
    EXPECT_TRUE(w.blasts.empty());
    EXPECT_FALSE(w.staged.has_value());
    EXPECT_TRUE(w.journal.common_cues.empty());
    EXPECT_EQ(w.random(), random);
  }
}

TEST(EngineFireTerrainEffects, NonZeroFlagsAreRefused) {
  FireWorld w;
  const auto r = apply_fire_terrain_effects(w.c, fire_notice(30, 1, 4), 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The fire blast flags have no admitted normal receiver.");
  EXPECT_TRUE(w.blasts.empty());
}

TEST(EngineFireTerrainEffects, ExplosionRunsBurstCraterDebrisFanAndBlastAsTheCommonSource) {
  FireWorld w;
  // Record 0 is the fire's own world object, record 1 another body near the centre.
  w.table()[0] = ProjectileRecord{};
  // The fire's own object stands 1 pixel from the centre and the other body 5, so distance cannot
  // explain why only the nearer one is spared.
  w.table()[0].body.x = px(301);
  w.table()[0].body.y = px(300);
  w.table()[1] = ProjectileRecord{};
  w.table()[1].body.x = px(305);
  w.table()[1].body.y = px(300);
  w.c.source = FireSource::world_object(0);
  const auto r = apply_fire_terrain_effects(w.c, fire_notice(30), 1);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(w.c.source, FireSource::world_object(0));  // restored
  // The burst went out as the common source's cue.
  ASSERT_EQ(w.journal.common_cues.size(), 1u);
  EXPECT_TRUE(w.journal.entity_effects.empty());
  ASSERT_EQ(w.blasts.size(), 1u);
  EXPECT_EQ(w.blasts[0], (BlastNotice{px(300), px(300), 30, 100, 1}));
  EXPECT_TRUE(w.staged.has_value());
  EXPECT_EQ(w.debris(), 5u);   // 30 / 6
  EXPECT_EQ(w.sparks(), 12u);  // two fans of 30 / 10 + 3, not limited
  ASSERT_EQ(w.journal.fall_sprites.size(), 1u);
  EXPECT_EQ(w.journal.fall_sprites[0].request.sprite, 653);
  EXPECT_EQ(w.marker.marker, 1u);
  // The blast on the bodies left the fire's own object out; the other, within 10 pixels, took the
  // whole power.
  EXPECT_EQ(w.table()[0].blast_damage, 0);
  EXPECT_EQ(w.table()[1].blast_damage, 30);
  EXPECT_FALSE(w.c.deferred.has_value());
}

TEST(EngineFireTerrainEffects, SecondExplosionReusesTheStagedCopy) {
  FireWorld w;
  ASSERT_TRUE(apply_fire_terrain_effects(w.c, fire_notice(20), 0).has_value());
  ASSERT_TRUE(w.staged.has_value());
  // A mark far from both craters survives the second explosion only if the copy is reused.
  w.staged->plane[0] = 0x5A;
  ASSERT_TRUE(apply_fire_terrain_effects(w.c, fire_notice(20), 0).has_value());
  EXPECT_EQ(w.staged->plane[0], 0x5A);
  EXPECT_EQ(w.blasts.size(), 2u);
}

TEST(EngineFireHostFan, FanChildrenAreUnlimitedSparks) {
  FireWorld w;
  // The table already holds the 24 sparks at which limited requests stop, so the fan's children
  // appear only if they are spawned without the limit.
  for (int i = 0; i < 24; ++i) spawn_live_spark(w.c, spark_at(px(i), px(5)), true);
  ASSERT_TRUE(emit_explosion_fan(w.c, 0, 5, px(100), px(100)).has_value());
  EXPECT_EQ(w.sparks(), 24u + 6u);              // two fans of 5 / 10 + 3
  EXPECT_TRUE(w.journal.fall_sprites.empty());  // source kind 0 has no explosion sprite
}

}  // namespace
}  // namespace zk::engine::fire_host_test
