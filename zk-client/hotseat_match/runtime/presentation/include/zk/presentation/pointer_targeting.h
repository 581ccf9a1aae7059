// The world view as a targeting and aiming device: a click on the landscape chooses the active
// tumbet's world target (while choosing on the map or in the immersive view), the pointer's
// direction from the tumbet becomes aim steps and a turn request for the controls, and, while a map
// target is awaited, the world point under the pointer is offered for the preview drawing.
//
// Screen points reach the world through the camera or, when the frame supplies one, through a
// zoomed view plane placed on the screen. Every mapping failure is "no point" and reports nothing;
// the steps keep no state of their own and change the TargetingState only when a click takes a
// target or records the weapon.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "zk/presentation/camera_step.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/targeting_engine.h"
#include "zk/presentation/targeting_state.h"
#include "zk/sim/trig.h"
#include "zk/ui/geometry.h"

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::presentation {

// A view plane with its placement on the screen: the world point at the view's centre (16.16), the
// zoom high / (high - low), the view's size in view pixels, and the screen position of its top-left
// corner with the points per view pixel.
struct ZoomViewTransform {
  std::int32_t centre_x = 0;
  std::int32_t centre_y = 0;
  std::int32_t zoom_low = 0;
  std::int32_t zoom_high = 1;
  std::int32_t view_width = 0;
  std::int32_t view_height = 0;
  float origin_x = 0.0F;
  float origin_y = 0.0F;
  float scale = 1.0F;
};

// The Teleport may aim this far above a terrain without a roof, in world pixels.
inline constexpr std::int32_t kOpenSkyTeleportRows = 256;
// The band kept free at the right and bottom edges of the world for the tumbet's body.
inline constexpr std::int32_t kTargetRightMargin = 8;
inline constexpr std::int32_t kTargetBottomMargin = 24;
// The hover preview starts this far above the tumbet.
inline constexpr std::int32_t kHoverLift = 32;
// One aim step, and the pointer must be this far behind the tumbet before it asks for a turn.
inline constexpr std::int32_t kAimStep = 512;
inline constexpr float kTurnDeadZone = 8.0F;
// The selection mode of the manual tumbet choice.
inline constexpr std::uint8_t kManualSelectionMode = 2;
// The movement mode `mode_120` reports.
inline constexpr std::uint32_t kPointerMode120 = 120;

// The aim value (0..65536) a weapon allows, given its aim kind word and identifier: the controls'
// aim domains, which the running match hands over.
using AimDomainSnap = std::int32_t (*)(std::int32_t aim_kind, std::uint32_t weapon_id, std::int32_t aim);

// What the pointer steps read of one actor slot beside the targeting facts.
struct PointerSlotFacts {
  sim::FixedPair position{};
  std::int32_t facing = 1;       // negative: facing left
  bool health_positive = false;  // bound health above 0
  std::uint32_t blocking_word = 0;
  std::uint32_t action_word = 0;
  std::int32_t aim_kind = -1;  // the selected weapon's aim kind word
};

// What the pointer steps read of the running match.
struct PointerTargetingFacts {
  TargetingEngineFacts targeting{};
  std::array<PointerSlotFacts, kTargetingSlots> slots{};
  bool roof = false;
  std::uint8_t selection_mode = 0;
  bool manual_selection_locked = false;
  // The engine's manual selection of the turn's team yields a present, non-zero tumbet.
  bool manual_selection_present = false;
  // Without it the pointer's aim is used as it is (within 0..65536).
  AimDomainSnap aim_domain = nullptr;
};

// Fills the facts from the engine, the controls' side records and their aim domains.
[[nodiscard]] PointerTargetingFacts pointer_targeting_facts(const engine::MatchEngine& engine,
                                                            const TargetingSideRecords& side,
                                                            AimDomainSnap aim_domain);

// The world point under a screen point inside the rectangle (edges included), through the camera.
[[nodiscard]] std::optional<sim::FixedPair> view_point_to_world(const CameraView& camera,
                                                                const ui::Rect& view,
                                                                ui::Vec2 point) noexcept;
// The same, and the point lies inside a terrain of that size.
[[nodiscard]] std::optional<sim::FixedPair> view_point_to_world_in_bounds(const CameraView& camera,
                                                                          const ui::Rect& view,
                                                                          ui::Vec2 point, std::uint16_t width,
                                                                          std::uint16_t height) noexcept;
// The world point under a screen point through a zoomed view plane.
[[nodiscard]] std::optional<sim::FixedPair> view_plane_to_world(const ZoomViewTransform& transform,
                                                                ui::Vec2 point) noexcept;
// The value within lower..upper; a lower bound above the upper one is a broken invariant.
[[nodiscard]] std::int32_t strict_clamp(std::int32_t value, std::int32_t lower, std::int32_t upper);

// The map click of this frame: the resolved target, or none.
[[nodiscard]] ChosenTarget apply_map_target_click(TargetingState& state, const MatchViewport& view,
                                                  const CameraView& camera,
                                                  const PointerTargetingFacts& engine,
                                                  const TargetResolver& resolver,
                                                  const std::optional<ZoomViewTransform>& transform);

// The pointer's aim of this frame.
[[nodiscard]] PointerAimInput pointer_aim_input(const TargetingState& state, const MatchViewport& view,
                                                const CameraView& camera, const PointerTargetingFacts& engine,
                                                const std::optional<ZoomViewTransform>& transform,
                                                bool aiming_possible, std::int32_t current_aim);

// The world point the preview shows while a map target is awaited, or none.
[[nodiscard]] std::optional<sim::FixedPair> hover_target_point(
    const TargetingState& state, const MatchViewport& view, const CameraView& camera,
    const PointerTargetingFacts& engine, const std::optional<ZoomViewTransform>& transform);

}  // namespace zk::presentation
