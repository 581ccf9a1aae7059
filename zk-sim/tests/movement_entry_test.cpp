/*
 * Checks how enter_movement_mode takes a tumbet from one movement mode to another: which mode
 * pairs it accepts, which record fields it rewrites, and which requests it appends to the slot and
 * in what order. The tests build an Entering, whose record is a copy of the slot's movement, set a
 * few fields, call enter and compare the outcome. An entry changes two objects, the working record
 * and the slot behind the context, so refusals are checked against copies of both. The last test
 * goes through advance_prepared_movement to show that it reaches the same entry.
 */
#include "zk/sim/movement_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim_test_support.h"
#include "zk/sim/contact_response.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/sound_ids.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {
namespace {

using M = MovementMode;

// Reads only the first request_count entries, so stale requests behind the count do not affect a
// comparison. The kinds can be matched to names from the tests below: 1 snapshot, 3 provider
// sprite, 4 and 5 old and new category, 6 entry value, 7 mode, 8 holding, 9 voice.
std::vector<std::uint32_t> request_kinds(const MatchActorSlot& s) {
  std::vector<std::uint32_t> kinds;
  for (std::uint64_t i = 0; i < s.request_count; ++i) kinds.push_back(s.requests[i].kind);
  return kinds;
}

// A tumbet of team 2, member 3, whose metadata holds every sprite the entry starts.
struct Entering {
  MatchActorSlot slot = test::actor_with_sprites(
      2, 3,
      {kSpriteFlying, kSpriteFastFall, kSpriteJumpWindUp, kSpriteJump, kSpriteBackflip, kSpriteJumpLanding,
       kSpriteJumpLandingHard, kSpriteWalking, kSpriteFalling, kSpriteParachuteLanding, kSpriteHeldLanding,
       kSpriteLanded, kSpriteGetUp, kSpriteGetUpFast, kSpriteGetUpVoiced});
  MovementContext context;
  MovementRecord record;

  explicit Entering(M mode) {
    // Passed to the entry as its context byte; the take-off test finds the 77 again in
    // context_flag.
    slot.context_byte = 77;
    // The entry works on this copy, so slot.movement keeps its old values until a caller writes
    // the record back.
    record = slot.movement;
    record.mode = mode;
    // The context points at this object's own slot, so an Entering has to stay where it was built:
    // a copy's context would still write its requests to the first object's slot.
    context.slot = &slot;
  }
  // The defaults stand for an entry whose caller drew no voice. On success the result is the
  // slot's first receipt word, as the walking test shows with 0x1234.
  std::expected<std::uint32_t, PreparedServiceError> enter(M target, bool drawn = false,
                                                           std::uint32_t sound = 0) {
    return enter_movement_mode(record, target, slot.context_byte, drawn, sound, context);
  }
};

TEST(MovementEntry, ContextsAndContactWorldsUseTheGameEntry) {
  EXPECT_EQ(MovementContext{}.entry, standard_movement_entry());
  EXPECT_EQ(ContactWorld{}.entry, standard_movement_entry());
  // The cast gives null for an entry of an unrelated class, so this pins the concrete type, which
  // the pointer comparisons above cannot do.
  EXPECT_NE(dynamic_cast<TumbetMovementEntry*>(standard_movement_entry()), nullptr);
}

TEST(MovementEntry, AcceptsOnlyTheTransitionsOfItsTable) {
  struct Case {
    M from;
    M target;
    bool accepted;
  };
  // Acceptance depends on the pair, not on one end alone: kToolExit may enter kFastFall but
  // kToolPose may not, and kDrowningPose may enter kFlyingAfterImpact but not kFastFall. The
  // landing flag is left unset here, which decides the kFastFall to kGettingUp row; with the flag
  // and a drawn voice that pair is accepted further down.
  const Case cases[] = {
      {M::kIdle, M::kWalking, true},
      {M::kWalking, M::kWalking, false},
      {M::kWalking, M::kJumpWindUp, true},
      {M::kAiming, M::kJumpWindUp, false},
      {M::kJumpWindUp, M::kJumpInAir, true},
      {M::kIdle, M::kJumpInAir, false},
      {M::kJumpInAir, M::kJumpLanding, true},
      {M::kFalling, M::kJumpLanding, true},
      {M::kParachute, M::kJumpLanding, true},
      {M::kIdle, M::kJumpLanding, false},
      {M::kJumpLanding, M::kFalling, true},
      {M::kGettingUp, M::kFalling, true},
      {M::kJumpInAir, M::kFalling, false},
      {M::kToolExit, M::kFalling, false},
      {M::kToolExit, M::kLandedSliding, true},
      {M::kToolExit, M::kFastFall, true},
      {M::kToolExit, M::kFlyingAfterImpact, true},
      {M::kHeldPose, M::kFastFall, true},
      {M::kToolPose, M::kFastFall, false},
      {M::kFlyingAfterImpact, M::kLandedSliding, true},
      {M::kDrowningPose, M::kFlyingAfterImpact, true},
      {M::kDrowningPose, M::kFastFall, false},
      {M::kDeath, M::kFlyingAfterImpact, false},
      {M::kLandedSliding, M::kGettingUp, true},
      {M::kFastFall, M::kGettingUp, false},
      // The idle target belongs to the prepared movement, never to the entry.
      {M::kWalking, M::kIdle, false},
      {M::kIdle, M::kAiming, false},
      {M::kIdle, M::kParachute, false},
  };
  for (const Case& c : cases) {
    Entering e(c.from);
    // Whole copies, so that a refusal which had already appended a request or touched any compared
    // field would show up.
    const MatchActorSlot before = e.slot;
    const MovementRecord record_before = e.record;
    const auto r = e.enter(c.target);
    EXPECT_EQ(r.has_value(), c.accepted) << mode_code(c.from) << " -> " << mode_code(c.target);
    if (r) {
      EXPECT_EQ(e.record.mode, c.target);
    } else {
      EXPECT_EQ(r.error(), PreparedServiceError::unavailable_entry(mode_code(c.from), mode_code(c.target)));
      EXPECT_EQ(e.slot, before);
      EXPECT_EQ(e.record, record_before);
    }
  }
  Entering e(M::kAiming);
  // The message gives the source first and both codes in hex: 0x67 is 103, aiming, and 0x66 is
  // 102, walking.
  EXPECT_EQ(e.enter(M::kWalking).error().message(), "unavailable prepared entry 0x67->0x66");
}

TEST(MovementEntry, TheStandingAndJumpTargetsNeedAClearTail) {
  Entering e(M::kIdle);
  e.record.entry_tail = 5;
  const MatchActorSlot before = e.slot;
  // With a zero tail idle may enter both walking and falling, as other tests here do, so the tail
  // alone causes these two refusals. The record stays idle after each, which lets the same object
  // be used again.
  EXPECT_EQ(e.enter(M::kWalking).error().message(), "unavailable prepared entry tail +0x22c=0x5");
  EXPECT_EQ(e.enter(M::kFalling).error().message(), "unavailable prepared entry tail +0x22c=0x5");
  EXPECT_EQ(e.slot, before);
  EXPECT_EQ(e.record.mode, M::kIdle);
  // The thrown targets ignore the tail.
  ASSERT_TRUE(e.enter(M::kLandedSliding).has_value());
  EXPECT_EQ(e.record.mode, M::kLandedSliding);
  EXPECT_EQ(e.record.entry_tail, 5u);
}

TEST(MovementEntry, WalkingEntryJournalsInOrderAndStartsItsPose) {
  Entering e(M::kIdle);
  e.slot.receipt_words[0] = 0x1234;
  e.context.captured_sprite = 100;
  e.context.captured_phase = 4242;
  e.record.landing_flag = 1;
  e.record.fall_extra = 9;
  e.record.speed_scale = (0.8_fx).raw();
  const auto r = e.enter(M::kWalking);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(*r, 0x1234u);
  // No category pair (4, 5) appears because the record is already in category 9, the one walking
  // uses.
  EXPECT_EQ(request_kinds(e.slot), (std::vector<std::uint32_t>{1, 2, 3, 7, 8}));
  EXPECT_EQ(e.slot.requests[0], (ActorRequest{1, kRequestSnapshot, 100, 4242, 0}));
  EXPECT_EQ(e.slot.requests[2], (ActorRequest{1, kRequestProviderSprite, kSpriteWalking, 0, 0}));
  EXPECT_EQ(e.slot.requests[3], (ActorRequest{1, kRequestMode, 2, 3, 102}));
  EXPECT_EQ(e.slot.requests[4], (ActorRequest{1, kRequestHolding, 2, 3, 0}));
  // The pose starts at phase 0, and the equal read and write positions below mean that nothing is
  // queued behind it.
  EXPECT_EQ(e.record.provider.current, (ProviderEntry{0, kSpriteWalking, 65536, 0, 1}));
  EXPECT_EQ(e.record.provider.queue_read, e.record.provider.queue_write);
  EXPECT_EQ(e.record.landing_flag, 0);
  EXPECT_EQ(e.record.fall_extra, 0);
  EXPECT_EQ(e.record.speed_scale, kFixedOne.raw());
  EXPECT_EQ(e.record.category, 9u);
  // The slot's own movement record is not the one being worked on.
  EXPECT_EQ(e.slot.movement.mode, M::kIdle);
}

TEST(MovementEntry, EntryWordHandsItsValueOverAndCategoryChangesAreJournalled) {
  Entering e(M::kJumpWindUp);
  // A non-zero entry word makes the entry journal entry_value straight after the snapshot and then
  // clear both fields, so the value is handed over once.
  e.record.entry_word = 3;
  e.record.entry_value = 99;
  e.record.jump_kind = 1;
  ASSERT_TRUE(e.enter(M::kJumpInAir).has_value());
  // The full order of a take-off: snapshot, entry value, category 9 to 11, the sprite requests,
  // then voice, mode and holding.
  EXPECT_EQ(request_kinds(e.slot), (std::vector<std::uint32_t>{1, 6, 4, 5, 2, 3, 9, 7, 8}));
  EXPECT_EQ(e.slot.requests[1], (ActorRequest{1, kRequestEntryValue, 99, 0, 0}));
  EXPECT_EQ(e.slot.requests[2], (ActorRequest{1, kRequestCategoryOld, 2, 3, 9}));
  EXPECT_EQ(e.slot.requests[3], (ActorRequest{1, kRequestCategoryNew, 2, 3, 11}));
  EXPECT_EQ(e.slot.requests[6], (ActorRequest{1, kRequestVoice, 2, kVoiceJumpForward, 1}));
  EXPECT_EQ(e.record.context_flag, 77);
  EXPECT_EQ(e.record.entry_word, 0u);
  EXPECT_EQ(e.record.entry_value, 0u);
  EXPECT_EQ(e.record.category, 11u);
  EXPECT_EQ(e.record.response, 0);
}

TEST(MovementEntry, JumpTakeOffChoosesPoseAndVoice) {
  struct Case {
    std::int32_t jump_kind;
    std::int32_t backflip;
    std::uint32_t sprite;
    std::uint32_t voice;
    std::uint32_t flag;
  };
  const Case cases[] = {
      {1, 0, kSpriteJump, kVoiceJumpForward, 1},
      {0, 0, kSpriteJump, kVoiceJumpVertical, 1},
      {0, 1, kSpriteBackflip, kVoiceBackflip, 0},
      // A forward jump pressed again during the wind-up is no backflip, whatever the latch says.
      {-1, 1, kSpriteJump, kVoiceJumpVertical, 1},
  };
  for (const Case& c : cases) {
    Entering e(M::kJumpWindUp);
    e.record.jump_kind = c.jump_kind;
    e.record.backflip = c.backflip;
    ASSERT_TRUE(e.enter(M::kJumpInAir).has_value());
    EXPECT_EQ(e.record.provider.current.sprite, c.sprite) << c.jump_kind << "/" << c.backflip;
    // The voice is at index 5 here but at index 6 in the test above, because without an entry word
    // the entry value request is not written.
    EXPECT_EQ(e.slot.requests[5], (ActorRequest{1, kRequestVoice, 2, c.voice, c.flag}));
  }
}

TEST(MovementEntry, GettingUpPicksItsPoseByLandingSpeedAndFlag) {
  // 524288 is 8.0 in 16.16 fixed point. The limit itself still gives the normal pose; one raw unit
  // more gives the fast one.
  for (const auto& [speed, sprite] : {std::pair{524288, kSpriteGetUp}, std::pair{524289, kSpriteGetUpFast}}) {
    Entering e(M::kLandedSliding);
    e.record.landing_speed = speed;
    ASSERT_TRUE(e.enter(M::kGettingUp).has_value());
    EXPECT_EQ(e.record.provider.current.sprite, sprite);
    EXPECT_EQ(e.record.category, 10u);
    EXPECT_EQ(e.record.probe_ground, 1);
    EXPECT_EQ(request_kinds(e.slot), (std::vector<std::uint32_t>{1, 4, 5, 2, 3, 7, 8}));
  }
  // A flagged landing gets up from the fast fall too, with the voice its caller drew.
  Entering e(M::kFastFall);
  e.record.landing_flag = 1;
  // Already the category of getting up, so requests 4 and 5 drop out and the voice moves up to
  // index 3.
  e.record.category = 10;
  ASSERT_TRUE(e.enter(M::kGettingUp, true, 14).has_value());
  EXPECT_EQ(e.record.provider.current.sprite, kSpriteGetUpVoiced);
  EXPECT_EQ(e.record.landing_flag, 1);
  EXPECT_EQ(request_kinds(e.slot), (std::vector<std::uint32_t>{1, 2, 3, 9, 7, 8}));
  EXPECT_EQ(e.slot.requests[3], (ActorRequest{1, kRequestVoice, 2, 14, 0}));
  // Without a drawn voice the flagged entry is refused, and the unflagged one only comes from 124.
  Entering undrawn(M::kFastFall);
  undrawn.record.landing_flag = 1;
  // 0x7d is the fast fall, 125, and 0x74 is getting up, 116. The flag opens this pair only
  // together with a drawn voice.
  EXPECT_EQ(undrawn.enter(M::kGettingUp).error().message(), "unavailable prepared entry 0x7d->0x74");
  EXPECT_EQ(undrawn.slot.request_count, 0u);
}

TEST(MovementEntry, JumpLandingPoses) {
  struct Case {
    M from;
    std::int32_t vy;
    std::uint32_t captured;
    std::uint32_t sprite;
  };
  // The rows also fix the precedence: coming from the parachute wins over the captured sprite, and
  // the captured sprite wins over a hard landing. Otherwise a speed of 6.0 or more in either
  // direction is hard, so 393216 raw is hard and 393215 is not. INT32_MIN has no positive
  // counterpart in 32 bits, so the size of vy cannot be found by plain negation.
  const Case cases[] = {
      {M::kParachute, 0, kSpriteHeldLandingFrom, kSpriteParachuteLanding},
      {M::kJumpInAir, (6.0_fx).raw(), kSpriteHeldLandingFrom, kSpriteHeldLanding},
      {M::kJumpInAir, (6.0_fx).raw(), 0, kSpriteJumpLandingHard},
      {M::kFalling, -(6.0_fx).raw(), 0, kSpriteJumpLandingHard},
      {M::kFalling, INT32_MIN, 0, kSpriteJumpLandingHard},
      {M::kJumpInAir, (6.0_fx).raw() - 1, 0, kSpriteJumpLanding},
  };
  for (const Case& c : cases) {
    Entering e(c.from);
    e.record.vy = c.vy;
    e.record.percent_scale = 1234;
    e.record.response = 0;
    e.context.captured_sprite = c.captured;
    ASSERT_TRUE(e.enter(M::kJumpLanding).has_value());
    EXPECT_EQ(e.record.provider.current.sprite, c.sprite) << mode_code(c.from) << " " << c.vy;
    EXPECT_EQ(e.record.probe_ground, 1);
    // No voice: the parachute landing is silent like every other landing entry.
    EXPECT_EQ(request_kinds(e.slot), (std::vector<std::uint32_t>{1, 2, 3, 7, 8}));
    // Two side effects depend on the source mode: only the parachute row clears percent_scale, and
    // only the rows from kJumpInAir set response.
    EXPECT_EQ(e.record.percent_scale, c.from == M::kParachute ? 0 : 1234);
    EXPECT_EQ(e.record.response, c.from == M::kJumpInAir ? 1 : 0);
  }
}

TEST(MovementEntry, LeavingToolModesRestoresTheirWords) {
  Entering flag(M::kToolFlagCleared);
  // Leaving kToolFlagCleared has to put bit 0x200 back, so the test starts with it off.
  flag.record.flags = 0;
  flag.record.category = 10;
  ASSERT_TRUE(flag.enter(M::kFlyingAfterImpact).has_value());
  EXPECT_EQ(flag.record.flags, 0x200u);
  EXPECT_EQ(flag.record.provider.current.sprite, kSpriteFlying);

  Entering installed(M::kToolInstalled);
  // These three fields start opposite to what the entry must leave behind: body active, not held,
  // angle zero.
  installed.record.body_active = 0;
  installed.record.body_held = 1;
  installed.record.angle = 500;
  ASSERT_TRUE(installed.enter(M::kFastFall).has_value());
  EXPECT_EQ(installed.record.body_active, 1);
  EXPECT_EQ(installed.record.body_held, 0);
  EXPECT_EQ(installed.record.angle, 0);
  EXPECT_EQ(installed.record.provider.current.sprite, kSpriteFastFall);
}

TEST(MovementEntry, FallExtraIsKeptWhileAFallBlocks) {
  for (M target : {M::kLandedSliding, M::kFalling}) {
    for (std::int32_t block : {0, 1}) {
      Entering e(M::kIdle);
      e.record.fall_extra = 7;
      e.record.fall_block = block;
      ASSERT_TRUE(e.enter(target).has_value());
      // Only a landing with no block clears the extra; entering kFalling keeps the 7 whether or
      // not the block is set.
      const bool cleared = target == M::kLandedSliding && block == 0;
      EXPECT_EQ(e.record.fall_extra, cleared ? 0 : 7) << mode_code(target) << " " << block;
    }
  }
  Entering landed(M::kIdle);
  ASSERT_TRUE(landed.enter(M::kLandedSliding).has_value());
  EXPECT_EQ(landed.record.provider.current.sprite, kSpriteLanded);
}

TEST(MovementEntry, RefusalsPartWayLeaveEverythingAsItWas) {
  // A sprite missing from the metadata.
  Entering missing(M::kIdle);
  missing.slot.metadata.count = 0;
  // A pending entry word gives the refused entry something to undo: a leftover entry value request
  // or a cleared word would fail the comparisons below.
  missing.record.entry_word = 1;
  const MatchActorSlot before = missing.slot;
  const MovementRecord record_before = missing.record;
  EXPECT_EQ(missing.enter(M::kWalking).error().message(), "movement metadata resource 0x25 is not supplied");
  EXPECT_EQ(missing.slot, before);
  EXPECT_EQ(missing.record, record_before);

  // The take-off needs eight requests: every count from 57 pending on fails at some request.
  for (std::uint64_t pending = 57; pending <= 64; ++pending) {
    Entering full(M::kJumpWindUp);
    for (std::uint64_t i = 0; i < pending; ++i) ASSERT_TRUE(full.slot.append_request(12, 0, 0, 0));
    const MatchActorSlot full_before = full.slot;
    const MovementRecord full_record = full.record;
    const auto r = full.enter(M::kJumpInAir);
    ASSERT_FALSE(r.has_value()) << pending;
    EXPECT_EQ(r.error().message(), "movement request capacity exceeded");
    EXPECT_EQ(full.slot, full_before);
    EXPECT_EQ(full.record, full_record);
  }
  Entering roomy(M::kJumpWindUp);
  // 56 pending plus 8 makes exactly 64, so a full list is still a success.
  for (int i = 0; i < 56; ++i) ASSERT_TRUE(roomy.slot.append_request(12, 0, 0, 0));
  ASSERT_TRUE(roomy.enter(M::kJumpInAir).has_value());
  EXPECT_EQ(roomy.slot.request_count, 64u);
}

TEST(MovementEntry, ThePreparedMovementReachesTheGameEntry) {
  Entering e(M::kIdle);
  MovementContext context;  // with the game's entry
  context.slot = &e.slot;
  // The test sets no captured sprite or phase in the context. The 100 and 9 in the snapshot
  // request below come from this current pose, so advance_prepared_movement captures it before the
  // entry replaces it with walking.
  e.record.provider.current = ProviderEntry{9, 100, 0, 0, 1};
  ASSERT_TRUE(advance_prepared_movement(context, e.record, M::kWalking).has_value());
  EXPECT_EQ(e.record.mode, M::kWalking);
  EXPECT_EQ(e.slot.requests[0], (ActorRequest{1, kRequestSnapshot, 100, 9, 0}));
  EXPECT_EQ(e.record.provider.current.sprite, kSpriteWalking);
}

}  // namespace
}  // namespace zk::sim
