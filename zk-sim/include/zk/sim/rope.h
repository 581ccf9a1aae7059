// The ninja rope: the constraint every actor slot can hold, the checked access to it, attaching a
// tumbet to a rope and changing its length, one swing of a tumbet on the rope with wrapping around
// terrain, the damping over the top of the swing, the bounce after a contact, and two small helpers.
//
// The rope is a polyline of 8-pixel segments starting at the anchor. Its segment block is the slot's
// 2,048-byte `motion_block` (256 entries of two little-endian words, `wrap` then `delta`); its
// anchor, length and count are the slot's four `tool_words`; its attached word is the movement
// record's `entry_word` (the tool binding word) and its angle the slot's `phase_coupling` word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/trig.h"

namespace zk::sim {

inline constexpr std::uint32_t kRopeSegments = 256;
inline constexpr std::int32_t kRopeSegmentLength = (8.0_fx).raw();
inline constexpr std::int32_t kRopeMinimumLength = (10.0_fx).raw();
// A rope must stay shorter than 2,048 pixels, so that its count fits the 256 segments.
inline constexpr std::int32_t kRopeLengthLimit = (2048.0_fx).raw();
// The swing and contact result that means "nothing was touched".
inline constexpr std::uint8_t kRopeFree = 2;

// The slot words the rope reaches by selector; any selector above 7 reads the attached word.
enum class RopeField : std::uint32_t {
  kAttached = 0,
  kAnchorX = 1,
  kAnchorY = 2,
  kLength = 3,
  kCount = 4,
  kVelocityX = 5,
  kVelocityY = 6,
  kAngle = 7,
};

[[nodiscard]] std::uint32_t rope_slot_word(const MatchActorSlot& slot, std::uint32_t selector) noexcept;
void set_rope_slot_word(MatchActorSlot& slot, std::uint32_t selector, std::uint32_t value) noexcept;

// The raw segment words (word 0 `wrap`, word 1 `delta`); the index must be below 256.
[[nodiscard]] std::int32_t rope_segment_word(const MatchActorSlot& slot, std::uint32_t index,
                                             std::uint32_t word) noexcept;
void set_rope_segment_word(MatchActorSlot& slot, std::uint32_t index, std::uint32_t word,
                           std::int32_t value) noexcept;

// Puts an actor at a position against its terrain binding; false (and the slot unchanged) when the
// actor does not fit there.
class ConstraintPlacement {
 public:
  virtual ~ConstraintPlacement() = default;
  [[nodiscard]] virtual bool place_actor(MatchActorSlot& slot, std::uint64_t slot_number, std::int32_t x,
                                         std::int32_t y) = 0;
};

// What a constraint handle may do: read only, write but not move the actor, or both.
enum class ConstraintMode : std::uint8_t { kReadOnlyGetter, kRetainedRelease, kLive };

// The access handle through which the rope operations reach one actor slot.
struct ConstraintContext {
  ActorSlotArray* slots = nullptr;
  std::uint64_t slot = 0;
  ConstraintPlacement* placement = nullptr;
  ConstraintMode mode = ConstraintMode::kLive;
};

inline constexpr std::string_view kReadOnlyMutation =
    "The readonly constraint getter cannot mutate prepared state.";
inline constexpr std::string_view kReadOnlyPlacement =
    "The readonly constraint getter cannot place an actor.";
inline constexpr std::string_view kRetainedPlacement =
    "The retained constraint release cannot place an actor.";

// The checked accessors. Every one refuses a slot number of 48 or more or a vacant slot; segment
// access also needs the allocation flag and an index below 256.
[[nodiscard]] std::expected<std::int32_t, ConstraintError> read_segment_word(const ConstraintContext& context,
                                                                             std::uint32_t index,
                                                                             std::uint32_t word);
[[nodiscard]] std::expected<void, ConstraintError> write_segment_word(const ConstraintContext& context,
                                                                      std::uint32_t index, std::uint32_t word,
                                                                      std::int32_t value);
[[nodiscard]] std::expected<void, ConstraintError> clear_segment(const ConstraintContext& context,
                                                                 std::uint32_t index);
[[nodiscard]] std::expected<std::int32_t, ConstraintError> read_segment_delta(
    const ConstraintContext& context, std::uint32_t index);
[[nodiscard]] std::expected<std::uint32_t, ConstraintError> read_segment_count(
    const ConstraintContext& context);
[[nodiscard]] std::expected<void, ConstraintError> allocate_constraint(const ConstraintContext& context);
[[nodiscard]] std::expected<std::uint32_t, ConstraintError> read_constraint_field(
    const ConstraintContext& context, RopeField field);
[[nodiscard]] std::expected<void, ConstraintError> write_constraint_field(const ConstraintContext& context,
                                                                          RopeField field,
                                                                          std::uint32_t value);
[[nodiscard]] std::expected<FixedPair, ConstraintError> read_actor_position(const ConstraintContext& context);
[[nodiscard]] std::expected<bool, ConstraintError> place_constrained_actor(const ConstraintContext& context,
                                                                           std::int32_t x, std::int32_t y);

// Attaches the actor to a rope anchored at (ax, ay): false when it already hangs on a rope, stands
// closer than 10 pixels or 2,048 pixels or more away, or cannot be placed on the rope's end. Every
// refusal leaves the slot as it was.
[[nodiscard]] std::expected<bool, ConstraintError> project_onto_constraint(const ConstraintContext& context,
                                                                           std::int32_t anchor_x,
                                                                           std::int32_t anchor_y);

// Lengthens or shortens the rope to `new_length`, placing the actor at the new free end and scaling
// its velocity by old / new. False when the actor is not on a rope, the length is below 10 pixels
// or, lengthening, 2,048 pixels or more, or the actor does not fit at the new end; a refusal
// leaves the slot as it was.
[[nodiscard]] std::expected<bool, ConstraintError> adjust_constraint_length(const ConstraintContext& context,
                                                                            std::int32_t new_length);

// The movement record of a tumbet on the rope as the swing sees it. The velocity pair is kept as
// A = P sin(theta) (the vertical velocity, down positive) and B = P cos(theta) (the horizontal
// velocity) for the tangential speed P at rope direction theta.
struct RopeBody {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::uint32_t attached = 0;
  std::int32_t angle = 0;
  bool no_boost = false;
  friend bool operator==(const RopeBody&, const RopeBody&) = default;
};

// The movement physics' contact check of a rope's end point: kRopeFree or the contact result.
class RopeContactCheck {
 public:
  virtual ~RopeContactCheck() = default;
  [[nodiscard]] virtual std::expected<std::uint8_t, PreparedServiceError> check_point(std::int32_t x,
                                                                                      std::int32_t y) = 0;
};

// What one swing works on: the slot holding the rope record, the terrain it wraps around and the
// contact check of its end point.
struct RopeSwingView {
  MatchActorSlot* rope = nullptr;
  BitPlane terrain{};
  RopeContactCheck* contact = nullptr;
};

inline constexpr std::string_view kRopeDivisionFault = "451150 fixed division fault";
inline constexpr std::string_view kAttachedCoefficient = "attached coefficient C8";

// One swing of the tumbet about the last wrap point, in sub-steps of at most a pixel: it unwraps a
// wrap point the swing has passed back over, wraps the rope where a segment end meets terrain, or
// stops at a contact of the free end. `remaining` (16.16, at most 1.0) is the part of the tick left.
// A failure leaves the body, the rope record and `remaining` as they were.
[[nodiscard]] std::expected<std::uint8_t, PreparedServiceError> rope_swing_step(RopeBody& body,
                                                                                std::uint32_t& remaining,
                                                                                const RopeSwingView& view);

struct RopeLimits {
  std::uint32_t kind = 0;  // must be 1
  std::int32_t threshold = 0;
};

// Sets the rope angle from the segments and damps the velocity by 0.95 while the tumbet, within the
// threshold of straight above the anchor, still moves over the top.
[[nodiscard]] std::expected<void, PreparedServiceError> rope_top_damping(RopeBody& body,
                                                                         const MatchActorSlot& rope,
                                                                         const RopeLimits& limits);

// Reverses the velocity with restitution 0.6; with the allowance set and a slow body it adds the
// remaining fraction once (unless the body is barred from it) and clears the allowance.
void rope_bounce(RopeBody& body, std::uint32_t remaining, std::uint32_t& allowance) noexcept;

struct FallHeightError {
  std::uint8_t kind = 0;  // 0 a zero step, 1 the most negative word, 2 a negative step
  std::int32_t value = 0;
  friend bool operator==(const FallHeightError&, const FallHeightError&) = default;
};

// The whole pixels fallen before a body gaining `step` (16.16) per tick reaches 8 pixels per tick.
[[nodiscard]] std::expected<std::int32_t, FallHeightError> fall_height_for_speed_limit(
    std::int32_t step) noexcept;

// True when the point lies within (2 * radius_index + 4) pixels, by Manhattan distance, of a joint of
// the rope or of the other point. A count above 256 is refused with the count.
[[nodiscard]] std::expected<bool, ConstraintError> rope_point_near(const MatchActorSlot& rope,
                                                                   FixedPair point, FixedPair other_point,
                                                                   std::uint32_t radius_index);

}  // namespace zk::sim
