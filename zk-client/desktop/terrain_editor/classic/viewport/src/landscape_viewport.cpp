// The landscape viewport: its geometry and offset arithmetic, the keyboard panning, the viewport's
// drag and wheel, the overview's press, drag and activation, the painting, the two scroll bars and
// the focus frames, in this order each frame.
#include "zk/terrain_frontend_viewport/landscape_viewport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "viewport_paint.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/numeric_slider.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/trackbar.h"
#include "zk/ui/ui.h"

namespace zk::terrain_frontend_viewport {
namespace {

using terrain_editor::TerrainEditorState;

constexpr ui::Color32 kBarFace = ui::Color32::rgba(245, 245, 245, 255);
// The thumb has a fixed height whatever share of the content is visible; the room it can travel is
// the bar's height less these 12 points.
constexpr float kThumbHeight = 12.0F;
constexpr std::string_view kBarKey = "landscape-scrollbar";
constexpr std::string_view kVerticalBarKey = "vertical-landscape-scrollbar";
// The viewport and the overview pan on both axes, so they hold all four arrows while focused; the
// vertical bar holds only the vertical pair.
constexpr std::uint32_t kArrowLock = ui::kFocusLockHorizontalArrows | ui::kFocusLockVerticalArrows;
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();

// Offsets are computed in 64 bits and come back through here, so a sum past the 32-bit range stops
// at its end: 2147483647 + 10 gives 2147483647 instead of overflowing.
[[nodiscard]] std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp(value, kI32Min, kI32Max));
}

// A number as a whole point or pixel by `round` (floor, or halves away from zero), saturating; an
// undefined value gives 0.
[[nodiscard]] std::int32_t whole(double value, bool round_half_away) {
  // NaN fails both limit comparisons below and would reach the cast, where converting it to an
  // integer is undefined.
  if (std::isnan(value)) return 0;
  const double rounded = round_half_away ? std::round(value) : std::floor(value);
  // The limits are tested before the cast because converting an out-of-range double is undefined;
  // infinities end here too. As examples of the two modes, 2.5 gives 3 when rounding and 2 when
  // flooring.
  if (rounded >= static_cast<double>(kI32Max)) return static_cast<std::int32_t>(kI32Max);
  if (rounded <= static_cast<double>(kI32Min)) return static_cast<std::int32_t>(kI32Min);
  return static_cast<std::int32_t>(rounded);
}

// Flooring, not truncating, keeps pixel cells equally wide on both sides of zero: 0.5 gives 0 and
// -0.5 gives -1, so a drag across the origin loses no step.
[[nodiscard]] LandscapeViewPoint floor_point(ui::Vec2 p) {
  return {whole(p.x, false), whole(p.y, false)};
}

// This frame's presses of the keys `pan_viewport_keys` reads, each once.
struct PanKeys {
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  bool page_up = false;
  bool page_down = false;
  bool home = false;
  bool end = false;
};

// Flags instead of counts make several events of one key in a frame act once. Key repeats are
// accepted, so a held key goes on panning, and modifiers are not looked at.
[[nodiscard]] PanKeys read_pan_keys(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    PanKeys keys;
    for (const ui::InputEvent& event : input.events) {
      if (event.kind != ui::EventKind::Key || !event.pressed) continue;
      switch (event.key) {
        case ui::Key::ArrowLeft:
          keys.left = true;
          break;
        case ui::Key::ArrowRight:
          keys.right = true;
          break;
        case ui::Key::ArrowUp:
          keys.up = true;
          break;
        case ui::Key::ArrowDown:
          keys.down = true;
          break;
        case ui::Key::PageUp:
          keys.page_up = true;
          break;
        case ui::Key::PageDown:
          keys.page_down = true;
          break;
        case ui::Key::Home:
          keys.home = true;
          break;
        case ui::Key::End:
          keys.end = true;
          break;
        default:
          break;
      }
    }
    return keys;
  });
}

// How a widget was activated in this frame besides the pointer: Enter or Space while it holds the
// focus (a plain press, removed from the input), or the accessibility tree's click.
[[nodiscard]] bool activated_without_pointer(const ui::UiContext& context, ui::WidgetId id, bool focused) {
  // The accessibility click is matched by its target and needs no focus, unlike the keys.
  return ui::with_input(context, [&](ui::InputState& input) {
    bool key = false;
    bool click = false;
    for (const ui::InputEvent& event : input.events) {
      // Repeats are skipped so that holding the key activates once, and a press with a modifier is
      // left for others.
      if (focused && event.kind == ui::EventKind::Key && event.pressed && !event.repeat &&
          event.modifiers == ui::Modifiers{} && (event.key == ui::Key::Enter || event.key == ui::Key::Space))
        key = true;
      if (event.kind == ui::EventKind::AccessibilityAction && event.target == id &&
          event.action == ui::kActionClick)
        click = true;
    }
    // The keys are removed only after the loop, because removing events while iterating over them
    // could invalidate the iteration. Both are consumed whichever was pressed.
    if (key) {
      (void)ui::consume_key(input, ui::Modifiers{}, ui::Key::Enter);
      (void)ui::consume_key(input, ui::Modifiers{}, ui::Key::Space);
    }
    return key || click;
  });
}

// A copy of the pointer state taken once a frame, so the viewport and the overview decide from the
// same values even after the viewport has cleared the wheel in the shared input. `at` is empty
// when there is no pointer position.
struct PointerFrame {
  std::optional<ui::Vec2> at;
  bool primary_down = false;
  bool primary_pressed = false;
  ui::Vec2 wheel{};
};

[[nodiscard]] PointerFrame read_pointer(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    return PointerFrame{input.pointer, (input.buttons_down & 1U) != 0, (input.buttons_pressed & 1U) != 0,
                        input.raw_scroll};
  });
}

// `enabled` is passed in because the region's own flag has been restored by now and does not
// reflect a running data operation.
void describe(const ui::UiContext& context, const ui::Response& response, std::string_view label,
              std::string_view description, bool enabled) {
  ui::describe_widget_node(
      context, response.id, response.rect,
      ui::ControlInfo{.label = std::string(label), .enabled = enabled, .kind = ui::kKindImage});
  const std::string text(description);
  ui::update_widget_node(context, response.id, [&](ui::AccessNode& node) { node.description = text; });
}

// Only the vertical bar needs this, as it is drawn by hand; the horizontal bar corrects the node
// its slider made. The announced step and range must agree with what `bar_value_requests` and the
// clamp apply.
void describe_bar(const ui::UiContext& context, ui::WidgetId id, const ui::Rect& rect, std::string_view label,
                  std::int32_t value, std::int32_t max, bool enabled) {
  ui::describe_widget_node(context, id, rect,
                           ui::ControlInfo{.numeric_value = static_cast<double>(value),
                                           .label = std::string(label),
                                           .enabled = enabled,
                                           .kind = ui::kKindValue});
  ui::update_widget_node(context, id, [&](ui::AccessNode& node) {
    node.min_numeric_value = 0.0;
    node.max_numeric_value = static_cast<double>(max);
    node.numeric_step = static_cast<double>(kLandscapeArrowStep);
    node.action_increment = true;
    node.action_decrement = true;
    node.action_set_value = true;
  });
}

// A child region over a bar with the classic look, enabled with the controls.
[[nodiscard]] ui::Ui bar_region(ui::Ui& ui, std::uint64_t index, const ui::Rect& rect, bool enabled) {
  // The index, 0 for the horizontal and 1 for the vertical bar, keeps the two regions' ids apart
  // under the shared key.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key_index(kBarKey, index);
  builder.max_rect = rect;
  builder.disabled = !enabled;
  ui::Ui bar = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(bar);
  return bar;
}

// The accessibility tree's requests for a bar, at the bar's step, applied to one coordinate.
void bar_value_requests(const ui::Ui& bar, ui::WidgetId id, std::int32_t& value) {
  // The value is written only when a request was made, so an ordinary frame leaves it untouched.
  // The result may lie outside the bar's range; both callers clamp afterwards.
  double v = static_cast<double>(value);
  if (ui::accessibility_value_request(bar, id, static_cast<double>(kLandscapeArrowStep), v))
    value = whole(v, true);
}

void horizontal_bar(ui::Ui& ui, const ui::Rect& rect, bool enabled, LandscapeViewPoint& offset,
                    LandscapeViewPoint max_offset, dialog_geometry::DialogGeometry& geometry) {
  ui::Ui bar = bar_region(ui, 0, rect, enabled);
  ui::Style& style = ui::ui_style_mut(bar);
  // The slider takes its size from the style, so these two lines make it fill the bar's rectangle.
  style.slider_width = rect.width();
  style.interact_size.y = rect.height();
  // The slider's own requests step by one; the bar's step is ten pixels, so they are answered here
  // before the slider sees them.
  const ui::WidgetId id = ui::ui_next_auto_id(bar);
  // `id` is the automatic id the slider is about to take. Adding another widget to `bar` before
  // the slider would make this look up requests for the wrong one.
  if (enabled) bar_value_requests(bar, id, offset.x);
  // Clamped before the slider so that it starts from a value inside the range it is given, even
  // after a request that went past an end.
  offset = clamp_view_offset(offset, max_offset);
  std::int32_t x = offset.x;
  const ui::Response response = lists::numeric_slider(
      bar, lists::NumericSliderArgs<std::int32_t>{.label = std::string(kHorizontalBarLabel),
                                                  .value = x,
                                                  .min = 0,
                                                  .max = max_offset.x,
                                                  .show_caption = false});
  offset.x = x;
  offset = clamp_view_offset(offset, max_offset);
  // Runs after the slider and the last clamp, so the node carries the final offset and the
  // ten-pixel step in place of the slider's own.
  ui::update_widget_node(bar.context(), response.id, [&](ui::AccessNode& node) {
    node.numeric_value = static_cast<double>(offset.x);
    node.numeric_step = static_cast<double>(kLandscapeArrowStep);
  });
  dialog_geometry::register_tab_stop(geometry, kViewportControl, response);
  frontend_controls::paint_focus_cue(bar, response, kBlack, true);
}

// Unlike the horizontal bar this one is built from a bare interaction. Pointer, accessibility
// requests and keys change the local `y` in that order, each starting from the previous result,
// and one clamp follows before anything is painted.
void vertical_bar(ui::Ui& ui, const ui::Rect& rect, bool enabled, LandscapeViewPoint& offset,
                  LandscapeViewPoint max_offset, dialog_geometry::DialogGeometry& geometry) {
  ui::Ui bar = bar_region(ui, 1, rect, enabled);
  const ui::UiContext& context = bar.context();
  const ui::WidgetId id = ui::widget_id_with_key(bar.id(), kVerticalBarKey);
  const ui::Response response = ui::ui_interact(bar, rect, id, ui::kSenseClickDragFocusable);
  std::int32_t y = offset.y;
  if (enabled) {
    const bool focused = ui::response_has_focus(response);
    if (focused) ui::set_focus_lock_filter(context, id, ui::kFocusLockVerticalArrows);
    // A press, click or drag puts the offset at the pointer's share of the bar's height, without
    // steps. With a bar 200 high, the pointer 50 below its top and a largest offset of 1000, `f`
    // is 0.25 and `y` becomes 250.
    if ((response.pressed || response.clicked || response.dragged) && response.hover_pos) {
      const float f =
          std::clamp((response.hover_pos->y - rect.min.y) / std::max(1.0F, rect.height()), 0.0F, 1.0F);
      y = whole(static_cast<double>(max_offset.y) * static_cast<double>(f), true);
      ui::request_focus_and_scroll(response);
    }
    bar_value_requests(bar, id, y);
    if (focused) {
      // These presses are consumed, unlike those `pan_viewport_keys` reads. Several presses of one
      // key in a frame still make one step, and End is tested last, so it wins over Home.
      ui::with_input(context, [&](ui::InputState& input) {
        if (ui::consume_key(input, ui::Modifiers{}, ui::Key::ArrowUp) > 0)
          y = saturate(std::int64_t{y} - kLandscapeArrowStep);
        if (ui::consume_key(input, ui::Modifiers{}, ui::Key::ArrowDown) > 0)
          y = saturate(std::int64_t{y} + kLandscapeArrowStep);
        if (ui::consume_key(input, ui::Modifiers{}, ui::Key::Home) > 0) y = 0;
        if (ui::consume_key(input, ui::Modifiers{}, ui::Key::End) > 0) y = max_offset.y;
      });
    }
  }
  // Clamping happens even when the bar is disabled, and it covers steps that left the range, such
  // as 5 - 10 = -5, which becomes 0.
  offset = clamp_view_offset({offset.x, y}, max_offset);

  frontend_controls::paint_bevel(bar.painter(), rect, true, kBarFace);
  // The pointer maps over the full height but the thumb travels 12 points less, which keeps the
  // thumb under the pointer: in a bar 200 high, a pointer at 50 puts the thumb from 47 to 59. A
  // bar shorter than the thumb has no travel.
  const float travel = std::max(0.0F, rect.height() - kThumbHeight);
  // A largest offset of 0 means the content fits; the thumb then rests at the top and 0 / 0 is
  // avoided.
  const float fraction =
      max_offset.y == 0
          ? 0.0F
          : static_cast<float>(static_cast<double>(offset.y) / static_cast<double>(max_offset.y));
  const ui::Rect thumb = ui::Rect::from_min_size({rect.min.x + 2.0F, rect.min.y + travel * fraction},
                                                 {std::max(1.0F, rect.width() - 4.0F), kThumbHeight});
  frontend_controls::paint_bevel(bar.painter(), thumb, false, kBarFace);
  describe_bar(context, id, rect, kVerticalBarLabel, offset.y, max_offset.y, bar.enabled());
  dialog_geometry::register_tab_stop(geometry, kViewportControl, response);
  frontend_controls::paint_focus_cue(bar, response, kBlack, true);
}

// The interaction of the viewport or the overview, with the region's enabled flag set to the
// controls' for it alone.
[[nodiscard]] ui::Response interact_as(ui::Ui& ui, const ui::Rect& rect, std::string_view key, bool enabled) {
  // The flag is put back at once, so that what the caller does later with this region still sees
  // the region's own state.
  const bool region_enabled = ui.enabled();
  ui.set_enabled(enabled);
  const ui::Response response =
      ui::ui_interact(ui, rect, ui::widget_id_with_key(ui.id(), key), ui::kSenseClickDragFocusable);
  ui.set_enabled(region_enabled);
  return response;
}

}  // namespace

// Both bars stop short of the corner, so no two parts overlap: an area of 300 x 200 gives a view
// of 285 x 185, a horizontal bar of 285 x 15 and a vertical bar of 15 x 185. An area under 15
// points gives a negative view side, which `visible_texture_size` raises to 1.
LandscapeViewportLayout landscape_viewport_layout(const ui::Rect& area) {
  const float t = kLandscapeBarThickness;
  return LandscapeViewportLayout{
      .view = ui::Rect{area.min, {area.max.x - t, area.max.y - t}},
      .horizontal_bar = ui::Rect{{area.min.x, area.max.y - t}, {area.max.x - t, area.max.y}},
      .vertical_bar = ui::Rect{{area.max.x - t, area.min.y}, {area.max.x, area.max.y - t}},
  };
}

// Rounding down lets the last content pixel be shown whole. With a view 285.7 wide and a content
// of 1000, the largest offset is 715, and the picture then ends 285 points into the view.
LandscapeViewPoint visible_texture_size(const ui::Rect& view) {
  return {std::max(1, whole(view.width(), false)), std::max(1, whole(view.height(), false))};
}

// A content of 1024 with 285 visible gives 739; a content smaller than the view gives 0, which
// pins it to the top-left corner.
LandscapeViewPoint landscape_max_offset(LandscapeViewPoint content, LandscapeViewPoint visible) {
  return {saturate(std::max<std::int64_t>(0, std::int64_t{content.x} - visible.x)),
          saturate(std::max<std::int64_t>(0, std::int64_t{content.y} - visible.y))};
}

// The inner `max` keeps the upper bound from falling below 0, since `std::clamp` with reversed
// bounds is undefined.
LandscapeViewPoint clamp_view_offset(LandscapeViewPoint offset, LandscapeViewPoint max_offset) {
  return {std::clamp(offset.x, 0, std::max(0, max_offset.x)),
          std::clamp(offset.y, 0, std::max(0, max_offset.y))};
}

OverviewPicture overview_picture(const ui::Rect& overview, LandscapeViewPoint content,
                                 LandscapeViewPoint visible) {
  ui::Rect rect = fitted_picture_rect(overview, static_cast<float>(content.x), static_cast<float>(content.y));
  // Fitting a content without size can give coordinates that are not finite. The rectangle then
  // shrinks to the overview's centre, and the mapping size below becomes 1 x 1.
  if (!(std::isfinite(rect.min.x) && std::isfinite(rect.min.y) && std::isfinite(rect.max.x) &&
        std::isfinite(rect.max.y)))
    rect = ui::Rect{overview.center(), overview.center()};
  // Only the mapping size is rounded, for the integer arithmetic; the rectangle used for
  // interaction keeps its fractions.
  const LandscapeViewPoint size{std::max(1, whole(rect.width(), true)),
                                std::max(1, whole(rect.height(), true))};
  return OverviewPicture{rect, OverviewMapping{rect.min, size, content, visible}};
}

ui::Rect overview_view_rect(const OverviewMapping& m, LandscapeViewPoint offset) {
  // A content without size maps as one pixel wide, so that nothing divides by zero.
  const std::int64_t cw = std::max(1, m.content.x);
  const std::int64_t ch = std::max(1, m.content.y);
  // Multiplying before dividing keeps the precision, and 64 bits hold the product of two 32-bit
  // values. With a content of 1000 on a picture of 100, an offset of 250 gives `x` = 25 and 285
  // visible pixels give `w` = 28.
  const std::int32_t x = saturate(std::int64_t{offset.x} * m.picture.x / cw);
  const std::int32_t y = saturate(std::int64_t{offset.y} * m.picture.y / ch);
  const std::int32_t w = std::max(1, saturate(std::int64_t{m.visible.x} * m.picture.x / cw));
  const std::int32_t h = std::max(1, saturate(std::int64_t{m.visible.y} * m.picture.y / ch));
  return ui::Rect::from_min_size({m.corner.x + static_cast<float>(x), m.corner.y + static_cast<float>(y)},
                                 {static_cast<float>(w), static_cast<float>(h)});
}

void pan_viewport_keys(LandscapeViewState& view, const ui::UiContext& context, ui::WidgetId widget,
                       LandscapeViewPoint content, LandscapeViewPoint visible) {
  // The viewport and the overview both call this in one frame on the same offset; the focus check
  // keeps one press from being applied for both.
  if (ui::focused_widget(context) != widget) return;
  ui::set_focus_lock_filter(context, widget, kArrowLock);
  const PanKeys keys = read_pan_keys(context);
  const LandscapeViewPoint max_offset = landscape_max_offset(content, visible);
  // Opposite keys pressed in the same frame cancel out, as each pair is reduced to -1, 0 or 1.
  const std::int64_t dx = std::int64_t{keys.left} - std::int64_t{keys.right};
  const std::int64_t pages = std::int64_t{keys.page_up} - std::int64_t{keys.page_down};
  const std::int64_t dy = std::int64_t{keys.up} - std::int64_t{keys.down};
  LandscapeViewPoint& offset = view.view_offset;
  // A positive direction value lowers the offset. From (50, 400) with 185 rows visible, Left gives
  // x = 40 and Page Down, where `pages` is -1, gives y = 585, before the clamp.
  offset = clamp_view_offset(
      {saturate(std::int64_t{offset.x} - kLandscapeArrowStep * dx),
       saturate(std::int64_t{offset.y} - std::int64_t{visible.y} * pages - kLandscapeArrowStep * dy)},
      max_offset);
  // Home and End come after the sum and replace it, so arrows pressed in the same frame have no
  // effect. Neither result needs a clamp.
  if (keys.home) offset = {0, 0};
  if (keys.end) offset = max_offset;
}

// The viewport's and the overview's input is handled before painting, so the picture and the
// outline show this frame's offset. The bars run after painting: an offset they change reaches the
// picture on the next frame painted.
void landscape_viewport(TerrainEditorState& editor, bool data_operation_running, ui::Ui& ui,
                        const ui::Rect& area, const ui::Rect& overview,
                        dialog_geometry::DialogGeometry& geometry) {
  const ui::UiContext& context = ui.context();
  LandscapeViewState& view = editor.landscape_view;

  // 1. The picture: the edited drawing while it is newer than the appearance, else the appearance.
  std::optional<ui::TextureId> picture;
  // A newer drawing without a texture leaves `picture` empty; there is no fallback to the outdated
  // appearance.
  if (edited_drawing_newer(editor)) {
    if (editor.document.mask_texture) picture = editor.document.mask_texture->handle.id();
  } else if (editor.appearance_texture) {
    picture = editor.appearance_texture->id();
  }
  // The stored offset survives a frame without a picture and is clamped to the next picture's size
  // when one is shown again.
  if (!picture) return;
  // The texture size is unsigned 64-bit; it is capped before the signed conversion, which could
  // otherwise turn a huge value negative.
  const std::array<std::uint64_t, 2> meta = ui::texture_meta(context, *picture);
  const LandscapeViewPoint content{
      saturate(static_cast<std::int64_t>(std::min<std::uint64_t>(meta[0], kI32Max))),
      saturate(static_cast<std::int64_t>(std::min<std::uint64_t>(meta[1], kI32Max)))};

  // 2. Geometry and the enabled state.
  const LandscapeViewportLayout layout = landscape_viewport_layout(area);
  const LandscapeViewPoint visible = visible_texture_size(layout.view);
  const LandscapeViewPoint max_offset = landscape_max_offset(content, visible);
  const bool enabled = !data_operation_running && ui.enabled();
  const PointerFrame pointer = read_pointer(context);

  // 3. The viewport.
  const ui::Response viewport = interact_as(ui, layout.view, kViewportKey, enabled);
  describe(context, viewport, kViewportLabel, kViewportDescription, enabled);
  dialog_geometry::register_tab_stop(geometry, kViewportControl, viewport);
  // The picture or the area may have shrunk since the last frame, so the stored offset is brought
  // into range before any input builds on it: 700 becomes 500 when the largest offset is now 500.
  view.view_offset = clamp_view_offset(view.view_offset, max_offset);
  // A starting data operation makes this false and clears the drag flag below. Movement then needs
  // a new press, because only the press branch sets the flag again.
  const bool viewport_held = enabled && pointer.primary_down && viewport.pressed;
  if (!viewport_held) {
    view.viewport_drag_active = 0;
  } else {
    if (pointer.at) {
      const LandscapeViewPoint p = floor_point(*pointer.at);
      // The frame of the press only records the starting point; movement counts from the next
      // frame. While the pointer has no position the drag stays active and the last point is kept.
      if (pointer.primary_pressed) {
        ui::request_focus_and_scroll(viewport);
        view.viewport_drag_active = 1;
        view.viewport_drag_last = p;
      } else if (view.viewport_drag_active != 0) {
        // The pointer's movement is subtracted so that the picture follows it: from 100 to 110
        // with an offset of 50 gives 40.
        view.view_offset = clamp_view_offset(
            {saturate(std::int64_t{view.view_offset.x} - (std::int64_t{p.x} - view.viewport_drag_last.x)),
             saturate(std::int64_t{view.view_offset.y} - (std::int64_t{p.y} - view.viewport_drag_last.y))},
            max_offset);
        // The last point advances even when the clamp swallowed the movement, so turning back at
        // an edge moves the picture at once. At offset 0, 30 to the right changes nothing and 5
        // back to the left gives 5.
        view.viewport_drag_last = p;
      }
    }
    ui::request_cursor_icon(context, viewport.id, ui::CursorIcon::Move);
  }
  if (enabled) {
    const bool focused = ui::response_has_focus(viewport);
    // Activating the viewport does no more than focus it. On a pointer press the second test is
    // skipped, so Enter and Space stay in the input.
    if ((pointer.primary_pressed && viewport.pressed) ||
        activated_without_pointer(context, viewport.id, focused))
      ui::request_focus_and_scroll(viewport);
    pan_viewport_keys(view, context, viewport.id, content, visible);
    if (viewport.hovered && (pointer.wheel.x != 0.0F || pointer.wheel.y != 0.0F)) {
      // The wheel has the sign of the picture's movement, so it is subtracted like a drag: -48 at
      // offset 100 gives 148.
      view.view_offset =
          clamp_view_offset({saturate(std::int64_t{view.view_offset.x} - whole(pointer.wheel.x, true)),
                             saturate(std::int64_t{view.view_offset.y} - whole(pointer.wheel.y, true))},
                            max_offset);
      // The wheel was the viewport's: no enclosing scroll area moves as well.
      ui::with_input(context, [](ui::InputState& input) {
        input.raw_scroll = {};
        input.smooth_scroll = {};
      });
    }
  }

  // 5. The overview, over its fitted picture.
  const OverviewPicture fitted = overview_picture(overview, content, visible);
  // Only the fitted picture reacts, not the margins that the fitting leaves in `overview`.
  const ui::Response overview_response = interact_as(ui, fitted.rect, kOverviewKey, enabled);
  describe(context, overview_response, kOverviewLabel, kOverviewDescription, enabled);
  dialog_geometry::register_tab_stop(geometry, kOverviewControl, overview_response);
  if (enabled) pan_viewport_keys(view, context, overview_response.id, content, visible);
  const bool overview_held = enabled && pointer.primary_down && overview_response.pressed;
  if (!overview_held) {
    view.overview_drag_active = 0;
    if (enabled &&
        activated_without_pointer(context, overview_response.id, ui::response_has_focus(overview_response))) {
      ui::request_focus_and_scroll(overview_response);
      // Half the largest offset centres the view: 739 gives 369. When the content fits, this is 0.
      view.view_offset = clamp_view_offset({max_offset.x / 2, max_offset.y / 2}, max_offset);
    }
  } else if (pointer.at) {
    // `q` is the pointer relative to the picture's corner, in overview points; it must be scaled
    // by content over picture size before it can change the offset.
    const LandscapeViewPoint q =
        floor_point({pointer.at->x - fitted.mapping.corner.x, pointer.at->y - fitted.mapping.corner.y});
    const LandscapeViewPoint w = fitted.mapping.picture;
    if (pointer.primary_pressed) {
      ui::request_focus_and_scroll(overview_response);
      // A press inside the outline leaves the offset alone, so a drag can start there without a
      // jump. Outside it, the pressed point becomes the view's centre: with a content of 1000, a
      // picture of 100, `q.x` = 60 and 285 visible, x is 600 - 142 = 458.
      if (!overview_view_rect(fitted.mapping, view.view_offset).contains(*pointer.at)) {
        view.view_offset =
            clamp_view_offset({saturate(std::int64_t{content.x} * q.x / std::max(1, w.x) - visible.x / 2),
                               saturate(std::int64_t{content.y} * q.y / std::max(1, w.y) - visible.y / 2)},
                              max_offset);
      }
    } else if (view.overview_drag_active != 0) {
      // Here the outline follows the pointer, so the offset moves with it, opposite to a drag in
      // the viewport. From 60 to 63 on that scale `dx` is -30, and subtracting it raises the
      // offset by 30.
      const std::int64_t dx = (std::int64_t{view.overview_drag_last.x} - q.x) * content.x / std::max(1, w.x);
      const std::int64_t dy = (std::int64_t{view.overview_drag_last.y} - q.y) * content.y / std::max(1, w.y);
      view.view_offset = clamp_view_offset(
          {saturate(std::int64_t{view.view_offset.x} - dx), saturate(std::int64_t{view.view_offset.y} - dy)},
          max_offset);
    }
    // Set in every held frame that has a pointer position. If no drag was active and no press is
    // seen, the frame just records the position, and movement counts from the next one.
    view.overview_drag_active = 1;
    view.overview_drag_last = q;
    ui::request_cursor_icon(context, overview_response.id, ui::CursorIcon::Move);
  }

  // 6. The frame, the picture clipped to the view and the visible part's outline on the overview.
  frontend_controls::paint_bevel(
      ui.painter(), ui::Rect{{area.min.x - 1.0F, area.min.y - 1.0F}, {area.max.x + 1.0F, area.max.y + 1.0F}},
      true, kBlack);
  // The whole picture is placed with its corner shifted left and up by the offset, so without this
  // clip it would be painted over the bars and beyond. An offset of 40 puts texture column 40 at
  // the view's left edge.
  const ui::Painter clipped = ui::make_painter(context, ui.layer(), layout.view.intersect(ui.clip_rect()));
  (void)ui::painter_image(
      clipped, *picture,
      ui::Rect::from_min_size({layout.view.min.x - static_cast<float>(view.view_offset.x),
                               layout.view.min.y - static_cast<float>(view.view_offset.y)},
                              {static_cast<float>(content.x), static_cast<float>(content.y)}),
      kWholeUv, kWhite);
  (void)ui::painter_add(ui.painter(),
                        ui::Shape{ui::RectShape{overview_view_rect(fitted.mapping, view.view_offset),
                                                {},
                                                ui::kTransparent,
                                                ui::Stroke{1.0F, kWhite},
                                                ui::StrokeKind::Inside}});

  // 7. The scroll bars.
  horizontal_bar(ui, layout.horizontal_bar, enabled, view.view_offset, max_offset, geometry);
  // Takes the offset as the horizontal bar left it and changes only y, apart from the clamp of
  // both axes.
  vertical_bar(ui, layout.vertical_bar, enabled, view.view_offset, max_offset, geometry);

  // 8. The focus frames of the two pictures.
  frontend_controls::paint_contrast_focus_cue(ui, viewport);
  // Painted last, so that neither the picture nor the outline covers the focus frames.
  frontend_controls::paint_contrast_focus_cue(ui, overview_response);
}

}  // namespace zk::terrain_frontend_viewport
