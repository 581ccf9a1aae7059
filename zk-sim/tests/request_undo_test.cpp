// A failed movement step leaves its slot's requests exactly as it found them: the entries below
// the count, the count, and the stale entries past the count that the step's appends overwrote.
// Every entry of these slots holds a value of its own, so that an entry put back wrongly, or not
// at all, shows in the comparison of the whole slot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/body_motion.h"
#include "zk/sim/movement_entry.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim::request_undo_test {
namespace {

using M = MovementMode;

using test::px;

// Gives every entry a value of its own and sets the count; the entries past the count are as a
// flush leaves them (not present, their words kept).
void fill_requests(MatchActorSlot& s, std::uint64_t count) {
  for (std::uint32_t i = 0; i < kSlotRequestLimit; ++i)
    s.requests[i] = ActorRequest{i < count ? 1u : 0u, 900 + i, i, 2 * i + 1, 3 * i + 7};
  s.request_count = count;
}

// A one-pixel tumbet standing at (100, 49) on a floor that fills rows 50 and below from column 0
// to column `floor_end` - 1 of a 200 by 100 terrain, with `sprites` in its movement metadata.
struct Stand {
  test::OwnedPlane terrain = test::blank_plane(200, 100);
  test::OwnedPlane foot = test::filled_plane(1, 1);
  MatchActorSlot slot;

  Stand(M mode, const std::vector<std::uint32_t>& sprites, int floor_end = 200) {
    slot = test::actor_with_sprites(1, 2, {});
    for (const std::uint32_t sprite : sprites)
      slot.metadata.entries[slot.metadata.count++] = MovementResource{sprite, 65536, 0, 1};
    for (int yy = 50; yy < 100; ++yy)
      for (int xx = 0; xx < floor_end; ++xx) terrain.set(xx, yy);
    slot.movement.mode = mode;
    slot.movement.x = px(100);
    slot.movement.y = px(49);
    slot.movement.probe_ground = 0;
  }
  MoverCollisionView view() const {
    MoverCollisionView v;
    v.terrain = terrain.view().plane;
    v.footprint = foot.view();
    v.x = slot.movement.x;
    v.y = slot.movement.y;
    return v;
  }
  MovementContext context() {
    MovementContext c;
    c.slot = &slot;
    c.view = view();
    c.capture(slot.movement);
    return c;
  }
};

struct TickCase {
  std::string name;
  M mode;
  std::vector<std::uint32_t> sprites;
  std::vector<std::uint32_t> inputs;
  std::function<void(MatchActorSlot&)> setup;
  bool broken_footprint;
  std::string message;
  // Whether the tick appends requests before it fails; shown by the same tick on a sound footprint
  // with every sprite supplied.
  bool appends;
};

TEST(RequestUndo, FailedTicksLeaveEveryRequestEntry) {
  const std::vector<std::uint32_t> all = {kSpriteWalking, kSpriteFalling, kSpriteJumpWindUp};
  const std::vector<TickCase> cases = {
      {"nothing journalled before the provider fails",
       M::kIdle,
       all,
       {kInputFaceLeft},
       [](MatchActorSlot& s) {
         s.movement.provider.current = ProviderEntry{0, kSpriteFalling, 65536, 1, 0};
       },
       false,
       "provider phase divisor is zero",
       false},
      {"the walking step starts the walk, then the transition into the fall fails",
       M::kIdle,
       {kSpriteWalking},
       {kInputWalkRight},
       [](MatchActorSlot& s) { s.movement.vx = 1; },
       false,
       "control reconciliation service: movement metadata resource 0x2e is not supplied",
       true},
      {"the transition returns to idle, then the ground probe fails",
       M::kFalling,
       all,
       {},
       [](MatchActorSlot&) {},
       true,
       "control reconciliation service: movement terrain footprint: 1",
       true},
      {"the jump input starts the wind-up, then the ground probe fails",
       M::kIdle,
       all,
       {kInputVerticalJump},
       [](MatchActorSlot& s) { s.movement.probe_ground = 1; },
       true,
       "control reconciliation service: movement terrain footprint: 1",
       true},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    Stand t(c.mode, c.sprites);
    c.setup(t.slot);
    fill_requests(t.slot, 3);
    {
      Stand sound(c.mode, all);
      c.setup(sound.slot);
      fill_requests(sound.slot, 3);
      if (c.appends) {
        ASSERT_TRUE(
            tick_tumbet_movement(sound.slot, sound.view(), c.inputs, nullptr, true, true).has_value());
        EXPECT_GT(sound.slot.request_count, 3u);
      }
    }
    const MatchActorSlot before = t.slot;
    MoverCollisionView view = t.view();
    if (c.broken_footprint) view.footprint = std::unexpected(std::uint8_t{1});
    const auto r = tick_tumbet_movement(t.slot, view, c.inputs, nullptr, true, true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(t.slot, before);
  }
}

// A tumbet at the last floor column whose next walk step leads into the air, its fall marked so
// that the step without the commit flag refuses the fall after it journalled the entry into it
// and the return to idle.
TEST(RequestUndo, RefusedWalkOffALedgeLeavesEveryRequestEntry) {
  Stand w(M::kWalking, {kSpriteWalking, kSpriteFalling}, 100);
  w.slot.movement.x = px(99);
  fill_requests(w.slot, 2);
  MovementRecord record = w.slot.movement;
  record.walk_anchor = px(99);
  record.walk_cycle = 0xC000;
  record.provider.current = ProviderEntry{1000, kSpriteWalking, 65536, 0, 1};
  record.fall_block = 1;
  // The hold counters run down before the step is refused, and are put back with it.
  MobilityControls controls{3, 2, 0, 0, 1};
  MovementContext context = w.context();

  {
    MatchActorSlot committed = w.slot;
    MovementContext c = context;
    c.slot = &committed;
    MovementRecord r = record;
    MobilityControls k = controls;
    ASSERT_TRUE(step_walking(r, k, c, true).value());
    EXPECT_EQ(committed.request_count, 11u);
  }
  const MatchActorSlot before = w.slot;
  const MovementRecord record_before = record;
  const MobilityControls controls_before = controls;
  const auto r = step_walking(record, controls, context, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "walking fall requires the complete 422160 continuation");
  EXPECT_EQ(w.slot, before);
  EXPECT_EQ(record, record_before);
  EXPECT_EQ(controls, controls_before);
}

TEST(RequestUndo, RefusedTurnLeavesTheRecordAndTheControls) {
  // A tumbet walking left that is turned right restarts its walk cycle at its position before the
  // step is measured; the footprint then fails the measurement.
  Stand w(M::kWalking, {kSpriteWalking});
  fill_requests(w.slot, 6);
  MovementRecord record = w.slot.movement;
  record.facing = -1;
  record.walk_anchor = px(104);
  record.walk_step = 3;
  record.walk_cycle = 0x34000;
  MobilityControls controls{4, 1, 0, 0, 1};
  MovementContext context = w.context();
  context.view.footprint = std::unexpected(std::uint8_t{3});
  const MatchActorSlot before = w.slot;
  const MovementRecord record_before = record;
  const MobilityControls controls_before = controls;
  const auto r = step_walking(record, controls, context, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "movement terrain footprint: 3");
  EXPECT_EQ(w.slot, before);
  EXPECT_EQ(record, record_before);
  EXPECT_EQ(controls, controls_before);
}

TEST(RequestUndo, RefusedStopOfTheWalkLeavesEveryRequestEntry) {
  Stand w(M::kWalking, {kSpriteWalking});
  fill_requests(w.slot, kSlotRequestLimit - 2);
  MovementRecord record = w.slot.movement;
  MobilityControls controls{2, 5, 0, 0, 0};
  MovementContext context = w.context();
  const MatchActorSlot before = w.slot;
  const auto r = step_walking(record, controls, context, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "common-control entry service: movement request capacity exceeded");
  EXPECT_EQ(w.slot, before);
  EXPECT_EQ(record, w.slot.movement);
  EXPECT_EQ(controls, (MobilityControls{2, 5, 0, 0, 0}));
}

TEST(RequestUndo, RefusedEntryLeavesEveryRequestEntry) {
  // The walking pose is missing: the entry has journalled the snapshot, the queue reset and the
  // sprite when it looks the pose up.
  Stand t(M::kIdle, {kSpriteFalling});
  fill_requests(t.slot, 5);
  MovementRecord record = t.slot.movement;
  MovementContext context = t.context();
  const MatchActorSlot before = t.slot;
  const auto r = enter_movement_mode(record, M::kWalking, 0, false, 0, context);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "movement metadata resource 0x25 is not supplied");
  EXPECT_EQ(t.slot, before);
  EXPECT_EQ(record, t.slot.movement);
}

TEST(RequestUndo, RefusedReturnToIdleLeavesEveryRequestEntry) {
  // Two entries are free: the snapshot and the idle commit fit, the mode commit does not.
  Stand t(M::kFalling, {kSpriteFalling});
  fill_requests(t.slot, kSlotRequestLimit - 2);
  MovementRecord record = t.slot.movement;
  MovementContext context = t.context();
  const MatchActorSlot before = t.slot;
  const auto r = advance_prepared_movement(context, record, M::kIdle);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "movement request capacity exceeded");
  EXPECT_EQ(t.slot, before);
  EXPECT_EQ(record, t.slot.movement);
}

TEST(RequestUndo, EntryThatFailsAfterAppendingIsTakenBack) {
  // The scripted entry journals one request and then finds no room for its second; it does not
  // take its own request back, so the step that called it must.
  Stand t(M::kFalling, {kSpriteFalling});
  test::ScriptedEntry entry;
  fill_requests(t.slot, kSlotRequestLimit - 1);
  MovementRecord record = t.slot.movement;
  MovementContext context = t.context();
  context.entry = &entry;
  const MatchActorSlot before = t.slot;
  const auto r = advance_prepared_movement(context, record, M::kFastFall);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "movement request capacity exceeded");
  EXPECT_EQ(t.slot, before);
  EXPECT_EQ(record, t.slot.movement);
}

TEST(RequestUndo, RefusedSkimLeavesEveryRequestEntry) {
  {
    // The skim sound is journalled, then the scripted entry journals one request and runs out
    // of room.
    Stand t(M::kFalling, {kSpriteFalling});
    test::ScriptedEntry entry;
    fill_requests(t.slot, kSlotRequestLimit - 2);
    MovementRecord record = t.slot.movement;
    MovementContext context = t.context();
    context.entry = &entry;
    const MatchActorSlot before = t.slot;
    const auto r = raise_impact_sound(ImpactSound::Skim, record, context);
    ASSERT_FALSE(r.has_value());
    ASSERT_EQ(entry.calls.size(), 1u);
    EXPECT_EQ(t.slot, before);
    EXPECT_EQ(record, t.slot.movement);
  }
  {
    // The flight after an impact needs its pose, which is missing.
    Stand t(M::kFalling, {kSpriteFalling});
    fill_requests(t.slot, 4);
    MovementRecord record = t.slot.movement;
    MovementContext context = t.context();
    const MatchActorSlot before = t.slot;
    const auto r = raise_impact_sound(ImpactSound::Skim, record, context);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(t.slot, before);
    EXPECT_EQ(record, t.slot.movement);
  }
}

}  // namespace
}  // namespace zk::sim::request_undo_test
