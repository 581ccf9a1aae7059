// The target cursor: once the active tumbet's weapon has a world target, the world view marks the
// point with a small yellow ring and cross, and for the Girder also with the outline of the girder's
// footprint. The ring and the cross keep their size in points at every zoom; only the footprint
// scales with the view. A target anywhere, inside the world or far outside it, draws without harm.
#pragma once

#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/presentation/targeting_engine.h"
#include "zk/presentation/view_plane.h"
#include "zk/sim/trig.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::presentation {

// Every shape of the cursor: opaque yellow, 2 points wide.
inline constexpr ui::Color32 kTargetCursorColour = ui::Color32::rgba(255, 255, 0, 255);
inline constexpr float kTargetCursorStrokeWidth = 2.0F;
inline constexpr float kTargetCursorRingRadius = 6.0F;
inline constexpr float kTargetCursorArm = 10.0F;

// The active slot's world target while its tumbet aims a weapon that takes one in the active phase
// of a turn (movement modes 101 to 103) and the target is not hidden; none otherwise.
[[nodiscard]] std::optional<sim::FixedPair> current_world_target(const TargetingEngineFacts& engine);

// Paints the cursor of the current world target, if any, with world pixel (0, 0) at the origin and
// `scale` points per world pixel, through the view plane when there is one. Fails only with the view
// plane's sentence, and then paints nothing.
[[nodiscard]] std::expected<void, base::TextError> paint_target_cursor(const ui::Painter& painter,
                                                                       const TargetingEngineFacts& engine,
                                                                       float origin_x, float origin_y,
                                                                       float scale,
                                                                       const std::optional<ViewPlane>& plane);

}  // namespace zk::presentation
