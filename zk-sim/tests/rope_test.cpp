/*
 * Exercises a rope whose state lives in an actor slot, from attaching and changing its length to
 * swinging, damping, bouncing and testing for nearby points. Attaching stores the anchor, length
 * and segment count in tool_words 0 to 3 and two words per segment, and the length, swing and
 * damping functions then work from that same state, so their tests start from a rope made by
 * hanging(). Scripted placement and contact objects decide whether a move is accepted. Positions
 * and speeds are 16.16 fixed point, and a full turn is 65536 angle units. Refused or failed
 * operations are compared with a copy of the slot taken beforehand, because they must leave no
 * partial change.
 */
#include "zk/sim/rope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "sim_test_support.h"

namespace zk::sim::rope_test {
namespace {

// Converts pixels to 16.16 and truncates toward zero, so px(0.3) is 19660, not 19661. The
// magnitude must stay below 32768 pixels to fit in 32 bits.
constexpr std::int32_t px(double v) {
  return static_cast<std::int32_t>(v * 65536.0);
}

// Places the actor unless the target is listed as refused; counts the calls.
class TestPlacement : public ConstraintPlacement {
 public:
  // Both coordinates must match exactly, so refusing (100, 70) still lets a second try at (100,
  // 69) through.
  std::vector<FixedPair> refused;
  // Filled before the decision, so refused attempts are counted too.
  std::vector<FixedPair> calls;
  bool refuse_all = false;
  // Writes the position only on acceptance; a refusal leaves the slot for the caller to restore or
  // keep.
  bool place_actor(MatchActorSlot& slot, std::uint64_t, std::int32_t x, std::int32_t y) override {
    calls.push_back({x, y});
    if (refuse_all) return false;
    for (const FixedPair& r : refused) {
      if (r == FixedPair{x, y}) return false;
    }
    slot.movement.x = x;
    slot.movement.y = y;
    return true;
  }
};

// Answers free until the call numbered `contact_at` (counted from 1), which reports `result` or
// fails.
class TestContact : public RopeContactCheck {
 public:
  // Runs on across several swings with the same object, so a count checked after a later swing
  // includes the earlier ones.
  int calls = 0;
  // Calls are numbered from 1, so the default 0 means that no contact is reported.
  int contact_at = 0;
  std::uint8_t result = 0;
  // Takes precedence over result: the chosen call then returns an error instead of a contact code.
  bool fail = false;
  std::expected<std::uint8_t, PreparedServiceError> check_point(std::int32_t, std::int32_t) override {
    ++calls;
    if (calls == contact_at) {
      if (fail) return std::unexpected(PreparedServiceError::unavailable_entry(1, 2));
      return result;
    }
    return kRopeFree;
  }
};

// The one occupied slot in a World. The others are vacant, and slot 4 serves the refusal tests as
// a vacant one.
constexpr std::uint64_t kSlot = 5;

struct World {
  std::unique_ptr<ActorSlotArray> slots = std::make_unique<ActorSlotArray>();
  TestPlacement placement;
  World(std::int32_t x, std::int32_t y) {
    slots->fill(vacant_actor_slot());
    (*slots)[kSlot] = new_actor_slot(1, 6, 100, x, y);
  }
  // Built anew for each call because it holds the address of placement, which changes when a World
  // is moved. Do not keep a context across such a move.
  ConstraintContext context(ConstraintMode mode = ConstraintMode::kLive) {
    return ConstraintContext{slots.get(), kSlot, &placement, mode};
  }
  MatchActorSlot& slot() { return (*slots)[kSlot]; }
};

std::string text_of(const ConstraintError& e) {
  return e.message();
}

TEST(RopeAttach, CountFollowsTheDistanceFromTheAnchor) {
  struct Case {
    std::int32_t distance;
    bool attached;
    std::uint32_t count;
  };
  const Case cases[] = {
      {px(10.0), true, 2},         // one full segment and 2 pixels of the second
      {px(10.0) - 656, false, 0},  // 9.99 pixels
      {px(2047.9), true, 256},    {px(16.0), true, 3}, {px(15.99), true, 2},
  };
  for (const Case& c : cases) {
    // The actor is placed straight below the anchor, so the vertical offset is the whole distance.
    World w(px(100.0), px(50.0) + c.distance);
    const MatchActorSlot before = w.slot();
    const auto r = project_onto_constraint(w.context(), px(100.0), px(50.0));
    ASSERT_TRUE(r.has_value()) << c.distance;
    EXPECT_EQ(*r, c.attached) << c.distance;
    if (!c.attached) {
      EXPECT_EQ(w.slot(), before);
      continue;
    }
    EXPECT_EQ(w.slot().tool_words[3], c.count) << c.distance;
    EXPECT_EQ(w.slot().tool_words[2], static_cast<std::uint32_t>(c.distance));
  }
}

TEST(RopeAttach, WritesTheRopeStraightDownFromTheAnchor) {
  World w(px(100.0), px(60.0));
  // Fills the segment storage with a pattern, so that a segment the attach does not write can be
  // told from one it sets to zero.
  w.slot().motion_block.fill(0x5A);
  const auto r = project_onto_constraint(w.context(), px(100.0), px(50.0));
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(*r);
  const MatchActorSlot& s = w.slot();
  EXPECT_EQ(s.tool_words[0], static_cast<std::uint32_t>(px(100.0)));
  EXPECT_EQ(s.tool_words[1], static_cast<std::uint32_t>(px(50.0)));
  EXPECT_EQ(s.constraint_allocated, 1u);
  // This word marks the actor as attached, and the second attach below is refused while it hangs
  // there.
  EXPECT_EQ(s.movement.entry_word, 1u);
  // Straight down is 32,768; the angle word points from the actor back up to the anchor.
  EXPECT_EQ(rope_segment_word(s, 0, 1), 32768);
  // Word 0 of a segment is its wrap direction, zero when the rope is not bent around terrain
  // there. Word 1 is the absolute direction for segment 0 and a change of direction for the later
  // ones, so zeros mean a straight rope.
  EXPECT_EQ(rope_segment_word(s, 0, 0), 0);
  EXPECT_EQ(rope_segment_word(s, 1, 0), 0);
  EXPECT_EQ(rope_segment_word(s, 1, 1), 0);
  EXPECT_EQ(rope_segment_word(s, 2, 1), 0x5A5A5A5A);  // beyond the count: untouched
  // The stored direction 32768 turned by half a turn, 32768 xor 0x8000, is 0.
  EXPECT_EQ(s.phase_coupling, 0);
  EXPECT_EQ(s.movement.x, px(100.0));
  EXPECT_EQ(s.movement.y, px(60.0));
  // A second attach is refused while the actor hangs on the rope.
  const MatchActorSlot before = s;
  EXPECT_EQ(project_onto_constraint(w.context(), px(10.0), px(10.0)), false);
  EXPECT_EQ(w.slot(), before);
}

TEST(RopeAttach, RefusalsLeaveTheSlotAsItWas) {
  {
    // 2,048 pixels or more: refused before anything is written.
    World w(px(100.0), px(50.0) + px(2048.0));
    const MatchActorSlot before = w.slot();
    EXPECT_EQ(project_onto_constraint(w.context(), px(100.0), px(50.0)), false);
    EXPECT_EQ(w.slot(), before);
    EXPECT_TRUE(w.placement.calls.empty());
  }
  {
    World w(px(100.0), px(70.0));
    // With both tries refused, the attach returns false after exactly two placement calls and must
    // undo the rope words it wrote.
    w.placement.refuse_all = true;
    const MatchActorSlot before = w.slot();
    EXPECT_EQ(project_onto_constraint(w.context(), px(100.0), px(50.0)), false);
    EXPECT_EQ(w.slot(), before);
    ASSERT_EQ(w.placement.calls.size(), 2u);
    EXPECT_EQ(w.placement.calls[1], (FixedPair{px(100.0), px(69.0)}));
  }
  // These two modes may not place the actor, so the attach reports an error with the mode's own
  // text instead of returning false. The slot is still left unchanged.
  for (const auto& [mode, text] : {std::pair{ConstraintMode::kReadOnlyGetter, kReadOnlyPlacement},
                                   std::pair{ConstraintMode::kRetainedRelease, kRetainedPlacement}}) {
    World w(px(100.0), px(70.0));
    const MatchActorSlot before = w.slot();
    const auto r = project_onto_constraint(w.context(mode), px(100.0), px(50.0));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(text_of(r.error()), text);
    EXPECT_EQ(w.slot(), before);
  }
}

TEST(RopeAttach, TriesOncePixelNearerWhenTheEndIsBlocked) {
  World w(px(100.0), px(70.0));
  w.placement.refused.push_back({px(100.0), px(70.0)});
  EXPECT_EQ(project_onto_constraint(w.context(), px(100.0), px(50.0)), true);
  EXPECT_EQ(w.slot().movement.y, px(69.0));
  // The rope keeps its length of 20 pixels although the actor now stands 19 pixels below the
  // anchor.
  EXPECT_EQ(w.slot().tool_words[2], static_cast<std::uint32_t>(px(20.0)));
}

TEST(RopeAccess, EveryRefusalHasItsText) {
  World w(px(100.0), px(70.0));
  const auto live = w.context();
  const auto getter = w.context(ConstraintMode::kReadOnlyGetter);
  // Reading segments requires an allocated rope, and none has been attached yet.
  EXPECT_EQ(text_of(read_segment_word(live, 0, 0).error()),
            "movement session: invalid constraint130 allocation");
  // The mode is checked before the allocation: this slot has no rope, yet the text is the one for
  // a forbidden write.
  EXPECT_EQ(text_of(write_segment_word(getter, 0, 0, 1).error()), kReadOnlyMutation);
  EXPECT_EQ(text_of(allocate_constraint(getter).error()), kReadOnlyMutation);
  EXPECT_EQ(text_of(write_constraint_field(getter, RopeField::kLength, 1).error()), kReadOnlyMutation);
  ASSERT_TRUE(allocate_constraint(live).has_value());
  // Valid segments are 0 to 255, so 256 is the first one refused.
  EXPECT_EQ(text_of(read_segment_word(live, 256, 1).error()),
            "movement session: invalid constraint130 segment");
  EXPECT_EQ(text_of(write_segment_word(live, 256, 1, 0).error()),
            "movement session: invalid constraint130 segment");
  EXPECT_EQ(text_of(clear_segment(live, 256).error()), "constraint segment256 is outside the bounded buffer");
  EXPECT_EQ(text_of(read_segment_delta(live, 300).error()),
            "constraint segment300 is outside the bounded buffer");
  // A count of 257 is refused while 256, the full buffer, is accepted. The test writes the word
  // directly because attaching cannot produce such a count.
  w.slot().tool_words[3] = 257;
  EXPECT_EQ(text_of(read_segment_count(live).error()),
            "constraint count257 exceeds the bounded256-segment domain");
  w.slot().tool_words[3] = 256;
  EXPECT_EQ(read_segment_count(getter), 256u);

  // The delta of a segment is its word 1, so the value written here comes back through
  // read_segment_delta, while word 0 stays zero.
  ASSERT_TRUE(write_segment_word(live, 7, 1, -5).has_value());
  EXPECT_EQ(read_segment_delta(getter, 7), -5);
  EXPECT_EQ(read_segment_word(getter, 7, 0), 0);
  w.slot().movement.entry_word = 9;
  EXPECT_EQ(read_constraint_field(getter, RopeField{9}), 9u);  // selectors above 7 read the attached word

  // A vacant slot and slot number 48 give the same text, so the message does not tell the two
  // cases apart.
  for (const std::uint64_t slot : {std::uint64_t{4}, std::uint64_t{48}}) {
    ConstraintContext c = live;
    c.slot = slot;
    EXPECT_EQ(text_of(read_actor_position(c).error()), "movement session: invalid match actor slot");
    EXPECT_EQ(text_of(read_segment_delta(c, 0).error()), "movement session: invalid match actor slot");
  }
  // A write through the getter is refused even for a vacant slot, with the getter's text.
  ConstraintContext vacant = getter;
  vacant.slot = 4;
  EXPECT_EQ(text_of(clear_segment(vacant, 0).error()), kReadOnlyMutation);
}

// A rope hanging straight down from (100, 50) of the given length, with the actor on its end.
World hanging(std::int32_t length) {
  // The length must be at least 10 pixels and below 2048, or the attach is refused. The check is
  // an EXPECT because an ASSERT would return without a value, which does not compile here.
  World w(px(100.0), px(50.0) + length);
  EXPECT_EQ(project_onto_constraint(w.context(), px(100.0), px(50.0)), true);
  return w;
}

TEST(RopeLength, ShorteningToFortyPixels) {
  World w = hanging(px(100.0));
  w.slot().movement.vx = px(1.0);
  w.slot().movement.vy = px(-2.0);
  // The count becomes 40 / 8 + 1 = 6.
  EXPECT_EQ(adjust_constraint_length(w.context(), px(40.0)), true);
  const MatchActorSlot& s = w.slot();
  EXPECT_EQ(s.tool_words[3], 6u);
  EXPECT_EQ(s.tool_words[2], static_cast<std::uint32_t>(px(40.0)));
  // The free end lies at the start of segment 5, 40 pixels below the anchor.
  EXPECT_EQ(s.movement.x, px(100.0));
  EXPECT_EQ(s.movement.y, px(90.0));
  // Velocities scaled by 100 / 40.
  EXPECT_EQ(s.movement.vx, px(2.5));
  EXPECT_EQ(s.movement.vy, px(-5.0));
}

TEST(RopeLength, LengtheningEndsAtTheNewLength) {
  World w = hanging(px(40.0));
  // Stale words in the segments the rope grows into are cleared.
  for (std::uint32_t i = 6; i < 13; ++i) set_rope_segment_word(w.slot(), i, 1, 77);
  // At 100 pixels the count is 12 + 1 = 13, so segments 6 to 12 come into use and must be cleared.
  // Segment 13 lies beyond the count and has to keep its 77.
  set_rope_segment_word(w.slot(), 13, 1, 77);
  EXPECT_EQ(adjust_constraint_length(w.context(), px(100.0)), true);
  const MatchActorSlot& s = w.slot();
  EXPECT_EQ(s.tool_words[3], 13u);
  EXPECT_EQ(s.movement.x, px(100.0));
  EXPECT_EQ(s.movement.y, px(150.0));
  for (std::uint32_t i = 6; i < 13; ++i) EXPECT_EQ(rope_segment_word(s, i, 1), 0) << i;
  EXPECT_EQ(rope_segment_word(s, 13, 1), 77);

  // Within the last segment, and over one boundary as a held "down" does.
  EXPECT_EQ(adjust_constraint_length(w.context(), px(103.0)), true);
  EXPECT_EQ(w.slot().movement.y, px(153.0));
  // Passing 104 pixels brings segment 13 into use and raises the count to 14.
  EXPECT_EQ(adjust_constraint_length(w.context(), px(104.5)), true);
  EXPECT_EQ(w.slot().movement.y, px(154.5));
  EXPECT_EQ(w.slot().tool_words[3], 14u);
}

TEST(RopeLength, RefusalsLeaveTheSlotAsItWas) {
  {
    World w(px(100.0), px(90.0));  // not on a rope
    const MatchActorSlot before = w.slot();
    EXPECT_EQ(adjust_constraint_length(w.context(), px(50.0)), false);
    EXPECT_EQ(w.slot(), before);
  }
  World w = hanging(px(40.0));
  const MatchActorSlot before = w.slot();
  // One unit below 10 pixels is already too short, and 2048 pixels is already too long.
  EXPECT_EQ(adjust_constraint_length(w.context(), px(10.0) - 1), false);
  EXPECT_EQ(adjust_constraint_length(w.context(), px(2048.0)), false);
  // Both directions are tried with a blocked end, so neither lengthening nor shortening may leave
  // a half-changed rope behind.
  w.placement.refuse_all = true;
  EXPECT_EQ(adjust_constraint_length(w.context(), px(100.0)), false);
  EXPECT_EQ(adjust_constraint_length(w.context(), px(20.0)), false);
  EXPECT_EQ(w.slot(), before);
  // A placement forbidden by the mode is an error, unlike a blocked one, which returns false.
  const auto r = adjust_constraint_length(w.context(ConstraintMode::kRetainedRelease), px(20.0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(text_of(r.error()), kRetainedPlacement);
  EXPECT_EQ(w.slot(), before);
}

// A rope body at the end of the hanging rope, moving sideways at `speed` (positive: towards +x).
RopeBody body_of(const MatchActorSlot& s, std::int32_t speed) {
  // The component a stays at its default, so the body starts with no speed along the hanging rope.
  RopeBody b;
  b.x = s.movement.x;
  b.y = s.movement.y;
  b.attached = 1;
  // Straight down the tangent points towards -x, so the horizontal word carries the speed negated.
  b.b = -speed;
  return b;
}

TEST(RopeSwing, TakesOneSubStepPerWholePixelOfSpeed) {
  World w = hanging(px(40.0));
  TestContact contact;
  RopeBody body = body_of(w.slot(), px(3.5));
  // 0x10000 stands for a whole tick; the swing lowers it to the part that is left.
  std::uint32_t remaining = 0x10000;
  const RopeSwingView view{&w.slot(), {}, &contact};
  EXPECT_EQ(rope_swing_step(body, remaining, view), kRopeFree);
  // A speed of 3.5 pixels takes 3 + 1 = 4 sub-steps, with one contact check for each.
  EXPECT_EQ(contact.calls, 4);
  EXPECT_EQ(remaining, 0u);
  // The rope turned by the speed over its circumference, about 912 units.
  const std::int32_t turned = rope_segment_word(w.slot(), 0, 1) - 32768;
  EXPECT_GT(turned, 900);
  EXPECT_LT(turned, 925);
  const FixedPair sc = fixed_sine_series(32768 + turned);
  // The speed is projected onto the tangent at the new angle, so its size is kept while its
  // direction follows the rope. The product needs 64 bits: 229376 times a factor near 65536
  // overflows 32.
  EXPECT_EQ(body.a, (static_cast<std::int64_t>(px(3.5)) * sc.x) >> 16);
  EXPECT_EQ(body.b, (static_cast<std::int64_t>(px(3.5)) * sc.y) >> 16);
  EXPECT_LT(body.x, px(100.0));
}

TEST(RopeSwing, TurnsAtMostATenthOfATurnPerTick) {
  World w = hanging(px(10.0));
  TestContact contact;
  RopeBody body = body_of(w.slot(), px(-20.0));
  std::uint32_t remaining = 0x10000;
  EXPECT_EQ(rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact}), kRopeFree);
  EXPECT_EQ(contact.calls, 17);  // the speed is limited to 16 pixels per tick
  // On a rope of 10 pixels even the limited speed would turn it by about 16690 units, so the cap
  // of 65536 / 10 = 6553 applies.
  EXPECT_EQ(rope_segment_word(w.slot(), 0, 1), 32768 - 6553);
}

TEST(RopeSwing, StillOrSlackRopeEndsTheTick) {
  World w = hanging(px(40.0));
  TestContact contact;
  RopeBody body = body_of(w.slot(), 0);
  // Speed along a taut rope is removed and there is no tangential speed, so both components end at
  // zero without a contact check.
  body.a = 1234;  // along the rope: no tangential speed
  std::uint32_t remaining = 0x8000;
  EXPECT_EQ(rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact}), kRopeFree);
  EXPECT_EQ(body.a, 0);
  EXPECT_EQ(body.b, 0);
  EXPECT_EQ(remaining, 0u);

  // A rope of 1 pixel counts as slack: the swing leaves the body as it is, unlike the still rope
  // above, but uses up the tick just the same.
  w.slot().tool_words[2] = static_cast<std::uint32_t>(px(1.0));
  w.slot().tool_words[3] = 1;
  body = body_of(w.slot(), px(2.0));
  remaining = 0x8000;
  EXPECT_EQ(rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact}), kRopeFree);
  EXPECT_EQ(body, body_of(w.slot(), px(2.0)));
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(contact.calls, 0);
}

// The swing and the damping both check the record first and give the same text. Valid counts are 1
// to 256, and the message shows the bad value in hexadecimal, so 257 appears as 0x101.
TEST(RopeSwing, RefusesABrokenRopeRecord) {
  World w = hanging(px(40.0));
  TestContact contact;
  struct Case {
    std::uint32_t count;
    std::uint32_t attached;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, "unavailable prepared entry tail +0x114=0x0"},
      {257, 1, "unavailable prepared entry tail +0x114=0x101"},
      {6, 0, "unavailable prepared entry tail +0x130=0x0"},
  };
  for (const Case& c : cases) {
    w.slot().tool_words[3] = c.count;
    RopeBody body = body_of(w.slot(), px(2.0));
    // The attached word is read from the body, not from the slot, whose rope is still attached in
    // the third case.
    body.attached = c.attached;
    std::uint32_t remaining = 0x10000;
    const auto r = rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.text);
    EXPECT_EQ(remaining, 0x10000u);
    // The first limit is 1, a value the damping accepts, so the error can come only from the
    // broken rope record.
    RopeLimits limits{1, 0};
    EXPECT_EQ(rope_top_damping(body, w.slot(), limits).error().message(), c.text);
  }
}

TEST(RopeSwing, AContactStopsTheSwingWithTheTimeLeft) {
  World w = hanging(px(40.0));
  TestContact contact;
  // The third check reports the contact, after two sub-steps have been completed.
  contact.contact_at = 3;
  contact.result = 1;
  RopeBody body = body_of(w.slot(), px(3.5));
  std::uint32_t remaining = 0x10000;
  EXPECT_EQ(rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact}), 1);
  // Two of four sub-steps were made: the second one's fraction is used.
  EXPECT_EQ(remaining, 0x8000u);
  // Unlike a failed check, a contact keeps the turn made by the completed sub-steps.
  EXPECT_NE(rope_segment_word(w.slot(), 0, 1), 32768);
}

TEST(RopeSwing, AFailedContactCheckChangesNothing) {
  World w = hanging(px(40.0));
  TestContact contact;
  // The failure comes after two good sub-steps, so the body, the slot and the remaining time must
  // all be put back, not merely left alone.
  contact.contact_at = 3;
  contact.fail = true;
  RopeBody body = body_of(w.slot(), px(3.5));
  const RopeBody body_before = body;
  const MatchActorSlot before = w.slot();
  std::uint32_t remaining = 0x10000;
  const auto r = rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), PreparedServiceError::unavailable_entry(1, 2));
  EXPECT_EQ(body, body_before);
  EXPECT_EQ(w.slot(), before);
  EXPECT_EQ(remaining, 0x10000u);
}

TEST(RopeSwing, WrapsAtTerrainAndUnwrapsWhenPassingBack) {
  World w = hanging(px(40.0));
  // A terrain pixel at the end of segment 2 (24 pixels below the anchor).
  test::OwnedPlane plane = test::blank_plane(200, 200);
  plane.set(99, 73);  // the swing moves the end towards -x
  TestContact contact;
  RopeBody body = body_of(w.slot(), px(3.5));
  std::uint32_t remaining = 0x10000;
  const RopeSwingView view{&w.slot(), plane.view().plane, &contact};
  EXPECT_EQ(rope_swing_step(body, remaining, view), kRopeFree);
  // The wrap is recorded at segment 2, whose end touches the pixel; the part of the rope below it
  // now swings about that point.
  EXPECT_EQ(rope_segment_word(w.slot(), 2, 0), 1);
  EXPECT_EQ(remaining, 0x10000u);  // hit at the first sub-step
  // Terrain is looked at before the contact check, so a hit in the first sub-step makes no call.
  EXPECT_EQ(contact.calls, 0);

  // The rope below the wrap point bent back behind it, swinging the other way over the wrap
  // direction: the swing passes back over the wrap point and unwraps it.
  set_rope_segment_word(w.slot(), 2, 0, -1);
  // Together with the wrap direction of -1, a bend of -100 puts the lower rope where the swing has
  // to cross the wrap point.
  set_rope_segment_word(w.slot(), 3, 1, -100);
  const RopeBody body_before = body;
  // The view has an empty terrain plane from here on, so the old pixel cannot wrap the rope again.
  EXPECT_EQ(rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact}), kRopeFree);
  EXPECT_EQ(rope_segment_word(w.slot(), 2, 0), 0);
  EXPECT_EQ(rope_segment_word(w.slot(), 3, 1), 0);
  // Unwrapping ends the call without moving the body. The caller has to step again to use the time
  // that is left.
  EXPECT_EQ(body, body_before);
  // The next call swings about the anchor again: four sub-steps.
  EXPECT_EQ(rope_swing_step(body, remaining, RopeSwingView{&w.slot(), {}, &contact}), kRopeFree);
  EXPECT_EQ(contact.calls, 4);
}

// Direction 0 is straight up, so 100 and 65436 lie 100 units to either side of the top, within the
// threshold of 1000, while 2000 lies outside it. Damping takes a twentieth off the speed only
// while the body moves toward the top: 2000 becomes 1900, and -21 becomes -19.95, cut to -19.
TEST(RopeDamping, SlowsTheTumbetOverTheTop) {
  World w = hanging(px(40.0));
  struct Case {
    std::int32_t direction;
    std::int32_t b;
    std::int32_t damped_b;
    std::int32_t angle;
  };
  const Case cases[] = {
      {100, -21, -19, 100 ^ 0x8000},    // near the top, still rising: truncated toward zero
      {100, 2000, 2000, 100 ^ 0x8000},  // moving away from the top
      {65436, 2000, 1900, 65436 ^ 0x8000},
      {2000, -2000, -2000, 2000 ^ 0x8000},  // beyond the threshold
  };
  for (const Case& c : cases) {
    set_rope_segment_word(w.slot(), 0, 1, c.direction);
    RopeBody body;
    body.attached = 1;
    body.b = c.b;
    ASSERT_TRUE(rope_top_damping(body, w.slot(), RopeLimits{1, 1000}).has_value());
    EXPECT_EQ(body.b, c.damped_b) << c.direction;
    // The angle is updated in every case, even when the speed is left alone.
    EXPECT_EQ(body.angle, c.angle);
  }
  RopeBody body;
  body.attached = 1;
  EXPECT_EQ(rope_top_damping(body, w.slot(), RopeLimits{2, 1000}).error().message(),
            "unavailable prepared movement profile: attached coefficient C8");
}

TEST(RopeBounce, ReversesWithRestitutionAndBoostsOnce) {
  RopeBody body;
  body.a = px(0.3);
  std::uint32_t allowance = 1;
  rope_bounce(body, 0x8000, allowance);
  // 0.3 pixels is 19660 units; times 0.6 and reversed it is about -11795, and half of that again
  // gives -17693.
  EXPECT_EQ(body.a, -17693);  // -(0.3 x 0.6) and half of it again
  EXPECT_EQ(allowance, 0u);
  rope_bounce(body, 0x8000, allowance);
  // The allowance is spent, so this bounce only reverses and scales: 17693 x 0.6 is about 10616.
  EXPECT_EQ(body.a, 10616);

  RopeBody barred;
  barred.a = px(0.3);
  barred.no_boost = true;
  allowance = 1;
  rope_bounce(barred, 0x8000, allowance);
  EXPECT_EQ(barred.a, -11795);
  // The allowance is used up even though no_boost kept the boost from being applied.
  EXPECT_EQ(allowance, 0u);

  RopeBody fast;
  fast.a = px(20.0);
  fast.b = px(20.0);
  allowance = 1;
  rope_bounce(fast, 0x8000, allowance);
  // 20 x 0.6 is 12 pixels, about 786432 units, so a bounce at this speed gets no boost, and the
  // allowance stays for a later one.
  EXPECT_EQ(fast.a, -786420);
  EXPECT_EQ(allowance, 1u);
}

TEST(RopeFallHeight, PixelsBeforeTheSpeedLimit) {
  EXPECT_EQ(fall_height_for_speed_limit(0x80000), 0);
  EXPECT_EQ(fall_height_for_speed_limit(0x7FFFF), 0);
  // A lower argument gives a greater height: 1 pixel per tick gives 21, a quarter of that gives
  // 116, and from just under 8 the result is 0.
  EXPECT_EQ(fall_height_for_speed_limit(0x10000), 21);
  EXPECT_EQ(fall_height_for_speed_limit(0x4000), 116);
  // The error holds a code and the rejected input. Zero, negative values and the smallest 32-bit
  // integer, whose negation does not fit in 32 bits, each have a code of their own.
  EXPECT_EQ(fall_height_for_speed_limit(0).error(), (FallHeightError{0, 0}));
  EXPECT_EQ(fall_height_for_speed_limit(-5).error(), (FallHeightError{2, -5}));
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(fall_height_for_speed_limit(kMin).error(), (FallHeightError{1, kMin}));
}

// The joints of this rope lie every 8 pixels from y 50 to y 90. The distance adds the horizontal
// and vertical offsets and must be strictly below the limit, so 2 + 2 = 4 fails with an extra of 0
// and passes with 1.
TEST(RopePointNear, ManhattanDistanceToJointsOrTheOtherPoint) {
  World w = hanging(px(40.0));
  const FixedPair far{px(500.0), px(500.0)};
  EXPECT_EQ(rope_point_near(w.slot(), {px(101.0), px(68.0)}, far, 0), true);   // 3 px from the joint at 66
  EXPECT_EQ(rope_point_near(w.slot(), {px(102.0), px(68.0)}, far, 0), false);  // 4 px: not below
  EXPECT_EQ(rope_point_near(w.slot(), {px(102.0), px(68.0)}, far, 1), true);
  // No joint is near this point; it counts because it is 2 pixels from the other point.
  EXPECT_EQ(rope_point_near(w.slot(), {px(498.0), px(500.0)}, far, 0), true);
  w.slot().tool_words[3] = 300;
  // The count is checked first, so the error comes even though the point coincides with the other
  // one.
  EXPECT_EQ(rope_point_near(w.slot(), far, far, 0).error().message(),
            "constraint count300 exceeds the bounded256-segment domain");
}

}  // namespace
}  // namespace zk::sim::rope_test
