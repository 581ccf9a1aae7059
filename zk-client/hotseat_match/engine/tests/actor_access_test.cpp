// The terrain-bound actor slot operations: the checked slot words, world position bounds, moves that
// touch no new body (also through the rope's placement), staged recovery, the torch exit and the
// mobility tool switch. The world-object layer's holder registry is a double that lists every other
// actor as a 4 x 4 body; the weapon and resource services are recording doubles.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/rope.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {
namespace {

using namespace zk::sim;
using base::TextError;

using sim::test::px;
// Text returned for a slot number that names no usable actor. The tests get it both for vacant
// slots and for 48, so the message alone does not tell the two apart.
constexpr std::string_view kSlotText = "movement session: invalid match actor slot";

// The result of from_plane is dereferenced without a check, so width and height must give a plane
// that from_plane accepts. The plane starts blank, so body contacts in these tests come from the
// holder double unless a test sets pixels itself.
TerrainSource plane_source(std::uint16_t width, std::uint16_t height, bool roof = false) {
  const sim::test::OwnedPlane plane = sim::test::blank_plane(width, height);
  TerrainSource source = *TerrainSource::from_plane(plane.bytes, plane.layout);
  source.roof = roof;
  return source;
}

// Every other occupied actor is a 4 x 4 body in its own category; the querying actor is a 4 x 4 mask
// that sees tumbets (category 9).
class ActorHolders : public HolderConstraintBuilder {
 public:
  // One shape serves for all bodies and for the query mask. It is a member rather than a local
  // because the registry is built from views of it and is used after the build call has returned.
  sim::test::OwnedPlane shape = sim::test::filled_plane(4, 4);
  // When set, each build is still counted but returns this text instead of a registry, which lets
  // a test tell a refused lookup from a lookup that found nothing.
  std::optional<std::string> failure;
  std::size_t builds = 0;
  std::size_t bytes_seen = 0;

  // Builds the registry afresh from the slots passed in, so it follows positions that the
  // operation has already changed in them. The loop does not skip the querying slot: it is listed
  // as well, and self_identity is what marks it as the actor's own body.
  std::expected<ContactRegistry, TextError> build_holder_constraints(const ActorSlotArray& slots,
                                                                     const TerrainSource&,
                                                                     std::span<const std::uint8_t> bytes,
                                                                     std::uint64_t slot) override {
    ++builds;
    bytes_seen = bytes.size();
    if (failure) return std::unexpected(TextError(*failure));
    ContactRegistry r;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i].occupied()) continue;
      // The body's index is taken before the body is pushed, so it equals the place the body is
      // about to get: the third occupied slot is filed as 2. Swapping this with the next push
      // would make each index one too high. The & 31 keeps the category within 32 lists.
      r.categories[slots[i].movement.category & 31].push_back(static_cast<std::uint32_t>(r.bodies.size()));
      r.bodies.push_back(
          ContactBody{static_cast<std::uint32_t>(i), slots[i].movement.x, slots[i].movement.y, true});
      // Shapes run parallel to bodies, one push each per occupied slot, so both must be skipped or
      // added together.
      r.shapes.push_back(ContactShape::at(shape.view(), 0, 0));
    }
    r.query_mask = BodyMask::of(shape.view());
    r.self_identity = static_cast<std::uint32_t>(slot);
    // Only bit 9 is set, so a body filed under another category is in the registry but is not
    // looked for by the query.
    r.category_mask = 1u << 9;
    return r;
  }
};

// The binding points at members of the same World, which therefore must be declared before it and
// must not move afterwards: a moved World would still point at the terrain, log and holders of the
// old one.
struct World {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  SlotTerrainWordTable words{};
  TerrainSource terrain = plane_source(200, 100);
  TerrainChangeLog changes;
  ActorHolders holders;
  ActorTerrain binding{&terrain, &changes, nullptr, &holders};

  // Overwrites the whole slot, so fields set earlier are lost. The first two arguments count from
  // 1 and follow from the slot number with eight slots to a group: slot 3 gives 1 and 4, slot 9
  // gives 2 and 2. Positions are 16.16.
  MatchActorSlot& add(std::size_t n, std::int32_t x, std::int32_t y) {
    slots->edit(n) = new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1),
                                    static_cast<std::uint32_t>(n % 8 + 1), 100, x, y);
    return slots->edit(n);
  }
};

struct PositionCase {
  std::int32_t x;  // 16.16
  std::int32_t y;
  bool roof;
  bool accepted;
};

// Walks both sides of each edge on a 1920 x 696 terrain. The limit on x depends on y: at y = 0 the
// column 1913 is accepted, but one row above the terrain 1912 is the last one, and even 1912.5 is
// refused. Upwards, row -287 is accepted and -288 is not, while a roof refuses row -1 already.
TEST(EngineActorAccess, CheckedWorldPositionBounds) {
  const std::int32_t half = 32768;
  const std::int32_t quarter = 16384;
  // The lower edge treats fractions differently from whole rows. Row 703, seven below the height
  // of 696, is accepted as a whole number, yet 696.5 is refused although it lies higher; 695.5
  // still passes.
  const PositionCase cases[] = {
      {px(100) + half, px(10) + quarter, false, true},
      {px(1913), 0, false, true},
      {px(1912), px(-1), false, true},
      {px(1913), px(-1), false, false},
      {px(1912) + half, px(-1), false, false},
      {0, px(-287), false, true},
      {0, px(-288), false, false},
      {0, px(-1), true, false},
      {0, px(703), false, true},
      {0, px(704), false, false},
      {px(-1), px(10), false, false},
      {0, px(695) + half, false, true},
      {0, px(696) + half, false, false},
  };
  const TerrainSource open = plane_source(1920, 696);
  const TerrainSource roofed = plane_source(1920, 696, true);
  for (const PositionCase& c : cases) {
    const auto r = checked_world_position(c.roof ? roofed : open, c.x, c.y);
    EXPECT_EQ(r.has_value(), c.accepted) << c.x << ", " << c.y << (c.roof ? " roofed" : "");
    if (r) {
      // An accepted position comes back unchanged, fraction included: 100.5 stays 100.5 and is not
      // rounded to a pixel.
      EXPECT_EQ(*r, (FixedPair{c.x, c.y}));
    }
  }
}

// Each slot word gets its own value, so a selector that reaches the wrong word shows up as a wrong
// number. Selector 0 is the entry word, 1 to 4 the tool words, 5 and 6 the velocity, 7 the phase
// coupling; 8 and 9 read the entry word again.
TEST(EngineActorAccess, SelectorsReachTheSlotWords) {
  World w;
  MatchActorSlot& s = w.add(3, px(10), px(10));
  s.movement.entry_word = 11;
  s.tool_words = {21, 22, 23, 24};
  s.movement.vx = -5;
  s.movement.vy = 6;
  s.phase_coupling = 7;
  // The first member decides whether the access may write: 0 is read-only and 1 is writable. The
  // last one is the slot number.
  const SlotConstraintAccess read{0, w.slots.get(), &w.terrain, 3};
  // Signed words are returned as their 32-bit pattern, so a velocity of -5 reads as 4294967291.
  const std::uint32_t expected[] = {11, 21, 22, 23, 24, static_cast<std::uint32_t>(-5), 6, 7, 11, 11};
  for (std::uint32_t selector = 0; selector < 10; ++selector)
    EXPECT_EQ(actor_slot_field(read, selector).value(), expected[selector]) << selector;

  const SlotConstraintAccess write{1, w.slots.get(), &w.terrain, 3};
  ASSERT_TRUE(set_actor_slot_field(write, 6, static_cast<std::uint32_t>(-9)).has_value());
  ASSERT_TRUE(set_actor_slot_field(write, 2, 99).has_value());
  // A selector beyond the named words falls back to the entry word for writes too: 12 writes the
  // same word as 0.
  ASSERT_TRUE(set_actor_slot_field(write, 12, 5).has_value());
  EXPECT_EQ((*w.slots)[3].movement.vy, -9);
  EXPECT_EQ((*w.slots)[3].tool_words[1], 99u);
  EXPECT_EQ((*w.slots)[3].movement.entry_word, 5u);
}

// Fixes the order of the checks. With a read-only access the occupied slot 3, the vacant slot 4
// and the number 48 all give the read-only text; only with a writable access does the slot text
// appear.
TEST(EngineActorAccess, ReadOnlyAndUnusableSlots) {
  World w;
  w.add(3, px(10), px(10)).movement.entry_value = 4;
  const MatchActorSlot before = (*w.slots)[3];
  const std::string readonly = "The readonly constraint getter cannot mutate prepared state.";
  // A write through a read-only access is refused before the slot is even looked at.
  for (const std::uint64_t slot : {3ull, 4ull, 48ull}) {
    const SlotConstraintAccess read{0, w.slots.get(), &w.terrain, slot};
    EXPECT_EQ(set_actor_slot_field(read, 1, 1).error().message(), readonly) << slot;
    EXPECT_EQ(clear_slot_motion_latch(read).error().message(), readonly) << slot;
  }
  EXPECT_EQ((*w.slots)[3], before);
  // Reading needs a usable slot just as writing does, so the getter is refused here as well.
  for (const std::uint64_t slot : {4ull, 48ull}) {
    const SlotConstraintAccess access{1, w.slots.get(), &w.terrain, slot};
    EXPECT_EQ(actor_slot_field(access, 0).error().message(), kSlotText);
    EXPECT_EQ(set_actor_slot_field(access, 0, 1).error().message(), kSlotText);
    EXPECT_EQ(clear_slot_motion_latch(access).error().message(), kSlotText);
  }
  // On a usable slot and with write access the latch, which is the entry value, goes from 4 to 0.
  ASSERT_TRUE(clear_slot_motion_latch(SlotConstraintAccess{1, w.slots.get(), &w.terrain, 3}).has_value());
  EXPECT_EQ((*w.slots)[3].movement.entry_value, 0u);
}

// Both operations act only while the entry word is nonzero. Unbinding then clears the entry word
// and entry value; releasing does the same and also stores the given owner word in context_flag.
TEST(EngineActorAccess, UnbindAndReleaseTheToolBinding) {
  World w;
  MatchActorSlot& bound = w.add(1, 0, 0);
  bound.movement.entry_word = 1;
  bound.movement.entry_value = 1;
  MatchActorSlot& free = w.add(2, 0, 0);
  // An entry value without an entry word: the latch is set but there is no binding, the state in
  // which neither operation may touch the slot.
  free.movement.entry_value = 3;
  free.movement.context_flag = 8;
  ASSERT_TRUE(unbind_slot_tool(*w.slots, 1).has_value());
  EXPECT_EQ((*w.slots)[1].movement.entry_word, 0u);
  EXPECT_EQ((*w.slots)[1].movement.entry_value, 0u);
  // An unbound slot keeps its latch.
  ASSERT_TRUE(unbind_slot_tool(*w.slots, 2).has_value());
  EXPECT_EQ((*w.slots)[2].movement.entry_value, 3u);
  EXPECT_EQ(unbind_slot_tool(*w.slots, 5).error().message(), kSlotText);

  // Releasing an unbound slot changes nothing, not even the owner word.
  ASSERT_TRUE(release_slot_tool_binding(*w.slots, 2, 77).has_value());
  EXPECT_EQ((*w.slots)[2].movement.context_flag, 8);
  // The same slot and the same call as above, now with a binding, so the entry word alone accounts
  // for the different result.
  w.slots->edit(2).movement.entry_word = 9;
  ASSERT_TRUE(release_slot_tool_binding(*w.slots, 2, 77).has_value());
  EXPECT_EQ((*w.slots)[2].movement.context_flag, 77);
  EXPECT_EQ((*w.slots)[2].movement.entry_word, 0u);
  EXPECT_EQ((*w.slots)[2].movement.entry_value, 0u);
  EXPECT_EQ(release_slot_tool_binding(*w.slots, 48, 1).error().message(), kSlotText);
}

// The move has three outcomes that a caller must keep apart: true when the actor moved, false when
// a body is in the way, and an error when the lookup or the slot is refused. Only the first one
// writes to the slot or its words.
TEST(EngineActorAccess, MoveOnlyWhereNoNewBodyIsTouched) {
  World w;
  w.add(0, px(10), px(10));
  w.add(1, px(30), px(10));
  // A stale displacement that a successful move must clear and a blocked move must keep.
  w.words[0].pending_displacement = 5;
  const auto free = apply_terrain_change_to_slot(*w.slots, w.words, w.binding, 0, px(20), px(12));
  ASSERT_TRUE(free.has_value()) << free.error().message();
  EXPECT_TRUE(*free);
  EXPECT_EQ((*w.slots)[0].movement.x, px(20));
  EXPECT_EQ((*w.slots)[0].movement.y, px(12));
  EXPECT_EQ(w.words[0].pending_displacement, 0);
  // The holder lookup gets the bytes of the whole terrain plane, not a part around the target.
  EXPECT_EQ(w.holders.bytes_seen, w.terrain.plane().size());

  // Onto the other actor: not moved, nothing written.
  w.words[0].pending_displacement = 5;
  const MatchActorSlot before = (*w.slots)[0];
  // The actor would cover columns 28 to 31 and the other body covers 30 to 33, both from row 10,
  // so they overlap by two columns.
  const auto blocked = apply_terrain_change_to_slot(*w.slots, w.words, w.binding, 0, px(28), px(10));
  ASSERT_TRUE(blocked.has_value());
  EXPECT_FALSE(*blocked);
  EXPECT_EQ((*w.slots)[0], before);
  EXPECT_EQ(w.words[0].pending_displacement, 5);

  // The holder's text comes through unchanged, and the target is free of bodies, so the failure
  // cannot be mistaken for a blocked move.
  w.holders.failure = "holder registry refused";
  EXPECT_EQ(apply_terrain_change_to_slot(*w.slots, w.words, w.binding, 0, px(20), px(20)).error().message(),
            "holder registry refused");
  EXPECT_EQ((*w.slots)[0], before);
  w.holders.failure.reset();
  EXPECT_EQ(apply_terrain_change_to_slot(*w.slots, w.words, w.binding, 7, px(20), px(20)).error().message(),
            kSlotText);
}

// The contact query tests a position without moving the actor. At 29 it covers columns 29 to 32
// and meets the body that starts at 30; at 50 it is clear. Slot 48 gets a text of its own here
// instead of the usual slot text.
TEST(EngineActorAccess, TerrainToolContactsAndPixels) {
  World w;
  w.add(0, px(10), px(10));
  w.add(1, px(30), px(10));
  EXPECT_TRUE(terrain_tool_body_contacts(*w.slots, w.binding, 0, px(29), px(11)).value());
  EXPECT_FALSE(terrain_tool_body_contacts(*w.slots, w.binding, 0, px(50), px(11)).value());
  EXPECT_EQ(terrain_tool_body_contacts(*w.slots, w.binding, 48, 0, 0).error().message(),
            "A terrain-tool principal requires a physical actor identity.");

  sim::test::OwnedPlane solid = sim::test::blank_plane(200, 100);
  solid.set(5, 6);
  ASSERT_TRUE(w.terrain.replace_plane(solid.bytes).has_value());
  EXPECT_TRUE(changed_terrain_pixel(w.binding, 5, 6).value());
  // A coordinate outside the plane reads as empty and is not an error.
  EXPECT_FALSE(changed_terrain_pixel(w.binding, -1, 6).value());
  // Staged bytes take the place of the terrain's own plane. The pixel at 5, 6 is solid in the
  // terrain but zero in the staged bytes, so the staged read is false; without staged bytes the
  // same read falls back to the terrain and is true.
  std::vector<std::uint8_t> staged(w.terrain.plane().size(), 0);
  EXPECT_FALSE(staged_terrain_pixel(w.terrain, std::span<const std::uint8_t>(staged), 5, 6).value());
  EXPECT_TRUE(staged_terrain_pixel(w.terrain, std::nullopt, 5, 6).value());
  // The staged bytes must have exactly the length of the plane. One byte less is refused, even
  // though the pixel asked for was readable a moment ago.
  staged.pop_back();
  EXPECT_EQ(staged_terrain_pixel(w.terrain, std::span<const std::uint8_t>(staged), 5, 6).error().message(),
            "mask storage has " + std::to_string(staged.size()) + " bytes; expected " +
                std::to_string(w.terrain.plane().size()));
}

// The rope step reports a failed lookup only as false, the same as a blocked placement. The cause
// is kept in the TerrainPlacement, so a caller has to look at failure() or pass the result through
// settle() to learn of it.
TEST(EngineActorAccess, RopeReachesTheTerrainPlacement) {
  World w;
  w.add(0, px(40), px(60));
  w.add(1, px(40), px(20));
  TerrainPlacement placement((*w.slots).slots(), w.words, w.binding);
  ActorSlotArray& block = w.slots->edit_all();
  const ConstraintContext rope{&block, 0, &placement, ConstraintMode::kLive};
  // The free end lies 40 pixels below the anchor: where the actor stands, touching nothing new.
  const auto attached = project_onto_constraint(rope, px(40), px(20) - px(20));
  ASSERT_TRUE(attached.has_value()) << attached.error().message();
  EXPECT_TRUE(*attached);
  EXPECT_FALSE(placement.failure().has_value());
  EXPECT_NE(block[0].movement.entry_word, 0u);
  // Shows that the rope reached the body lookup through the placement and did not attach without
  // asking.
  EXPECT_GT(w.holders.builds, 0u);

  // A rope whose end lies on the other actor is refused and leaves the actor as it was.
  w.add(2, px(100), px(60));
  w.add(3, px(100), px(30));
  TerrainPlacement second((*w.slots).slots(), w.words, w.binding);
  ActorSlotArray& again = w.slots->edit_all();
  const MatchActorSlot before = again[2];
  const ConstraintContext blocked{&again, 2, &second, ConstraintMode::kLive};
  // Anchor above the other actor; the rope shortening pulls the actor onto it.
  const auto refused = adjust_constraint_length(blocked, px(20));
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(*refused);
  EXPECT_EQ(again[2], before);

  // A failing holder registry ends the rope step with its text.
  w.holders.failure = "holder registry refused";
  TerrainPlacement failing((*w.slots).slots(), w.words, w.binding);
  ActorSlotArray& third = w.slots->edit_all();
  // The first step above left this actor attached, so its entry word is cleared to start the
  // failing step from an unbound actor.
  third[0].movement.entry_word = 0;
  const ConstraintContext failing_rope{&third, 0, &failing, ConstraintMode::kLive};
  const auto failed = project_onto_constraint(failing_rope, px(40), px(0));
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(*failed);
  ASSERT_TRUE(failing.failure().has_value());
  // The stored failure wins over the result passed in: false goes in and the holder's error comes
  // out.
  const auto settled = failing.settle(std::expected<bool, TextError>(false));
  EXPECT_EQ(settled.error().message(), "holder registry refused");
}

// A staged terrain with the world's layout, and a recovery over it.
struct Recovery {
  World w;
  TerrainStagingState state{};
  TerrainSource staged = plane_source(200, 100);
  sim::test::OwnedPlane footprint = sim::test::filled_plane(4, 4);
  StagedRecovery r;
  Recovery() {
    w.add(4, px(50), px(20));
    r = StagedRecovery{w.slots.get(), &w.words, &state, &staged, staged.row_extent(), {}};
    r.view.footprint = footprint.view();
  }
};

// Two 32-bit stamps in one word, here 2 in the upper half and 1 in the lower. The recovery runs
// only when the halves differ.
constexpr std::uint64_t kDifferentStamps = (std::uint64_t{2} << 32) | 1;
constexpr std::uint64_t kEqualStamps = (std::uint64_t{5} << 32) | 5;

TEST(EngineActorAccess, RecoveryNeedsDifferentStampHalves) {
  Recovery t;
  // The actor is bound, so a recovery that ran by mistake would not just mark it but could also
  // change its slot.
  t.w.slots->edit(4).movement.entry_word = 1;
  const MatchActorSlot before = (*t.w.slots)[4];
  ASSERT_TRUE(recover_actor_on_staged_terrain(t.r, 4, kEqualStamps, true).has_value());
  EXPECT_EQ(t.state, TerrainStagingState{});
  EXPECT_EQ((*t.w.slots)[4], before);
  EXPECT_EQ(t.w.words[4].recovery_mark, 0u);
  // Differing stamps are not enough: while the staging state is blocking, the recovery does not
  // start.
  t.state.blocking = 1;
  ASSERT_TRUE(recover_actor_on_staged_terrain(t.r, 4, kDifferentStamps, true).has_value());
  EXPECT_EQ(t.state.recovery_started, 0);
}

// Without a binding there is nothing to rerun, so the slot stays equal to its copy and only the
// staging state and the recovery mark record that the actor was handled.
TEST(EngineActorAccess, RecoveryOfAnUnboundActorOnlyMarksIt) {
  Recovery t;
  const MatchActorSlot before = (*t.w.slots)[4];
  ASSERT_TRUE(recover_actor_on_staged_terrain(t.r, 4, kDifferentStamps, true).has_value());
  EXPECT_EQ(t.state, (TerrainStagingState{0, 1, {1, 1}}));
  EXPECT_EQ(t.w.words[4].recovery_mark, 1u);
  EXPECT_EQ((*t.w.slots)[4], before);
  // The recovery runs once per action.
  t.w.words[4].recovery_mark = 0;
  ASSERT_TRUE(recover_actor_on_staged_terrain(t.r, 4, kDifferentStamps, false).has_value());
  EXPECT_EQ(t.w.words[4].recovery_mark, 0u);
}

// A bound actor is switched to the fast fall, and the requests of that switch stay queued in the
// slot: the recovery has no journal to flush them to.
TEST(EngineActorAccess, RecoveryRerunsTheBoundActorInTheFastFall) {
  Recovery t;
  MatchActorSlot& s = t.w.slots->edit(4);
  s.movement.entry_word = 1;
  s.metadata.count = 1;
  s.metadata.entries[0] = MovementResource{23, 65536, 1, 8};
  const auto r = recover_actor_on_staged_terrain(t.r, 4, kDifferentStamps, false);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ((*t.w.slots)[4].movement.mode, MovementMode::kFastFall);
  EXPECT_GT((*t.w.slots)[4].request_count, 0u);
  EXPECT_EQ(t.state, (TerrainStagingState{0, 1, {0, 0}}));
  EXPECT_EQ(t.w.words[4].recovery_mark, 1u);
}

// Each case breaks one precondition and then compares slot, words and staging state, so no mark or
// started flag may be written before the checks have passed.
TEST(EngineActorAccess, RefusedRecoveryLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    bool staged;
    std::int64_t length_delta;
    std::uint64_t slot;
    std::string text;
  };
  // The expected length is the row extent of a 200 x 100 plane, computed from an identical plane
  // so that the text follows the layout.
  const std::string length_text = "mask storage has " +
                                  std::to_string(plane_source(200, 100).row_extent() - 1) +
                                  " bytes; expected " + std::to_string(plane_source(200, 100).row_extent());
  const Case cases[] = {
      {"no staged terrain", false, 0, 4, std::string(kStagedRecoveryUnavailable)},
      {"wrong staged length", true, -1, 4, length_text},
      {"vacant slot", true, 0, 9, std::string(kSlotText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recovery t;
    // Binding the actor makes the comparison below mean something, since the recovery rewrites the
    // slot of a bound actor.
    t.w.slots->edit(4).movement.entry_word = 1;
    if (!c.staged) t.r.staged = nullptr;
    // The length is unsigned and the delta may be -1, so the sum is done in signed arithmetic and
    // converted back.
    t.r.staged_length =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(t.r.staged_length) + c.length_delta);
    const MatchActorSlot before = (*t.w.slots)[c.slot];
    const auto r = recover_actor_on_staged_terrain(t.r, c.slot, kDifferentStamps, true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.text);
    EXPECT_EQ((*t.w.slots)[c.slot], before);
    EXPECT_EQ(t.w.words, SlotTerrainWordTable{});
    EXPECT_EQ(t.state, TerrainStagingState{});
  }
}

// The weapon code's exit descriptor and the match sprite table.
class RecordingExitServices : public ExitServices {
 public:
  // Selects the outcome of the aiming step: 1 has a prepared resource, 3 is a known kind without
  // one, and an empty value means that there is no descriptor at all.
  std::optional<std::uint32_t> aiming_kind = 1;
  std::vector<std::string> lookups;
  std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t) const override { return aiming_kind; }
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                              std::int32_t phase) override {
    // Recorded as sprite@phase, so a test can check that the saved phase was passed on and not
    // just the sprite.
    lookups.push_back(std::to_string(sprite) + "@" + std::to_string(phase));
    return ProviderEntry{phase, sprite, 65536, 0, 4};
  }
};

// An actor in the exit mode with a pending exit word of 7 and a saved phase of 1234. Both values
// are easy to recognise: 7 shows whether the word was cleared, and 1234 must turn up in the sprite
// lookup.
struct Exit {
  World w;
  EngineInventory inventory{};
  CommonRegistry registry{};
  RecordingExitServices services;
  ExitContext c;
  Exit() {
    w.add(0, px(20), px(10)).movement.mode = MovementMode::kToolExit;
    w.words[0].exit_word = 7;
    inventory.tools[0].saved_phase = 1234;
    c = ExitContext{w.slots.get(), &w.words, w.binding, &inventory, &registry, &services};
  }
};

TEST(EngineActorAccess, ExitOutsideModeThirteenChangesNothing) {
  Exit t;
  t.w.slots->edit(0).movement.mode = MovementMode::kToolRopeReentry;
  const MatchActorSlot before = (*t.w.slots)[0];
  ASSERT_TRUE(finish_slot_exit_mode(t.c, 0).has_value());
  EXPECT_EQ((*t.w.slots)[0], before);
  EXPECT_EQ(t.w.words[0].exit_word, 7u);
  // The mode is checked before the registry: outside the exit mode a missing registry does no
  // harm, whereas in the exit mode it is an error.
  t.c.registry = nullptr;
  ASSERT_TRUE(finish_slot_exit_mode(t.c, 0).has_value());
}

// With no body below, the actor keeps its mode, position and sprite. The exit word is dropped
// without setting exit_completed, which sets this outcome apart from a settled exit.
TEST(EngineActorAccess, ExitWithNothingBelowOnlyClearsTheExitWord) {
  Exit t;
  const MatchActorSlot before = (*t.w.slots)[0];
  ASSERT_TRUE(finish_slot_exit_mode(t.c, 0).has_value());
  EXPECT_EQ((*t.w.slots)[0], before);
  EXPECT_EQ(t.w.words[0], (SlotTerrainWords{0, 0, 0, 0}));
  EXPECT_TRUE(t.services.lookups.empty());
}

// The exit first probes 6 pixels down: from row 10 the actor would cover 16 to 19 and meet the
// body at 18. It then sinks pixel by pixel while the next row is free. Row 14 is the last one,
// since at 15 it would cover 15 to 18.
TEST(EngineActorAccess, ExitSettlesOntoTheBodyBelowAndAims) {
  Exit t;
  t.w.add(1, px(20), px(18));
  const auto r = finish_slot_exit_mode(t.c, 0);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const MatchActorSlot& s = (*t.w.slots)[0];
  // Rows 14 to 17 still clear the body at row 18.
  EXPECT_EQ(s.movement.y, px(14));
  EXPECT_EQ(s.movement.x, px(20));
  EXPECT_EQ(t.services.lookups, (std::vector<std::string>{"144@1234"}));
  EXPECT_EQ(s.movement.provider.current.sprite, 144u);
  ASSERT_GE(s.request_count, 1u);
  // The queue reset has to come first, ahead of the requests of the new aiming sprite. The
  // requests are still in the slot, as the exit does not flush them.
  EXPECT_EQ(s.requests[0].kind, kRequestQueueReset);
  EXPECT_EQ(t.w.words[0].exit_word, 0u);
  EXPECT_EQ(t.w.words[0].exit_completed, 1u);
}

TEST(EngineActorAccess, RefusedExitLeavesTheSlotAndItsWordsAsTheyWere) {
  struct Case {
    std::optional<std::uint32_t> kind;
    std::string text;
  };
  const Case cases[] = {
      {3u, "The selected exit descriptor has no prepared aiming resource."},
      {std::nullopt, "The current exit descriptor is unavailable."},
  };
  for (const Case& c : cases) {
    Exit t;
    // The body below is needed to get as far as the aiming step, because an exit with nothing
    // below ends before it. The refused actor must be back at row 10, not at the settled row 14.
    t.w.add(1, px(20), px(18));
    t.services.aiming_kind = c.kind;
    const MatchActorSlot before = (*t.w.slots)[0];
    const SlotTerrainWordTable words = t.w.words;
    const auto r = finish_slot_exit_mode(t.c, 0);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.text);
    EXPECT_EQ((*t.w.slots)[0], before);
    EXPECT_EQ(t.w.words, words);
  }
  Exit t;
  t.c.registry = nullptr;
  EXPECT_EQ(finish_slot_exit_mode(t.c, 0).error().message(),
            "The Torch exit requires its current physical registry.");
  EXPECT_EQ(t.w.words[0].exit_word, 7u);
  // The registry is still missing here, yet the slot texts appear, so the slot number and its
  // occupancy are checked before the registry.
  EXPECT_EQ(finish_slot_exit_mode(t.c, 48).error().message(), "The exit has no physical tumbet identity.");
  EXPECT_EQ(finish_slot_exit_mode(t.c, 5).error().message(), kSlotText);
}

TEST(EngineActorAccess, ExitSettlingStopsAtTheWorldsLowerBound) {
  Exit t;
  // A body that the actor already touches 6 pixels below keeps reporting a contact from the
  // start, but none at the next pixel: the settling runs on until the world's bound stops it.
  class AlwaysBelow : public HolderConstraintBuilder {
   public:
    sim::test::OwnedPlane shape = sim::test::filled_plane(4, 4);
    std::expected<ContactRegistry, TextError> build_holder_constraints(const ActorSlotArray& slots,
                                                                       const TerrainSource&,
                                                                       std::span<const std::uint8_t>,
                                                                       std::uint64_t slot) override {
      ContactRegistry r;
      // The body is placed relative to the position in the slots passed in, so it sinks along with
      // the actor and stays out of reach of each one-pixel step.
      const MovementRecord& m = slots[slot].movement;
      // A body exactly 6 pixels below the actor's stored position: touched only by the 6-pixel probe.
      r.bodies.push_back(ContactBody{99, m.x, m.y + px(6) + px(3), true});
      r.shapes.push_back(ContactShape::at(shape.view(), 0, 0));
      r.categories[9].push_back(0u);
      r.query_mask = BodyMask::of(shape.view());
      r.self_identity = static_cast<std::uint32_t>(slot);
      r.category_mask = 1u << 9;
      return r;
    }
  } below;
  t.c.terrain.holders = &below;
  // Reaching the bound ends the settling normally. The refused position below the last accepted
  // row is not passed on as an error.
  const auto r = finish_slot_exit_mode(t.c, 0);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  // The terrain is 100 pixels high: 107 is the lowest accepted whole-pixel row.
  EXPECT_EQ((*t.w.slots)[0].movement.y, px(107));
}

class RecordingToolServices : public MobilityToolServices {
 public:
  std::vector<std::string> calls;
  bool detach_fails = false;
  void clear_slot_weapon_state(std::uint64_t slot) override {
    calls.push_back("weapon " + std::to_string(slot));
  }
  std::expected<void, TextError> detach_installed_tool(ActorTable& actors, RequestJournal&,
                                                       std::uint64_t slot) override {
    // The mode is read at the time of the call, so the log shows whether the detach ran before or
    // after the mode switch.
    calls.push_back("detach " + std::to_string(slot) + " mode " +
                    std::to_string(mode_code((*actors.slots)[slot].movement.mode)));
    if (detach_fails) return std::unexpected(TextError("The installed tool could not be detached."));
    return {};
  }
};

// The binding borrows slot 2, the slot that the tests switch, and 33 is the owner word that a
// dropped binding leaves in context_flag.
struct Tool {
  World w;
  RequestJournal journal;
  ActorTable actors;
  RecordingToolServices services;
  MobilityToolContext c;
  Tool() {
    actors.slots = w.slots.get();
    w.add(2, px(20), px(10));
    c = MobilityToolContext{&journal, &actors, w.binding, &services, 2u, 33};
  }
};

TEST(EngineActorAccess, MobilityToolFromInstalledToIdleDetachesAfterTheIdleEntry) {
  Tool t;
  t.w.slots->edit(2).movement.mode = MovementMode::kToolInstalled;
  t.w.slots->edit(2).movement.entry_word = 1;
  t.w.slots->edit(2).movement.entry_value = 1;
  MobilityToolRequest request;
  request.mode = MovementMode::kIdle;
  const auto r = run_mobility_tool_on_slot(t.c, 2, request);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  // The tool's detach saw the actor already back in idle.
  EXPECT_EQ(t.services.calls, (std::vector<std::string>{"detach 2 mode 101"}));
  const MatchActorSlot& s = (*t.w.slots)[2];
  EXPECT_EQ(s.movement.entry_word, 0u);
  EXPECT_EQ(s.movement.entry_value, 0u);
  EXPECT_EQ(s.request_count, 0u);  // flushed into the journal
  EXPECT_FALSE(t.journal.index.empty());
}

TEST(EngineActorAccess, FailedDetachTakesTheModeSwitchBack) {
  Tool t;
  t.w.slots->edit(2).movement.mode = MovementMode::kToolInstalled;
  // A request that was queued before the switch. The refused call must leave it in the slot and
  // out of the journal, so a flush done before the detach would have to be taken back as well.
  ASSERT_TRUE(t.w.slots->edit(2).append_request(25, 1, 2, 3));
  t.services.detach_fails = true;
  const MatchActorSlot before = (*t.w.slots)[2];
  MobilityToolRequest request;
  request.mode = MovementMode::kIdle;
  const auto r = run_mobility_tool_on_slot(t.c, 2, request);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The installed tool could not be detached.");
  EXPECT_EQ((*t.w.slots)[2], before);
  EXPECT_TRUE(t.journal.index.empty());
}

// Leaving the installed mode is what triggers the detach. Entering it again from itself must not,
// or the tool would be dropped by a mere refresh.
TEST(EngineActorAccess, MobilityToolStayingInstalledDoesNotDetach) {
  Tool t;
  t.w.slots->edit(2).movement.mode = MovementMode::kToolInstalled;
  MobilityToolRequest request;
  request.mode = MovementMode::kToolInstalled;
  request.context = ProviderContext{};
  const auto r = run_mobility_tool_on_slot(t.c, 2, request);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_TRUE(t.services.calls.empty());
  EXPECT_EQ((*t.w.slots)[2].movement.mode, MovementMode::kToolInstalled);
}

TEST(EngineActorAccess, MobilityToolAimingClearsTheWeaponState) {
  Tool t;
  t.w.slots->edit(2).movement.entry_word = 1;
  t.w.slots->edit(2).movement.entry_value = 1;
  MobilityToolRequest request;
  request.mode = MovementMode::kAiming;
  request.items[0] = ProviderEntry{0, 309, 65536, 0, 4};
  // The count has to match the items filled in: one entry, whose sprite 309 is the one the actor
  // shows afterwards.
  request.item_count = 1;
  const auto r = run_mobility_tool_on_slot(t.c, 2, request);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(t.services.calls, (std::vector<std::string>{"weapon 2"}));
  EXPECT_EQ((*t.w.slots)[2].movement.mode, MovementMode::kAiming);
  EXPECT_EQ((*t.w.slots)[2].movement.provider.current.sprite, 309u);
  // The dropped binding left its owner word behind.
  EXPECT_EQ((*t.w.slots)[2].movement.entry_word, 0u);
  EXPECT_EQ((*t.w.slots)[2].movement.entry_value, 0u);
  EXPECT_EQ((*t.w.slots)[2].movement.context_flag, 33);
}

// The pose neither releases the binding nor needs one to be borrowed: bound_slot is empty here and
// the call still succeeds, with the entry word left at 1.
TEST(EngineActorAccess, MobilityPoseKeepsTheBinding) {
  Tool t;
  t.w.slots->edit(2).movement.entry_word = 1;
  t.c.bound_slot = std::nullopt;
  MobilityToolRequest request;
  request.mode = MovementMode::kMobilityPose;
  request.context = ProviderContext{};
  const auto r = run_mobility_tool_on_slot(t.c, 2, request);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ((*t.w.slots)[2].movement.entry_word, 1u);
  EXPECT_EQ((*t.w.slots)[2].movement.mode, MovementMode::kMobilityPose);
}

TEST(EngineActorAccess, RefusedMobilityToolLeavesSlotAndJournalAsTheyWere) {
  Tool t;
  t.w.slots->edit(2).movement.entry_word = 1;
  ASSERT_TRUE(t.w.slots->edit(2).append_request(25, 1, 2, 3));
  // The context borrows slot 5 while slot 2 is switched. Aiming would have to release the binding
  // of slot 2, so the call is refused before any service runs or anything is flushed.
  t.c.bound_slot = 5u;
  const MatchActorSlot before = (*t.w.slots)[2];
  MobilityToolRequest request;
  request.mode = MovementMode::kAiming;
  const auto r = run_mobility_tool_on_slot(t.c, 2, request);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The constraint binding does not borrow this mobility physical slot.");
  EXPECT_EQ((*t.w.slots)[2], before);
  EXPECT_TRUE(t.journal.index.empty());
  EXPECT_EQ(t.actors.flushed[2], 0);
  EXPECT_TRUE(t.services.calls.empty());
  EXPECT_EQ(run_mobility_tool_on_slot(t.c, 9, request).error().message(), kSlotText);
}

}  // namespace
}  // namespace zk::engine
