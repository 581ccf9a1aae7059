/*
 * Drives walking on small hand-built terrains, first through single steps and then through the
 * slot-level entry. A Walker holds the terrain, an actor slot and working copies of the movement
 * record and controls. step() changes the copies and appends requests to the slot, while
 * enter_normal_mobility reads and writes the slot itself, so a test has to fill the side that its
 * function reads. Positions are 16.16 fixed point, where half a pixel is 32,768. The order of
 * request kinds shows which entries ran, and refusals are compared with full copies of the state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim_test_support.h"
#include "zk/sim/movement_entry.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim::walking_test {
namespace {

using M = MovementMode;

using test::px;

std::vector<std::uint32_t> request_kinds(const MatchActorSlot& s) {
  std::vector<std::uint32_t> kinds;
  for (std::uint64_t i = 0; i < s.request_count; ++i) kinds.push_back(s.requests[i].kind);
  return kinds;
}

// A one-pixel tumbet standing at (x, 49) on a floor that fills rows 50 and below from column 0
// to column `floor_end` - 1 of a 200 by 100 terrain.
struct Walker {
  test::OwnedPlane terrain = test::blank_plane(200, 100);
  test::OwnedPlane foot = test::filled_plane(1, 1);
  MatchActorSlot slot = test::actor_with_sprites(1, 2, {kSpriteWalking, kSpriteFalling, kSpriteFastFall});
  MovementContext context;
  MovementRecord record;
  MobilityControls controls;

  explicit Walker(M mode, std::int32_t x = 100, std::int32_t floor_end = 200) {
    for (int yy = 50; yy < 100; ++yy)
      for (int xx = 0; xx < floor_end; ++xx) terrain.set(xx, yy);
    slot.movement.mode = mode;
    slot.movement.x = px(x);
    slot.movement.y = px(49);
    // Cleared so that a test can see the ground probe: the first step and the stuck case leave 1
    // here, the jump lock leaves 0.
    slot.movement.probe_ground = 0;
    // The context points at this object's own slot. A copied Walker would still append its
    // requests to the slot of the one it was copied from, so tests build each one in place.
    context.slot = &slot;
    // Taken once, yet walls that a test draws later still block the step, so the view has to refer
    // to the terrain's own pixels and not to a copy of them.
    context.view = view();
    // Copied after the mode and position are set. From here on record and slot.movement are
    // separate, and a change to one does not reach the other.
    record = slot.movement;
  }
  MoverCollisionView view() const {
    MoverCollisionView v;
    v.terrain = terrain.view().plane;
    v.footprint = foot.view();
    v.x = slot.movement.x;
    v.y = slot.movement.y;
    return v;
  }
  // The bottom row is exclusive: wall(101, 47, 50) fills rows 47, 48 and 49 and meets the floor at
  // row 50 without a gap.
  void wall(int x, int top, int bottom) {
    for (int yy = top; yy < bottom; ++yy) terrain.set(x, yy);
  }
  // The flag matters at a ledge. With it a fall returns true and keeps the input latches; without
  // it the result is false and the latches are cleared.
  std::expected<bool, CommonControlError> step(bool commit = false) {
    return step_walking(record, controls, context, commit);
  }
  // Refused: record, controls and slot are as they were.
  void expect_refused(const std::string& text, bool commit = false) {
    // The whole slot is copied, so requests left behind by a step that fails late would show up as
    // a difference.
    const MatchActorSlot slot_before = slot;
    const MovementRecord record_before = record;
    const MobilityControls controls_before = controls;
    const auto r = step(commit);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), text);
    EXPECT_EQ(slot, slot_before);
    EXPECT_EQ(record, record_before);
    EXPECT_EQ(controls, controls_before);
  }
};

TEST(Walking, WalkTableFollowsThePhaseOfTheCycle) {
  EXPECT_EQ(kWalkTable.front(), 32768);
  EXPECT_EQ(kWalkTable.back(), 589824);
  EXPECT_EQ(walk_table_offset(0), (0.5_fx).raw());
  // The phase is the low 16 bits: 0x2000 is an eighth of the cycle and 0xC000 three quarters. The
  // offset is a distance from the anchor, not an amount to add at each step.
  EXPECT_EQ(walk_table_offset(0x2000), (1.0_fx).raw());
  EXPECT_EQ(walk_table_offset(0x6000), (5.25_fx).raw());
  EXPECT_EQ(walk_table_offset(0xC000), (9.0_fx).raw());
  // Only the fraction counts.
  EXPECT_EQ(walk_table_offset(0x3C000), (9.0_fx).raw());
  // The fraction of -1 is 0xFFFF, the very end of the cycle, so a negative phase stays inside the
  // table.
  EXPECT_EQ(walk_table_offset(-1), (9.0_fx).raw());
}

// A positive counter drops by one whether or not its input is held. A negative one stays while the
// input is held and goes to 0 on release.
TEST(Walking, HoldCounters) {
  EXPECT_EQ(next_hold_counter(3, false), 2);
  EXPECT_EQ(next_hold_counter(1, true), 0);
  EXPECT_EQ(next_hold_counter(-2, true), -2);
  EXPECT_EQ(next_hold_counter(-2, false), 0);
  EXPECT_EQ(next_hold_counter(0, true), 0);
}

TEST(Walking, FirstStepFromIdleStartsWalking) {
  Walker w(M::kIdle);
  w.controls.right = 1;
  w.record.wake = 4;
  const auto r = w.step();
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_FALSE(*r);
  EXPECT_EQ(w.record.mode, M::kWalking);
  EXPECT_EQ(w.record.x, px(100) + (0.5_fx).raw());
  EXPECT_EQ(w.record.y, px(49));
  EXPECT_EQ(w.record.walk_anchor, px(100));
  EXPECT_EQ(w.record.facing, 1);
  EXPECT_EQ(w.record.wake, 0);
  EXPECT_EQ(w.record.probe_ground, 1);
  EXPECT_EQ(w.record.provider.current.sprite, kSpriteWalking);
  EXPECT_EQ(w.controls.right, 0u);
  // Entering the walking pose queues these five requests; a step by a tumbet that is already
  // walking queues none, as the next test shows.
  EXPECT_EQ(request_kinds(w.slot), (std::vector<std::uint32_t>{1, 2, 3, 7, 8}));
}

TEST(Walking, WalkingLeftFollowsTheTableFromTheAnchor) {
  Walker w(M::kWalking);
  w.record.facing = -1;
  w.record.walk_anchor = px(104);
  w.record.walk_cycle = 0x16000;  // index 5 of the table: 5.25 pixels
  w.record.walk_left = 1;
  ASSERT_TRUE(w.step().has_value());
  // The new x comes from the anchor alone: 104 - 5.25 = 98.75, although the tumbet stood at 100.
  // Advancing the phase is not part of the step, so walk_cycle stays the same.
  EXPECT_EQ(w.record.x, px(104) - (5.25_fx).raw());
  EXPECT_EQ(w.record.walk_cycle, 0x16000);
  EXPECT_EQ(w.record.walk_left, 0);
  EXPECT_EQ(w.record.mode, M::kWalking);
  EXPECT_EQ(w.slot.request_count, 0u);
}

TEST(Walking, TurningRoundRestartsTheCycleAtTheCurrentPosition) {
  Walker w(M::kWalking);
  w.record.facing = -1;
  // With the old anchor and phase the step would lead to 90 + 9 = 99, left of the start although
  // the input is right. The restart puts the anchor at 100 and the phase at 0, which gives 100.5.
  w.record.walk_anchor = px(90);
  w.record.walk_step = 3;
  w.record.walk_cycle = 0x3C000;
  w.controls.right = 1;
  ASSERT_TRUE(w.step().has_value());
  EXPECT_EQ(w.record.facing, 1);
  EXPECT_EQ(w.record.walk_anchor, px(100));
  EXPECT_EQ(w.record.walk_step, 0);
  EXPECT_EQ(w.record.walk_cycle, 0);
  EXPECT_EQ(w.record.x, px(100) + (0.5_fx).raw());
}

TEST(Walking, OppositeInputsCancelEachOther) {
  Walker w(M::kIdle);
  // Left is latched in the record and right in the controls, so a step has to weigh both places
  // and clear both.
  w.record.walk_left = 1;
  w.controls.right = 1;
  w.controls.up_hold = 2;
  const auto r = w.step();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(w.record.x, px(100));
  EXPECT_EQ(w.record.walk_left, 0);
  // up_hold has gone from 2 to 1: the counters run even when nothing moves.
  EXPECT_EQ(w.controls, (MobilityControls{1, 0, 0, 0, 0}));
  EXPECT_EQ(w.slot.request_count, 0u);
}

TEST(Walking, ClimbsAStepAndStopsAtAWall) {
  Walker climb(M::kWalking);
  // Rows 47 to 49 become solid, so the foot comes to rest on row 46.
  climb.wall(101, 47, 50);  // three pixels up
  climb.record.walk_anchor = px(100);
  climb.record.walk_cycle = 0x2000;  // one pixel ahead
  climb.controls.right = 1;
  ASSERT_TRUE(climb.step().has_value());
  EXPECT_EQ(climb.record.x, px(101));
  EXPECT_EQ(climb.record.y, px(46));
  EXPECT_EQ(climb.record.mode, M::kWalking);

  Walker wall(M::kWalking);
  // Rows 20 to 49 make a wall of 30 pixels. The tumbet stays at 100 and enters idle, which queues
  // the four requests checked below.
  wall.wall(101, 20, 50);  // higher than the climb limit
  wall.record.walk_anchor = px(100);
  wall.record.walk_cycle = 0x2000;
  wall.record.wake = 3;
  wall.controls.right = 1;
  ASSERT_TRUE(wall.step().has_value());
  EXPECT_EQ(wall.record.x, px(100));
  EXPECT_EQ(wall.record.mode, M::kIdle);  // stopped by the wall
  EXPECT_EQ(wall.record.wake, 0);         // the start is free, so it is taken again
  EXPECT_EQ(request_kinds(wall.slot), (std::vector<std::uint32_t>{1, 10, 7, 8}));
}

TEST(Walking, AStuckTumbetKeepsItsPosition) {
  Walker w(M::kWalking);
  // The start is solid here, so it cannot be taken again as in the wall case above. That is why
  // wake keeps its 3 instead of being cleared.
  w.record.y = px(52);  // inside the floor
  w.record.walk_anchor = px(100);
  w.record.walk_cycle = 0x2000;
  w.record.wake = 3;
  w.wall(101, 20, 50);
  w.controls.right = 1;
  ASSERT_TRUE(w.step().has_value());
  EXPECT_EQ(w.record.x, px(100));
  EXPECT_EQ(w.record.y, px(52));
  EXPECT_EQ(w.record.wake, 3);
  EXPECT_EQ(w.record.probe_ground, 1);
}

TEST(Walking, AStepThatMissesTheGroundTriesOnePixel) {
  // Nine pixels ahead there is no floor, one pixel ahead there is.
  Walker w(M::kWalking, 100, 102);
  w.record.walk_anchor = px(100);
  w.record.walk_cycle = 0xC000;
  w.controls.right = 1;
  const auto r = w.step();
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(*r);
  EXPECT_EQ(w.record.x, px(101));
  EXPECT_EQ(w.record.mode, M::kWalking);
}

// A tumbet at the last floor column whose next walk step leads nine pixels into the air.
struct Ledge : Walker {
  // The floor ends with column 99, so the full step to 108 and the one-pixel retry to 100 both
  // find no ground.
  Ledge() : Walker(M::kWalking, 99, 100) {
    record.walk_anchor = px(99);
    record.walk_cycle = 0xC000;
    record.walk_left = 0;
    controls.right = 1;
    controls.up = 1;
    // The 1000 makes this pose recognisable in the snapshot request that is queued before the pose
    // changes.
    record.provider.current = ProviderEntry{1000, kSpriteWalking, 65536, 0, 1};
  }
};

TEST(Walking, WalkingOffALedgeWithTheCommitFlag) {
  Ledge w;
  const auto r = w.step(true);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_TRUE(*r);
  // The step ends in idle, not in a falling mode; the pose and the returned true tell the caller
  // about the fall.
  EXPECT_EQ(w.record.mode, M::kIdle);
  EXPECT_EQ(w.record.provider.current.sprite, kSpriteFalling);
  // This is the place of the one-pixel retry, 99 + 1, and not 108. The step does not lower the
  // tumbet itself, so y is unchanged.
  EXPECT_EQ(w.record.x, px(100));
  EXPECT_EQ(w.record.y, px(49));
  // The entry to the fall, then the return to idle, which leaves the falling pose playing.
  EXPECT_EQ(request_kinds(w.slot), (std::vector<std::uint32_t>{1, 2, 3, 7, 8, 1, 10, 7, 8}));
  EXPECT_EQ(w.slot.requests[0], (ActorRequest{1, kRequestSnapshot, kSpriteWalking, 1000, 0}));
  EXPECT_EQ(w.slot.requests[3].value, 123u);
  // The second snapshot already holds the falling pose, so the entry to the fall has to be
  // complete before the return to idle begins.
  EXPECT_EQ(w.slot.requests[5], (ActorRequest{1, kRequestSnapshot, kSpriteFalling, 0, 0}));
  EXPECT_EQ(w.slot.requests[7].value, 101u);
  // The resolved latches are kept.
  EXPECT_EQ(w.controls.right, 1u);
  EXPECT_EQ(w.controls.up, 1u);
  EXPECT_EQ(w.record.walk_left, 0);
}

TEST(Walking, WalkingOffALedgeWithoutTheCommitFlag) {
  Ledge w;
  const auto r = w.step(false);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(*r);
  EXPECT_EQ(w.record.mode, M::kIdle);
  EXPECT_EQ(w.record.provider.current.sprite, kSpriteFalling);
  EXPECT_EQ(w.record.x, px(100));
  EXPECT_EQ(w.controls.right, 0u);
  EXPECT_EQ(w.controls.up, 0u);

  Ledge blocked;
  // The block applies only without the commit flag. Since the refused step changes nothing, the
  // same Ledge can be stepped again below.
  blocked.record.fall_block = 1;
  blocked.expect_refused("walking fall requires the complete 422160 continuation");
  // The commit flag lets the blocked fall through.
  ASSERT_TRUE(blocked.step(true).value());
}

TEST(Walking, VerticalInputAloneIsNoInput) {
  // Mode 101: nothing happens but the counters and the latches.
  Walker idle(M::kIdle);
  // up_hold keeps its -3 because up is held in this step, while the other counter goes from 4 to
  // 3. The up latch is cleared only after it has served the counter.
  idle.controls = MobilityControls{-3, 4, 1, 0, 0};
  const auto r = idle.step();
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(idle.controls, (MobilityControls{-3, 3, 0, 0, 0}));
  EXPECT_EQ(idle.record.x, px(100));
  EXPECT_EQ(idle.slot.request_count, 0u);

  // Mode 102: the tumbet stops walking.
  Walker walking(M::kWalking);
  walking.controls = MobilityControls{0, -1, 0, 1, 0};
  ASSERT_TRUE(walking.step().has_value());
  EXPECT_EQ(walking.record.mode, M::kIdle);
  EXPECT_EQ(walking.controls, (MobilityControls{0, -1, 0, 0, 0}));
  EXPECT_EQ(request_kinds(walking.slot), (std::vector<std::uint32_t>{1, 10, 7, 8}));
}

TEST(Walking, OtherWalkingModesMoveNothing) {
  // The latches are still used up and the counters still run in these modes: up_hold goes from -5
  // to 0 because up is not held.
  for (M mode : {M::kGettingUp, M::kJumpWindUp, M::kJumpInAir, M::kJumpLanding, M::kFalling,
                 M::kLandedSliding, M::kFastFall, M::kFlyingAfterImpact}) {
    Walker w(mode);
    w.record.walk_left = 1;
    w.controls.down = 1;
    w.controls.up_hold = -5;
    ASSERT_TRUE(w.step(true).has_value()) << mode_code(mode);
    EXPECT_EQ(w.record.x, px(100));
    EXPECT_EQ(w.record.mode, mode);
    EXPECT_EQ(w.record.walk_left, 0);
    EXPECT_EQ(w.controls, (MobilityControls{0, 0, 0, 0, 0}));
    EXPECT_EQ(w.slot.request_count, 0u);
  }
}

TEST(Walking, JumpLockTurnsButDoesNotMove) {
  Walker w(M::kWalking);
  // The lock is read from the slot, not from the record. Turning still resets the phase, but x
  // stays and probe_ground keeps the 0 set by the constructor.
  w.slot.jump_lock = 1;
  w.record.facing = 1;
  w.record.walk_cycle = 0x8000;
  w.record.walk_left = 1;
  ASSERT_TRUE(w.step().has_value());
  EXPECT_EQ(w.record.facing, -1);
  EXPECT_EQ(w.record.walk_cycle, 0);
  EXPECT_EQ(w.record.x, px(100));
  EXPECT_EQ(w.record.mode, M::kWalking);
  EXPECT_EQ(w.record.probe_ground, 0);
}

TEST(Walking, Refusals) {
  // step_walking does not take mode 103, while step_mobility_controls accepts it, as the loop over
  // the codes below shows.
  Walker mode(M::kAiming);
  mode.controls.right = 1;
  mode.expect_refused("unsupported common-control mode 0x67");

  for (std::int32_t facing : {0, 5}) {
    Walker w(M::kIdle);
    w.record.facing = facing;
    w.controls.right = 1;
    w.expect_refused(facing == 0 ? "unsupported facing word 0x0" : "unsupported facing word 0x5");
  }

  Walker footprint(M::kIdle);
  footprint.context.view.footprint = std::unexpected(std::uint8_t{3});
  footprint.controls.right = 1;
  footprint.expect_refused("movement terrain footprint: 3");

  // The walking pose is missing, so starting to walk fails after the step was measured.
  Walker entry(M::kIdle);
  entry.slot.metadata.count = 0;
  entry.controls.right = 1;
  entry.expect_refused("movement metadata resource 0x25 is not supplied");

  Ledge fall;
  fall.slot.metadata.count = 0;
  fall.expect_refused("movement metadata resource 0x2e is not supplied", true);

  Walker stop(M::kWalking);
  // Stopping queues four requests and the 63 fillers leave room for fewer. None of the four may
  // stay in the slot after the refusal.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(stop.slot.append_request(12, 0, 0, 0));
  stop.controls.up = 1;
  stop.expect_refused("common-control entry service: movement request capacity exceeded");
}

TEST(Walking, MobilityControlsPerMode) {
  // The codes fall into three groups: 101 and 102 walk half a pixel to the left, 120 to 122 leave
  // the latches and counters alone, and the others count and clear without moving.
  for (std::uint32_t code = 101; code <= 126; ++code) {
    const M mode = static_cast<M>(code);
    Walker w(mode);
    w.controls = MobilityControls{2, -1, 1, 0, 0};
    w.record.walk_left = 1;
    const MatchActorSlot before = w.slot;
    const auto r = step_mobility_controls(w.record, w.controls, w.context, false);
    ASSERT_TRUE(r.has_value()) << code << ": " << r.error().message();
    EXPECT_FALSE(*r);
    if (code >= 120 && code <= 122) {
      EXPECT_EQ(w.controls, (MobilityControls{2, -1, 1, 0, 0})) << code;
      EXPECT_EQ(w.record.walk_left, 1) << code;
    } else {
      EXPECT_EQ(w.controls, (MobilityControls{1, 0, 0, 0, 0})) << code;
      EXPECT_EQ(w.record.walk_left, 0) << code;
    }
    // Only the standing modes walk (here to the left).
    EXPECT_EQ(w.record.x, code <= 102 ? px(100) - (0.5_fx).raw() : px(100)) << code;
    if (code >= 103 && code <= 122) {
      EXPECT_EQ(w.slot, before) << code;
    }
  }
  Walker reserved(M::kReserved127);
  const auto r = step_mobility_controls(reserved.record, reserved.controls, reserved.context, false);
  EXPECT_EQ(r.error().message(), "unsupported common-control mode 0x7f");
}

TEST(NormalMobility, WalksAndWritesTheSlotBack) {
  Walker w(M::kIdle);
  // This entry takes its latches from the slot; the Walker's own record and controls play no part.
  w.slot.controls.right = 1;
  const auto r = enter_normal_mobility(w.slot, w.view(), false);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_FALSE(*r);
  EXPECT_EQ(w.slot.movement.mode, M::kWalking);
  EXPECT_EQ(w.slot.movement.x, px(100) + (0.5_fx).raw());
  EXPECT_EQ(w.slot.controls.right, 0u);
  EXPECT_EQ(request_kinds(w.slot), (std::vector<std::uint32_t>{1, 2, 3, 7, 8}));
}

TEST(NormalMobility, ReportsAFallWithTheKeptLatches) {
  Ledge w;
  // Ledge prepares only record and controls, so both have to be copied into the slot before the
  // call.
  w.slot.movement = w.record;
  w.slot.controls = w.controls;
  // The blocked fall goes through although the last argument is false, because that argument is
  // the settle flag. The outcome matches a step with the commit flag: true is returned and the
  // latches are kept.
  w.slot.movement.fall_block = 1;
  const auto r = enter_normal_mobility(w.slot, w.view(), false);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_TRUE(*r);
  EXPECT_EQ(w.slot.movement.mode, M::kIdle);
  EXPECT_EQ(w.slot.controls.right, 1u);
}

TEST(NormalMobility, SettlingSendsATumbetInTheAirIntoTheFastFall) {
  for (M mode : {M::kToolFlagCleared, M::kJumpInAir, M::kFalling, M::kLandedSliding}) {
    Walker w(mode);
    w.slot.controls.right = 1;
    // Settling replaces the walk: the right latch is cleared, but x does not change.
    const auto r = enter_normal_mobility(w.slot, w.view(), true);
    ASSERT_TRUE(r.has_value()) << mode_code(mode) << ": " << r.error().message();
    EXPECT_EQ(w.slot.movement.mode, M::kFastFall);
    EXPECT_EQ(w.slot.movement.provider.current.sprite, kSpriteFastFall);
    EXPECT_EQ(w.slot.movement.x, px(100));
    EXPECT_EQ(w.slot.controls.right, 0u);
  }
  // Without the settle flag the fall goes on untouched.
  Walker w(M::kFalling);
  ASSERT_TRUE(enter_normal_mobility(w.slot, w.view(), false).has_value());
  EXPECT_EQ(w.slot.movement.mode, M::kFalling);
  EXPECT_EQ(w.slot.request_count, 0u);
}

TEST(NormalMobility, RefusalsLeaveTheSlotUnchanged) {
  Walker death(M::kDeath);
  MatchActorSlot before = death.slot;
  auto r = enter_normal_mobility(death.slot, death.view(), false);
  EXPECT_EQ(r.error().message(), "unavailable prepared movement profile: normal mobility common mode");
  EXPECT_EQ(death.slot, before);

  Walker settle(M::kFalling);
  settle.slot.metadata.count = 0;
  before = settle.slot;
  r = enter_normal_mobility(settle.slot, settle.view(), true);
  EXPECT_EQ(r.error(), PreparedMovementError::walking_service(PreparedServiceError::of_metadata(
                           MovementMetadataError::not_supplied(kSpriteFastFall))));
  EXPECT_EQ(settle.slot, before);

  Walker facing(M::kIdle);
  // The message is the same as the one from step_walking; the cause adds which layer refused.
  facing.slot.movement.facing = 0;
  facing.slot.controls.right = 1;
  before = facing.slot;
  r = enter_normal_mobility(facing.slot, facing.view(), false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().cause, PreparedMovementError::Cause::CommonControl);
  EXPECT_EQ(r.error().message(), "unsupported facing word 0x0");
  EXPECT_EQ(facing.slot, before);
}

}  // namespace
}  // namespace zk::sim::walking_test
