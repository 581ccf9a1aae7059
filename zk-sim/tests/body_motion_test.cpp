// The body motion of one tick: preconditions, sleeping, the sweep and its contacts, water, forces,
// rest, the rope swing's coefficient, and that every refusal leaves the slot as it was.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "sim_test_support.h"
#include "zk/sim/body_motion.h"
#include "zk/sim/launch.h"
#include "zk/sim/rope.h"
#include "zk/sim/sound_ids.h"

namespace zk::sim::body_motion_test {
namespace {

using test::blank_plane;
using test::filled_plane;
using test::OwnedPlane;
using test::ScriptedEntry;
using test::slot_bytes;

using test::px;

// A one-pixel body in an empty 64 x 64 world, no gravity and no wind. Its bounce and friction
// factors are 0, so that a contact leaves it where the sweep stopped it.
struct Motion {
  // The view in world points at the pixels of terrain and footprint, and world.entry at the entry
  // member. A copied Motion would still refer to the members of the first one, so tests build it
  // in place and pass it by reference.
  OwnedPlane terrain = blank_plane(64, 64);
  OwnedPlane footprint = filled_plane(1, 1);
  MatchActorSlot slot = new_actor_slot(2, 3, 100, px(10), px(10));
  ScriptedEntry entry;
  BodyMotionWorld world;
  BodyBinding binding;
  BodyContactValue contact;
  // A fixed seed. Its state is part of what a refused step must leave alone.
  EngineRandom random{12345};

  Motion() {
    world.overlap.view.terrain = terrain.view().plane;
    world.overlap.view.footprint = footprint.view();
    world.overlap.view.category_mask = 0xFFFFFFFFu;
    world.entry = &entry;
    binding.tick = 1;
    // The line is in whole pixels and far below the 64 rows, so a body stays dry unless a test
    // brings the line up.
    binding.waterline = 1000;
    // The byte in the slot and the one in the binding have to match, or the step is refused before
    // any motion.
    slot.context_byte = 7;
    binding.context = 7;
    MovementRecord& m = slot.movement;
    m.horizontal_scale = 0;
    m.vertical_scale = 0;
    m.tangent_scale = 0;
  }
  // The flight mode whose contacts stop the body (its response word is 0).
  void in_flight() {
    // The mode and the response word belong together: this mode is refused with the response of a
    // new slot, which is 1, and the starting mode is refused with a response of 0.
    slot.movement.mode = MovementMode::kJumpInAir;
    slot.movement.response = 0;
  }
  // Fills rows y0 up to but not including y1 over the full width. The world sees the new pixels at
  // once, because its view reads the same storage.
  void fill_rows(int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 64; ++x) terrain.set(x, y);
  }
  void fill_columns(int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < 64; ++y) terrain.set(x, y);
  }
  std::expected<BodyMotionOutcome, PreparedMovementError> run(bool force = true) {
    // With force false, a nonzero entry word or a body below the waterline is refused by the
    // preconditions. With force true, such a body goes on to the rope and water handling.
    return step_static_terrain_body(slot, world, contact, binding, random, force);
  }
  // Runs a step that must be refused and checks that nothing changed.
  std::string refused(bool force = true) {
    // The whole slot is compared as bytes, so a change in a field that no test names is noticed
    // too.
    const auto before = slot_bytes(slot);
    const std::uint32_t state = random.state;
    const auto result = run(force);
    // Fatal gtest assertions need a void function, so these checks only record a failure. A step
    // that was wrongly accepted returns an empty string, which then also fails the comparison with
    // the expected text.
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(slot_bytes(slot), before);
    EXPECT_EQ(random.state, state);
    return result ? std::string{} : result.error().message();
  }
};

TEST(SimBodyMotion, PreconditionTextsLeaveTheSlotUnchanged) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing and get
    // their Motion as an argument.
    void (*arrange)(Motion&);
    bool force;
    const char* text;
  };
  // Each entry breaks one precondition. Category 32 is the first value without a bit in the 32-bit
  // category mask, whose bits run from 0 to 31.
  const Case cases[] = {
      {"contact word", [](Motion& t) { t.contact.first = 1; }, true,
       "unavailable prepared movement profile: static terrain body"},
      {"contact category", [](Motion& t) { t.contact.category = 32; }, true,
       "unavailable prepared movement profile: static terrain body"},
      {"context byte", [](Motion& t) { t.binding.context = 8; }, true,
       "unavailable prepared movement profile: registry/entry context binding"},
      {"mode 127", [](Motion& t) { t.slot.movement.mode = MovementMode::kReserved127; }, true,
       "unsupported dry motion word +0x8c: 0x7f"},
      {"response in 118", [](Motion& t) { t.slot.movement.mode = MovementMode::kJumpInAir; }, true,
       "unsupported dry motion word +0x88: 0x1"},
      {"response elsewhere", [](Motion& t) { t.slot.movement.response = 0; }, true,
       "unsupported dry motion word +0x88: 0x0"},
      {"entry word", [](Motion& t) { t.slot.movement.entry_word = 5; }, false,
       "unsupported dry motion word +0x104: 0x5"},
      {"water state", [](Motion& t) { t.slot.movement.rest_words[0] = 1; }, false,
       "unsupported dry motion word +0xf8: 0x1"},
      {"wet body",
       [](Motion& t) {
         // The line is given in pixels and the position in 1/65,536 pixel, so y in the message
         // reads 31 * 65,536 = 2,031,616 beside a line of 30.
         t.binding.waterline = 30;
         t.slot.movement.y = px(31);
       },
       false, "unsupported wet motion profile: mask 0xe46200, Y 2031616, line 30"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that one broken precondition can't hide the next.
    Motion t;
    // With some speed the body would move if the check let it through, and the byte comparison
    // would show it.
    t.slot.movement.vy = px(1);
    c.arrange(t);
    EXPECT_EQ(t.refused(c.force), c.text) << c.name;
  }
}

TEST(SimBodyMotion, MotionFailuresLeaveTheSlotUnchanged) {
  {
    Motion t;
    // The magnitude of INT_MIN is one more than INT_MAX, so negating it doesn't fit the signed
    // word.
    t.slot.movement.vy = INT_MIN;
    EXPECT_EQ(t.refused(), "dry motion sweep: Motion displacement has no positive signed magnitude");
  }
  {
    Motion t;
    // Only 10 raw units are left before the limit, and one pixel adds 65,536.
    t.slot.movement.x = INT_MAX - 10;
    t.slot.movement.vx = px(1);
    EXPECT_EQ(t.refused(), "dry motion sweep: Motion position overflows its signed word");
  }
  {
    Motion t;
    t.world.overlap.view.footprint = std::unexpected(std::uint8_t{7});
    t.slot.movement.vy = px(1);
    EXPECT_EQ(t.refused(), "dry motion service: " + PreparedServiceError::terrain_footprint(7).message());
  }
  {
    // The landing response refuses a mode it has no answer for; the forces and the move before it
    // are taken back with it.
    Motion t;
    t.fill_rows(20, 64);
    t.binding.force_y = (0.5_fx).raw();
    t.slot.movement.mode = MovementMode::kDeath;
    // The fall from row 10 would end at row 25, so it meets the floor at row 20 and reaches the
    // landing response.
    t.slot.movement.vy = px(15);
    EXPECT_EQ(t.refused(), "movement contact: unsupported movement-contact mode 0x81");
  }
  {
    Motion t;
    // A radius of one raw unit makes the quotient far too large: 4 pixels are 262,144 raw units,
    // and dividing by 1/65,536 gives 2^34 in raw units, beyond 32 bits.
    t.slot.movement.spin_radius = 1;
    t.slot.movement.vx = px(4);
    EXPECT_EQ(t.refused(), "dry motion angular words: " +
                               FixedDivisionError{FixedDivisionError::Cause::QuotientOverflow}.message());
  }
  {
    Motion t;
    // A nonzero entry word marks a body attached to a rope, and this slot has no rope coefficient
    // to swing with.
    t.slot.movement.entry_word = 1;
    EXPECT_EQ(t.refused(),
              "dry motion service: unavailable prepared movement profile: attached coefficient C8");
  }
}

TEST(SimBodyMotion, InactiveHeldAndSleepingBodiesDoNotMove) {
  Motion t;
  t.slot.movement.body_active = 0;
  auto before = slot_bytes(t.slot);
  EXPECT_EQ(t.run().value(), (BodyMotionOutcome{false, BodyRestReason::Inactive, 0, 0, 0}));
  t.slot.movement.body_active = 1;
  // The earlier flag is put back before the next one is set, so each reason comes from one field
  // alone.
  t.slot.movement.body_held = 1;
  EXPECT_EQ(t.run().value(), (BodyMotionOutcome{false, BodyRestReason::Held, 0, 0, 0}));
  t.slot.movement.body_held = 0;
  // Despite its name, a wake word of 1 means that the body sleeps; a body that is moving has 0.
  t.slot.movement.wake = 1;
  // The bytes are taken again after the flags were changed, so the comparison covers the sleeping
  // step only.
  before = slot_bytes(t.slot);
  EXPECT_EQ(t.run().value(), (BodyMotionOutcome{false, BodyRestReason::Asleep, 0, 0, 0}));
  EXPECT_EQ(slot_bytes(t.slot), before);
}

TEST(SimBodyMotion, SleepingBodyInSlotThreeWakesEveryThirteenTicks) {
  Motion t;
  t.fill_rows(11, 64);  // ground right below the body
  t.binding.force_y = (0.25_fx).raw();
  // The slot number shifts the wake tick, so that bodies in different slots don't all wake
  // together. For slot 3, (tick + 3) % 13 is 0 at ticks 10 and 23 of the 30.
  t.binding.slot = 3;
  t.slot.movement.wake = 1;
  for (std::uint32_t tick = 0; tick < 30; ++tick) {
    t.binding.tick = tick;
    const auto outcome = t.run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->moved, (tick + 3) % 13 == 0) << tick;
    // A resting body with ground below keeps zero velocity and goes back to sleep.
    EXPECT_EQ(t.slot.movement.vy, 0);
    EXPECT_EQ(t.slot.movement.wake, 1);
  }
}

TEST(SimBodyMotion, RestingBodyWithoutGroundStartsToFall) {
  Motion t;
  t.binding.force_y = (0.25_fx).raw();
  const auto outcome = t.run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->moved);
  // The force is applied before the move, so the first step already falls by 0.25 pixel, 16,384
  // raw units.
  EXPECT_EQ(t.slot.movement.vy, (0.25_fx).raw());
  EXPECT_EQ(t.slot.movement.y, px(10) + (0.25_fx).raw());
  EXPECT_EQ(t.slot.movement.wake, 0);
  // This word shows that a force acted on the body. It stays set here because there is no ground
  // to clear it, which also keeps the body awake.
  EXPECT_EQ(t.slot.movement.rest_words[2], 1);
}

TEST(SimBodyMotion, MoveWithinOnePixelArrivesExactly) {
  Motion t;
  t.slot.movement.x = px(10) + 0x1000;
  t.slot.movement.vx = (0.5_fx).raw();
  const auto outcome = t.run();
  ASSERT_TRUE(outcome.has_value());
  // The reason reads Inactive for a body that has moved as well, so it means something only when
  // the first field is false.
  EXPECT_EQ(*outcome, (BodyMotionOutcome{true, BodyRestReason::Inactive, 0, 1, 0}));
  // The body goes from 10.0625 to 10.5625 and stays in pixel 10. The fraction has to survive
  // exactly, not be rounded to a pixel.
  EXPECT_EQ(t.slot.movement.x, px(10) + 0x1000 + (0.5_fx).raw());
}

TEST(SimBodyMotion, FallingBodyStopsOnTheLastSubPixelOfItsPixel) {
  Motion t;
  t.in_flight();
  t.fill_rows(20, 64);
  t.slot.movement.x = px(10) + 0x8000;
  t.slot.movement.vy = px(15);
  const auto outcome = t.run();
  ASSERT_TRUE(outcome.has_value());
  // The fall aims at row 25 and the floor begins at 20. The body keeps to row 19 at its largest
  // fraction, one raw unit above the floor, and its column fraction is not touched.
  EXPECT_EQ(t.slot.movement.y, px(19) + 0xFFFF);
  EXPECT_EQ(t.slot.movement.x, px(10) + 0x8000);
  EXPECT_EQ(t.slot.movement.vy, 0);
  EXPECT_EQ(outcome->contacts, 1);
  // The floor contact (edge 3) with ground below lands the jump.
  ASSERT_EQ(t.entry.calls.size(), 1u);
  EXPECT_EQ(t.entry.calls[0].target, MovementMode::kJumpLanding);
}

TEST(SimBodyMotion, BodyFlyingLeftIntoAWallStopsOnTheFirstSubPixel) {
  Motion t;
  t.in_flight();
  t.fill_columns(0, 13);
  t.slot.movement.x = px(20) + 0x8000;
  t.slot.movement.vx = -px(10);
  const auto outcome = t.run();
  ASSERT_TRUE(outcome.has_value());
  // The wall covers columns 0 to 12. Coming from the right, the nearest free position is the very
  // start of column 13, so the fraction here is 0 and not 0xFFFF.
  EXPECT_EQ(t.slot.movement.x, px(13));
  EXPECT_EQ(t.slot.movement.y, px(10));
  EXPECT_EQ(t.slot.movement.vx, 0);
  EXPECT_EQ(outcome->contacts, 1);
}

TEST(SimBodyMotion, DiagonalMoveReportsTheMinorAxisContact) {
  Motion t;
  t.in_flight();
  t.fill_rows(12, 64);
  t.slot.movement.x = px(10) + 0x8000;
  t.slot.movement.y = px(10) + 0x8000;
  // The move is longer in x, so the sweep goes column by column and derives the row. Column 15
  // begins 4.5 pixels on, at 4.5 / 8 of the move, where y is 10.5 + 3 * 0.5625 = 12.1875, inside
  // the floor. In column 14 y is still 11.8125, which is free.
  t.slot.movement.vx = px(8);
  t.slot.movement.vy = px(3);
  const auto outcome = t.run();
  ASSERT_TRUE(outcome.has_value());
  // The interpolated row reaches pixel 12 at column 15 (t = 36,864 of 65,536).
  EXPECT_EQ(t.slot.movement.x, px(15));
  // Only the row is taken back to the end of row 11; the column that was reached is kept.
  EXPECT_EQ(t.slot.movement.y, px(11) + 0xFFFF);
  EXPECT_EQ(*outcome, (BodyMotionOutcome{true, BodyRestReason::Inactive, 0, 2, 1}));
  // A floor (edge 3) contact: the jump lands.
  ASSERT_EQ(t.entry.calls.size(), 1u);
  EXPECT_EQ(t.entry.calls[0].target, MovementMode::kJumpLanding);
}

TEST(SimBodyMotion, MoveAcrossCoordinateZeroIsStillTested) {
  {
    // From the left: pixel -1 into the terrain of column 0.
    Motion t;
    t.in_flight();
    t.fill_columns(0, 1);
    // Position -0.5 belongs to pixel -1 and the target 0.25 to pixel 0. Rounding toward zero would
    // put both in pixel 0, and the move would look too short to need a test.
    t.slot.movement.x = -(0.5_fx).raw();
    t.slot.movement.vx = (0.75_fx).raw();
    ASSERT_TRUE(t.run().has_value());
    // One raw unit left of zero is the last position inside pixel -1.
    EXPECT_EQ(t.slot.movement.x, -1);
    EXPECT_EQ(t.slot.movement.vx, 0);
  }
  {
    // From above: row -1 onto the terrain of row 0.
    Motion t;
    t.in_flight();
    t.fill_rows(0, 1);
    t.slot.movement.y = -(0.5_fx).raw();
    t.slot.movement.vy = (0.75_fx).raw();
    const auto outcome = t.run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(t.slot.movement.y, -1);
    EXPECT_EQ(outcome->contacts, 1);
  }
}

TEST(SimBodyMotion, SkimmingBodyIsPutOnTheSurfaceAndFlies) {
  Motion t;
  t.binding.waterline = 30;
  t.slot.movement.y = px(31);
  t.slot.movement.vx = px(10);
  const auto outcome = t.run();
  ASSERT_TRUE(outcome.has_value());
  const MovementRecord& m = t.slot.movement;
  // Water drag multiplies by 52,428 / 65,536, just under 0.8, so 10 pixels per tick become 10 *
  // 52,428 = 524,280 raw units.
  EXPECT_EQ(m.vx, 524280);
  EXPECT_EQ(m.vy, 0);
  // The body is lifted from row 31 to the waterline, and the move that follows uses the speed left
  // after the drag.
  EXPECT_EQ(m.y, px(30));
  EXPECT_EQ(m.x, px(10) + 524280);
  EXPECT_EQ(m.rest_words[0], 0);
  EXPECT_EQ(m.mode, MovementMode::kFlyingAfterImpact);
  EXPECT_EQ(t.slot.requests[0], (ActorRequest{1, kRequestWaterSound, 2, kSoundSkim, 1}));
  ASSERT_EQ(t.entry.calls.size(), 1u);
  EXPECT_EQ(t.entry.calls[0].target, MovementMode::kFlyingAfterImpact);
  EXPECT_FALSE(t.entry.calls[0].voice_drawn);
}

TEST(SimBodyMotion, SkimInFlightOnlySoundsAndARefusedEntryIsTakenBack) {
  {
    Motion t;
    t.binding.waterline = 30;
    // The body is already in the mode that a skim would enter, so the mode isn't entered a second
    // time.
    t.slot.movement.mode = MovementMode::kFlyingAfterImpact;
    t.slot.movement.y = px(31);
    t.slot.movement.vx = -px(10);
    ASSERT_TRUE(t.run().has_value());
    EXPECT_EQ(t.slot.movement.vx, -524280);
    EXPECT_EQ(t.slot.requests[0], (ActorRequest{1, kRequestWaterSound, 2, kSoundSkim, 1}));
    EXPECT_EQ(t.slot.request_count, 1u);
    EXPECT_TRUE(t.entry.calls.empty());
  }
  {
    Motion t;
    t.binding.waterline = 30;
    t.slot.movement.y = px(31);
    t.slot.movement.vx = px(10);
    // The sound request and the drag come before the entry, so a refusal has to undo them as well.
    t.entry.refused = {MovementMode::kFlyingAfterImpact};
    EXPECT_EQ(t.refused(),
              "dry motion service: " + PreparedServiceError::unavailable_entry(101, 126).message());
  }
}

TEST(SimBodyMotion, SteeperEntryDoesNotSkimAndSplashes) {
  Motion t;
  t.binding.waterline = 30;
  t.binding.force_y = (0.25_fx).raw();
  t.slot.movement.y = px(31);
  t.slot.movement.vx = px(10);
  // Half a pixel of downward speed is enough to rule out the skim at the same sideways speed as
  // before.
  t.slot.movement.vy = (0.5_fx).raw();
  ASSERT_TRUE(t.run().has_value());
  const MovementRecord& m = t.slot.movement;
  EXPECT_EQ(m.vx, 524280);
  EXPECT_EQ(m.vy, 26214 + (0.25_fx).raw());  // drag, then the raw gravity; no force step
  // Marks the body as being in the water.
  EXPECT_EQ(m.rest_words[0], 1);
  EXPECT_EQ(m.mode, MovementMode::kIdle);
  // The last value grows with the speed left after drag and gravity: (524,280 + 26,214 + 16,384) /
  // 5 is 113,375 rounded down, and 32,768 more makes 146,143.
  EXPECT_EQ(t.slot.requests[0],
            (ActorRequest{1, kRequestWaterSound, 2, kSoundSplash, (524280u + 26214u + 16384u) / 5 + 32768u}));
  EXPECT_TRUE(t.entry.calls.empty());
}

TEST(SimBodyMotion, SkimWithAFullRequestListIsRefused) {
  Motion t;
  t.binding.waterline = 30;
  t.slot.movement.y = px(31);
  t.slot.movement.vx = px(10);
  // Takes up the whole request list, so the sound of the skim finds no room. The step fails then
  // instead of dropping the sound.
  for (std::uint64_t i = 0; i < kSlotRequestLimit; ++i) ASSERT_TRUE(t.slot.append_request(99, 0, 0, 0));
  EXPECT_EQ(t.refused(), "dry motion service: movement request capacity exceeded");
}

TEST(SimBodyMotion, ForceStepWithoutGravityLeavesTheVelocityUndamped) {
  // Either the force or the body's own factor is zero, so no gravity results in both cases. Had
  // the damping run, the speed scale of 0.5 would have cut 3 pixels per tick to 1.5.
  for (const auto& [force_y, factor] : {std::pair{0, 65536}, std::pair{65536, 0}}) {
    Motion t;
    t.binding.force_y = force_y;
    t.slot.movement.gravity_factor = factor;
    t.slot.movement.speed_scale = (0.5_fx).raw();
    t.slot.movement.vx = px(3);
    ASSERT_TRUE(t.run().has_value());
    EXPECT_EQ(t.slot.movement.vx, px(3));
    EXPECT_EQ(t.slot.movement.x, px(13));
  }
}

TEST(SimBodyMotion, ForceStepDampsAndPushesWithTheWind) {
  Motion t;
  t.fill_columns(12, 13);  // a wall right of the body blocks the wind
  t.binding.force_y = (1.0_fx).raw();
  t.binding.force_x = (1.0_fx).raw();
  t.slot.movement.percent_scale = (0.5_fx).raw();
  t.slot.movement.speed_scale = (0.5_fx).raw();
  BodyOverlapWorld& w = t.world.overlap;
  w.view.x = px(10);
  w.view.y = px(10);
  // Column 11 is free, so the wind adds 0.5 and the sum is damped by half: (2 + 0.5) / 2 = 1.25.
  // Gravity of 1.0 ends up as 0.5.
  const auto free_side = apply_body_forces(w, px(10), px(10), {px(2), 0, 0},
                                           {px(1), px(1), kFixedOne.raw(), (0.5_fx).raw(), (0.5_fx).raw()});
  EXPECT_EQ(free_side.value(), (BodyVelocity{(px(2) + (0.5_fx).raw()) / 2, (0.5_fx).raw(), 1}));
  // From column 11 the wall in 12 is next to the body. The wind is left out and only the damping
  // remains, 2 / 2 = 1, while gravity acts as before.
  const auto walled = apply_body_forces(w, px(11), px(10), {px(2), 0, 0},
                                        {px(1), px(1), kFixedOne.raw(), (0.5_fx).raw(), (0.5_fx).raw()});
  EXPECT_EQ(walled.value(), (BodyVelocity{px(1), (0.5_fx).raw(), 1}));
}

TEST(SimBodyMotion, VelocityIsClampedAfterTheMotion) {
  Motion t;
  t.slot.movement.vx = px(40);
  t.slot.movement.vy = -px(40);
  ASSERT_TRUE(t.run().has_value());
  // The limit of 32 pixels per tick applies to the speed that is kept. This tick still covered the
  // full 40, from 10 to 50 and from 10 to -30, and leaving the plane at the top is no contact.
  EXPECT_EQ(t.slot.movement.vx, px(32));
  EXPECT_EQ(t.slot.movement.vy, -px(32));
  EXPECT_EQ(t.slot.movement.x, px(50));
  EXPECT_EQ(t.slot.movement.y, -px(30));
}

TEST(SimBodyMotion, OverlapTestSkipsTerrainTheBodyAlreadyOverlaps) {
  Motion t;
  t.fill_rows(10, 64);
  BodyOverlapWorld& w = t.world.overlap;
  w.view.x = px(10);
  // The view holds the current position and the arguments the candidate. The answer depends on
  // both, since only an overlap that is new counts.
  w.view.y = px(5);
  EXPECT_EQ(test_body_overlap(w, px(10), px(12)).value().kind, BodyOverlap::Kind::Terrain);
  EXPECT_EQ(test_body_overlap(w, px(10), px(9)).value().kind, BodyOverlap::Kind::Free);
  w.view.y = px(11);  // inside the terrain: it no longer blocks
  EXPECT_EQ(test_body_overlap(w, px(10), px(12)).value().kind, BodyOverlap::Kind::Free);
  EXPECT_TRUE(w.cache.overlaps_terrain);
  // The terrain takes part only when its category is in the mover's mask.
  w.view.y = px(5);
  // With bit 4 missing from the mask the floor is ignored, although the body comes from free space
  // again.
  w.terrain_category = 4;
  w.view.category_mask = ~(1u << 4);
  EXPECT_EQ(test_body_overlap(w, px(10), px(12)).value().kind, BodyOverlap::Kind::Free);
  w.view.footprint = std::unexpected(std::uint8_t{3});
  EXPECT_EQ(test_body_overlap(w, px(10), px(12)).error(), PreparedServiceError::terrain_footprint(3));
}

TEST(SimBodyMotion, OverlapTestFindsANewlyTouchedBody) {
  Motion t;
  OwnedPlane other = filled_plane(2, 2);
  MoverBody body;
  body.footprint = other.view();
  body.x = px(20);
  body.y = px(10);
  body.active = true;
  body.category = 9;
  const MoverBody bodies[] = {body};
  BodyOverlapWorld& w = t.world.overlap;
  w.view.bodies = bodies;
  w.view.x = px(10);
  w.view.y = px(10);
  // The other body covers columns 20 and 21, so a candidate at 21 touches it, and the result
  // carries its index in the list. At 25 nothing is touched.
  EXPECT_EQ(test_body_overlap(w, px(21), px(10)).value(), (BodyOverlap{BodyOverlap::Kind::Body, 0}));
  EXPECT_EQ(test_body_overlap(w, px(25), px(10)).value().kind, BodyOverlap::Kind::Free);
  w.view.category_mask = ~(1u << 9);
  EXPECT_EQ(test_body_overlap(w, px(21), px(10)).value().kind, BodyOverlap::Kind::Free);
}

TEST(SimBodyMotion, RestStepSleepsOnlyWithQuietRestWords) {
  Motion t;
  t.fill_rows(11, 64);
  BodyOverlapWorld& w = t.world.overlap;
  // Ground below clears the third rest word. The other two are 0 as well, so the body falls asleep
  // with a wake word of 1.
  EXPECT_EQ(settle_body_rest(w, px(10), px(10), {0, 0, {0, 0, 1}, 0}).value(),
            (BodyRest{0, 0, {0, 0, 0}, 1}));
  // The third word is cleared again, but the first one is still set and keeps the body awake.
  EXPECT_EQ(settle_body_rest(w, px(10), px(10), {0, 0, {1, 0, 1}, 0}).value(),
            (BodyRest{0, 0, {1, 0, 0}, 0}));
  EXPECT_EQ(settle_body_rest(w, px(10), px(5), {0, 0, {0, 0, 1}, 0}).value(), (BodyRest{0, 0, {0, 0, 1}, 0}));
  // With no speed and quiet words the body sleeps even without ground, so it is the third word
  // that keeps a falling body awake.
  EXPECT_EQ(settle_body_rest(w, px(10), px(5), {0, 0, {0, 0, 0}, 0}).value(), (BodyRest{0, 0, {0, 0, 0}, 1}));
  // A single raw unit of speed is enough to stay awake.
  EXPECT_EQ(settle_body_rest(w, px(10), px(5), {1, 0, {0, 0, 0}, 0}).value(), (BodyRest{1, 0, {0, 0, 0}, 0}));
}

TEST(SimBodyMotion, WetBodyKeepsDraggingUnderWater) {
  Motion t;
  BodyOverlapWorld& w = t.world.overlap;
  // One pixel per tick of falling speed becomes 52,428 by the drag, and then the 100 of gravity is
  // added in full.
  const auto wet = step_wet_body(w, {px(10), px(31), px(10), px(1), 1, false}, kBodyWaterFlag, 30, 100);
  EXPECT_EQ(wet.value(), (WetBodyState{px(10), px(31), 524280, 52428 + 100, 1, false}));
  // Without the water flag the body counts as dry: its speed is kept and its water state goes back
  // to 0.
  const auto dry = step_wet_body(w, {px(10), px(31), px(10), px(1), 1, false}, 0, 30, 100);
  EXPECT_EQ(dry.value(), (WetBodyState{px(10), px(31), px(10), px(1), 0, false}));
  // A body exactly on the line is not under water yet.
  const auto above = step_wet_body(w, {px(10), px(30), px(10), px(1), 1, false}, kBodyWaterFlag, 30, 100);
  EXPECT_EQ(above.value(), (WetBodyState{px(10), px(30), px(10), px(1), 0, false}));
}

// Places the actor wherever the rope asks.
class FreePlacement final : public ConstraintPlacement {
 public:
  // It accepts any position without looking at the terrain, so the rope projection can't fail
  // because of a blocked place.
  bool place_actor(MatchActorSlot& slot, std::uint64_t, std::int32_t x, std::int32_t y) override {
    slot.movement.x = x;
    slot.movement.y = y;
    return true;
  }
};

TEST(SimBodyMotion, TumbetOnTheRopeSwingsWithTheCoefficient) {
  Motion t;
  auto slots = std::make_unique<ActorSlotArray>();
  slots->fill(vacant_actor_slot());
  (*slots)[4] = new_actor_slot(0, 4, 100, px(30), px(40));
  FreePlacement placement;
  // The rope is fixed at (30, 10) and the actor hangs 30 pixels straight below it. The projection
  // writes the attachment into the slot of the array, so the slot is copied to the fixture only
  // after this call.
  ASSERT_TRUE(project_onto_constraint(ConstraintContext{slots.get(), 4, &placement}, px(30), px(10)).value());
  MatchActorSlot& s = (*slots)[4];
  s.context_byte = 7;
  s.context.rope_coefficient_present = 1;
  // 65,208 / 65,536 is about 0.995, the share of the speed kept in each tick.
  s.context.rope_coefficient = 65208;
  s.movement.vx = -px(3);
  // A value other than zero, so that the check below shows the swing clearing it.
  s.movement.angular_velocity = 99;
  t.slot = s;
  t.slot.movement.horizontal_scale = 0;
  ASSERT_NE(t.slot.movement.entry_word, 0u);
  const auto outcome = t.run();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  EXPECT_EQ(*outcome, (BodyMotionOutcome{true, BodyRestReason::Inactive, 0, 1, 0}));
  const MovementRecord& m = t.slot.movement;
  EXPECT_LT(m.x, px(30));
  EXPECT_EQ(m.angular_velocity, 0);
  // The swing keeps the damped speed of (3 * 0.995) pixels per tick along the tangent.
  const std::int64_t speed2 = static_cast<std::int64_t>(m.vx) * m.vx + static_cast<std::int64_t>(m.vy) * m.vy;
  const std::int64_t damped = (static_cast<std::int64_t>(px(3)) * 65208) >> 16;
  // Compares squared speeds to avoid a root. The tolerance of 200 * damped allows the speed itself
  // to be off by about 100 raw units, or 0.0015 pixel, for rounding.
  EXPECT_NEAR(static_cast<double>(speed2), static_cast<double>(damped * damped), damped * 200.0);
  // A tumbet without a coefficient of exactly 1 present is refused.
  t.slot.context.rope_coefficient_present = 2;
  EXPECT_EQ(t.refused(),
            "dry motion service: unavailable prepared movement profile: attached coefficient C8");
}

TEST(SimBodyMotion, SpinFollowsTheRolledDistance) {
  Motion t;
  t.slot.movement.vx = px(4);
  ASSERT_TRUE(t.run().has_value());
  // The same spin function gives the expected values for a roll of 4 pixels with a radius of 16,
  // so the test checks that the step hands over the distance it moved and stores both results.
  const auto spin = rolling_spin_step(RollingBody{px(4), 0, (16.0_fx).raw(), 0, 0, 0});
  EXPECT_EQ(t.slot.movement.angular_velocity, spin.value().increment);
  EXPECT_EQ(t.slot.movement.angle, spin.value().angle);
}

}  // namespace
}  // namespace zk::sim::body_motion_test
