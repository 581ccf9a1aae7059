// The movement tick of one tumbet: control inputs, the phase steps, the mode steps with their
// transitions, the ground probe and the tilt.
#include "zk/sim/movement_tick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/passive_movement.h"
#include "zk/sim/sound_ids.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim::movement_tick_test {
namespace {

using M = MovementMode;

using test::px;

// Every sprite the entries of these tests start, at one cycle per second; the wind-up finishes in
// one tick so that a jump takes off in the tick its inputs arrive.
constexpr std::int32_t kOneTickRate = 3300000;

// Returns the kinds in the order they were journalled, so a test can compare the whole sequence
// and not just a count.
std::vector<std::uint32_t> request_kinds(const MatchActorSlot& s) {
  std::vector<std::uint32_t> kinds;
  for (std::uint64_t i = 0; i < s.request_count; ++i) kinds.push_back(s.requests[i].kind);
  return kinds;
}

// The voices (kind 9) journalled, as (sound, flag) pairs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> voices(const MatchActorSlot& s) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint64_t i = 0; i < s.request_count; ++i) {
    // A voice request carries its sound id in b and its flag in value; requests of other kinds are
    // skipped, so the result holds just the voices, oldest first.
    if (s.requests[i].kind == kRequestVoice) out.emplace_back(s.requests[i].b, s.requests[i].value);
  }
  return out;
}

// A one-pixel tumbet standing at (100, 49) on a floor that fills rows 50 and below of a 200 by
// 100 terrain.
struct Tumbet {
  test::OwnedPlane terrain = test::blank_plane(200, 100);
  test::OwnedPlane foot = test::filled_plane(1, 1);
  // The wind-up sprite is left out of this list because the constructor adds it with a rate of its
  // own.
  MatchActorSlot slot = test::actor_with_sprites(
      1, 2,
      {kSpriteWalking, kSpriteFalling, kSpriteFastFall, kSpriteJump, kSpriteBackflip, kSpriteJumpLanding,
       kSpriteJumpLandingHard, kSpriteJumpApex, kSpriteJumpDescent, kSpriteFlying, kSpriteLanded,
       kSpriteGetUp, kSpriteGetUpFast, kSpriteGetUpVoiced});

  explicit Tumbet(M mode = M::kIdle) {
    for (int yy = 50; yy < 100; ++yy)
      for (int xx = 0; xx < 200; ++xx) terrain.set(xx, yy);
    // Appended last, so tests reach the wind-up as entry count - 1 to change its rate. One second
    // is 50 ticks here (a rate of 65536 moves the phase by 1310), so 3300000 moves it about 66000
    // in one tick, past the full cycle of 65536.
    slot.metadata.entries[slot.metadata.count++] = MovementResource{kSpriteJumpWindUp, kOneTickRate, 0, 1};
    slot.movement.mode = mode;
    slot.movement.x = px(100);
    slot.movement.y = px(49);
    // With the probe switched off, a tick leaves the slope alone unless a test asks for it by
    // setting this word to 1.
    slot.movement.probe_ground = 0;
  }
  void clear(int x, int y) {
    // Pixels are packed eight to a byte with the lowest bit leftmost. For x = 101 this is byte 12
    // of the row and bit 5, so the mask clears 0x20. There is no bounds check; x and y must lie
    // inside the terrain.
    std::uint8_t& byte =
        terrain.bytes[static_cast<std::size_t>(y) * terrain.layout.stride + static_cast<std::size_t>(x) / 8];
    byte = static_cast<std::uint8_t>(byte & ~(1u << (x % 8)));
  }
  // Built afresh for each call, so a second tick sees the position that the first one left in the
  // slot.
  MoverCollisionView view() const {
    MoverCollisionView v;
    v.terrain = terrain.view().plane;
    v.footprint = foot.view();
    v.x = slot.movement.x;
    v.y = slot.movement.y;
    return v;
  }
  // By default both halves of the tick run, without inputs and without a random generator. Tests
  // switch a half off to see what the other does alone.
  std::expected<void, PreparedMovementError> tick(std::vector<std::uint32_t> inputs = {},
                                                  EngineRandom* random = nullptr, bool phase = true,
                                                  bool mode = true) {
    return tick_tumbet_movement(slot, view(), inputs, random, phase, mode);
  }
  // Replaces the playing animation without going through a mode entry. The default rate of 0
  // leaves the phase to the mode step, which may derive it from the spin or the flight; a rate of
  // 65536 advances it by 1310 per tick.
  void play(std::uint32_t sprite, std::int32_t phase, std::int32_t rate = 0) {
    slot.movement.provider.current = ProviderEntry{phase, sprite, rate, 1, 1};
  }
  // Refused: the slot is as it was.
  void expect_refused(const std::vector<std::uint32_t>& inputs, const std::string& text,
                      EngineRandom* random = nullptr) {
    // The whole slot is copied and compared, so a partial change anywhere in it fails the test. A
    // failing ASSERT below leaves this helper only; the calling test goes on.
    const MatchActorSlot before = slot;
    const auto r = tick(inputs, random);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), text);
    EXPECT_EQ(slot, before);
  }
};

// The codes are all valid, so the count alone can cause the refusal. 32 inputs are the most a tick
// takes, and the same fixture accepts them right after the refusal.
TEST(MovementTick, ThirtyThreeInputsAreRefusedEvenWhenAllAreValid) {
  Tumbet t;
  t.expect_refused(std::vector<std::uint32_t>(33, kInputFaceLeft),
                   "prepared control input capacity exceeded");
  EXPECT_EQ(PreparedMovementError::simple(PreparedMovementError::Cause::ControlInputCapacity).cause,
            PreparedMovementError::Cause::ControlInputCapacity);
  ASSERT_TRUE(t.tick(std::vector<std::uint32_t>(32, kInputFaceLeft)).has_value());
  EXPECT_EQ(t.slot.movement.facing, -1);
}

TEST(MovementTick, CodesOutsideTheTableAreRefusedBeforeAnyIsApplied) {
  // The error names the first bad code in input order, not the smallest or the last: {walk right,
  // 0, 1022} reports 0x0, and {face left, 1031, 0} reports 0x407. The valid code in front must
  // leave no trace in the slot.
  const struct {
    std::vector<std::uint32_t> inputs;
    const char* text;
  } cases[] = {
      {{1022}, "unavailable prepared control input 0x3fe"},
      {{kInputFaceLeft, 1031, 0}, "unavailable prepared control input 0x407"},
      {{kInputWalkRight, 0, 1022}, "unavailable prepared control input 0x0"},
  };
  for (const auto& c : cases) {
    Tumbet t;
    t.expect_refused(c.inputs, c.text);
  }
}

TEST(MovementTick, LatchAndFacingInputs) {
  // The controls are listed as up counter, down counter, up latch, down latch, right latch.
  // Walking left has its latch in the movement record instead, and neither walking input turns the
  // tumbet: facing stays 1.
  const struct {
    std::uint32_t code;
    std::int32_t walk_left;
    MobilityControls controls;
    std::int32_t facing;
  } cases[] = {
      {kInputWalkLeft, 1, {}, 1},        {kInputWalkRight, 0, {0, 0, 0, 0, 1}, 1},
      {kInputUp, 0, {0, 0, 1, 0, 0}, 1}, {kInputDown, 0, {0, 0, 0, 1, 0}, 1},
      {kInputFaceLeft, 0, {}, -1},       {kInputFaceRight, 0, {}, 1},
  };
  for (const auto& c : cases) {
    Tumbet t;
    // Facing starts opposite to what the facing inputs set, so that an input which did nothing
    // would be noticed.
    t.slot.movement.facing = c.code == kInputFaceRight ? -1 : 1;
    // The input is applied directly, not through the tick, because a tick in idle mode would use
    // up the latches before they could be checked.
    ASSERT_TRUE(apply_control_input(t.slot, t.view(), c.code).has_value()) << c.code;
    EXPECT_EQ(t.slot.movement.walk_left, c.walk_left) << c.code;
    EXPECT_EQ(t.slot.controls, c.controls) << c.code;
    EXPECT_EQ(t.slot.movement.facing, c.facing) << c.code;
    EXPECT_EQ(t.slot.request_count, 0u);
  }
}

// The take-off of the wound-up jump, through the inputs and the tick: the wind-up finishes in the
// tick it starts, so the tumbet leaves the ground at once.
TEST(MovementTick, JumpInputsChooseTheTakeOff) {
  // Speeds are in 1/65536 pixel per tick and negative vy points up. The vertical -294912 is 4.5
  // pixels per tick; the boost makes it -442368, or 6.75, which is 1.5 times as fast.
  const struct {
    const char* name;
    std::vector<std::uint32_t> inputs;
    std::int32_t facing;
    std::uint32_t boost;
    std::int32_t vx;
    std::int32_t vy;
    std::uint32_t sprite;
    std::uint32_t voice;
  } cases[] = {
      // 60 degrees along the facing.
      {"forward", {kInputForwardJump}, 1, 0, 147469, -255388, kSpriteJump, kVoiceJumpForward},
      {"forward facing left", {kInputForwardJump}, -1, 0, -147469, -255388, kSpriteJump, kVoiceJumpForward},
      // 80 degrees against the facing.
      {"forward twice",
       {kInputForwardJump, kInputForwardJump},
       1,
       0,
       -51223,
       -290425,
       kSpriteJump,
       kVoiceJumpVertical},
      // Straight up, and faster with the boost.
      {"vertical", {kInputVerticalJump}, 1, 0, 0, -294912, kSpriteJump, kVoiceJumpVertical},
      {"vertical boosted", {kInputVerticalJump}, 1, 1, 0, -442368, kSpriteJump, kVoiceJumpVertical},
      // 86.4 degrees against the facing with 1.5 times both speeds, and the boost does not apply.
      {"backflip",
       {kInputVerticalJump, kInputVerticalJump},
       1,
       0,
       -27802,
       -441490,
       kSpriteBackflip,
       kVoiceBackflip},
      {"backflip boosted",
       {kInputVerticalJump, kInputVerticalJump},
       1,
       1,
       -27802,
       -441490,
       kSpriteBackflip,
       kVoiceBackflip},
      {"backflip facing left",
       {kInputVerticalJump, kInputVerticalJump},
       -1,
       0,
       27802,
       -441490,
       kSpriteBackflip,
       kVoiceBackflip},
  };
  for (const auto& c : cases) {
    Tumbet t;
    t.slot.movement.facing = c.facing;
    t.slot.jump_boost = c.boost;
    // Two equal inputs in one tick act in turn: the first starts the wind-up and the second,
    // finding it running, changes the kind of jump before the take-off sets the speeds.
    const auto r = t.tick(c.inputs);
    // The message is built only when the assertion fails, so error() is not called on a result
    // that holds a value.
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
    EXPECT_EQ(t.slot.movement.mode, M::kJumpInAir) << c.name;
    EXPECT_EQ(t.slot.movement.vx, c.vx) << c.name;
    EXPECT_EQ(t.slot.movement.vy, c.vy) << c.name;
    EXPECT_EQ(t.slot.movement.provider.current.sprite, c.sprite) << c.name;
    EXPECT_EQ(t.slot.movement.response, 0) << c.name;
    // One voice for the whole jump, even with two inputs: the voice belongs to the take-off that
    // was finally chosen, not to the key presses.
    ASSERT_EQ(voices(t.slot).size(), 1u) << c.name;
    EXPECT_EQ(voices(t.slot)[0].first, c.voice) << c.name;
  }
}

TEST(MovementTick, BackflipFromTheSecondInputDuringTheWindUp) {
  Tumbet t;
  // A wind-up of two ticks.
  t.slot.metadata.entries[t.slot.metadata.count - 1].rate = 26 * 65536;
  ASSERT_TRUE(t.tick({kInputVerticalJump}).has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kJumpWindUp);
  // While the wind-up plays, the jump counts as a plain vertical one (kind 0) and has no speed
  // yet. This is what lets a second input still turn it into a backflip.
  EXPECT_EQ(t.slot.movement.jump_kind, 0);
  EXPECT_EQ(t.slot.movement.backflip, 0);
  EXPECT_EQ(t.slot.movement.vy, 0);
  ASSERT_TRUE(t.tick({kInputVerticalJump}).has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kJumpInAir);
  EXPECT_EQ(t.slot.movement.backflip, 1);
  // The same speeds as when both inputs come in one tick, so the spacing of the two presses within
  // the wind-up does not matter.
  EXPECT_EQ(t.slot.movement.vx, -27802);
  EXPECT_EQ(t.slot.movement.vy, -441490);
  EXPECT_EQ(t.slot.movement.provider.current.sprite, kSpriteBackflip);
}

TEST(MovementTick, ForwardJumpTwiceOverTwoTicks) {
  Tumbet t;
  t.slot.metadata.entries[t.slot.metadata.count - 1].rate = 26 * 65536;
  ASSERT_TRUE(t.tick({kInputForwardJump}).has_value());
  // Kind 1 jumps along the facing. The second forward input flips it to -1, which jumps steeply
  // against the facing: vx goes to -51223 for a tumbet facing right.
  EXPECT_EQ(t.slot.movement.jump_kind, 1);
  ASSERT_TRUE(t.tick({kInputForwardJump}).has_value());
  EXPECT_EQ(t.slot.movement.jump_kind, -1);
  EXPECT_EQ(t.slot.movement.vx, -51223);
  EXPECT_EQ(t.slot.movement.vy, -290425);
}

TEST(MovementTick, JumpInputsByMode) {
  // Jump inputs have two ways of not jumping: in some modes they succeed and do nothing, in others
  // they fail with the mode's code in hex. The slot must be unchanged in both.
  const struct {
    M mode;
    const char* text;  // nullptr: nothing happens
  } cases[] = {
      {M::kAiming, "unsupported movement mode 0x67"},
      {M::kToolHolding, nullptr},
      {M::kGettingUp, nullptr},
      {M::kJumpInAir, nullptr},
      {M::kJumpLanding, nullptr},
      {M::kMobilityPose, "unsupported movement mode 0x78"},
      {M::kParachute, "unsupported movement mode 0x7a"},
      {M::kFalling, nullptr},
      {M::kFlyingAfterImpact, nullptr},
      {M::kDeath, "unsupported movement mode 0x81"},
  };
  for (const auto& c : cases) {
    for (std::uint32_t code : {kInputForwardJump, kInputVerticalJump}) {
      Tumbet t(c.mode);
      const MatchActorSlot before = t.slot;
      // Applied without the tick around it, so the comparison with the earlier copy is not
      // disturbed by animation, counters or transitions.
      const auto r = apply_control_input(t.slot, t.view(), code);
      if (c.text == nullptr) {
        ASSERT_TRUE(r.has_value()) << mode_code(c.mode);
      } else {
        ASSERT_FALSE(r.has_value()) << mode_code(c.mode);
        EXPECT_EQ(r.error().message(), c.text);
      }
      EXPECT_EQ(t.slot, before) << mode_code(c.mode);
    }
  }
}

TEST(MovementTick, BoundToolWordRefusesJumpsAndTheJumpLockIgnoresThem) {
  Tumbet t;
  t.slot.movement.entry_word = 5;
  // The facing input comes first and is valid, yet it must not survive the refusal of the jump
  // behind it: the inputs of a tick take effect together or not at all.
  t.expect_refused({kInputFaceLeft, kInputForwardJump}, "unsupported movement word +0x104: 0x5");
  t.expect_refused({kInputVerticalJump}, "unsupported movement word +0x104: 0x5");
  // The tool word is tested before the lock.
  t.slot.jump_lock = 1;
  t.expect_refused({kInputVerticalJump}, "unsupported movement word +0x104: 0x5");
  // The lock stays set from above. With the tool word back at 0 the same inputs now succeed and
  // are dropped without a mode change or a request.
  t.slot.movement.entry_word = 0;
  for (std::uint32_t code : {kInputForwardJump, kInputVerticalJump}) {
    ASSERT_TRUE(t.tick({code}).has_value());
    EXPECT_EQ(t.slot.movement.mode, M::kIdle);
    EXPECT_EQ(t.slot.request_count, 0u);
  }
}

TEST(MovementTick, RefusedWindUpLeavesTheSlotAsItWas) {
  Tumbet t;
  t.slot.movement.entry_tail = 9;
  // The forward input would make this 1, so a kind written before the wind-up was refused would
  // show here.
  t.slot.movement.jump_kind = 0;
  t.expect_refused({kInputForwardJump}, "unavailable prepared entry tail +0x22c=0x9");
  EXPECT_EQ(t.slot.movement.jump_kind, 0);
}

TEST(MovementTick, StandingTumbetThatMovesFallsAndARestingOneStands) {
  Tumbet standing(M::kIdle);
  // The smallest possible speed, 1/65536 pixel per tick, is already motion; there is no dead zone
  // around zero.
  standing.slot.movement.vy = 1;
  ASSERT_TRUE(standing.tick().has_value());
  EXPECT_EQ(standing.slot.movement.mode, M::kFalling);
  EXPECT_EQ(standing.slot.movement.provider.current.sprite, kSpriteFalling);

  Tumbet falling(M::kFalling);
  falling.play(kSpriteFalling, 0, 65536);
  ASSERT_TRUE(falling.tick().has_value());
  EXPECT_EQ(falling.slot.movement.mode, M::kIdle);

  // A rest word alone counts as motion.
  Tumbet wet(M::kFalling);
  wet.slot.movement.rest_words[0] = 1;
  ASSERT_TRUE(wet.tick().has_value());
  EXPECT_EQ(wet.slot.movement.mode, M::kFalling);
}

TEST(MovementTick, TransitionsByMode) {
  // Three groups: standing modes fall once they move, airborne modes return to idle once they
  // rest, and the remaining modes listed keep themselves whatever the motion.
  const struct {
    M mode;
    bool moving;
    M after;
  } cases[] = {
      {M::kWalking, true, M::kFalling},
      {M::kGettingUp, true, M::kFalling},
      {M::kJumpWindUp, true, M::kFalling},
      {M::kJumpLanding, true, M::kFalling},
      {M::kHeldPose, false, M::kIdle},
      {M::kJumpInAir, false, M::kIdle},
      {M::kParachute, false, M::kIdle},
      {M::kLandedSliding, true, M::kLandedSliding},
      {M::kFastFall, false, M::kIdle},
      {M::kFlyingAfterImpact, false, M::kIdle},
      {M::kToolInstalled, true, M::kToolInstalled},
      {M::kMobilityPose, false, M::kMobilityPose},
      {M::kAiming, true, M::kAiming},
  };
  for (const auto& c : cases) {
    Tumbet t(c.mode);
    // One tick takes this pose from 0 to 1310 of 65536, so no animation ends in the tick and the
    // motion alone decides the transition.
    t.play(kSpriteFalling, 0, 65536);
    if (c.moving) t.slot.movement.vx = 3;
    const auto r = t.tick();
    ASSERT_TRUE(r.has_value()) << mode_code(c.mode) << ": " << r.error().message();
    EXPECT_EQ(t.slot.movement.mode, c.after) << mode_code(c.mode);
  }
}

TEST(MovementTick, ModesOutsideTheTickAreRefused) {
  const struct {
    M mode;
    const char* text;
  } cases[] = {
      {M::kReserved127, "unsupported movement mode 0x7f"},
      {M::kDeath, "unsupported movement mode 0x81"},
      {M::kDrowningPose, "unsupported movement mode 0x83"},
  };
  for (const auto& c : cases) {
    Tumbet t(c.mode);
    // A harmless facing input is passed along so that the unchanged slot also shows it was not
    // applied: the mode is refused for the whole tick, not just for jumps.
    t.expect_refused({kInputFaceLeft}, c.text);
  }
}

// The walking step runs in the modes it knows; an aiming tumbet only runs its counters down.
TEST(MovementTick, AimingAndToolModesRunTheirControlsDown) {
  for (M mode : {M::kAiming, M::kToolHolding, M::kToolPose}) {
    Tumbet t(mode);
    t.slot.controls = MobilityControls{3, -2, 0, 1, 0};
    const auto r = t.tick({kInputWalkRight, kInputUp});
    ASSERT_TRUE(r.has_value()) << mode_code(mode) << ": " << r.error().message();
    // Both inputs set latches and the same tick uses them up, so the three latches read 0 at the
    // end, while the up counter goes from 3 to 2. The position stays put in spite of the walking
    // input.
    EXPECT_EQ(t.slot.controls, (MobilityControls{2, 0, 0, 0, 0})) << mode_code(mode);
    EXPECT_EQ(t.slot.movement.x, px(100));
    EXPECT_EQ(t.slot.movement.mode, mode);
  }
  for (M mode : {M::kMobilityPose, M::kMobilityPoseAlternate, M::kParachute}) {
    Tumbet t(mode);
    t.slot.controls = MobilityControls{3, -2, 0, 1, 0};
    t.slot.movement.vy = 1;  // the parachute keeps falling
    ASSERT_TRUE(t.tick({kInputWalkRight}).has_value()) << mode_code(mode);
    // Nothing is run down in these modes. The one difference is the last field, the right latch,
    // which the walking input set and the step did not consume.
    EXPECT_EQ(t.slot.controls, (MobilityControls{3, -2, 0, 1, 1})) << mode_code(mode);
  }
}

TEST(MovementTick, VerticalInputAloneStandsForNoInput) {
  Tumbet t(M::kIdle);
  t.slot.controls.up_hold = 2;
  ASSERT_TRUE(t.tick({kInputUp}).has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kIdle);
  // The up latch is consumed and its counter drops from 2 to 1, but the tumbet neither walks nor
  // changes mode.
  EXPECT_EQ(t.slot.controls, (MobilityControls{1, 0, 0, 0, 0}));
}

TEST(MovementTick, WalkingRightMovesAlongTheTable) {
  Tumbet t(M::kIdle);
  ASSERT_TRUE(t.tick({kInputWalkRight}).has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kWalking);
  // The first walking step is half a pixel, 32768 in raw units, so it takes two such steps to
  // reach the next column.
  EXPECT_EQ(t.slot.movement.x, px(100) + (0.5_fx).raw());
  // The walking pose started in this tick, so the mode step already advanced the walk cycle.
  EXPECT_EQ(t.slot.movement.walk_cycle, 3932);
  ASSERT_TRUE(t.tick({kInputWalkRight}).has_value());
  EXPECT_EQ(t.slot.movement.walk_cycle, 2 * 3932);
  EXPECT_EQ(t.slot.movement.mode, M::kWalking);
  // The tick consumes the latch, so walking on needs a fresh input in each tick; the next tick has
  // none and ends the walk.
  EXPECT_EQ(t.slot.controls.right, 0u);
  // Without input the walk stops.
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kIdle);
}

// The turn's tumbet (its fall mark set) walks off a ledge like any other.
TEST(MovementTick, MarkedTumbetWalksOffALedge) {
  for (std::int32_t mark : {0, 1}) {
    Tumbet t(M::kIdle);
    for (int yy = 50; yy < 100; ++yy)
      for (int xx = 101; xx < 200; ++xx) t.clear(xx, yy);
    t.slot.movement.fall_block = mark;
    t.slot.movement.fall_extra = 7;
    t.slot.movement.walk_anchor = px(100);
    // Column 100 is the last with floor. Starting half a pixel beyond it brings the cleared column
    // 101 within one walking step.
    t.slot.movement.x = px(100) + (0.5_fx).raw();
    const auto r = t.tick({kInputWalkRight});
    ASSERT_TRUE(r.has_value()) << mark << ": " << r.error().message();
    // Stepping off starts the falling sprite, but the tumbet has no speed yet, and a fall at rest
    // goes back to idle in the same tick. The sprite stays as evidence of the fall.
    EXPECT_EQ(t.slot.movement.mode, M::kIdle) << mark;
    EXPECT_EQ(t.slot.movement.provider.current.sprite, kSpriteFalling) << mark;
    EXPECT_EQ(t.slot.movement.walk_left, 0);
    EXPECT_EQ(t.slot.controls.right, 0u);
    // Only the unmarked tumbet's extra fall word is cleared by the return to idle.
    EXPECT_EQ(t.slot.movement.fall_extra, mark == 0 ? 0 : 7) << mark;
  }
}

TEST(MovementTick, FastFallFromEightPixelsPerTick) {
  // The limit is inclusive: 8 pixels are 8 * 65536 = 524288, which enters the fast fall, while
  // 524287 does not. It also needs bound health and no fall mark.
  const struct {
    M mode;
    std::int32_t vy;
    std::uint32_t bound;
    std::int32_t fall_block;
    M after;
  } cases[] = {
      {M::kFalling, 524288, 1, 0, M::kFastFall},
      {M::kJumpInAir, 524288, 1, 0, M::kFastFall},
      {M::kLandedSliding, 600000, 1, 0, M::kFastFall},
      {M::kFalling, 524287, 1, 0, M::kFalling},
      // Marked or without health, it falls on in its mode.
      {M::kFalling, 524288, 1, 1, M::kFalling},
      {M::kJumpInAir, 524288, 0, 0, M::kJumpInAir},
      {M::kLandedSliding, 524288, 1, 1, M::kLandedSliding},
  };
  for (const auto& c : cases) {
    Tumbet t(c.mode);
    t.slot.context_byte = 3;
    t.slot.movement.vy = c.vy;
    t.slot.health.bound = c.bound;
    t.slot.movement.fall_block = c.fall_block;
    const auto r = t.tick();
    ASSERT_TRUE(r.has_value()) << mode_code(c.mode) << ": " << r.error().message();
    EXPECT_EQ(t.slot.movement.mode, c.after) << mode_code(c.mode) << " " << c.vy;
    // The context byte reaches the movement record in the cases that stay in their mode as well,
    // so the copy does not depend on entering the fast fall.
    EXPECT_EQ(t.slot.movement.context_flag, 3) << mode_code(c.mode);
  }
}

TEST(MovementTick, RestingSlideGetsUpOnlyWithAGenerator) {
  Tumbet t(M::kLandedSliding);
  // The slide is at rest (no speed is set), which is the condition for getting up. Getting up
  // picks a random voice, hence the need for a generator.
  t.slot.movement.landing_flag = 1;
  t.play(kSpriteLanded, 0, 65536);
  t.slot.movement.provider.current.loop = 1;
  EngineRandom random{};
  t.expect_refused({}, "fast fall requires the recovered 7d continuation");
  // A failure later in the tick leaves the generator as it was.
  t.slot.movement.entry_tail = 1;
  t.expect_refused({}, "control reconciliation service: unavailable prepared entry tail +0x22c=0x1", &random);
  // The generator lies outside the slot and has to be restored separately. Were a refused tick to
  // use up a draw, later random results would shift.
  EXPECT_EQ(random.state, 0u);
  t.slot.movement.entry_tail = 0;
  ASSERT_TRUE(t.tick({}, &random).has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kGettingUp);
  EXPECT_EQ(t.slot.movement.provider.current.sprite, kSpriteGetUpVoiced);
  EngineRandom expected{};
  // One draw gives the voice: its low byte modulo the number of get-up voices, added to the first
  // id. Comparing the generators afterwards shows that the tick drew no more than that.
  const std::uint32_t voice = kVoiceGetUpFirst + (expected.draw() & 0xFFu) % kVoiceGetUpCount;
  EXPECT_EQ(random, expected);
  ASSERT_EQ(voices(t.slot).size(), 1u);
  EXPECT_EQ(voices(t.slot)[0].first, voice);
}

TEST(MovementTick, GettingUpRaisesItsSoundOnceAndStands) {
  Tumbet t(M::kGettingUp);
  t.slot.movement.landing_flag = 1;
  // One step of 1310 brings the phase to exactly 44136, the point at which the get-up sound is
  // due.
  t.play(kSpriteGetUpVoiced, 44136 - 1310, 65536);
  ASSERT_TRUE(t.tick({}, nullptr, true, true).has_value());
  EXPECT_EQ(voices(t.slot), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kSoundGetUpLanded, 0}}));
  // Raising the sound also clears the landing flag. The journal is not emptied between ticks, so
  // the count of 1 further down means that no second sound was added.
  EXPECT_EQ(t.slot.movement.landing_flag, 0);
  EXPECT_EQ(t.slot.movement.mode, M::kGettingUp);
  // One step from here reaches 65536, the end of the cycle, which ends the getting up.
  t.slot.movement.provider.current.phase = 65536 - 1310;
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(voices(t.slot).size(), 1u);
  EXPECT_EQ(t.slot.movement.mode, M::kIdle);
}

TEST(MovementTick, PosePhaseFollowsTheSpinAngle) {
  for (M mode : {M::kHeldPose, M::kFastFall}) {
    for (std::int32_t facing : {1, -1}) {
      Tumbet t(mode);
      // A little speed keeps the tumbet airborne; at rest the fast fall would turn to idle.
      t.slot.movement.vy = 1;
      t.slot.movement.facing = facing;
      t.slot.movement.angle = 0x3ABCD;
      t.play(kSpriteFastFall, 0);
      ASSERT_TRUE(t.tick().has_value());
      // Only the low 16 bits of the angle count: 0x3ABCD is three full turns and 0xABCD. Facing
      // left negates the phase, so it can be below zero.
      EXPECT_EQ(t.slot.movement.provider.current.phase, 0xABCD * facing) << mode_code(mode);
    }
  }
  // A pose with a rate of its own keeps its phase.
  Tumbet t(M::kFastFall);
  t.slot.movement.vy = 1;
  t.slot.movement.angle = 0x1234;
  t.play(kSpriteFastFall, 0, 65536);
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(t.slot.movement.provider.current.phase, 1310);
}

TEST(MovementTick, FlyingTumbetFacesAndPointsWhereItFlies) {
  const struct {
    // The phase is about twice the angle folded onto half a turn. Left is 49152, which folds to
    // 65536 - 49152 = 16384 and so gives 32767, the same as right; the facing tells the two apart.
    std::int32_t vx;
    std::int32_t vy;
    std::int32_t facing_before;
    std::int32_t facing;
    std::int32_t phase;
  } cases[] = {
      {0, -65536, 1, 1, 0},       // straight up: angle 0
      {65536, 0, -1, 1, 32767},   // right: angle 16,384
      {0, 65536, 1, 1, 65535},    // down: angle 32,768
      {-65536, 0, 1, -1, 32767},  // left: angle 49,152 folds back
      {-26214, 0, 1, 1, 32767},   // 0.4 pixels per tick is not fast enough to turn
      {-26215, 0, 1, -1, 32767},
  };
  for (const auto& c : cases) {
    Tumbet t(M::kFlyingAfterImpact);
    t.slot.movement.vx = c.vx;
    t.slot.movement.vy = c.vy;
    t.slot.movement.facing = c.facing_before;
    t.play(kSpriteFlying, 0);
    ASSERT_TRUE(t.tick().has_value());
    // Facing and phase are separate: at -26214 the tumbet keeps its old facing, but its phase
    // already points along the flight.
    EXPECT_EQ(t.slot.movement.facing, c.facing) << c.vx << "," << c.vy;
    EXPECT_EQ(t.slot.movement.provider.current.phase, c.phase) << c.vx << "," << c.vy;
  }
}

TEST(MovementTick, WalkCycleAdvancesWhileTheWalkingPosePlays) {
  MatchActorSlot slot = test::actor_with_sprites(1, 1, {});
  MovementContext context;
  context.slot = &slot;
  MovementRecord m = slot.movement;
  m.mode = M::kWalking;
  m.x = px(40);
  // 65435 + 3932 = 69367 runs past the full cycle. That counts one step and moves the anchor to
  // the present x, and the cycle is left unwrapped by this call.
  m.walk_cycle = 0xFFFF - 100;
  m.provider.current = ProviderEntry{0, kSpriteWalking, 0, 1, 1};
  ASSERT_TRUE(step_jump_modes(m, 0, context).has_value());
  EXPECT_EQ(m.walk_cycle, 0xFFFF - 100 + 3932);
  EXPECT_EQ(m.provider.current.phase, m.walk_cycle);
  EXPECT_EQ(m.walk_step, 1);
  EXPECT_EQ(m.walk_anchor, px(40));
  // Another pose: nothing.
  m.provider.current.sprite = kSpriteFalling;
  // The mode is still walking here. The sprite decides whether the cycle runs, so a falling pose
  // in walking mode leaves the whole record as it was.
  const MovementRecord before = m;
  ASSERT_TRUE(step_jump_modes(m, 0, context).has_value());
  EXPECT_EQ(m, before);
  // Outside its modes the step refuses.
  m.mode = M::kAiming;
  const auto r = step_jump_modes(m, 0, context);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "unsupported movement mode 0x67");
}

TEST(MovementTick, PastTheTopOfAJumpTheFlightTurns) {
  Tumbet t(M::kJumpInAir);
  t.slot.movement.vy = 1;
  t.play(kSpriteJump, 0, 65536);
  ASSERT_TRUE(t.tick().has_value());
  // Kind 3 starts a sprite. The order matters: the apex is requested first and the descent after
  // it, both in the first tick with downward speed.
  EXPECT_EQ(request_kinds(t.slot), (std::vector<std::uint32_t>{3, 3}));
  EXPECT_EQ(t.slot.requests[0].a, kSpriteJumpApex);
  EXPECT_EQ(t.slot.requests[1].a, kSpriteJumpDescent);
  // Still rising: nothing.
  Tumbet rising(M::kJumpInAir);
  rising.slot.movement.vy = -1;
  rising.play(kSpriteJump, 0, 65536);
  ASSERT_TRUE(rising.tick().has_value());
  EXPECT_EQ(rising.slot.request_count, 0u);
}

TEST(MovementTick, JumpLandingEndsAtTheEndOfItsAnimation) {
  Tumbet t(M::kJumpLanding);
  // The first tick brings the phase to 65535, one short of the end, and the landing goes on; the
  // second passes the end.
  t.play(kSpriteJumpLanding, 65536 - 1311, 65536);
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kJumpLanding);
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kIdle);
}

TEST(MovementTick, TiltStates) {
  // The slope is first multiplied by the facing. Leaving state 0 takes more than 21626 either way,
  // about a third of a pixel per column, while a tilt lasts as long as the product keeps its sign.
  // The gap stops the state flickering on nearly level ground.
  const struct {
    std::int32_t state;
    std::int32_t facing;
    std::int32_t slope;
    std::int32_t after;
  } cases[] = {
      {0, 1, 21626, 0},  {0, 1, 21627, 1}, {0, -1, 21627, -1}, {0, 1, -21627, -1},
      {0, 1, -21626, 0}, {1, 1, 1, 1},     {1, 1, 0, 0},       {1, -1, 5, 0},
      {-1, 1, -1, -1},   {-1, 1, 0, 0},    {-1, -1, 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_tilt_state(c.state, c.facing, c.slope), c.after)
        << c.state << " " << c.facing << " " << c.slope;
  }
}

// A ramp that rises one pixel per column to the left of column 100.
TEST(MovementTick, GroundProbeGivesTheSlope) {
  Tumbet t(M::kIdle);
  for (int xx = 90; xx < 100; ++xx)
    for (int yy = 50 - (100 - xx); yy < 50; ++yy) t.terrain.set(xx, yy);
  t.slot.movement.probe_ground = 1;
  // A stale value, so that the result below must come from the probe.
  t.slot.slope_word = 12345;
  ASSERT_TRUE(t.tick().has_value());
  // Three steps up to the left (one pixel each), three level steps to the right.
  EXPECT_EQ(t.slot.slope_word, (3 * 65536) / 6);
  // Finding ground clears the request, so the probe runs once for each time it is asked for.
  EXPECT_EQ(t.slot.movement.probe_ground, 0);
  EXPECT_EQ(t.slot.tilt_state, 1);
  // Once found, the slope stays until the probe is asked for again.
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(t.slot.slope_word, 32768);
}

TEST(MovementTick, GroundProbeWithoutGround) {
  {
    // In the air: no ground, the slope becomes 0 and the probe stays asked for.
    Tumbet t(M::kIdle);
    t.slot.movement.y = px(20);
    t.slot.movement.probe_ground = 1;
    t.slot.slope_word = 999;
    t.slot.tilt_state = 1;
    ASSERT_TRUE(t.tick().has_value());
    EXPECT_EQ(t.slot.slope_word, 0);
    EXPECT_EQ(t.slot.movement.probe_ground, 1);
    // The slope of 0 also ends the tilt that was set before the tick.
    EXPECT_EQ(t.slot.tilt_state, 0);
  }
  {
    // Walls on both sides taller than the climb limit.
    Tumbet t(M::kIdle);
    for (int yy = 0; yy < 50; ++yy) {
      t.terrain.set(99, yy);
      t.terrain.set(101, yy);
    }
    MovementContext context;
    context.slot = &t.slot;
    context.view = t.view();
    const auto probe = probe_ground_slope(context, px(100), px(49), kGroundProbeLimit);
    // The result has two layers: the outer one holds a failure of the probe, the inner one is
    // empty when there is no slope to give. Walls that are too tall are an ordinary answer, not a
    // failure.
    ASSERT_TRUE(probe.has_value());
    EXPECT_FALSE(probe->has_value());
  }
}

TEST(MovementTick, GroundProbeFailureIsAReconciliationError) {
  Tumbet t(M::kIdle);
  t.slot.movement.probe_ground = 1;
  const MatchActorSlot before = t.slot;
  MoverCollisionView view = t.view();
  view.footprint = std::unexpected(std::uint8_t{1});
  // Called directly because the fixture would build a good view of its own. The phase half is off,
  // so the failure comes from the mode half, whose prefix it carries.
  const auto r = tick_tumbet_movement(t.slot, view, {}, nullptr, false, true);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "control reconciliation service: movement terrain footprint: 1");
  EXPECT_EQ(t.slot, before);
}

// Failures of the mode step and the transitions come back under the name of that half of the
// tick, and leave the slot as it was, including the requests an earlier part of the tick added.
TEST(MovementTick, ModeStepRefusalsLeaveTheSlot) {
  {
    // The turn at the top of a jump needs two requests; only one is left.
    Tumbet t(M::kJumpInAir);
    t.slot.movement.vy = 1;
    t.play(kSpriteJump, 0, 65536);
    // The first of the two requests still fits, so the comparison of slots also shows that it was
    // taken back.
    t.slot.request_count = kSlotRequestLimit - 1;
    t.expect_refused({}, "control reconciliation service: movement request capacity exceeded");
  }
  {
    // A moving tumbet whose entry tail is set cannot be sent into the fall.
    Tumbet t(M::kIdle);
    t.slot.movement.vx = 1;
    t.slot.movement.entry_tail = 2;
    t.expect_refused({kInputFaceLeft},
                     "control reconciliation service: unavailable prepared entry tail +0x22c=0x2");
  }
  {
    // The take-off needs its sprite in the movement metadata.
    Tumbet t(M::kIdle);
    // Leaves the wind-up as the single known sprite. It starts and finishes in this tick, and the
    // take-off then fails, so the started wind-up has to be undone too.
    t.slot.metadata.count = 0;
    t.slot.metadata.entries[0] = MovementResource{kSpriteJumpWindUp, kOneTickRate, 0, 1};
    t.slot.metadata.count = 1;
    t.expect_refused({kInputVerticalJump},
                     "control reconciliation service: movement metadata resource 0x1b is not supplied");
  }
  {
    // The walking step's refusal of an odd facing word is a common-control failure.
    Tumbet t(M::kIdle);
    t.slot.movement.facing = 3;
    t.expect_refused({kInputWalkLeft}, "unsupported facing word 0x3");
  }
}

TEST(MovementTick, FlagsChooseTheHalvesOfTheTick) {
  Tumbet t(M::kIdle);
  t.play(kSpriteFalling, 0, 65536);
  t.slot.health.record.effect_countdown = 5;
  t.slot.movement.vy = 1;
  // With both halves off the tick succeeds and leaves phase, mode and countdown alone, although
  // the tumbet is moving.
  ASSERT_TRUE(t.tick({}, nullptr, false, false).has_value());
  EXPECT_EQ(t.slot.movement.provider.current.phase, 0);
  EXPECT_EQ(t.slot.movement.mode, M::kIdle);
  EXPECT_EQ(t.slot.health.record.effect_countdown, 5u);
  ASSERT_TRUE(t.tick({}, nullptr, true, false).has_value());
  EXPECT_EQ(t.slot.movement.provider.current.phase, 1310);
  // The health countdown belongs to the phase half, like the animation; the fall belongs to the
  // mode half and waits for the last call.
  EXPECT_EQ(t.slot.health.record.effect_countdown, 4u);
  EXPECT_EQ(t.slot.movement.mode, M::kIdle);
  ASSERT_TRUE(t.tick({}, nullptr, false, true).has_value());
  EXPECT_EQ(t.slot.movement.mode, M::kFalling);
}

TEST(MovementTick, ProviderFailureIsReportedAndLeavesTheSlot) {
  Tumbet t(M::kIdle);
  t.play(kSpriteFalling, 0, 65536);
  // A zero divisor is reported as an error and not divided by, and the facing input of the same
  // tick is dropped with it.
  t.slot.movement.provider.current.divisor = 0;
  t.expect_refused({kInputFaceLeft}, "provider phase divisor is zero");
}

TEST(MovementTick, PassiveStepRunsTheRealTick) {
  Tumbet t(M::kIdle);
  t.play(kSpriteFalling, 0, 65536);
  t.slot.movement.vy = 1;
  t.slot.controls = MobilityControls{2, 0, 1, 0, 0};
  MovementContext context;
  context.slot = &t.slot;
  context.view = t.view();
  // The tick is handed in as a function, which lets other tests put a recording double in its
  // place; here the real one runs.
  ASSERT_TRUE(passive_movement_step(t.slot, context, &tick_tumbet_movement).has_value());
  EXPECT_EQ(t.slot.movement.provider.current.phase, 1310);
  EXPECT_EQ(t.slot.controls, (MobilityControls{1, 0, 0, 0, 0}));
  // Without the mode flag the moving tumbet has not been sent into the fall yet.
  EXPECT_EQ(t.slot.movement.mode, M::kIdle);
}

}  // namespace
}  // namespace zk::sim::movement_tick_test
