// The camera steps and page controls of the match view, in their fixed order: the engine's camera
// region and the display choice frame the camera first, the follow-action comfort choice moves it,
// the page controls may change it, and the viewport and the pointer's and keys' moves come last, so
// that a move the player makes in this frame is the one the followed point is re-anchored on.
#include "zk/presentation/view_controls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "targeting_widgets.h"
#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/match_normal/motion_controls.h"
#include "zk/presentation/presentation_helpers.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::presentation {

namespace {

// Fixed-point units to one world pixel: a word of 98304 stands for 1.5 pixels. Being a double, it
// turns the divisions and products below into floating point before anything can overflow.
constexpr double kVcOne = 65536.0;
constexpr double kVcWorldSpan = 1920.0;
constexpr double kVcBoundsLimit = 32768.0;
constexpr double kVcClassicWidth = 640.0;
constexpr double kVcClassicHeight = 480.0;
constexpr double kVcMaxMultiple = 255.0;
// Indexed by the stored display choice. display_choice_zoom answers 1.0 for an index past the end.
constexpr std::array<double, 3> kVcDisplayZooms = {1.0, 0.75, 0.5};
constexpr double kVcMillisPerSecond = 1000.0;
constexpr double kVcNanosPerMilli = 1000000.0;
constexpr std::uint8_t kVcScrollCentre = 1;
// One turn of the wheel with Alt held zooms by this factor, in or out.
constexpr double kVcWheelZoomStep = 1.25;
constexpr ui::Sense kVcViewportSense{ui::Sense::kClick | ui::Sense::kDrag | ui::Sense::kFocusable};

void vc_notice(ui::Ui& ui, std::string text) {
  static_cast<void>(ui::ui_label(ui, std::move(text)));
}

// What the camera moves read of the frame's input, under the context's lock.
struct VcInput {
  // Empty when the input has no pointer position; edge scrolling then does nothing.
  std::optional<ui::Vec2> pointer;
  ui::Vec2 motion{};
  ui::Vec2 scroll{};
  float time_step = 0.0F;
  ui::Modifiers modifiers{};
  bool window_focused = false;
  // True when at least one arrow key went down in this frame with no modifier held. Several
  // presses still set it just once.
  bool arrow_pressed = false;
  ui::Rect screen{};
};

[[nodiscard]] bool vc_arrow(ui::Key key) noexcept {
  return key == ui::Key::ArrowLeft || key == ui::Key::ArrowRight || key == ui::Key::ArrowUp ||
         key == ui::Key::ArrowDown;
}

// Copies the values out, so that the later steps, which go back to the context for flags, memory
// and repaints, do not run inside the input callback, and so that they work from one and the same
// reading of the frame.
[[nodiscard]] VcInput vc_input(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    VcInput read;
    read.pointer = input.pointer;
    read.motion = input.motion;
    read.scroll = input.raw_scroll;
    read.time_step = input.time_step;
    read.modifiers = input.modifiers;
    read.window_focused = input.focused;
    read.screen = input.screen_rect;
    for (const ui::InputEvent& event : input.events) {
      // Releases are passed over, and the modifiers must equal the empty set, so Shift with an
      // arrow does not count.
      if (event.kind == ui::EventKind::Key && event.pressed && vc_arrow(event.key) &&
          event.modifiers == ui::Modifiers{}) {
        read.arrow_pressed = true;
      }
    }
    return read;
  });
}

// Alt alone, as the wheel zoom of the viewport wants it.
[[nodiscard]] bool vc_alt_only(const ui::Modifiers& m) noexcept {
  return m.alt && !m.ctrl && !m.shift && !m.mac_cmd && !m.command;
}

// Rounds halves away from zero and saturates, because converting a double outside the 32-bit range
// to an integer is undefined in C++. So 2.5 gives 3, 3e9 gives 2147483647 and NaN gives 0.
[[nodiscard]] std::int32_t vc_round_i32(double v) noexcept {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Steps 2 to 4: the camera region's bounds, the display choice and the following of the action.
void vc_frame_camera(const ui::UiContext& context, MatchPresentation& presentation, CameraView& camera,
                     const ViewControlsEngine& engine, const VcInput& input) {
  const auto& region = engine.camera_region;
  // A region that is refused leaves the focus bounds of an earlier frame in force.
  if (const std::optional<FocusBounds> bounds = camera_region_bounds(region[0], region[1], region[2])) {
    camera.focus_bounds = *bounds;
    // The pan was held to the former bounds, so it is clamped again as soon as they change.
    clamp_camera_pan(camera);
  }

  // With nothing stored, or a choice whose stored() is false, the zoom stays as the player left
  // it.
  if (const std::optional<DisplayChoice> choice = read_display_choice(context); choice && choice->stored()) {
    if (!camera.extended_zoom) {
      // Zoom and centre are read before the flag changes and put back after it, so that going over
      // to extended zoom does not by itself carry the view elsewhere.
      const double zoom = camera_effective_zoom(camera);
      const std::array<double, 2> centre = camera_view_centre(camera);
      camera.extended_zoom = true;
      set_camera_zoom(camera, zoom);
      focus_camera_on_point(camera, centre);
    }
    // The screen rectangle is in points; multiplied by the display scale it gives the physical
    // pixels window_multiple works with.
    const double scale = static_cast<double>(ui::display_scale(context));
    const double multiple = window_multiple(static_cast<double>(input.screen.width()) * scale,
                                            static_cast<double>(input.screen.height()) * scale);
    // The choice is applied again only when its index or the window multiple changes, so a zoom
    // the player sets afterwards survives. Growing from 1280x960 to 1300x970 keeps the multiple 2
    // and leaves the zoom alone. The exact comparison of doubles holds because the multiple is a
    // whole number, and an applied multiple that is not above 0 counts as nothing applied yet.
    const bool applied = presentation.applied_display_choice == choice->index &&
                         presentation.applied_window_multiple > 0.0 &&
                         presentation.applied_window_multiple == multiple;
    if (!applied) {
      // Taken before the zoom changes, so that the same world point can be put back in the middle.
      const std::array<double, 2> centre = camera_view_centre(camera);
      // Choice 1 in a window of multiple 2 gives 0.75 * 2 = 1.5.
      set_camera_zoom(camera, display_choice_zoom(choice->index) * multiple);
      focus_camera_on_point(camera, centre);
      presentation.applied_display_choice = choice->index;
      presentation.applied_window_multiple = multiple;
    }
  }

  // Reduced motion switches the following off altogether, not just its smoothing.
  if (presentation.follow_action && !presentation.reduced_motion) {
    // Without smooth motion the fraction is 1, which puts the camera straight on the current
    // point.
    double f = presentation.smooth_motion ? presentation.motion.tick_fraction : 1.0;
    // A NaN would pass through the clamp unchanged, so a fraction that is not finite is replaced
    // by 1 first.
    f = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 1.0;
    // Entries 1 and 2 are the two ends of the interpolation. After reanchor_followed_point both
    // hold the same point, and the fraction then makes no difference.
    const sim::FixedPair previous = presentation.followed_point.points[1];
    const sim::FixedPair current = presentation.followed_point.points[2];
    // Widened to 64 bits, since the difference of two 32-bit words can overflow 32 bits.
    const std::int64_t dx = std::int64_t{current.x} - previous.x;
    const std::int64_t dy = std::int64_t{current.y} - previous.y;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    // A jump too large for a 32-bit word, about 32768 pixels on either axis, is shown at its end
    // instead of being swept across the world.
    if (dx > kLimit || dy > kLimit || dx < -kLimit || dy < -kLimit) f = 1.0;
    // From 100 to 104 pixels at a fraction of 0.25 the camera is centred on 101.
    focus_camera_on_point(camera, {(previous.x + static_cast<double>(dx) * f) / kVcOne,
                                   (previous.y + static_cast<double>(dy) * f) / kVcOne});
  }
}

// The redraw rate's heading over the motion row, which edits the view's own motion choices.
void vc_redraw_rate_dropdown(ui::Ui& ui, MatchPresentation& presentation) {
  // The region's identity comes from a fixed key, not from its place on the page. It has to be
  // closed with end_region once the motion row has been drawn into it.
  ui::Ui child = ui::child_region(ui, ui::widget_id_from_key(kRedrawRateKey));
  static_cast<void>(ui::ui_label(child, std::string(kRedrawRateText)));
  match_normal::match_view_motion_controls(
      match_normal::MotionBindings{presentation.follow_action, presentation.smooth_motion,
                                   presentation.reduced_motion, presentation.redraw_rate},
      child);
  targeting_widgets::end_region(ui, child);
}

[[nodiscard]] ui::Response vc_button(ui::Ui& ui, std::string_view text) {
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  return ui::ui_button(ui, std::move(params));
}

// The fit button, the one-to-one button and the two zoom styles.
void vc_scale_controls(ui::Ui& ui, CameraView& camera) {
  ui::Ui row = targeting_widgets::wrapping_row(ui);
  // Fit mode starts from a neutral state: factor and pan are reset along with the mode, so nothing
  // of an earlier zoom or drag carries over.
  if (vc_button(row, kFitMatchText).clicked) {
    camera.zoom_mode = CameraZoomMode::fit();
    camera.zoom_factor = 1.0;
    camera.pan = {0.0, 0.0};
    clamp_camera_pan(camera);
  }
  if (vc_button(row, kOnePixelText).clicked) set_camera_zoom(camera, 1.0);
  if (ui::selectable_label(row, ui::widget_text_from_str(kClassicZoomText), !camera.smooth_zoom).clicked) {
    set_camera_integral_zoom(camera, false);
  }
  if (ui::selectable_label(row, ui::widget_text_from_str(kAdaptiveZoomText), camera.smooth_zoom).clicked) {
    set_camera_integral_zoom(camera, true);
  }
  targeting_widgets::end_region(ui, row);
}

// The level is shown counted from 1, worked out wide: a match default of 255 reads "Detail 256",
// and no level wraps round to "Detail 0".
[[nodiscard]] std::string vc_detail_text(std::uint32_t level) {
  return fmt::format("Detail {}", std::uint64_t{level} + 1);
}

// The Visual detail drop-down: minimal visuals, the six levels and, when the match has one, its own
// level. A choice is stored where the frame reads it at its start, and takes effect at once.
void vc_detail_dropdown(ui::Ui& ui, MatchPresentation& presentation, const ViewControlsEngine& engine) {
  static_cast<void>(ui::ui_label(ui, std::string(kVisualDetailText)));
  // An empty level means minimal visuals; level 0 is a real level, shown as "Detail 1".
  const std::optional<std::uint32_t> level = presentation.environment_detail;
  // Made before the list is shown, so in the frame of a click the closed box still reads the
  // former level.
  const std::string closed = level ? vc_detail_text(*level) : std::string(kMinimalVisualsText);
  // The outer optional tells whether a row was clicked, the inner one which level it stands for.
  // An engaged outer value around an empty inner one is the choice of minimal visuals.
  std::optional<std::optional<std::uint32_t>> chosen;
  ui::ChoicePopup popup{ui::widget_id_from_key(kEnvironmentDetailKey), ui::widget_text_from_string(closed)};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    // The inner type is spelled out on purpose: assigning std::nullopt would empty the outer
    // optional and the click would be lost.
    if (ui::popup_row(list, !level, kMinimalVisualsText).clicked) chosen = std::optional<std::uint32_t>{};
    for (std::uint32_t n = 0; n < kDetailLevels; ++n) {
      if (ui::popup_row(list, level == n, vc_detail_text(n)).clicked) chosen = n;
    }
    // The match's own level may be one of the levels listed above. With a default of 3 both
    // "Detail 4" and this row are then marked as selected.
    if (engine.match_default_detail) {
      const std::uint32_t own = *engine.match_default_detail;
      if (ui::popup_row(list, level == own, kMatchDefaultText).clicked) chosen = own;
    }
  });
  // The popup has to be built first, because the label is set on the node of its anchor.
  ui::update_widget_node(ui.context(), response.anchor.id,
                         [](ui::AccessNode& node) { node.label = std::string(kDetailAccessibleLabel); });
  if (chosen) {
    // The stored level is read back so that choosing minimal visuals does not erase it: with level
    // 3 stored the new setting is {true, 3}, with nothing stored {true, 0}. Choosing level 2
    // stores {false, 2}.
    const std::optional<EnvironmentDetailSetting> stored = read_environment_detail(ui.context());
    EnvironmentDetailSetting setting{!chosen->has_value(), chosen->value_or(stored ? stored->level : 0)};
    store_environment_detail(ui.context(), setting);
    presentation.environment_detail = *chosen;
  }
  if (presentation.detail_notice) vc_notice(ui, *presentation.detail_notice);
}

// Step 5: the page controls of the normal view. True when the player moved the camera.
[[nodiscard]] bool vc_page_controls(ui::Ui& ui, MatchPresentation& presentation, CameraView& camera,
                                    const ViewControlsEngine& engine) {
  if (presentation.camera_framing_error)
    vc_notice(ui, std::string(kCameraFramingNotice) + *presentation.camera_framing_error);
  if (presentation.presentation_diagnostics)
    vc_notice(ui, presentation_diagnostics_text(*presentation.presentation_diagnostics));
  vc_redraw_rate_dropdown(ui, presentation);
  vc_scale_controls(ui, camera);
  vc_detail_dropdown(ui, presentation, engine);
  const ui::Response focus = vc_button(ui, kFocusActiveTumbetText);
  // A button reached by keyboard may lie outside the visible part of the page, so it is scrolled
  // into view when it gains focus.
  if (focus.gained_focus) ui::scroll_to_response(focus, kVcScrollCentre);
  if (!focus.clicked) return false;
  // The point is optional: view_controls_engine leaves it empty when the turn has no owner in an
  // occupied slot. The click is reported as a move either way.
  focus_camera_on_active_tumbet(camera, engine.active_tumbet);
  return true;
}

}  // namespace

// Empty until a choice has been stored. The guard covers the read, and the key is the one
// store_display_choice writes under, so the two must change together.
std::optional<DisplayChoice> read_display_choice(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<DisplayChoice>(ui::widget_id_from_key(kDisplayChoiceKey));
}

void store_display_choice(const ui::UiContext& context, DisplayChoice choice) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(ui::widget_id_from_key(kDisplayChoiceKey), choice);
}

double display_choice_zoom(std::uint8_t index) noexcept {
  return index < kVcDisplayZooms.size() ? kVcDisplayZooms[index] : 1.0;
}

// The largest whole number of classic screens that fits both ways, at least 1 and at most 255. For
// 1920x1080 the height allows 2 and the width 3, which gives 2. A window smaller than 640x480
// comes to 0 and is raised to 1, and a size that is not finite counts as 1.
double window_multiple(double physical_width, double physical_height) noexcept {
  // Points times scale can fall a hair short of a whole pixel; unrounded, a height of 959.9999
  // would give 1 in place of 2.
  const double width = std::isfinite(physical_width) ? std::max(std::round(physical_width), 1.0) : 1.0;
  const double height = std::isfinite(physical_height) ? std::max(std::round(physical_height), 1.0) : 1.0;
  const double multiple =
      std::min(std::floor(height / kVcClassicHeight), std::floor(width / kVcClassicWidth));
  return std::clamp(multiple, 1.0, kVcMaxMultiple);
}

// The engine gives three edges and the right one is derived by mirroring the left about the middle
// of the world: a left edge of 100 pixels gives a right edge of 1820. Empty means the region
// cannot be used.
std::optional<FocusBounds> camera_region_bounds(std::int32_t left, std::int32_t top,
                                                std::int32_t bottom) noexcept {
  const FocusBounds bounds{left / kVcOne, top / kVcOne, (kVcWorldSpan * kVcOne - left) / kVcOne,
                           bottom / kVcOne};
  // Three of the edges come from 32-bit words and cannot pass the limit. The derived right edge
  // can: a left edge below -30848 pixels puts it beyond 32768.
  for (const double v : {bounds.min_x, bounds.min_y, bounds.max_x, bounds.max_y}) {
    if (!std::isfinite(v) || std::fabs(v) > kVcBoundsLimit) return std::nullopt;
  }
  // An empty or reversed region is refused. Three zero words give equal top and bottom edges and
  // end here.
  if (!(bounds.min_x < bounds.max_x) || !(bounds.min_y < bounds.max_y)) return std::nullopt;
  return bounds;
}

// The band follows the shorter side of the viewport within fixed limits. edge_scroll_rates divides
// by it, so kEdgeBandMin has to stay above zero.
float edge_band(float width, float height) noexcept {
  return std::clamp(kEdgeBandShare * std::min(width, height), kEdgeBandMin, kEdgeBandMax);
}

// The rates are signed as changes of the pan: 1 at the left or top edge, -1 at the right or
// bottom, falling evenly to 0 at the inner side of the band. With a band of 40 in a viewport from
// 0 to 800, x = 10 gives 0.75 and x = 790 gives -0.75.
std::array<float, 2> edge_scroll_rates(const ui::Rect& viewport, ui::Vec2 pointer) noexcept {
  const float e = edge_band(viewport.width(), viewport.height());
  const std::array<float, 2> low = {viewport.min.x, viewport.min.y};
  const std::array<float, 2> high = {viewport.max.x, viewport.max.y};
  const std::array<float, 2> p = {pointer.x, pointer.y};
  std::array<float, 2> rates{};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    float r = 0.0F;
    if (p[axis] < low[axis] + e) {
      r = (low[axis] + e - p[axis]) / e;
    } else if (p[axis] > high[axis] - e) {
      r = (high[axis] - e - p[axis]) / e;
    }
    // A pointer beyond the edge would give a rate past 1, so the speed is capped at the edge's
    // own.
    rates[axis] = std::clamp(r, -1.0F, 1.0F);
  }
  return rates;
}

// Makes the camera's present centre the followed point. All the points become the same, so
// vc_frame_camera finds no distance to interpolate and stays here until the points are changed
// again. Call it after the pan and zoom of the frame are final, or an outdated centre is kept.
void reanchor_followed_point(FollowedPoint& followed, const CameraView& camera) noexcept {
  const std::array<double, 2> centre = camera_view_centre(camera);
  // A centre of 100.5 pixels becomes the word 6586368; one outside the 32-bit range saturates.
  const sim::FixedPair point{vc_round_i32(centre[0] * kVcOne), vc_round_i32(centre[1] * kVcOne)};
  followed.points.fill(point);
  followed.hold = kPlayerMoveHold;
  followed.mode = kPlayerMoveMode;
}

std::string presentation_diagnostics_text(const PresentationDiagnostics& diagnostics) {
  const auto millis = [](const PresentationDuration& d) {
    return static_cast<double>(d.seconds) * kVcMillisPerSecond +
           static_cast<double>(d.nanos) / kVcNanosPerMilli;
  };
  return fmt::format(
      "Input \u2192 work {:.2f} ms \u00b7 work \u2192 frame {:.2f} ms (CPU; excludes GPU/display)",
      millis(diagnostics.input_to_work), millis(diagnostics.work_to_frame));
}

ViewControlsEngine view_controls_engine(const engine::MatchEngine& engine) {
  ViewControlsEngine facts;
  const engine::Controller& controller = engine.environment.controller;
  facts.camera_region = {controller.left_fixed, controller.top_fixed, controller.lower_fixed};
  const sim::TurnRecord& turn = engine.turn;
  // Team and member count from 1. Zero is ruled out before the unsigned subtraction below, which
  // would wrap round to a huge slot.
  if ((turn.owner_present & 1u) != 0 && turn.owner_team >= 1 && turn.owner_member >= 1) {
    // Eight slots to a team: team 2, member 3 is slot 8 + 2 = 10.
    const std::size_t slot = (turn.owner_team - 1u) * 8u + (turn.owner_member - 1u);
    // The range is tested before the array is indexed. An unoccupied slot leaves the point empty.
    if (slot < sim::kActorSlots && engine.actors[slot].occupied()) {
      const sim::MovementRecord& movement = engine.actors[slot].movement;
      facts.active_tumbet = std::array<std::int32_t, 2>{movement.x, movement.y};
    }
  }
  if (engine.configuration.scene_detail) facts.match_default_detail = *engine.configuration.scene_detail;
  return facts;
}

// Needs the camera to exist already. The one error it returns is for a viewport whose size gives
// no usable scale; by then the camera has been framed and the page controls have run, and their
// changes stay.
std::expected<MatchViewport, base::TextError> match_view_controls(ui::Ui& ui, MatchPresentation& presentation,
                                                                  const ViewControlsEngine& engine,
                                                                  const MatchViewControls& controls) {
  ZK_CHECK(presentation.camera.has_value(), "the match camera exists before the view controls");
  CameraView& camera = *presentation.camera;
  const ui::UiContext& context = ui.context();
  const VcInput input = vc_input(context);

  vc_frame_camera(context, presentation, camera, engine, input);
  bool moved = false;
  if (controls.page_controls) moved = vc_page_controls(ui, presentation, camera, engine);

  // 6. Pointer options.
  const bool pointer_camera = ui::stored_flag(context, kMouseCameraKey);
  const bool pointer_play = ui::stored_flag(context, kMousePlayKey);
  const TargetingState& targeting = presentation.targeting;
  // Pointer motion pans only while targeting does not use the pointer itself: either targeting is
  // unavailable, or neither choosing on the map nor the immersive mode is on.
  const bool motion_pan = pointer_camera && (!targeting.targeting_available ||
                                             (!targeting.choose_on_map && !targeting.immersive));
  // Dragging the view is the fallback for when both pointer options are off.
  const bool own_drag = !pointer_camera && !pointer_play;

  // 7. The viewport.
  const float width = std::max(ui.available_width(), 1.0F);
  const float height = std::max(ui.max_rect().max.y - ui.cursor().y, kViewportMinHeight);
  const std::optional<std::array<double, 3>> scale =
      checked_presentation_scale(static_cast<double>(width), static_cast<double>(height),
                                 static_cast<double>(ui::display_scale(context)));
  if (!scale) return std::unexpected(base::TextError(std::string(kInvalidViewport)));
  auto [rect, response] = ui::allocate_sized_response(ui, width, height, kVcViewportSense);
  // The size goes in before zoom_before is read, so that a zoom changed by a resize is not taken
  // for a turn of the wheel in step 10.
  set_camera_viewport(camera, rect.width(), rect.height(), (*scale)[2]);
  const double zoom_before = camera_effective_zoom(camera);
  const bool alt_wheel = response.hovered && input.scroll.y != 0.0F && vc_alt_only(input.modifiers);
  if (alt_wheel) {
    // Only the direction of the scroll counts, not its amount: from a zoom of 2 one turn leads to
    // 2.5 or 1.6. The factors are inverses, so a turn in and a turn out cancel.
    const double step = input.scroll.y > 0.0F ? kVcWheelZoomStep : 1.0 / kVcWheelZoomStep;
    // This does not set moved. Step 10 compares the zoom with zoom_before, so a turn that leaves
    // the zoom unchanged is no move.
    set_camera_zoom(camera, zoom_before * step);
  }
  if (own_drag && response.dragged) {
    camera.pan[0] += response.drag_delta.x;
    camera.pan[1] += response.drag_delta.y;
    clamp_camera_pan(camera);
    moved = true;
  }
  ui::painter_rect_filled(ui.painter(), rect, kViewportBackground);
  ui::ControlInfo info;
  info.label = std::string(kMatchCameraLabel);
  info.enabled = ui.enabled();
  info.kind = ui::kKindImage;
  ui::describe_widget_node(context, response.id, rect, std::move(info));
  const bool focused = ui::response_has_focus(response);

  // 8. Edge scrolling.
  if (pointer_play && input.window_focused && input.pointer && rect.contains(*input.pointer)) {
    const std::array<float, 2> rates = edge_scroll_rates(rect, *input.pointer);
    if (rates[0] != 0.0F || rates[1] != 0.0F) {
      // The time step is capped so that one long frame does not throw the camera far across the
      // world.
      const float dt = std::clamp(input.time_step, 0.0F, kMaxPanStep);
      camera.pan[0] += static_cast<double>(rates[0] * kEdgeScrollSpeed * dt);
      camera.pan[1] += static_cast<double>(rates[1] * kEdgeScrollSpeed * dt);
      clamp_camera_pan(camera);
      // A pointer resting in the band may bring no new input, so the next frame is asked for to
      // keep the scrolling going.
      ui::request_repaint(context);
      moved = true;
    }
  }

  // 9. Pointer-motion panning. A frame without motion moves nothing, so a pointer at rest does not
  // keep re-anchoring the followed point while its hold runs.
  if (motion_pan && input.window_focused) {
    // Kept between frames, so slow motion adds up until it reaches the threshold, and cleared only
    // when it is applied.
    std::array<float, 2>& gathered = presentation.motion_pan_accumulator;
    gathered[0] += input.motion.x;
    gathered[1] += input.motion.y;
    const float amount = std::fabs(gathered[0]) + std::fabs(gathered[1]);
    const bool held = presentation.followed_point.hold != 0;
    // The threshold holds back small jitters at first. While the hold of an earlier move runs, any
    // motion is applied at once, so a pan under way stays smooth.
    if ((held && amount > 0.0F) || amount >= kMotionPanThreshold) {
      // Points on the screen per world pixel: gathered motion of 10 moves the view by 10 world
      // pixels at any zoom. It is subtracted where the drag is added, so the view goes with the
      // pointer.
      const double s = camera_effective_zoom(camera) / camera.pixels_per_point;
      camera.pan[0] -= static_cast<double>(gathered[0]) * s;
      camera.pan[1] -= static_cast<double>(gathered[1]) * s;
      gathered = {0.0F, 0.0F};
      clamp_camera_pan(camera);
      ui::request_repaint(context);
      moved = true;
    }
  }

  // 10. A move the player made re-anchors the followed point.
  if (alt_wheel && camera_effective_zoom(camera) != zoom_before) moved = true;
  // Without the viewport's focus an arrow belongs to some other control and must not re-anchor the
  // point.
  if (input.arrow_pressed && focused && input.window_focused) moved = true;
  if (moved) reanchor_followed_point(presentation.followed_point, camera);

  // 11. The world pixels the viewport shows.
  const double s = camera_effective_zoom(camera) / camera.pixels_per_point;
  // A viewport 800 points wide, at zoom 2 with one pixel to the point, shows 800 / 2 = 400 world
  // pixels.
  const std::int32_t visible_x = vc_round_i32(static_cast<double>(rect.width()) / s);
  const std::int32_t visible_y = vc_round_i32(static_cast<double>(rect.height()) / s);
  // An extent outside the range is dropped and the previous one stays.
  if (visible_x >= 1 && visible_x <= kMaxVisibleExtent && visible_y >= 1 && visible_y <= kMaxVisibleExtent) {
    presentation.followed_point.visible_extent = {visible_x, visible_y};
  }
  return MatchViewport{std::move(response), focused};
}

}  // namespace zk::presentation
