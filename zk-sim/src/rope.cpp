/*
 * Stores a rope as an anchor, a length and a chain of short segments in an actor slot, and swings,
 * shortens, wraps and bounces the actor on its end. Each segment holds a wrap sign and a change of
 * direction, so a point on the rope is found by walking from the anchor and summing the changes.
 * The context functions check mode, slot, allocation and index before they touch the slot;
 * attaching and length changes are built on them and ask the placement service to move the actor
 * before they rewrite the rope. The swing works on the same words directly, together with a body
 * that carries the motion, and leaves both unchanged when a contact check fails.
 */
#include "zk/sim/rope.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"

namespace zk::sim {
namespace {

constexpr std::string_view kInvalidPrefix = "movement session: invalid ";
constexpr std::string_view kSlotText = "match actor slot";
constexpr std::string_view kAllocationText = "constraint130 allocation";
constexpr std::string_view kSegmentText = "constraint130 segment";
constexpr std::uint16_t kCountOffset = 0x114;
constexpr std::uint16_t kAttachedOffset = 0x130;
// 2 pi in 16.16: the circumference of a circle of radius r is (r * this) >> 16.
constexpr std::int64_t kTwoPi = 411774;
// A tenth of a turn: the most the rope may turn in one tick.
constexpr std::int32_t kAngularLimit = 6553;
// Speeds are raw 16.16 pixels per tick, so this is 1,048,576. It also bounds the sub-steps of a
// swing, which are the whole pixels of speed plus one: 17 at most.
constexpr std::int32_t kSwingSpeedLimit = (16.0_fx).raw();
constexpr std::int32_t kOnePixel = (1.0_fx).raw();

ConstraintError message(std::string_view text) {
  ConstraintError e;
  e.cause = ConstraintError::Cause::Message;
  e.text = text;
  return e;
}

ConstraintError invalid(std::string_view text) {
  std::string t(kInvalidPrefix);
  t += text;
  return message(t);
}

// For causes that report the offending number instead of a text; the text stays empty.
ConstraintError numbered(ConstraintError::Cause cause, std::uint64_t value) {
  ConstraintError e;
  e.cause = cause;
  e.value = value;
  return e;
}

std::int32_t mul16(std::int32_t a, std::int32_t b) noexcept {
  return (Fixed::from_raw(a) * Fixed::from_raw(b)).raw();
}

// The sum is formed on unsigned words because signed overflow is undefined in C++. It wraps
// instead: 0x7FFFFFFF plus 1 gives the lowest negative value. Angles and positions both rely on
// this.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// One 8-pixel step along direction (s, c): x grows with the sine, y shrinks with the cosine.
FixedPair advance(FixedPair p, FixedPair sc, std::int32_t length) noexcept {
  // The length is the caller's: one segment in a walk, the whole free part in a swing. The sine
  // pair holds the sine in x and the cosine in y, so at angle 0 the point moves straight up the
  // screen, toward smaller y.
  return FixedPair{wrap_add(p.x, mul16(length, sc.x)), wrap_sub(p.y, mul16(length, sc.y))};
}

// A walk along the rope from the anchor, one 8-pixel segment at a time. A straight segment (delta
// 0) keeps the direction, so its sine is not computed again.
struct PolylineWalk {
  FixedPair point{};
  std::int32_t theta = 0;
  FixedPair sc{};
  // Makes the first turn compute the sine even when its delta is 0. Without it a rope that starts
  // at angle 0 would keep the zero pair in `sc` and the walk would never leave the anchor.
  bool started = false;

  // Changes the direction without moving, which is how a length change aims along the last segment
  // before it goes only part of the way.
  void turn(std::int32_t delta) noexcept {
    if (!started || delta != 0) {
      theta = wrap_add(theta, delta);
      sc = fixed_sine_series(theta);
      started = true;
    }
  }
  void segment(std::int32_t delta) noexcept {
    turn(delta);
    point = advance(point, sc, kRopeSegmentLength);
  }
};

std::expected<MatchActorSlot*, ConstraintError> usable(const ConstraintContext& c) {
  // The order matters: the table and the index are tested before the slot is read. All three
  // failures give the same message.
  if (c.slots == nullptr || c.slot >= kActorSlots || !(*c.slots)[c.slot].occupied()) {
    return std::unexpected(invalid(kSlotText));
  }
  return &(*c.slots)[c.slot];
}

std::expected<MatchActorSlot*, ConstraintError> writable(const ConstraintContext& c) {
  // The mode is tested first, so a read-only caller gets the mutation error even when its slot is
  // invalid too. A retained release passes here and is stopped only when it tries to place the
  // actor.
  if (c.mode == ConstraintMode::kReadOnlyGetter) return std::unexpected(message(kReadOnlyMutation));
  return usable(c);
}

std::expected<void, ConstraintError> segment_access(const MatchActorSlot& slot, std::uint32_t index) {
  // The allocation is tested before the index, so an unallocated slot reports that for any index.
  if (slot.constraint_allocated == 0) return std::unexpected(invalid(kAllocationText));
  if (index >= kRopeSegments) return std::unexpected(invalid(kSegmentText));
  return {};
}

std::uint32_t to_word(std::int32_t v) noexcept {
  return static_cast<std::uint32_t>(v);
}
std::int32_t to_signed(std::uint32_t v) noexcept {
  return static_cast<std::int32_t>(v);
}

PreparedServiceError tail_error(std::uint16_t offset, std::uint32_t value) {
  return PreparedServiceError::unavailable_entry_tail(offset, value);
}

// The count and attached checks that every rope step makes before it reads the segments.
std::expected<std::uint32_t, PreparedServiceError> checked_count(const RopeBody& body,
                                                                 const MatchActorSlot& rope) {
  // With a count of at least 1, `count - 1` in the swing cannot wrap below zero, and the upper
  // bound keeps segment reads inside the block. Each error carries the offset of the word that
  // failed, with its value.
  const std::uint32_t count = rope.tool_words[3];
  if (count < 1 || count > kRopeSegments) return std::unexpected(tail_error(kCountOffset, count));
  if (body.attached == 0) return std::unexpected(tail_error(kAttachedOffset, 0));
  return count;
}

// The direction summed over all segments.
std::int32_t end_direction(const MatchActorSlot& rope, std::uint32_t count) noexcept {
  // The first segment holds an absolute direction and the later ones the change from the segment
  // before, so the sum is the direction of the free end. It is not reduced to one turn.
  std::int32_t theta = 0;
  for (std::uint32_t i = 0; i < count; ++i) theta = wrap_add(theta, rope_segment_word(rope, i, 1));
  return theta;
}

// Projects (b, a) on (cosine, sine), the way the rope's end moves as theta grows. A positive
// result therefore turns toward larger angles, and any part along the rope drops out.
std::int32_t tangential_speed(const RopeBody& body, std::int32_t theta) noexcept {
  const FixedPair sc = fixed_sine_series(theta);
  return wrap_add(mul16(body.b, sc.y), mul16(body.a, sc.x));
}

}  // namespace

// Selectors 1 to 4 are the tool words that the rope steps read as anchor x, anchor y, length and
// segment count. Any selector outside 1 to 7, 0 included, reads the entry word. The setter below
// must keep the same mapping, or a field would be written to one place and read from another.
std::uint32_t rope_slot_word(const MatchActorSlot& slot, std::uint32_t selector) noexcept {
  switch (selector) {
    case 1:
    case 2:
    case 3:
    case 4:
      return slot.tool_words[selector - 1];
    case 5:
      return to_word(slot.movement.vx);
    case 6:
      return to_word(slot.movement.vy);
    case 7:
      return to_word(slot.phase_coupling);
    default:
      return slot.movement.entry_word;
  }
}

void set_rope_slot_word(MatchActorSlot& slot, std::uint32_t selector, std::uint32_t value) noexcept {
  switch (selector) {
    case 1:
    case 2:
    case 3:
    case 4:
      slot.tool_words[selector - 1] = value;
      break;
    case 5:
      slot.movement.vx = to_signed(value);
      break;
    case 6:
      slot.movement.vy = to_signed(value);
      break;
    case 7:
      slot.phase_coupling = to_signed(value);
      break;
    default:
      slot.movement.entry_word = value;
      break;
  }
}

// A segment takes 8 bytes: the wrap sign at word 0 and the change of direction at word 1, both
// little-endian. Index 3, word 1 is at byte 28. Just the lowest bit of `word` counts, and the
// index is not checked, so callers must bound it first.
std::int32_t rope_segment_word(const MatchActorSlot& slot, std::uint32_t index, std::uint32_t word) noexcept {
  return base::read_i32_le(slot.motion_block, std::size_t{index} * 8 + (word & 1) * 4);
}

void set_rope_segment_word(MatchActorSlot& slot, std::uint32_t index, std::uint32_t word,
                           std::int32_t value) noexcept {
  base::put_u32_le(slot.motion_block, std::size_t{index} * 8 + (word & 1) * 4, to_word(value));
}

std::expected<std::int32_t, ConstraintError> read_segment_word(const ConstraintContext& context,
                                                               std::uint32_t index, std::uint32_t word) {
  const MatchActorSlot* slot = ZK_TRY(usable(context));
  ZK_TRY(segment_access(*slot, index));
  return rope_segment_word(*slot, index, word);
}

std::expected<void, ConstraintError> write_segment_word(const ConstraintContext& context, std::uint32_t index,
                                                        std::uint32_t word, std::int32_t value) {
  // Both checks come before the write, so a refused call leaves the block as it was.
  MatchActorSlot* slot = ZK_TRY(writable(context));
  ZK_TRY(segment_access(*slot, index));
  set_rope_segment_word(*slot, index, word, value);
  return {};
}

std::expected<void, ConstraintError> clear_segment(const ConstraintContext& context, std::uint32_t index) {
  MatchActorSlot* slot = ZK_TRY(writable(context));
  if (slot->constraint_allocated == 0) return std::unexpected(invalid(kAllocationText));
  // Unlike the word accessors, this one and the delta reader report the index itself as a numbered
  // error instead of the general segment message.
  if (index >= kRopeSegments) {
    return std::unexpected(numbered(ConstraintError::Cause::SegmentOutsideBuffer, index));
  }
  // Clearing word 0 drops the wrap and clearing word 1 makes the segment continue straight from
  // the one before.
  set_rope_segment_word(*slot, index, 0, 0);
  set_rope_segment_word(*slot, index, 1, 0);
  return {};
}

std::expected<std::int32_t, ConstraintError> read_segment_delta(const ConstraintContext& context,
                                                                std::uint32_t index) {
  const MatchActorSlot* slot = ZK_TRY(usable(context));
  if (slot->constraint_allocated == 0) return std::unexpected(invalid(kAllocationText));
  if (index >= kRopeSegments) {
    return std::unexpected(numbered(ConstraintError::Cause::SegmentOutsideBuffer, index));
  }
  return rope_segment_word(*slot, index, 1);
}

std::expected<std::uint32_t, ConstraintError> read_segment_count(const ConstraintContext& context) {
  const MatchActorSlot* slot = ZK_TRY(usable(context));
  // Selector 4 is the count word. A count of 0 is returned as valid, so callers that subtract 1
  // must handle it, as the length change does.
  const std::uint32_t count = rope_slot_word(*slot, 4);
  if (count > kRopeSegments)
    return std::unexpected(numbered(ConstraintError::Cause::CountExceedsDomain, count));
  return count;
}

std::expected<void, ConstraintError> allocate_constraint(const ConstraintContext& context) {
  MatchActorSlot* slot = ZK_TRY(writable(context));
  // Only the flag changes. The block keeps its old contents, so whoever attaches a rope must clear
  // the segments it will use.
  slot->constraint_allocated = 1;
  return {};
}

// Field access needs an occupied slot but no allocation, because attaching reads the attached word
// and writes the anchor before the segments are allocated.
std::expected<std::uint32_t, ConstraintError> read_constraint_field(const ConstraintContext& context,
                                                                    RopeField field) {
  const MatchActorSlot* slot = ZK_TRY(usable(context));
  return rope_slot_word(*slot, static_cast<std::uint32_t>(field));
}

std::expected<void, ConstraintError> write_constraint_field(const ConstraintContext& context, RopeField field,
                                                            std::uint32_t value) {
  MatchActorSlot* slot = ZK_TRY(writable(context));
  set_rope_slot_word(*slot, static_cast<std::uint32_t>(field), value);
  return {};
}

std::expected<FixedPair, ConstraintError> read_actor_position(const ConstraintContext& context) {
  const MatchActorSlot* slot = ZK_TRY(usable(context));
  return FixedPair{slot->movement.x, slot->movement.y};
}

std::expected<bool, ConstraintError> place_constrained_actor(const ConstraintContext& context, std::int32_t x,
                                                             std::int32_t y) {
  // A mode that may not move the actor is an error, while having no placement service is an
  // ordinary refusal, returned as false. Callers can then give up without reporting a failure.
  if (context.mode == ConstraintMode::kReadOnlyGetter) return std::unexpected(message(kReadOnlyPlacement));
  if (context.mode == ConstraintMode::kRetainedRelease) return std::unexpected(message(kRetainedPlacement));
  MatchActorSlot* slot = ZK_TRY(usable(context));
  if (context.placement == nullptr) return false;
  return context.placement->place_actor(*slot, context.slot, x, y);
}

std::expected<bool, ConstraintError> project_onto_constraint(const ConstraintContext& context,
                                                             std::int32_t anchor_x, std::int32_t anchor_y) {
  // An actor already on a rope is refused, so an existing rope is not overwritten.
  if (ZK_TRY(read_constraint_field(context, RopeField::kAttached)) != 0) return false;
  const FixedPair at = ZK_TRY(read_actor_position(context));
  const std::int32_t dx = wrap_sub(at.x, anchor_x);
  const auto d = fixed_direction(dx, wrap_sub(at.y, anchor_y));
  if (!d || d->length < kRopeMinimumLength) return false;
  const std::int32_t length = d->length;
  // The length is checked before anything is written: a rope of 2,048 pixels or more would not fit
  // its segment block, and a refused attach must leave the slot as it was.
  if (length >= kRopeLengthLimit) return false;
  // The y difference is turned round here, anchor minus actor, because the angle counts from
  // straight up while y grows downward. This matches `advance`, which subtracts the cosine part.
  const auto theta = direction_angle(dx, wrap_sub(anchor_y, at.y));
  ZK_CHECK(theta.has_value(), "nonzero constraint delta");
  const FixedPair sc = fixed_sine_series(*theta);
  const FixedPair anchor{anchor_x, anchor_y};
  const FixedPair end = advance(anchor, sc, length);
  // The actor is put at the end computed from the rounded sine, so that it agrees with later
  // walks. If that spot is refused, one a pixel nearer the anchor is tried; if both are refused,
  // no rope word has been written yet.
  if (!ZK_TRY(place_constrained_actor(context, end.x, end.y))) {
    const FixedPair nearer = advance(anchor, sc, length - kOnePixel);
    if (!ZK_TRY(place_constrained_actor(context, nearer.x, nearer.y))) return false;
  }
  // The last segment holds the remainder, so there is one more than the whole 8-pixel lengths: 100
  // pixels give 12 + 1 = 13 segments, the last of them 4 pixels long. An exact multiple still gets
  // a last segment, of length 0.
  const std::uint32_t count = to_word(length) / to_word(kRopeSegmentLength) + 1;
  ZK_TRY(write_constraint_field(context, RopeField::kAnchorX, to_word(anchor_x)));
  ZK_TRY(write_constraint_field(context, RopeField::kAnchorY, to_word(anchor_y)));
  ZK_TRY(write_constraint_field(context, RopeField::kLength, to_word(length)));
  ZK_TRY(write_constraint_field(context, RopeField::kCount, count));
  // Must come before the clearing loop, since `clear_segment` refuses an unallocated slot.
  ZK_TRY(allocate_constraint(context));
  for (std::uint32_t i = 0; i < count; ++i) ZK_TRY(clear_segment(context, i));
  // The whole direction goes into the first segment and the others keep delta 0, so a new rope is
  // one straight line.
  ZK_TRY(write_segment_word(context, 0, 1, *theta));
  ZK_TRY(write_constraint_field(context, RopeField::kAttached, 1));
  // Flipping bit 15 turns the angle by half of its 65,536 units, so the stored angle points from
  // the actor back to the anchor. The top damping writes the body's angle the same way.
  ZK_TRY(write_constraint_field(context, RopeField::kAngle, to_word(*theta) ^ 0x8000u));
  return true;
}

std::expected<bool, ConstraintError> adjust_constraint_length(const ConstraintContext& context,
                                                              std::int32_t new_length) {
  if (ZK_TRY(read_constraint_field(context, RopeField::kAttached)) == 0 || new_length < kRopeMinimumLength) {
    return false;
  }
  const std::int32_t old_length = to_signed(ZK_TRY(read_constraint_field(context, RopeField::kLength)));
  // An equal length counts as lengthening. The upper limit is tested in that case alone, because a
  // shorter rope is already below its old length.
  const bool lengthening = new_length >= old_length;
  if (lengthening && new_length >= kRopeLengthLimit) return false;
  FixedPair p{to_signed(ZK_TRY(read_constraint_field(context, RopeField::kAnchorX))),
              to_signed(ZK_TRY(read_constraint_field(context, RopeField::kAnchorY)))};
  // Dividing by 2^19, which is 8 pixels in 16.16, gives the index of the last segment at the new
  // length: 100 pixels give 12.
  const std::uint32_t h = to_word(new_length) >> 19;

  // Walk the segments before the last full one, summing their directions.
  PolylineWalk walk{p};
  std::uint32_t last = h;
  if (lengthening) {
    for (std::uint32_t i = 0;; ++i) {
      const std::uint32_t count = ZK_TRY(read_segment_count(context));
      // The last segment in use is left out of the walk, because the new end lies on its line. A
      // count of 0 ends the loop at once with segment 0 as the last.
      if (count == 0 || i + 1 >= count) {
        last = count == 0 ? 0 : count - 1;
        break;
      }
      walk.segment(ZK_TRY(read_segment_delta(context, i)));
    }
  } else {
    for (std::uint32_t i = 0; i < h; ++i) {
      if (i >= kRopeSegments) {
        return std::unexpected(numbered(ConstraintError::Cause::SegmentOutsideBuffer, kRopeSegments));
      }
      walk.segment(ZK_TRY(read_segment_delta(context, i)));
    }
  }
  // Only turns: the distance along this segment is worked out separately. When a rope of 20 pixels
  // grows to 30, segments 0 and 1 are walked, segment 2 gives the direction and the end lies 30 -
  // 16 = 14 pixels along it. When 30 shrinks to 20, it lies 4 pixels along the same segment.
  walk.turn(ZK_TRY(read_segment_delta(context, last)));
  // The new free end lies along the last full segment at the new length less the segments before
  // it, so that a rope lengthened past a segment boundary still ends at its new length.
  const std::int32_t along =
      wrap_sub(new_length, static_cast<std::int32_t>(last * static_cast<std::uint32_t>(kRopeSegmentLength)));
  // Check what the writes below will need before the actor is moved.
  const std::uint32_t old_count = ZK_TRY(read_segment_count(context));
  if (lengthening && h >= kRopeSegments) {
    return std::unexpected(numbered(ConstraintError::Cause::SegmentOutsideBuffer, h));
  }
  const FixedPair end = advance(walk.point, walk.sc, along);
  // Placement comes before the writes, so a refused move leaves the rope at its old length.
  if (!ZK_TRY(place_constrained_actor(context, end.x, end.y))) return false;
  if (lengthening) {
    // Segments that come into use are made straight and unwrapped. Shortening leaves the words of
    // dropped segments in the block, so without this a rope let out again would bring old bends
    // and wraps back.
    for (std::uint32_t i = old_count; i <= h; ++i) ZK_TRY(clear_segment(context, i));
  }
  ZK_TRY(write_constraint_field(context, RopeField::kCount, h + 1));
  // The speed is scaled by old length over new, so a shorter rope swings faster. From 40 pixels to
  // 20 the ratio is 2.0, raw 131,072, and a speed of 3.0 becomes 6.0.
  const std::uint64_t k = (static_cast<std::uint64_t>(to_word(old_length)) << 16) / to_word(new_length);
  const auto scaled = [k](std::uint32_t v) {
    return to_word(static_cast<std::int32_t>(
        (static_cast<std::int64_t>(static_cast<std::uint32_t>(k)) * to_signed(v)) >> 16));
  };
  const std::uint32_t vx = ZK_TRY(read_constraint_field(context, RopeField::kVelocityX));
  const std::uint32_t vy = ZK_TRY(read_constraint_field(context, RopeField::kVelocityY));
  ZK_TRY(write_constraint_field(context, RopeField::kVelocityX, scaled(vx)));
  ZK_TRY(write_constraint_field(context, RopeField::kVelocityY, scaled(vy)));
  ZK_TRY(write_constraint_field(context, RopeField::kLength, to_word(new_length)));
  return true;
}

std::expected<std::uint8_t, PreparedServiceError> rope_swing_step(RopeBody& body, std::uint32_t& remaining,
                                                                  const RopeSwingView& view) {
  MatchActorSlot& rope = *view.rope;
  const std::uint32_t count = ZK_TRY(checked_count(body, rope));

  const std::int32_t theta_end = end_direction(rope, count);
  // With no speed across the rope there is nothing to swing, so any speed along it is dropped and
  // the rest of the tick is used up.
  const std::int32_t g = tangential_speed(body, theta_end);
  if (g == 0) {
    body.a = 0;
    body.b = 0;
    remaining = 0;
    return kRopeFree;
  }
  const std::int32_t t = std::clamp(g, -kSwingSpeedLimit, kSwingSpeedLimit);

  // The pivot: the start of the segment after the last wrap point, or the anchor.
  const std::int32_t length = to_signed(rope.tool_words[2]);
  // The part of the length that lies in the last segment, fraction included: 20.5 pixels fill two
  // segments and leave 4.5.
  const std::int32_t rem = wrap_sub(length, ((length >> 16) / 8) * kRopeSegmentLength);
  std::uint32_t j = 0;
  // Searches from the free end for the nearest segment with a wrap sign; the rope turns about the
  // end of that segment, which is the start of segment i. A count of 1 skips the loop, and without
  // a wrap the pivot stays at the anchor, j = 0.
  for (std::uint32_t i = count - 1; i >= 1; --i) {
    if (rope_segment_word(rope, i - 1, 0) != 0) {
      j = i;
      break;
    }
  }
  // Walk from the anchor to the pivot; a straight segment keeps the direction, and its sine.
  PolylineWalk walk{FixedPair{to_signed(rope.tool_words[0]), to_signed(rope.tool_words[1])}};
  for (std::uint32_t i = 0; i < j; ++i) walk.segment(rope_segment_word(rope, i, 1));
  const FixedPair pivot = walk.point;
  // The direction in which the rope reaches the pivot, or 0 at the anchor. It is the base of
  // segment j's delta and the line that the free part must cross to unwrap.
  const std::int32_t before = walk.theta;
  // The free part is treated as one straight line, so the segments after j must have delta 0. With
  // three segments, 4 pixels in the last and the pivot at j = 1, it is 4 + 8 = 12 pixels.
  const std::int32_t free_length = wrap_add(
      rem, static_cast<std::int32_t>((count - 1 - j) * static_cast<std::uint32_t>(kRopeSegmentLength)));
  if (free_length <= kOnePixel) {
    remaining = 0;
    return kRopeFree;
  }

  const std::int64_t circumference = (static_cast<std::int64_t>(free_length) * kTwoPi) >> 16;
  if (circumference == 0) return std::unexpected(PreparedServiceError::profile(kRopeDivisionFault));
  // The distance over the circumference is a fraction of a turn in 16.16, which is the angle unit
  // itself. A speed of 2.0 on 20 free pixels gives 1,043 units, about 5.7 degrees.
  const std::int64_t quotient = (static_cast<std::int64_t>(t) << 16) / circumference;
  if (quotient < std::numeric_limits<std::int32_t>::min() ||
      quotient > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(PreparedServiceError::profile(kRopeDivisionFault));
  }
  // On a short rope this limit takes over: 16.0 on 20 free pixels would give 8,344 units and is
  // cut to 6,553. The speed written to the body is still `t`.
  const std::int32_t omega = std::clamp(static_cast<std::int32_t>(quotient), -kAngularLimit, kAngularLimit);
  // This is also what a wrap stores in its segment, so that a later swing can tell whether it runs
  // in the wrapping direction or back.
  const std::int32_t sign = g < 0 ? -1 : 1;

  // The free sub-steps are kept here and written only when the call succeeds.
  bool moved = false;
  RopeBody next = body;
  std::int32_t pivot_delta = 0;
  // Each early return calls this first to keep the sub-steps that were free. When the first one is
  // already blocked nothing has moved, and segment j and the body stay as they were.
  const auto commit = [&] {
    if (!moved) return;
    set_rope_segment_word(rope, j, 1, pivot_delta);
    body = next;
  };
  // Takes off the share of the tick used by the free sub-steps. With 65,536 left and a third done,
  // f = 21,845, it leaves 43,691.
  const auto shortened = [&](std::uint32_t f_previous) {
    return static_cast<std::uint32_t>(
        remaining - static_cast<std::uint32_t>((static_cast<std::uint64_t>(remaining) * f_previous) >> 16));
  };

  // One sub-step more than the whole pixels of speed keeps each one under a pixel of travel at the
  // rope's end, so thin terrain is not jumped over. Speed 2.0 gives three, with f at 21,845,
  // 43,690 and 65,536.
  const std::uint32_t n = (static_cast<std::uint32_t>(t < 0 ? -t : t) >> 16) + 1;
  std::uint32_t f_previous = 0;
  for (std::uint32_t e = 1; e <= n; ++e) {
    const std::uint32_t f = (e << 16) / n;
    // Taken from the starting angle each time, so rounding does not add up and the last sub-step
    // lands exactly on the full turn.
    const std::int32_t angle =
        wrap_add(theta_end, static_cast<std::int32_t>((static_cast<std::int64_t>(f) * omega) >> 16));

    // The rope unwraps when it swings against the stored sign and passes the direction before the
    // pivot. From 30,100 with `before` at 30,000 and a turn of -300 in three sub-steps, the second
    // one reaches 29,900 and unwraps; the first, at exactly 30,000, does not.
    if (j >= 1 && rope_segment_word(rope, j - 1, 0) != sign &&
        ((theta_end <= before && before < angle) || (theta_end >= before && before > angle))) {
      commit();
      // This must follow `commit()`, which writes the same delta and would otherwise put the bend
      // back. With the sign gone as well, the next call finds a pivot nearer the anchor.
      // `remaining` is not reduced on this path.
      set_rope_segment_word(rope, j, 1, 0);
      set_rope_segment_word(rope, j - 1, 0, 0);
      return kRopeFree;
    }

    const FixedPair sc = fixed_sine_series(angle);
    const std::int32_t step_x = mul16(kRopeSegmentLength, sc.x);
    const std::int32_t step_y = mul16(kRopeSegmentLength, sc.y);
    FixedPair q = pivot;
    // Tests the ends of the full segments from the pivot on, but not the rope's free end, which
    // the contact check below covers.
    for (std::uint32_t k = j; k + 2 <= count; ++k) {
      q.x = wrap_add(q.x, step_x);
      q.y = wrap_sub(q.y, step_y);
      if (plane_bit_at(view.terrain, q.x >> 16, q.y >> 16)) {
        commit();
        // Marks segment k as wrapped, so the next call pivots at its end. The sub-step that hit is
        // not committed: the rope stays at the last free angle.
        set_rope_segment_word(rope, k, 0, sign);
        remaining = shortened(f_previous);
        return kRopeFree;
      }
    }

    const FixedPair end = advance(pivot, sc, free_length);
    // An error here leaves through the macro without a commit, so free sub-steps made earlier in
    // this call are dropped too.
    const std::uint8_t contact = ZK_TRY(view.contact->check_point(end.x, end.y));
    if (contact != kRopeFree) {
      commit();
      remaining = shortened(f_previous);
      return contact;
    }

    moved = true;
    pivot_delta = j >= 1 ? wrap_sub(angle, before) : angle;
    // The new velocity lies wholly across the rope at the new angle, with the limited speed;
    // whatever pointed along the rope is gone.
    next.a = mul16(t, sc.x);
    next.b = mul16(t, sc.y);
    next.x = end.x;
    next.y = end.y;
    f_previous = f;
  }
  commit();
  remaining = 0;
  return kRopeFree;
}

std::expected<void, PreparedServiceError> rope_top_damping(RopeBody& body, const MatchActorSlot& rope,
                                                           const RopeLimits& limits) {
  if (limits.kind != 1) return std::unexpected(PreparedServiceError::profile(kAttachedCoefficient));
  const std::uint32_t count = ZK_TRY(checked_count(body, rope));
  const std::int32_t sum = end_direction(rope, count);
  // Folds the summed direction into one turn, 0 to 65,535, where 0 is straight above the anchor.
  // Negative sums fold correctly as well: -1,000 becomes 64,536.
  const std::int32_t theta = static_cast<std::int32_t>(to_word(sum) & 0xFFFFu);
  body.angle = theta ^ 0x8000;
  const std::int32_t g = tangential_speed(body, sum);
  // Damping acts near the top and only while the actor still moves toward it. With a threshold of
  // 2,000, an angle of 1,000 is damped when turning down toward 0, and 64,536 when turning up
  // toward 65,536. Each damped tick keeps 19/20 of the speed.
  const bool rising_left = theta <= 32768 && theta < limits.threshold && g < 0;
  const bool rising_right = theta > 32768 && 65536 - theta < limits.threshold && g > 0;
  if (rising_left || rising_right) {
    body.a = static_cast<std::int32_t>(static_cast<std::int64_t>(body.a) * 19 / 20);
    body.b = static_cast<std::int32_t>(static_cast<std::int64_t>(body.b) * 19 / 20);
  }
  return {};
}

void rope_bounce(RopeBody& body, std::uint32_t remaining, std::uint32_t& allowance) noexcept {
  constexpr std::int32_t kRestitution = (0.6_fx).raw();
  // Turns the velocity round and keeps about 0.6 of it: 5.0 becomes about -3.0.
  body.a = wrap_sub(0, mul16(body.a, kRestitution));
  body.b = wrap_sub(0, mul16(body.b, kRestitution));
  // Widened before the negation, because the lowest 32-bit value has no positive counterpart.
  const auto magnitude = [](std::int32_t v) -> std::int64_t {
    return v < 0 ? -static_cast<std::int64_t>(v) : v;
  };
  // The limit is just under 16.0, on the sum of both parts. A slow bounce uses up the allowance
  // even when the boost is switched off; a faster one leaves it for later. With half a tick
  // remaining the boost turns -3.0 into -4.5.
  if (allowance != 0 && magnitude(body.a) + magnitude(body.b) <= 0xFFFFF) {
    if (!body.no_boost) {
      const auto boosted = [remaining](std::int32_t v) {
        return wrap_add(v, static_cast<std::int32_t>((static_cast<std::int64_t>(v) * remaining) >> 16));
      };
      body.a = boosted(body.a);
      body.b = boosted(body.b);
    }
    allowance = 0;
  }
}

std::expected<std::int32_t, FallHeightError> fall_height_for_speed_limit(std::int32_t step) noexcept {
  // A step of 8.0 or more reaches the limit in the first tick, so no height is needed. Zero and
  // negative steps are errors, and the lowest value has a cause of its own, so it must be tested
  // before the general negative case.
  if (step > 0x7FFFF) return 0;
  if (step == std::numeric_limits<std::int32_t>::min()) return std::unexpected(FallHeightError{1, step});
  if (step == 0) return std::unexpected(FallHeightError{0, 0});
  if (step < 0) return std::unexpected(FallHeightError{2, step});
  const std::uint32_t s = to_word(step);
  // The ticks needed to reach 8.0, rounded up. The height then sums the speeds 0, 1, ... c - 2
  // times the step: 0.5 gives c = 16 and 0.5 * 15 * 14 / 2 = 52.5, returned as 52 whole pixels.
  const std::uint32_t c = (0x80000u + s - 1) / s;
  const std::int64_t p = static_cast<std::int64_t>(step) * (static_cast<std::int64_t>(c) - 1) *
                         (static_cast<std::int64_t>(c) - 2) / 2;
  return to_signed(static_cast<std::uint32_t>(p)) >> 16;
}

std::expected<bool, ConstraintError> rope_point_near(const MatchActorSlot& rope, FixedPair point,
                                                     FixedPair other_point, std::uint32_t radius_index) {
  const std::uint32_t count = rope.tool_words[3];
  if (count > kRopeSegments)
    return std::unexpected(numbered(ConstraintError::Cause::CountExceedsDomain, count));
  // The radius grows by two pixels per index from 4, so index 3 gives 10. The distance is the sum
  // of the x and y distances and must be strictly less: 6 + 3 is near, 6 + 4 is not.
  const std::int64_t radius = (2 * static_cast<std::int64_t>(radius_index) + 4) << 16;
  const auto near = [&](FixedPair q) {
    const std::int64_t dx = static_cast<std::int64_t>(point.x) - q.x;
    const std::int64_t dy = static_cast<std::int64_t>(point.y) - q.y;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < radius;
  };
  if (near(other_point)) return true;
  PolylineWalk walk{FixedPair{to_signed(rope.tool_words[0]), to_signed(rope.tool_words[1])}};
  for (std::uint32_t i = 0; i < count; ++i) {
    // Tested before each step, so the anchor and the joints count but the point after the last
    // segment does not: the walk goes a full 8 pixels there, past the real end of a partly filled
    // segment.
    if (near(walk.point)) return true;
    walk.segment(rope_segment_word(rope, i, 1));
  }
  return false;
}

}  // namespace zk::sim
