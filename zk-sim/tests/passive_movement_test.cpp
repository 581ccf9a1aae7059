// The movement step of a tumbet that is not being steered.
#include "zk/sim/passive_movement.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim_test_support.h"

namespace zk::sim {
namespace {

using test::ScriptedEntry;
using test::slot_bytes;

// What the movement tick double was asked.
struct TickCall {
  std::size_t inputs = 0;
  bool random = false;
  bool phase = false;
  bool mode = false;
};
// The double is a plain function with no object to keep its record in, so the calls go here. SetUp
// empties it, since it outlives each test.
std::vector<TickCall> g_tick_calls;

std::expected<void, PreparedMovementError> recording_tick(MatchActorSlot& slot, const MoverCollisionView&,
                                                          std::span<const std::uint32_t> inputs,
                                                          EngineRandom* random, bool phase, bool mode) {
  g_tick_calls.push_back({inputs.size(), random != nullptr, phase, mode});
  // A visible change to the slot, by which a test can tell that the work of the tick reaches the
  // caller's slot.
  slot.movement.walk_step += 1;
  return {};
}

struct SimPassiveMovement : ::testing::Test {
  ScriptedEntry entry;
  MatchActorSlot slot = test::actor_with_sprites(1, 3, {23});
  MovementContext context;

  void SetUp() override {
    g_tick_calls.clear();
    // The context points at the fixture's own slot and entry. Tests assign new values to the slot
    // in place, so the pointer stays good.
    context.slot = &slot;
    context.entry = &entry;
    slot.movement.provider.current = ProviderEntry{0, 23, 65536, 1, 1};
  }
  std::expected<void, PreparedMovementError> step() {
    return passive_movement_step(slot, context, recording_tick);
  }
};

TEST_F(SimPassiveMovement, ModesThatRunTheMovementTick) {
  for (MovementMode mode : {MovementMode::kIdle, MovementMode::kToolInstalled, MovementMode::kToolRopeReentry,
                            MovementMode::kHeldPose, MovementMode::kFalling, MovementMode::kMobilityPose,
                            MovementMode::kFlyingAfterImpact}) {
    g_tick_calls.clear();
    slot.movement.mode = mode;
    const std::int32_t before = slot.movement.walk_step;
    ASSERT_TRUE(step().has_value()) << mode_code(mode);
    ASSERT_EQ(g_tick_calls.size(), 1u) << mode_code(mode);
    // The passive step gives the tick no inputs and no generator and runs its phase half alone;
    // mode transitions are left out.
    EXPECT_EQ(g_tick_calls[0].inputs, 0u);
    EXPECT_FALSE(g_tick_calls[0].random);
    EXPECT_TRUE(g_tick_calls[0].phase);
    EXPECT_FALSE(g_tick_calls[0].mode);
    EXPECT_EQ(slot.movement.walk_step, before + 1);
  }
}

TEST_F(SimPassiveMovement, HeldModesAdvanceTheAnimationAndRunTheControlsDown) {
  for (MovementMode mode : {MovementMode::kAiming, MovementMode::kToolHolding, MovementMode::kToolInUse,
                            MovementMode::kToolExit, MovementMode::kToolPose, MovementMode::kDeath,
                            MovementMode::kDrowning, MovementMode::kDrowningPose}) {
    slot.movement.mode = mode;
    // The slot is shared by all passes of the loop, so whatever a step changes is set again before
    // the next one.
    slot.movement.provider.current.phase = 0;
    slot.movement.walk_left = 1;
    slot.controls = MobilityControls{3, -2, 1, 1, 1};
    ASSERT_TRUE(step().has_value()) << mode_code(mode);
    EXPECT_TRUE(g_tick_calls.empty());
    // At a rate of 65536, one cycle per second, a tick advances the phase by exactly one provider
    // step.
    EXPECT_EQ(slot.movement.provider.current.phase, kProviderTickStep);
    EXPECT_EQ(slot.movement.walk_left, 0);
    // The negative down counter is kept because its latch was still set when it was looked at.
    EXPECT_EQ(slot.controls, (MobilityControls{2, -2, 0, 0, 0})) << mode_code(mode);
    EXPECT_EQ(slot.movement.mode, mode);
  }
}

TEST_F(SimPassiveMovement, CountersRunTowardZero) {
  // A positive counter drops by one. A negative one becomes 0 unless its own latch is set: with
  // just the up latch, -4 and -5 become -4 and 0. The latches are cleared in either case.
  struct Case {
    MobilityControls before;
    MobilityControls after;
  };
  const std::vector<Case> cases{
      {{1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {{-4, -5, 0, 0, 1}, {0, 0, 0, 0, 0}},  // negative counters without their latches clear
      {{-4, -5, 1, 0, 0}, {-4, 0, 0, 0, 0}},
      {{0, 7, 0, 1, 0}, {0, 6, 0, 0, 0}},
  };
  slot.movement.mode = MovementMode::kAiming;
  for (const Case& c : cases) {
    slot.controls = c.before;
    ASSERT_TRUE(step().has_value());
    EXPECT_EQ(slot.controls, c.after) << c.before.up_hold << " " << c.before.down_hold;
  }
}

TEST_F(SimPassiveMovement, HeldStepRunsTheHealthEffects) {
  slot.movement.mode = MovementMode::kToolHolding;
  slot.health.record.effect_accumulator = 60000;
  slot.health.record.effect_speed = 40000;
  slot.health.record.effect_countdown = 2;
  ASSERT_TRUE(step().has_value());
  // A quarter of the speed, 10000, is added per tick. 70000 passes 65536 and wraps to 4464, and
  // the step journals two requests.
  EXPECT_EQ(slot.health.record.effect_accumulator, 60000u + 10000u - 65536u);
  EXPECT_EQ(slot.health.record.effect_countdown, 1u);
  EXPECT_EQ(slot.request_count, 2u);

  // An unbound tumbet has no health effects.
  slot.health.bound = 0;
  ASSERT_TRUE(step().has_value());
  EXPECT_EQ(slot.health.record.effect_countdown, 1u);
  EXPECT_EQ(slot.request_count, 2u);
}

TEST_F(SimPassiveMovement, FastToolFallEntersTheFastFall) {
  slot.movement.mode = MovementMode::kToolFlagCleared;
  // Exactly the limit of 8 pixels per tick, which counts as fast; the next test is one raw unit
  // below it.
  slot.movement.vy = (8.0_fx).raw();
  ASSERT_TRUE(step().has_value());
  ASSERT_EQ(entry.calls.size(), 1u);
  EXPECT_EQ(entry.calls[0].target, MovementMode::kFastFall);
  EXPECT_EQ(slot.movement.mode, MovementMode::kFastFall);
  // The entry journals into the slot that is written back.
  EXPECT_EQ(slot.requests[1], (ActorRequest{1, 7, 1, 3, 125}));
  // After the step the context must again refer to the caller's slot, since it is used for the
  // next step too.
  EXPECT_EQ(context.slot, &slot);
}

TEST_F(SimPassiveMovement, SlowerToolFallKeepsItsMode) {
  slot.movement.mode = MovementMode::kToolFlagCleared;
  slot.movement.vy = (8.0_fx).raw() - 1;
  ASSERT_TRUE(step().has_value());
  EXPECT_TRUE(entry.calls.empty());
  EXPECT_EQ(slot.movement.mode, MovementMode::kToolFlagCleared);
}

TEST_F(SimPassiveMovement, FastToolFallUnderAnActiveFallOrWithoutHealthGoesOnInItsMode) {
  // Neither case has a recovered continuation: the tumbet stays in its mode instead of failing.
  for (const bool unbound : {false, true}) {
    // A fresh slot for each pass, because the previous one changed health and the fall mark.
    slot = test::actor_with_sprites(1, 3, {23});
    slot.movement.mode = MovementMode::kToolFlagCleared;
    slot.movement.vy = (9.0_fx).raw();
    slot.movement.walk_left = 1;
    slot.health.record.effect_accumulator = 60000;
    slot.health.record.effect_speed = 40000;
    slot.health.record.effect_countdown = 2;
    if (unbound) {
      slot.health.bound = 0;
    } else {
      slot.movement.fall_block = 1;
    }
    ASSERT_TRUE(step().has_value()) << unbound;
    EXPECT_TRUE(entry.calls.empty());
    EXPECT_EQ(slot.movement.mode, MovementMode::kToolFlagCleared);
    EXPECT_EQ(slot.movement.walk_left, 0);
    EXPECT_EQ(slot.request_count, 0u);
    // The effect accumulator stands still in both cases, unlike in a held step. The countdown
    // still runs for the marked tumbet, whose health is bound, and stays at 2 for the unbound one.
    EXPECT_EQ(slot.health.record.effect_accumulator, 60000u);
    EXPECT_EQ(slot.health.record.effect_countdown, unbound ? 2u : 1u);
  }
}

TEST_F(SimPassiveMovement, RefusalsLeaveTheSlotAsItWas) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing, so they convert to plain function pointers and the table
    // needs no stored state.
    void (*prepare)(MatchActorSlot&, ScriptedEntry&);
    const char* text;
  };
  const std::vector<Case> cases{
      {"refused fast fall",
       [](MatchActorSlot& s, ScriptedEntry& e) {
         s.movement.mode = MovementMode::kToolFlagCleared;
         s.movement.vy = (8.0_fx).raw();
         e.refused = {MovementMode::kFastFall};
       },
       "unavailable prepared entry 0x6c->0x7d"},
      {"provider",
       [](MatchActorSlot& s, ScriptedEntry&) {
         s.movement.mode = MovementMode::kAiming;
         s.movement.provider.current.divisor = 0;
       },
       "provider phase divisor is zero"},
      {"health effects",
       [](MatchActorSlot& s, ScriptedEntry&) {
         s.movement.mode = MovementMode::kDeath;
         s.health.record.effect_accumulator = 65535;
         // A quarter of 8 is 2, and 65535 + 2 passes 65536, so the effects want to journal; the 63
         // requests added below leave too little room for their two.
         s.health.record.effect_speed = 8;
         for (int i = 0; i < 63; ++i) (void)s.append_request(99, 0, 0, 0);
       },
       "movement request capacity exceeded"},
  };
  for (const Case& c : cases) {
    slot = test::actor_with_sprites(1, 3, {23});
    slot.movement.provider.current = ProviderEntry{0, 23, 65536, 1, 1};
    // Counters and latches are set so that a step which ran them down before failing would be
    // noticed.
    slot.controls = MobilityControls{3, 3, 1, 1, 1};
    slot.movement.walk_left = 1;
    c.prepare(slot, entry);
    // Compares the raw bytes of the slot, so the check does not depend on which fields its
    // equality operator looks at.
    const auto before = slot_bytes(slot);
    const auto result = step();
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message(), c.text) << c.name;
    EXPECT_EQ(slot_bytes(slot), before) << c.name;
    EXPECT_EQ(context.slot, &slot);
    // The scripted entry is shared by the cases; without this the refusal of the fast fall would
    // carry over to the next one.
    entry.refused.clear();
  }
}

}  // namespace
}  // namespace zk::sim
