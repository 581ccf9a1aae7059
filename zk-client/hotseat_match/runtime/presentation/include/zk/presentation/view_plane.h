// The view plane projection and the motion interpolation that every world packet goes through.
//
// The projection scales 16.16 world positions around a plane origin by d / (d - n), which gives the
// match view its parallax; it is exact integer arithmetic, so every machine draws the same pixels,
// and its arithmetic failures are sentences. Motion records remember where an entity was at the
// previous and the current tick; interpolation places it in between for the frame, and anchoring
// moves an entity view by the screen distance the entity travelled since its packets were made, so
// that labels, sprites and texts follow moving entities smoothly at any frame rate.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/sim/trig.h"

namespace zk::presentation {

inline constexpr std::string_view kViewPlaneIneligible = "The normal world view plane is ineligible.";

// Origin x and y in 16.16 world coordinates; depth n and distance d in whole numbers.
struct ViewPlane {
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::int32_t depth = 0;
  std::int32_t distance = 0;
  friend bool operator==(const ViewPlane&, const ViewPlane&) = default;
};

// The transform of a world packet: a 16.16 point p is drawn at screen_origin + p / 65536 x zoom,
// projected through the plane first when plane_flag is 1. The anchor shift keeps the part of the
// origin that anchoring added, so that paints whose points already carry the motion can take it out.
struct EntityView {
  std::uint8_t plane_flag = 0;
  ViewPlane plane{};
  std::array<float, 2> screen_origin{};
  float zoom = 1.0F;  // screen points per world pixel
  std::array<float, 2> anchor_shift{};
  friend bool operator==(const EntityView&, const EntityView&) = default;
};

// What produced a motion record.
enum class MotionTag : std::uint8_t { Actor = 0, CommonEntity = 1, Grave = 2 };

// The key a record is found by: (tag, actor slot) for an actor, (tag, index, identity) otherwise;
// the fields a tag does not use take no part in the comparison.
struct MotionKey {
  MotionTag tag = MotionTag::Actor;
  std::uint8_t actor_slot = 0;
  std::uint16_t index = 0;
  std::uint64_t identity = 0;

  [[nodiscard]] static MotionKey actor(std::uint8_t slot) noexcept { return {MotionTag::Actor, slot, 0, 0}; }
  [[nodiscard]] static MotionKey entity(MotionTag tag, std::uint16_t index, std::uint64_t identity) noexcept {
    return {tag, 0, index, identity};
  }
  friend bool operator==(const MotionKey& a, const MotionKey& b) noexcept;
};

// One entity that moved: where its packets of this frame were made from, and its positions at the
// previous and the current tick, all 16.16. The match runtime's step records them.
struct MotionRecord {
  MotionKey key{};
  sim::FixedPair reference{};
  sim::FixedPair previous{};
  sim::FixedPair current{};
  friend bool operator==(const MotionRecord&, const MotionRecord&) = default;
};

// The result of an interpolation: the reference position and the interpolated one in world pixels.
struct MotionInterpolation {
  sim::FixedPair reference{};
  std::array<double, 2> position{};
  friend bool operator==(const MotionInterpolation&, const MotionInterpolation&) = default;
};

// The point relative to the plane origin (the caller adds the screen origin), or "The normal world
// view plane is ineligible." when d - n <= 0, or a fixed division sentence.
[[nodiscard]] std::expected<sim::FixedPair, base::TextError> project_view_plane(const ViewPlane& plane,
                                                                                sim::FixedPair point);

// With plane_flag 1, the point's whole pixels projected; otherwise the point as it came.
[[nodiscard]] std::expected<sim::FixedPair, base::TextError> project_view_point(std::uint8_t plane_flag,
                                                                                const ViewPlane& plane,
                                                                                sim::FixedPair point);

// The first record with the key, placed `fraction` of the way from its previous to its current
// whole-pixel position; none without a record.
[[nodiscard]] std::optional<MotionInterpolation> interpolate_motion(std::span<const MotionRecord> records,
                                                                    const MotionKey& key, double fraction);

// The view with its screen origin and anchor shift moved by the entity's screen movement from its
// reference to its interpolated position; unchanged without an interpolation.
[[nodiscard]] std::expected<EntityView, base::TextError> anchor_entity_view(
    const EntityView& view, const std::optional<MotionInterpolation>& motion);

}  // namespace zk::presentation
