// The pointer steps of the world view. Screen points become 16.16 world points through the camera or
// a zoomed view plane; a click resolves through the target resolver after the frame's claim, so a
// change the targeting panel made in the same frame wins; the aim is the pointer's angle from the
// tumbet, snapped to the weapon's aim domain, as a number of whole aim steps from the current aim.
#include "zk/presentation/pointer_targeting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "zk/base/crash.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/match_engine.h"
#include "zk/presentation/presentation_helpers.h"
#include "zk/presentation/targeting_panel.h"
#include "zk/sim/actor_slot.h"
#include "zk/ui/ui_context.h"

namespace zk::presentation {

namespace {

// Held in 64 bits so that products with it are formed without overflow: a terrain width of 65535
// becomes 4294901760, which is beyond the i32 range. Results are tested or clamped before they are
// narrowed.
constexpr std::int64_t kPtOne = 0x10000;
constexpr std::int32_t kPtHalf = 0x8000;
// Clears the 16 fraction bits of a 16.16 value and leaves its whole pixels.
constexpr std::uint32_t kPtWholeMask = 0xFFFF0000u;
constexpr std::int32_t kPtFullAim = 0x10000;
constexpr std::int64_t kPtI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kPtI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::uint8_t kPtTeams = 6;
constexpr std::uint8_t kPtMembers = 8;

// Tells whether a 64-bit intermediate can be narrowed to i32 without changing its value.
[[nodiscard]] bool pt_fits(std::int64_t v) noexcept {
  return v >= kPtI32Min && v <= kPtI32Max;
}

// floor(v x 65536), saturated to the i32 range; not-a-number is 0.
[[nodiscard]] std::int32_t pt_fixed_floor(double v) noexcept {
  // This test must come first: every comparison with not-a-number is false, so the value would
  // pass both limits below and reach a cast whose result is undefined.
  if (std::isnan(v)) return 0;
  // Floor, not truncation, keeps a point just left of or above the world negative: -0.00001 gives
  // -1, which the terrain test rejects, where truncation would give 0 and count as inside.
  const double scaled = std::floor(v * static_cast<double>(kPtOne));
  if (scaled <= static_cast<double>(kPtI32Min)) return std::numeric_limits<std::int32_t>::min();
  if (scaled >= static_cast<double>(kPtI32Max)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(scaled);
}

// The camera's world point of a screen point, without the rectangle test.
[[nodiscard]] std::optional<sim::FixedPair> pt_camera_point(const CameraView& camera, const ui::Rect& view,
                                                            ui::Vec2 point) noexcept {
  // The camera takes points relative to the view's top left corner, so with a corner of (100, 50)
  // the screen point (130, 70) is passed as (30, 20).
  const std::optional<std::array<double, 2>> world = camera_screen_to_world(
      camera, {static_cast<double>(point.x - view.min.x), static_cast<double>(point.y - view.min.y)});
  if (!world) return std::nullopt;
  return sim::FixedPair{pt_fixed_floor((*world)[0]), pt_fixed_floor((*world)[1])};
}

// The far edges are excluded and a terrain without width or height contains nothing. The limits
// are 64-bit because a width of 32768 or more is already past the i32 range in 16.16.
[[nodiscard]] bool pt_inside_terrain(sim::FixedPair p, std::uint16_t width, std::uint16_t height) noexcept {
  return width != 0 && height != 0 && p.x >= 0 && p.y >= 0 && p.x < std::int64_t{width} * kPtOne &&
         p.y < std::int64_t{height} * kPtOne;
}

// (size - margin) x 65536, kept to the i32 range.
[[nodiscard]] std::int32_t pt_edge(std::uint16_t size, std::int32_t margin) noexcept {
  // A size smaller than its margin gives a negative edge. With a lower bound of 0 that fails the
  // check in strict_clamp, so the world must be at least as large as its margins.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>((std::int64_t{size} - margin) * kPtOne, kPtI32Min, kPtI32Max));
}

// The lowest y a target may have: 256 world pixels above the terrain for the Teleport without a roof.
[[nodiscard]] std::int32_t pt_top(const PointerTargetingFacts& engine, bool teleport) noexcept {
  return teleport && !engine.roof ? -kOpenSkyTeleportRows * static_cast<std::int32_t>(kPtOne) : 0;
}

// Moves a point into the band a target may lie in. Only the top depends on the weapon, so a
// Teleport under an open sky may keep a negative y while x never goes below 0.
[[nodiscard]] sim::FixedPair pt_clamp_to_band(sim::FixedPair p, const PointerTargetingFacts& engine,
                                              bool teleport) {
  const TargetingEngineFacts& facts = engine.targeting;
  return {strict_clamp(p.x, 0, pt_edge(facts.world_width, kTargetRightMargin)),
          strict_clamp(p.y, pt_top(engine, teleport), pt_edge(facts.world_height, kTargetBottomMargin))};
}

// The screen point's world point through the transform when there is one, else the camera.
[[nodiscard]] std::optional<sim::FixedPair> pt_pointer_point(
    const MatchViewport& view, const CameraView& camera, const std::optional<ZoomViewTransform>& transform,
    ui::Vec2 pointer) noexcept {
  // Neither path tests the view rectangle, so the caller must have done it. Either may still find
  // no world point.
  if (transform) return view_plane_to_world(*transform, pointer);
  return pt_camera_point(camera, view.response.rect, pointer);
}

// The context's latest pointer, read under its lock; none for a response that never met a context.
[[nodiscard]] std::optional<ui::Vec2> pt_context_pointer(const MatchViewport& view) {
  if (!view.response.context.shared()) return std::nullopt;
  return pointer_position(view.response.context);
}

// The active slot's index and its two fact records. The pointers refer into the
// PointerTargetingFacts they were taken from and are valid only as long as that object.
struct PtActive {
  std::size_t slot = 0;
  const TargetingSlotFacts* targeting = nullptr;
  const PointerSlotFacts* pointer = nullptr;
};

// The turn's slot when the turn is active and the slot occupied.
[[nodiscard]] std::optional<PtActive> pt_active_slot(const PointerTargetingFacts& engine) noexcept {
  const TargetingEngineFacts& facts = engine.targeting;
  if (!facts.turn_active) return std::nullopt;
  const std::optional<std::size_t> slot = targeting_active_slot(facts);
  if (!slot || !facts.slots[*slot].occupied) return std::nullopt;
  // Both arrays are indexed by the same slot number, so the two records describe the same tumbet.
  return PtActive{*slot, &facts.slots[*slot], &engine.slots[*slot]};
}

// Shared by the aim input and the hover preview, so that both agree on when a map target is
// wanted.
[[nodiscard]] bool pt_awaiting_map_target(const TargetingState& state) noexcept {
  return state.targeting_available && (state.choose_on_map || state.immersive) && state.awaiting_target;
}

// The immersive click after the target was taken records the weapon the pointer uses.
void pt_record_pointer_weapon(TargetingState& state, const PointerTargetingFacts& engine,
                              const ui::UiContext& context) {
  // Eligibility is settled before the claim, so a click that would record nothing never asks for
  // the frame.
  const std::optional<PtActive> active = pt_active_slot(engine);
  if (!active || !active->pointer->health_positive || active->pointer->blocking_word != 0 ||
      active->pointer->action_word == 0 || !state.weapon_known || state.weapon_id == 0) {
    return;
  }
  // A refused claim leaves the recorded weapon as it was.
  if (!claim_targeting_frame(state, context)) return;
  state.pointer_weapon_known = 1;
  state.pointer_weapon_id = state.weapon_id;
}

// G: 0 straight below the tumbet, 32768 level with it, 65536 straight above.
[[nodiscard]] std::int32_t pt_aim_angle(float dx, float dy) noexcept {
  // The horizontal distance is the first argument and y grows downward, so the angle is measured
  // from straight down. Taking |dx| makes left and right equal; the side is handled by the turn in
  // pointer_aim_input. A pointer 10 right and 10 above gives atan2(10, -10), three quarters of pi,
  // and so 49152.
  const float angle = std::atan2(std::fabs(dx), dy) / std::numbers::pi_v<float> * static_cast<float>(kPtOne);
  if (std::isnan(angle)) return 0;
  const float rounded = std::round(angle);
  if (rounded <= static_cast<float>(kPtI32Min)) return std::numeric_limits<std::int32_t>::min();
  if (rounded >= static_cast<float>(kPtI32Max)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

// Team and member numbers count from 1. The test for an active slot stands first because later
// terms read through its pointer.
[[nodiscard]] bool pt_manual_selection_ready(const PointerTargetingFacts& engine,
                                             const std::optional<PtActive>& active) noexcept {
  const TargetingEngineFacts& facts = engine.targeting;
  return active && facts.team >= 1 && facts.team <= kPtTeams && facts.member >= 1 &&
         facts.member <= kPtMembers && facts.turn_phase == kTargetingTurnPhase &&
         active->pointer->health_positive && engine.selection_mode == kManualSelectionMode &&
         !engine.manual_selection_locked && active->pointer->blocking_word == 0 &&
         engine.manual_selection_present;
}

}  // namespace

// Copies what the pointer steps need out of the engine, so that the functions below work from
// these facts alone. The aim domain function may be null; pointer_aim_input then uses the clamped
// angle.
PointerTargetingFacts pointer_targeting_facts(const engine::MatchEngine& engine,
                                              const TargetingSideRecords& side, AimDomainSnap aim_domain) {
  PointerTargetingFacts facts;
  facts.targeting = targeting_engine_facts(engine, side);
  for (std::size_t n = 0; n < kTargetingSlots; ++n) {
    const sim::MatchActorSlot& actor = engine.actors[n];
    PointerSlotFacts& slot = facts.slots[n];
    slot.position = sim::FixedPair{actor.movement.x, actor.movement.y};
    slot.facing = actor.movement.facing;
    // Both conditions are needed: a slot whose health is not bound does not count as healthy,
    // whatever its record holds.
    slot.health_positive = actor.health.bound != 0 && actor.health.record.health > 0;
    slot.action_word = engine.inventory.slot_words[n].action_word;
    const engine::ActorControls& controls = engine.inventory.actor_controls[n];
    // The selected weapon indexes the weapon table, so it is tested against the table's size
    // first. Without a valid selection the aim kind keeps its default.
    if (controls.selection_present != 0 && controls.selected_weapon < engine.configuration.weapons.size()) {
      slot.aim_kind = engine.configuration.weapons[controls.selected_weapon].terrain_tool.id;
    }
  }
  facts.roof = engine.terrain.roof;
  facts.selection_mode = engine.environment.controller.selection_mode;
  // Only the lowest bit of the word counts as the lock.
  facts.manual_selection_locked = (engine.manual_selection_locked & 1u) != 0;
  const sim::TurnRecord& turn = engine.turn;
  // Teams count from 1, so team 3 reads roster entry 2. For team 0 the subtraction wraps to a huge
  // index, which the condition below rejects before the roster is read.
  const std::size_t team_index = static_cast<std::size_t>(turn.owner_team) - 1u;
  if (turn.owner_team >= 1 && team_index < engine.configuration.roster.size()) {
    const auto next = engine::manual_selection_tumbet(
        turn.owner_member, engine.configuration.roster[team_index].count, engine.actors.slots(), team_index);
    // The result has two layers: the lookup can fail, or succeed without finding a tumbet. Both
    // leave nothing to select.
    facts.manual_selection_present = next.has_value() && next->has_value();
  }
  facts.aim_domain = aim_domain;
  return facts;
}

// The rectangle is tested in screen points. The world point may still lie outside the terrain,
// which the Teleport and the girder rely on.
std::optional<sim::FixedPair> view_point_to_world(const CameraView& camera, const ui::Rect& view,
                                                  ui::Vec2 point) noexcept {
  if (!view.contains(point)) return std::nullopt;
  return pt_camera_point(camera, view, point);
}

// Adds the terrain test, for targets that must lie on the map itself.
std::optional<sim::FixedPair> view_point_to_world_in_bounds(const CameraView& camera, const ui::Rect& view,
                                                            ui::Vec2 point, std::uint16_t width,
                                                            std::uint16_t height) noexcept {
  const std::optional<sim::FixedPair> p = view_point_to_world(camera, view, point);
  if (!p || !pt_inside_terrain(*p, width, height)) return std::nullopt;
  return p;
}

// Undoes the zoomed drawing: the screen point becomes an offset from the middle of the view, the
// offset is divided by the zoom ratio, and the result is added to the snapped centre. Values that
// leave the i32 range give no point here, whereas the camera path saturates them.
std::optional<sim::FixedPair> view_plane_to_world(const ZoomViewTransform& transform,
                                                  ui::Vec2 point) noexcept {
  const std::array<float, 2> half = {static_cast<float>(transform.view_width / 2),
                                     static_cast<float>(transform.view_height / 2)};
  const std::array<float, 2> origin = {transform.origin_x, transform.origin_y};
  const std::array<float, 2> screen = {point.x, point.y};
  std::array<std::int64_t, 2> f{};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    // With a view width of 640, a scale of 2 and an origin of 100, the middle is at 740 and screen
    // x 760 gives 10. A scale of 0 gives an infinity or not-a-number, caught on the next line.
    const float e = (screen[axis] - (half[axis] * transform.scale + origin[axis])) / transform.scale;
    if (!std::isfinite(e)) return std::nullopt;
    const double scaled = static_cast<double>(e) * static_cast<double>(kPtOne);
    if (scaled < static_cast<double>(kPtI32Min) || scaled > static_cast<double>(kPtI32Max))
      return std::nullopt;
    f[axis] = static_cast<std::int64_t>(std::floor(scaled));
  }
  // The difference is the divisor of the zoom ratio, so equal or reversed zoom values give no
  // point.
  const std::int64_t d = std::int64_t{transform.zoom_high} - transform.zoom_low;
  if (d <= 0) return std::nullopt;
  // The ratio in 16.16: a high of 4 and a low of 2 give 4 / 2, stored as 131072. It divides the
  // offsets below, so a ratio that rounds to 0 is refused.
  const std::int64_t z = std::int64_t{transform.zoom_high} * kPtOne / d;
  if (!pt_fits(z) || z == 0) return std::nullopt;
  const std::array<std::int32_t, 2> centre = {transform.centre_x, transform.centre_y};
  std::array<std::int32_t, 2> result{};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    // Multiplying first keeps the fraction bits: the offset 10 is 655360, and 655360 x 65536 /
    // 131072 is 327680, which is 5 pixels.
    const std::int64_t offset = f[axis] * kPtOne / z;
    if (!pt_fits(offset)) return std::nullopt;
    // The centre moves to the nearest whole pixel, halves upward.
    const auto snapped = static_cast<std::int64_t>(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(centre[axis] + std::int64_t{kPtHalf}) & kPtWholeMask));
    // A centre of 100.5 snaps to 101, so an offset of 5 gives 106, stored as 6946816.
    const std::int64_t value = snapped + offset;
    // A sum beyond the i32 range names no world point.
    if (!pt_fits(value)) return std::nullopt;
    result[axis] = static_cast<std::int32_t>(value);
  }
  return sim::FixedPair{result[0], result[1]};
}

// The check is needed because std::clamp has undefined behaviour when the lower bound exceeds the
// upper one.
std::int32_t strict_clamp(std::int32_t value, std::int32_t lower, std::int32_t upper) {
  ZK_CHECK(lower <= upper, "a target band has room between its bounds");
  return std::clamp(value, lower, upper);
}

// Turns a click into a target in three stages: map the pointer to a world point, claim the frame,
// then let the resolver decide. A click that fails any stage returns an empty ChosenTarget and
// leaves the target fields and waiting flags unchanged.
ChosenTarget apply_map_target_click(TargetingState& state, const MatchViewport& view,
                                    const CameraView& camera, const PointerTargetingFacts& engine,
                                    const TargetResolver& resolver,
                                    const std::optional<ZoomViewTransform>& transform) {
  if (!state.targeting_available || !(state.choose_on_map || state.immersive) || !view.response.clicked)
    return {};
  const ui::UiContext& context = view.response.context;
  // In immersive mode with no target awaited, the click belongs to the weapon, so it must not be
  // read as a new target.
  if (state.immersive && !state.awaiting_target) {
    pt_record_pointer_weapon(state, engine, context);
    return {};
  }
  if (!view.response.hover_pos) return {};
  const ui::Vec2 pointer = *view.response.hover_pos;
  const bool teleport = state.weapon_known && state.weapon_id == kTeleportWeapon;
  const bool girder = state.weapon_known && state.weapon_id == kGirderWeapon;
  const TargetingEngineFacts& facts = engine.targeting;

  std::optional<sim::FixedPair> point;
  // view_plane_to_world knows nothing of the view rectangle, so it is tested here; the camera
  // functions test it themselves.
  if (transform) {
    if (view.response.rect.contains(pointer)) point = view_plane_to_world(*transform, pointer);
  } else if (teleport || girder) {
    // These two may be aimed beyond the terrain: the Teleport point is pulled into its band below
    // and the girder point goes to the resolver as it is.
    point = view_point_to_world(camera, view.response.rect, pointer);
  } else {
    point = view_point_to_world_in_bounds(camera, view.response.rect, pointer, facts.world_width,
                                          facts.world_height);
  }
  if (!point) return {};
  // For ordinary weapons the terrain test matters on the zoomed path, which has not been bounded
  // yet; the camera path has already passed the same test.
  if (teleport) {
    point = pt_clamp_to_band(*point, engine, true);
  } else if (!girder && !pt_inside_terrain(*point, facts.world_width, facts.world_height)) {
    return {};
  }

  // The claim follows the mapping, so a click that hits nothing does not ask for the frame, and
  // precedes the resolver, which is handed the state's pending refusal.
  if (!claim_targeting_frame(state, context)) return {};
  const std::optional<sim::FixedPair> resolved =
      resolver.resolve_target(state.pending_refusal, point->x, point->y, teleport, girder);
  // The waiting flags stay set, so the player can click again.
  if (!resolved) return {};
  state.target_x = static_cast<std::uint16_t>(resolved->x / static_cast<std::int32_t>(kPtOne));
  // A Teleport target above the terrain has a negative y, which the unsigned field cannot hold:
  // -100 pixels is stored as 0, while the returned target keeps the full 16.16 value.
  state.target_y = static_cast<std::uint16_t>(std::max(resolved->y >> 16, 0));
  // With the wait ended, the next immersive click takes the weapon branch above instead of
  // choosing another target.
  state.choose_on_map = false;
  state.awaiting_target = false;
  return ChosenTarget{1, resolved->x, resolved->y};
}

// Gathers the pointer's effect on aiming for one frame. Steps and turn are set only when aiming is
// possible, the pointer maps to a world point and the turn has an occupied slot; the flags at the
// end are set regardless.
PointerAimInput pointer_aim_input(const TargetingState& state, const MatchViewport& view,
                                  const CameraView& camera, const PointerTargetingFacts& engine,
                                  const std::optional<ZoomViewTransform>& transform, bool aiming_possible,
                                  std::int32_t current_aim) {
  PointerAimInput input;
  const std::optional<ui::Vec2> pointer = pt_context_pointer(view);
  std::optional<sim::FixedPair> p;
  if (pointer && view.response.hovered && view.response.rect.contains(*pointer)) {
    // Set before the mapping, so it holds even when the point has no world position.
    input.pointer_over_view = true;
    p = pt_pointer_point(view, camera, transform, *pointer);
  }

  const std::optional<PtActive> active = pt_active_slot(engine);
  if (aiming_possible && p && active) {
    const PointerSlotFacts& tumbet = *active->pointer;
    // Both differences are in world pixels: positive dx is right of the tumbet and positive dy is
    // below it.
    const float dx = static_cast<float>(p->x) / static_cast<float>(kPtOne) -
                     static_cast<float>(tumbet.position.x) / static_cast<float>(kPtOne);
    const float dy = static_cast<float>(p->y) / static_cast<float>(kPtOne) -
                     static_cast<float>(tumbet.position.y) / static_cast<float>(kPtOne);
    const std::int32_t g = pt_aim_angle(dx, dy);
    std::int32_t h = g;
    if (const TargetingWeaponFacts* weapon = selected_weapon_facts(engine.targeting, *active->targeting)) {
      const std::int32_t clamped = std::clamp(g, 0, kPtFullAim);
      // The domain function receives an angle already within 0 to 65536 and may move it to one the
      // weapon can use.
      h = engine.aim_domain != nullptr ? engine.aim_domain(tumbet.aim_kind, weapon->id, clamped) : clamped;
    }
    // The difference is taken in 64 bits so that an extreme current aim cannot overflow. Division
    // truncates toward zero: one and a half steps give 1, and less than one step gives 0 in either
    // direction, so the aim rests instead of swinging around the pointer.
    input.aim_steps = static_cast<std::int32_t>((std::int64_t{h} - current_aim) / kAimStep);
    input.aiming = 1;
    // A turn is requested only when the pointer is behind the tumbet by more than the dead zone.
    // This keeps the tumbet from flipping back and forth while the pointer is almost directly
    // above or below it.
    if (tumbet.facing >= 0) {
      input.turn = dx < -kTurnDeadZone ? std::int8_t{-1} : std::int8_t{0};
    } else {
      // The mirrored case: with a negative facing, dx must exceed the dead zone to the right to
      // give 1.
      input.turn = -dx < -kTurnDeadZone ? std::int8_t{1} : std::int8_t{0};
    }
  }

  input.awaiting_map_target = pt_awaiting_map_target(state);
  input.manual_selection_ready = pt_manual_selection_ready(engine, active);
  input.mode_120 = active && active->targeting->movement_mode == kPointerMode120;
  return input;
}

// Gives the point at which to preview a target. Unlike a click, an ordinary weapon's pointer
// beyond the terrain is not rejected but pulled into the target band.
std::optional<sim::FixedPair> hover_target_point(const TargetingState& state, const MatchViewport& view,
                                                 const CameraView& camera,
                                                 const PointerTargetingFacts& engine,
                                                 const std::optional<ZoomViewTransform>& transform) {
  if (!pt_awaiting_map_target(state)) return std::nullopt;
  // A turn whose slot lies outside the 48 names no tumbet to preview from.
  const std::optional<PtActive> active = pt_active_slot(engine);
  if (!active) return std::nullopt;

  const PointerSlotFacts& tumbet = *active->pointer;
  // The starting point, kHoverLift pixels above the tumbet, stays in use while the pointer is
  // outside the view.
  sim::FixedPair point{tumbet.position.x,
                       static_cast<std::int32_t>(std::int64_t{tumbet.position.y} - kHoverLift * kPtOne)};
  const std::optional<ui::Vec2> pointer = pt_context_pointer(view);
  if (pointer && view.response.hovered && view.response.rect.contains(*pointer)) {
    const std::optional<sim::FixedPair> mapped =
        transform ? view_plane_to_world(*transform, *pointer)
                  : view_point_to_world(camera, view.response.rect, *pointer);
    // A pointer inside the view without a world point gives no preview; falling back to the tumbet
    // would show a place the pointer is not at.
    if (!mapped) return std::nullopt;
    point = *mapped;
  }

  if (state.weapon_known && state.weapon_id == kGirderWeapon) {
    const std::int32_t variant = active->targeting->girder_variant;
    // The sign is tested before the cast to an unsigned index, where -1 would become a huge
    // number.
    if (variant < 0 || variant >= static_cast<std::int32_t>(kGirderVariantCount)) return std::nullopt;
    if (!engine.targeting.girder_images) return std::nullopt;
    const GirderImageExtent& image = (*engine.targeting.girder_images)[static_cast<std::size_t>(variant)];
    // The girder is kept in the world by the extent of its image, so the limits depend on the
    // chosen variant and not on the target band.
    return sim::clamp_to_world_rect(point.x, point.y, image.width, image.height);
  }
  const bool teleport = state.weapon_known && state.weapon_id == kTeleportWeapon;
  return pt_clamp_to_band(point, engine, teleport);
}

}  // namespace zk::presentation
