// The per-tick health effects of a bound tumbet.
#include <gtest/gtest.h>

#include <vector>

#include "sim_test_support.h"
#include "zk/sim/health.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {
namespace {

using test::slot_bytes;

// Positions and speeds are 16.16 fixed point, so the actor stands at x 40.0, y 60.0 with 100
// health. The three effect fields are set directly, which lets a test start a tick just below, on
// or beyond a full turn of 65,536.
MatchActorSlot effect_actor(std::uint32_t accumulator, std::int32_t speed, std::uint32_t countdown) {
  MatchActorSlot s = new_actor_slot(3, 2, 100, 40 << 16, 60 << 16);
  s.health.record.effect_accumulator = accumulator;
  s.health.record.effect_speed = speed;
  s.health.record.effect_countdown = countdown;
  return s;
}

// A quarter of the speed is added per tick: 60,000 + 40,000 / 4 = 70,000. That passes one turn, so
// 65,536 is taken off and 4,464 carries over to the next tick.
TEST(SimHealthEffects, AFullTurnJournalsTheParticleAndTheSpeedDecays) {
  MatchActorSlot s = effect_actor(60000, 40000, 3);
  ASSERT_TRUE(step_health_effects(s.movement, s.health.record, s, false).has_value());
  EXPECT_EQ(s.health.record.effect_accumulator, 60000u + 10000u - 65536u);
  // The decay is 6,553 a tick, 0.1 in 16.16, leaving 33,447.
  EXPECT_EQ(s.health.record.effect_speed, 40000 - 6553);
  EXPECT_EQ(s.health.record.effect_countdown, 2u);
  ASSERT_EQ(s.request_count, 2u);
  // The particle appears 7.0 below the actor's y of 60.0, and its request has to come before the
  // kind 24 request. That second one carries 40,000, the speed as it was before the decay.
  EXPECT_EQ(s.requests[0], (ActorRequest{1, 23, 40u << 16, 67u << 16, kSpriteHealthEffectParticle}));
  EXPECT_EQ(s.requests[1], (ActorRequest{1, 24, 786432, 40000, 2000}));
}

TEST(SimHealthEffects, AccumulatorAndSpeedBelowATurn) {
  struct Case {
    std::uint32_t accumulator;
    std::int32_t speed;
    std::uint32_t accumulator_after;
    std::int32_t speed_after;
  };
  // Columns are accumulator and speed before, then both after. The quarter is truncated, so 6,553
  // and 6,554 both add 1,638, while the decay tells them apart: the first stops at 0 and the
  // second keeps 1.
  const std::vector<Case> cases{
      {0, 6553, 1638, 0},                        // 0.1 and below stops
      {0, 6554, 1638, 1}, {65535, 3, 65535, 0},  // 3 / 4 adds nothing and 65,535 is not a full turn
      {65532, 16, 0, 0},                         // exactly 65,536 is one turn
      {100, 0, 100, 0},
  };
  for (const Case& c : cases) {
    MatchActorSlot s = effect_actor(c.accumulator, c.speed, 0);
    ASSERT_TRUE(step_health_effects(s.movement, s.health.record, s, false).has_value());
    EXPECT_EQ(s.health.record.effect_accumulator, c.accumulator_after) << c.accumulator << " " << c.speed;
    EXPECT_EQ(s.health.record.effect_speed, c.speed_after) << c.accumulator << " " << c.speed;
    // A countdown already at zero stays there; an unsigned decrement would wrap it to
    // 4,294,967,295.
    EXPECT_EQ(s.health.record.effect_countdown, 0u);
    // The division is done on the signed speed before the cast, as in the table: 65,532 + 16 / 4 =
    // 65,536 expects a pair, 65,535 + 3 / 4 = 65,535 expects none.
    EXPECT_EQ(s.request_count, c.accumulator + static_cast<std::uint32_t>(c.speed / 4) > 65535 ? 2u : 0u);
  }
}

TEST(SimHealthEffects, RestingTumbetClearsTheAccumulator) {
  MatchActorSlot s = effect_actor(60000, 40000, 1);
  // One nonzero rest word is enough to count as resting. The accumulator is dropped instead of
  // advanced, so 70,000 is never reached and no pair is journaled, yet the countdown still runs
  // from 1 to 0 and the speed does not decay.
  s.movement.rest_words[0] = 5;
  ASSERT_TRUE(step_health_effects(s.movement, s.health.record, s, false).has_value());
  EXPECT_EQ(s.health.record.effect_accumulator, 0u);
  EXPECT_EQ(s.health.record.effect_speed, 40000);
  EXPECT_EQ(s.health.record.effect_countdown, 0u);
  EXPECT_EQ(s.request_count, 0u);
}

TEST(SimHealthEffects, AnActiveFallLeavesAccumulatorAndSpeedAndTheStepSucceeds) {
  // The fall mark is on the turn's tumbet nearly all the time; the step must not fail for it.
  MatchActorSlot s = effect_actor(60000, 40000, 4);
  // The mark holds back the turn and the decay but not the countdown, which goes from 4 to 3. The
  // mark stays set for the forced call below, so that call shows the last argument overriding it.
  s.movement.fall_block = 1;
  ASSERT_TRUE(step_health_effects(s.movement, s.health.record, s, false).has_value());
  EXPECT_EQ(s.health.record.effect_accumulator, 60000u);
  EXPECT_EQ(s.health.record.effect_speed, 40000);
  EXPECT_EQ(s.health.record.effect_countdown, 3u);
  EXPECT_EQ(s.request_count, 0u);

  // Forced, the step runs in full.
  ASSERT_TRUE(step_health_effects(s.movement, s.health.record, s, true).has_value());
  EXPECT_EQ(s.health.record.effect_accumulator, 60000u + 10000u - 65536u);
  EXPECT_EQ(s.health.record.effect_countdown, 2u);
  EXPECT_EQ(s.request_count, 2u);
}

TEST(SimHealthEffects, FullRequestListRefusesAndChangesNothing) {
  MatchActorSlot s = effect_actor(60000, 40000, 4);
  // A slot holds 64 requests. With 63 taken one more would fit, but a turn needs two, so the step
  // has to refuse the pair as a whole and leave even the countdown at 4.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(s.append_request(99, 0, 0, 0));
  const auto before = slot_bytes(s);
  const auto refused = step_health_effects(s.movement, s.health.record, s, false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "movement request capacity exceeded");
  EXPECT_EQ(slot_bytes(s), before);

  // With room for exactly the two requests the step goes through.
  MatchActorSlot room = effect_actor(60000, 40000, 4);
  for (int i = 0; i < 62; ++i) ASSERT_TRUE(room.append_request(99, 0, 0, 0));
  ASSERT_TRUE(step_health_effects(room.movement, room.health.record, room, false).has_value());
  EXPECT_EQ(room.request_count, 64u);
}

// With speed 0 nothing is added, so the turns come from the starting value alone: 3 * 65,536 + 5
// gives three pairs, six requests, and a remainder of 5.
TEST(SimHealthEffects, SeveralTurnsInOneTickAreCheckedTogether) {
  // An accumulator already far beyond a turn journals one pair per turn.
  MatchActorSlot s = effect_actor(3u * 65536u + 5u, 0, 0);
  ASSERT_TRUE(step_health_effects(s.movement, s.health.record, s, false).has_value());
  EXPECT_EQ(s.health.record.effect_accumulator, 5u);
  EXPECT_EQ(s.request_count, 6u);

  MatchActorSlot tight = effect_actor(3u * 65536u + 5u, 0, 0);
  // 59 + 6 = 65 is one too many. Two of the three pairs would fit, so an unchanged slot proves
  // that room for all turns is checked before the first request is written.
  for (int i = 0; i < 59; ++i) ASSERT_TRUE(tight.append_request(99, 0, 0, 0));
  const auto before = slot_bytes(tight);
  EXPECT_FALSE(step_health_effects(tight.movement, tight.health.record, tight, false).has_value());
  EXPECT_EQ(slot_bytes(tight), before);
}

}  // namespace
}  // namespace zk::sim
