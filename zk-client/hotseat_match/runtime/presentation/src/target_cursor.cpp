// The target cursor: the target read from the engine facts, then the girder footprint, the ring and
// the cross, in that order.
#include "zk/presentation/target_cursor.h"

#include <cstdint>

#include "zk/base/try.h"
#include "zk/ui/paint.h"

namespace zk::presentation {

namespace {

// Draws the cursor for the target the engine holds, not for one still being entered.
// current_world_target decides whether there is anything to show, the optional view plane projects
// the point, and the three shapes are then added around it in one paint call. Nothing is kept
// between calls, so the cursor follows the facts passed in.
constexpr std::uint32_t kTcuFirstAimingMode = 101;
constexpr std::uint32_t kTcuLastAimingMode = 103;
constexpr float kTcuWorldPixel = 65536.0F;
constexpr unsigned kTcuPixelShift = 16;

[[nodiscard]] ui::Stroke tcu_stroke() noexcept {
  return ui::Stroke{kTargetCursorStrokeWidth, kTargetCursorColour};
}

// The girder footprint's outline for the target p: the variant's image centred on p's whole pixel.
void tcu_paint_girder_footprint(const ui::Painter& painter, const TargetingEngineFacts& engine,
                                sim::FixedPair p, float origin_x, float origin_y, float scale) {
  // The footprint has conditions of its own, and failing one leaves out just the outline; the ring
  // and the cross are still painted by the caller.
  if (!engine.turn_active || !engine.girder_images) return;
  const std::optional<std::size_t> slot = targeting_active_slot(engine);
  if (!slot) return;
  const TargetingSlotFacts& actor = engine.slots[*slot];
  const TargetingWeaponFacts* weapon = selected_weapon_facts(engine, actor);
  if (weapon == nullptr || weapon->id != kGirderWeapon) return;
  // The variant is signed and comes from outside, so both ends are tested before it indexes the
  // image sizes.
  if (actor.girder_variant < 0 || actor.girder_variant >= static_cast<std::int32_t>(kGirderVariantCount))
    return;
  // With a target at x 300.5 and an image 55 wide, the left edge is 300 - 27 = 273 and the right
  // edge 273 + 55 = 328, before scale and origin.
  const GirderImageExtent size = (*engine.girder_images)[static_cast<std::size_t>(actor.girder_variant)];
  // Wide integers, so that no target however far out overflows before it becomes a point.
  const std::int64_t left = (std::int64_t{p.x} >> kTcuPixelShift) - size.width / 2;
  const std::int64_t top = (std::int64_t{p.y} >> kTcuPixelShift) - size.height / 2;
  ui::RectShape outline;
  outline.rect.min =
      ui::Vec2{static_cast<float>(left) * scale + origin_x, static_cast<float>(top) * scale + origin_y};
  outline.rect.max = ui::Vec2{outline.rect.min.x + static_cast<float>(size.width) * scale,
                              outline.rect.min.y + static_cast<float>(size.height) * scale};
  outline.stroke = tcu_stroke();
  ui::painter_add(painter, ui::Shape{outline});
}

}  // namespace

std::optional<sim::FixedPair> current_world_target(const TargetingEngineFacts& engine) {
  if (!engine.turn_active) return std::nullopt;
  const std::optional<std::size_t> slot = targeting_active_slot(engine);
  if (!slot) return std::nullopt;
  const TargetingSlotFacts& actor = engine.slots[*slot];
  if (!actor.weapon_selected || !actor.has_target() || !actor.occupied) return std::nullopt;
  const TargetingWeaponFacts* weapon = selected_weapon_facts(engine, actor);
  // The weapon pointer needs no null test here: selected_weapon_facts returns null only for a slot
  // without a selection, and that case has already returned.
  if (!targeted_weapon(*weapon) || engine.turn_phase != kTargetingTurnPhase) return std::nullopt;
  if (actor.movement_mode < kTcuFirstAimingMode || actor.movement_mode > kTcuLastAimingMode)
    return std::nullopt;
  if (actor.target_suppressed) return std::nullopt;
  return actor.target;
}

std::expected<void, base::TextError> paint_target_cursor(const ui::Painter& painter,
                                                         const TargetingEngineFacts& engine, float origin_x,
                                                         float origin_y, float scale,
                                                         const std::optional<ViewPlane>& plane) {
  const std::optional<sim::FixedPair> target = current_world_target(engine);
  // Having no target is a success that paints nothing; the only error comes from the projection
  // below, before the first shape is added.
  if (!target) return {};
  const sim::FixedPair p = plane ? ZK_TRY(project_view_point(1, *plane, *target)) : *target;

  tcu_paint_girder_footprint(painter, engine, p, origin_x, origin_y, scale);

  // The centre keeps the fraction the footprint drops: 100.5 pixels at scale 2 and origin 10 gives
  // 211. The ring's radius and the cross's arms are not scaled, so they keep their size at every
  // zoom.
  const ui::Vec2 c{origin_x + scale * (static_cast<float>(p.x) / kTcuWorldPixel),
                   origin_y + scale * (static_cast<float>(p.y) / kTcuWorldPixel)};
  ui::CircleShape ring;
  ring.center = c;
  ring.radius = kTargetCursorRingRadius;
  ring.stroke = tcu_stroke();
  ui::painter_add(painter, ui::Shape{ring});
  ui::painter_line_segment(painter, {c.x - kTargetCursorArm, c.y}, {c.x + kTargetCursorArm, c.y},
                           tcu_stroke());
  ui::painter_line_segment(painter, {c.x, c.y - kTargetCursorArm}, {c.x, c.y + kTargetCursorArm},
                           tcu_stroke());
  return {};
}

}  // namespace zk::presentation
