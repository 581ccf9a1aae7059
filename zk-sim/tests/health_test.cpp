// Damage, the landing response and the living-team search.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/health.h"

namespace zk::sim {
namespace {

using test::filled_plane;
using test::OwnedPlane;
using test::ScriptedEntry;
using test::slot_bytes;

// The 2 and 4 identify the actor and come back in its damage receipts and requests. It starts at
// the origin.
MatchActorSlot actor(std::int32_t health) {
  return new_actor_slot(2, 4, health, 0, 0);
}

// Damage is capped at the health left: 50 against 30 returns 30, and that capped amount is what
// the total, the receipt and the 1059 request record.
TEST(SimHealth, DamageIsAppliedAndReceipted) {
  MatchActorSlot s = actor(30);
  EXPECT_EQ(apply_tumbet_damage(s, 50, false).value(), 30u);
  EXPECT_EQ(s.health.record.health, 0);
  EXPECT_EQ(s.health.record.damage_total, 30u);
  EXPECT_EQ(s.health_receipts[0], (HealthReceipt{1, 0, 2, 4, 30, 1, 0}));
  EXPECT_EQ(s.requests[0], (ActorRequest{1, 1059, 2, 4, 30}));
}

// Zero or negative damage, a guarded actor and an actor with no health left are successes that
// return 0, so callers need not filter them. A slot without bound health is an error instead.
TEST(SimHealth, NoDamageCases) {
  MatchActorSlot s = actor(30);
  const auto before = slot_bytes(s);
  EXPECT_EQ(apply_tumbet_damage(s, 0, true).value(), 0u);
  EXPECT_EQ(apply_tumbet_damage(s, -5, true).value(), 0u);
  s.health.record.damage_guard = 1;
  EXPECT_EQ(apply_tumbet_damage(s, 5, false).value(), 0u);
  // The guard goes back to 0 before the comparison, since it is part of the slot and would itself
  // count as a difference.
  s.health.record.damage_guard = 0;
  EXPECT_EQ(slot_bytes(s), before);
  MatchActorSlot dead = actor(0);
  EXPECT_EQ(apply_tumbet_damage(dead, 5, true).value(), 0u);
  MatchActorSlot unbound = actor(30);
  unbound.health.bound = 0;
  EXPECT_EQ(apply_tumbet_damage(unbound, 5, true).error().message(),
            "unavailable prepared movement profile: match health binding");
}

// A slot has room for two health receipts between flushes. The third hit is refused although just
// 2 of the 64 requests are in use, and it reports the same message as a full request list.
TEST(SimHealth, ThirdDamageBeforeFlushIsRefused) {
  MatchActorSlot s = actor(100);
  s.movement.mode = MovementMode::kToolBodyHeld;
  ASSERT_TRUE(apply_tumbet_damage(s, 5, true).has_value());
  ASSERT_TRUE(apply_tumbet_damage(s, 5, true).has_value());
  EXPECT_EQ(s.health_receipts[1].flag, 0u);  // mode 109
  EXPECT_EQ(s.health_receipts[1].request_index, 1u);
  const auto before = slot_bytes(s);
  EXPECT_EQ(apply_tumbet_damage(s, 5, true).error().message(), "movement request capacity exceeded");
  EXPECT_EQ(slot_bytes(s), before);
}

// A tumbet in the air of an empty world (nothing below it) with a scripted entry.
struct Landing {
  OwnedPlane terrain = test::blank_plane(64, 64);
  OwnedPlane footprint = filled_plane(4, 4);
  MatchActorSlot slot = actor(100);
  ScriptedEntry entry;
  MovementContext context;
  Landing() {
    context.slot = &slot;
    context.entry = &entry;
    context.view.terrain = terrain.view().plane;
    context.view.footprint = footprint.view();
    slot.movement.x = 10 << 16;
    slot.movement.y = 10 << 16;
    // 65536 is 1.0, so tangential speed is not scaled unless a test changes it.
    slot.movement.tangent_scale = 65536;
  }
  // Makes rows 14 to 63 solid. With y at 10 and a footprint four rows high, 10 + 4 = 14 is the
  // first solid row.
  void floor() {
    for (int x = 0; x < 64; ++x)
      for (int y = 14; y < 64; ++y) terrain.set(x, y);
  }
};

// The three landings fix the damage rule from both sides. Speed 10.0 with factor 100 hurts; speed
// 7.0 with the same factor is on the limit and does not; speed 20.0 with factor 0 does not either.
// The 300 in the note below fits (10.0 - 7.0) * 100.
TEST(SimHealth, FallDamageFromSpeedAndFactor) {
  Landing l;
  l.slot.movement.mode = MovementMode::kLandedSliding;
  l.slot.movement.context_flag = 100;
  l.slot.movement.vy = 10 * 65536;
  EngineRandom r{3};
  ASSERT_TRUE(respond_to_landing(l.context, r, LandingContact{3, 50, 9}).value());
  EXPECT_EQ(l.slot.health.record.health, 100 - 16);  // hi = 300, 300 / 18 = 16
  // The order in the list matters to whoever reads the journal: the damage request first, then the
  // particle pair, then the voice.
  EXPECT_EQ(l.slot.requests[0].kind, 1059u);
  EXPECT_EQ(l.slot.requests[1], (ActorRequest{1, 23, 10u << 16, (10u << 16) + 458752u, 663}));
  EXPECT_EQ(l.slot.requests[2], (ActorRequest{1, 24, 786432, 65536, 6553}));
  EXPECT_EQ(l.slot.requests[3].kind, 9u);  // the fall voice
  // The voice is picked at random from six, so the test holds the bounds and not one value.
  EXPECT_GE(l.slot.requests[3].b, 35u);
  EXPECT_LE(l.slot.requests[3].b, 40u);
  EXPECT_EQ(l.slot.health.record.effect_countdown, 12u);

  Landing slow;
  slow.slot.movement.mode = MovementMode::kLandedSliding;
  slow.slot.movement.context_flag = 100;
  // 458752 is exactly 7.0, which still counts as harmless.
  slow.slot.movement.vy = 458752;
  EngineRandom r2{3};
  ASSERT_TRUE(respond_to_landing(slow.context, r2, LandingContact{3, 50, 9}).has_value());
  EXPECT_EQ(slow.slot.health.record.health, 100);
  // No damage also means no particle, so kind 23 must be missing from the whole list, not just
  // from its usual place.
  for (std::uint64_t i = 0; i < slow.slot.request_count; ++i) EXPECT_NE(slow.slot.requests[i].kind, 23u);

  Landing harmless;
  harmless.slot.movement.mode = MovementMode::kFastFall;
  harmless.slot.movement.context_flag = 0;
  harmless.slot.movement.vy = 20 * 65536;
  EngineRandom r3{3};
  ASSERT_TRUE(respond_to_landing(harmless.context, r3, LandingContact{3, 50, 9}).has_value());
  EXPECT_EQ(harmless.slot.health.record.health, 100);
}

// Getting up depends on idle_extra staying below 26,214, about 0.4 in 16.16: 26,213 gets up and
// 26,214 does not, with mode, speed and contact category the same in both halves.
TEST(SimHealth, GetUpOnCategory18) {
  Landing l;
  l.slot.movement.mode = MovementMode::kLandedSliding;
  l.slot.movement.vy = 524288;
  l.slot.movement.idle_extra = 26213;
  EngineRandom r{0};
  EXPECT_FALSE(respond_to_landing(l.context, r, LandingContact{3, 50, 18}).value());
  EXPECT_EQ(l.slot.movement.mode, MovementMode::kGettingUp);
  EXPECT_EQ(l.slot.movement.vy, 0);
  EXPECT_EQ(l.slot.movement.landing_flag, 1);
  // 1013904223 is the draw from state 0. Its low byte is 95, 95 % 6 = 5, and 5 + 11 gives voice
  // 16.
  EXPECT_EQ(l.entry.calls.back().voice_sound, (1013904223u & 0xFFu) % 6u + 11u);

  Landing no;
  no.slot.movement.mode = MovementMode::kLandedSliding;
  no.slot.movement.vy = 524288;
  no.slot.movement.idle_extra = 26214;
  EngineRandom r2{0};
  ASSERT_TRUE(respond_to_landing(no.context, r2, LandingContact{3, 50, 18}).has_value());
  EXPECT_NE(no.slot.movement.mode, MovementMode::kGettingUp);
}

// A landing is all or nothing. The same fall took four requests in the damage test, and 62 + 4 is
// over 64, so it fails partway and the health loss must not remain.
TEST(SimHealth, RefusedLandingLeavesSlotAndRandomAsTheyWere) {
  Landing l;
  l.slot.movement.mode = MovementMode::kLandedSliding;
  l.slot.movement.context_flag = 100;
  l.slot.movement.vy = 10 * 65536;
  for (int i = 0; i < 62; ++i) ASSERT_TRUE(l.slot.append_request(25, 0, 0, 0));
  const auto before = slot_bytes(l.slot);
  EngineRandom r{77};
  const auto result = respond_to_landing(l.context, r, LandingContact{3, 50, 9});
  EXPECT_EQ(result.error().message(), "dry motion service: movement request capacity exceeded");
  EXPECT_EQ(slot_bytes(l.slot), before);
  // Random draws made before the refusal must not show either, or a retried landing would take a
  // different course from the same state.
  EXPECT_EQ(r.state, 77u);
  // The context must end up pointing at the caller's slot, not at any working copy.
  EXPECT_EQ(l.context.slot, &l.slot);

  Landing unbound;
  unbound.slot.movement.mode = MovementMode::kFastFall;
  unbound.slot.health.bound = 0;
  EXPECT_EQ(respond_to_landing(unbound.context, r, LandingContact{3, 50, 9}).error().message(),
            "dry motion service: unavailable prepared movement profile: unbound fall health");
  // Death mode is refused as unsupported, under the "movement contact" prefix; the two failures
  // above carry the "dry motion service" prefix.
  Landing odd;
  odd.slot.movement.mode = MovementMode::kDeath;
  EXPECT_EQ(respond_to_landing(odd.context, r, LandingContact{3, 50, 9}).error().message(),
            "movement contact: unsupported movement-contact mode 0x81");
}

// The first contact field selects the response: 1 stops upward movement, 3 lands a fall, 2
// reflects sideways movement. The first two return false here and the bounce returns true.
TEST(SimHealth, GroundHandling) {
  Landing ceiling;
  ceiling.slot.movement.mode = MovementMode::kFalling;
  ceiling.slot.movement.vy = -65536;
  EngineRandom r{1};
  EXPECT_FALSE(respond_to_landing(ceiling.context, r, LandingContact{1, 50, 9}).value());
  EXPECT_EQ(ceiling.slot.movement.vy, 0);
  EXPECT_EQ(ceiling.slot.requests[0].kind, 9u);
  EXPECT_GE(ceiling.slot.requests[0].b, 38u);

  Landing floor;
  // Without solid rows the actor would be over an empty world; the floor is there so that the fall
  // ends in kJumpLanding. Speed 3.0 is below the 7.0 damage limit.
  floor.floor();
  floor.slot.movement.mode = MovementMode::kFalling;
  floor.slot.movement.vy = 3 * 65536;
  EngineRandom r2{1};
  EXPECT_FALSE(respond_to_landing(floor.context, r2, LandingContact{3, 50, 9}).value());
  EXPECT_EQ(floor.slot.movement.mode, MovementMode::kJumpLanding);
  EXPECT_EQ(floor.slot.movement.vy, 0);

  Landing bounce;
  bounce.slot.movement.mode = MovementMode::kIdle;
  bounce.slot.movement.vx = 2 * 65536;
  bounce.slot.movement.response = 0;
  EngineRandom r3{1};
  EXPECT_TRUE(respond_to_landing(bounce.context, r3, LandingContact{2, 50, 9}).value());
  // 0.6 is truncated to 39,321 in 16.16, so the result is 2 * 39,321 = 78,642 and not the rounded
  // 78,643.
  EXPECT_EQ(bounce.slot.movement.vx, -78642);  // 2.0 * 0.6, reflected
  EXPECT_EQ(bounce.slot.movement.facing, -1);
  // The contact's second field, its tick, is stored here when the facing changes.
  EXPECT_EQ(bounce.slot.movement.body_word, 50u);
}

// Works on a copy of the movement record, so results are read from m and not from the slot. A
// vertical speed of 26,213 comes to rest, while 26,214 is reflected in full because the vertical
// scale is 1.0.
TEST(SimHealth, BounceRestAndFacingWindow) {
  Landing l;
  MovementRecord m = l.slot.movement;
  m.mode = MovementMode::kIdle;
  m.vy = 26213;
  m.vertical_scale = 65536;
  m.tangent_scale = 65536;
  std::array<std::int32_t, 2> pair{};
  EngineRandom r{0};
  ASSERT_TRUE(bounce_off_contact(m, l.context, LandingContact{3, 10, 9}, pair, r).has_value());
  EXPECT_EQ(m.vy, 0);
  m.vy = 26214;
  ASSERT_TRUE(bounce_off_contact(m, l.context, LandingContact{3, 10, 9}, pair, r).has_value());
  EXPECT_EQ(m.vy, -26214);

  m.vx = 65536;
  m.facing = -1;
  // The last change was at tick 5, so tick 15 is too early and tick 16 is enough: more than 10
  // ticks must pass. The refused turn must leave this word at 5, or tick 16 would be measured from
  // 15 and refused as well.
  m.body_word = 5;
  ASSERT_TRUE(bounce_off_contact(m, l.context, LandingContact{3, 15, 9}, pair, r).has_value());
  EXPECT_EQ(m.facing, -1);  // 10 ticks since the last change
  ASSERT_TRUE(bounce_off_contact(m, l.context, LandingContact{3, 16, 9}, pair, r).has_value());
  EXPECT_EQ(m.facing, 1);
}

// The arguments are the first and last step, the current team and the team count, then the totals
// by team. From team 2 of 4, steps 1 to 4 test teams 3, 4, 1 and 2; teams 4 and 2 have total 0 and
// are skipped.
TEST(SimHealth, NextLivingTeam) {
  NextLivingTeam it(1, 4, 2, 4, {5, 0, 7, 0, 0, 0});
  EXPECT_EQ(it.next(), std::optional<std::uint8_t>{3});
  EXPECT_EQ(it.next(), std::optional<std::uint8_t>{1});
  EXPECT_EQ(it.next(), std::nullopt);
  EXPECT_EQ(it.next(), std::nullopt);
  NextLivingTeam last(1, 4, 2, 4, {0, 3, 0, 0, 0, 0});
  EXPECT_EQ(last.next(), std::optional<std::uint8_t>{2});  // the current team is tested last
}

TEST(SimHealth, NextLivingTeamVisitsTheCurrentTeamLast) {
  const std::array<std::int32_t, 6> totals{5, 0, 7, 0, 0, 0};
  LivingTeamIterator it{1, 4, false};
  EXPECT_EQ(next_living_team(it, totals, 2, 4), std::optional<std::uint8_t>{3});
  EXPECT_EQ(next_living_team(it, totals, 2, 4), std::optional<std::uint8_t>{1});
  // Step 4 has not been tested yet, so the iterator still counts as open after yielding team 1.
  EXPECT_FALSE(it.exhausted);
  EXPECT_EQ(next_living_team(it, totals, 2, 4), std::nullopt);  // team 2 is tested last
  EXPECT_TRUE(it.exhausted);
  EXPECT_EQ(next_living_team(it, totals, 2, 4), std::nullopt);

  // The current team itself is yielded last when it lives; an empty range or no team yields nothing.
  LivingTeamIterator own{1, 4, false};
  // From team 3 the order is 4, 1, 2, 3, so team 1 comes first and team 3 itself last.
  EXPECT_EQ(next_living_team(own, totals, 3, 4), std::optional<std::uint8_t>{1});
  EXPECT_EQ(next_living_team(own, totals, 3, 4), std::optional<std::uint8_t>{3});
  EXPECT_TRUE(own.exhausted);
  // The first step lies beyond the last, so there is nothing to test.
  LivingTeamIterator empty{3, 2, false};
  EXPECT_EQ(next_living_team(empty, totals, 1, 4), std::nullopt);
  LivingTeamIterator none{1, 4, false};
  // A team count of 0 has to be caught before the step is reduced modulo the count.
  EXPECT_EQ(next_living_team(none, totals, 1, 0), std::nullopt);
  // Both ends are the largest 64-bit value, so stepping on would give 0 and start again. The
  // exhausted flag, not a comparison of steps, has to end this range.
  LivingTeamIterator last{~std::uint64_t{0}, ~std::uint64_t{0}, false};
  // The last step of the widest range is tested once, without the range wrapping around.
  EXPECT_EQ(next_living_team(last, totals, 1, 3), std::optional<std::uint8_t>{1});  // 2^64 - 1 mod 3 = 0
  EXPECT_TRUE(last.exhausted);
  EXPECT_EQ(next_living_team(last, totals, 1, 3), std::nullopt);
}

}  // namespace
}  // namespace zk::sim
