// The drawing canvas: the brush's application and status, the mask upload on a changed revision,
// the canvas's size, picture and cursor cross, and its pointer and keyboard input.
#include "zk/terrain_frontend/drawing_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "page_texts.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {
namespace {

using terrain_document::BrushPoint;
using terrain_document::TerrainDocument;
using terrain_editor::TerrainEditorState;

// Shows the document's drawing mask scaled to the space there is, and turns pointer and key input
// on it into brush strokes. `draw_terrain_canvas` is the frame's entry: it brings the mask texture
// up to date, paints picture and cross, then handles the pointer and, with focus, the keyboard, so
// an edit shows from the next frame. Both inputs paint through `brush_terrain_at` and end a stroke
// with `commit_terrain_stroke`. The editor state carries what spans frames: the cursor in drawing
// pixels and, during a drag, the last brush point.
constexpr float kDrawingWidth = 1920.0F;
constexpr float kDrawingHeight = 696.0F;
constexpr std::int32_t kMaxX = 1919;
constexpr std::int32_t kMaxY = 695;
constexpr float kCrossArm = 6.0F;
constexpr ui::Stroke kCrossUnder{3.0F, ui::Color32::rgba(0, 0, 0, 255)};
constexpr ui::Stroke kCrossOver{1.0F, ui::Color32::rgba(255, 255, 255, 255)};

// Not a number gives 0, values beyond the 32-bit range give its ends.
[[nodiscard]] std::int32_t saturating_int(double value) {
  // Casting a double that is not a number or lies outside the integer's range is undefined in C++,
  // so these cases are answered before the cast. The first test is needed because NaN fails both
  // comparisons below.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// The drawing pixel under a screen point, clamped into the drawing.
[[nodiscard]] BrushPoint drawing_point(const ui::Rect& rect, ui::Vec2 p) {
  // With the canvas 960 points wide from x = 100, a pointer at 340 gives 240 / 960 * 1920 = pixel
  // 480. The right edge itself gives 1920, and a drag can run past the canvas, hence the clamp to
  // 1919.
  const double x = std::floor((static_cast<double>(p.x) - rect.min.x) / rect.width() * kDrawingWidth);
  const double y = std::floor((static_cast<double>(p.y) - rect.min.y) / rect.height() * kDrawingHeight);
  return BrushPoint{std::clamp(saturating_int(x), 0, kMaxX), std::clamp(saturating_int(y), 0, kMaxY)};
}

[[nodiscard]] BrushPoint cursor_point(const TerrainEditorState& editor) {
  // The limit is applied to the unsigned value: cast first, a stored 4294967295 would become -1
  // instead of 1919.
  return BrushPoint{static_cast<std::int32_t>(std::min<std::uint32_t>(editor.drawing_cursor.x, kMaxX)),
                    static_cast<std::int32_t>(std::min<std::uint32_t>(editor.drawing_cursor.y, kMaxY))};
}

void set_cursor(TerrainEditorState& editor, BrushPoint point) {
  // Clamped while still signed, so a step left from 0 stays at 0 instead of wrapping to a huge
  // unsigned value.
  editor.drawing_cursor.x = static_cast<std::uint32_t>(std::clamp(point.x, 0, kMaxX));
  editor.drawing_cursor.y = static_cast<std::uint32_t>(std::clamp(point.y, 0, kMaxY));
}

// The canvas's width: the available height's share of the drawing's proportions, the region's width
// and the width left at the layout cursor, whichever is smallest, then 1 to 1920.
[[nodiscard]] float canvas_width(const ui::Ui& ui) {
  // A region 354 high with an item spacing of 3 leaves 348, which allows a width of 348 * 1920 /
  // 696 = 960.
  const float room_height = std::max(ui.max_rect().height() - 2.0F * ui.style().item_spacing.y, 1.0F);
  const float room_width = std::max(ui.available_width(), 0.0F);
  const float width =
      std::min({room_height * kDrawingWidth / kDrawingHeight, ui.max_rect().width(), room_width});
  // The lower bound keeps the requested width, and the height derived from it, above zero, since
  // `drawing_point` divides by both.
  return std::clamp(width, 1.0F, kDrawingWidth);
}

void paint_cross(const ui::Painter& painter, const ui::Rect& rect, BrushPoint cursor) {
  // The inverse of `drawing_point`, with half a pixel added to hit the pixel's middle: at 960
  // points wide, cursor 0 lies 0.25 points from the left edge.
  const ui::Vec2 p{rect.min.x + (static_cast<float>(cursor.x) + 0.5F) * rect.width() / kDrawingWidth,
                   rect.min.y + (static_cast<float>(cursor.y) + 0.5F) * rect.height() / kDrawingHeight};
  // The wide black stroke goes first and the thin white one over it, which leaves a black rim that
  // keeps the cross visible on light and dark parts alike.
  for (const ui::Stroke& stroke : {kCrossUnder, kCrossOver}) {
    (void)ui::painter_line_segment(painter, {p.x - kCrossArm, p.y}, {p.x + kCrossArm, p.y}, stroke);
    (void)ui::painter_line_segment(painter, {p.x, p.y - kCrossArm}, {p.x, p.y + kCrossArm}, stroke);
  }
}

// This frame's keys for a focused canvas.
struct CanvasKeys {
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  bool undo = false;
  bool redo = false;
  bool brush = false;
  bool shift = false;
};

// Folds the frame's key presses into flags, so a key pressed twice within one frame counts once.
[[nodiscard]] CanvasKeys read_keys(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    CanvasKeys keys;
    keys.shift = input.modifiers.shift;
    for (const ui::InputEvent& event : input.events) {
      if (event.kind != ui::EventKind::Key || !event.pressed) continue;
      const bool command = event.modifiers.command || event.modifiers.ctrl;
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
        case ui::Key::Z:
          // Ctrl or command with Z undoes; adding Shift makes it redo, as Y does. Two presses in
          // one frame can set both flags, and `keyboard` then undoes before it redoes.
          if (command && !event.modifiers.shift) keys.undo = true;
          if (command && event.modifiers.shift) keys.redo = true;
          break;
        case ui::Key::Y:
          if (command) keys.redo = true;
          break;
        case ui::Key::Enter:
        case ui::Key::Space:
          if (!command) keys.brush = true;
          break;
        default:
          break;
      }
    }
    return keys;
  });
}

void keyboard(TerrainEditorState& editor, const ui::Response& response, const ui::Ui& ui) {
  const ui::UiContext& context = ui.context();
  // Keeps the arrow keys for the cursor; otherwise they could move the focus off the canvas.
  ui::set_focus_lock_filter(context, response.id,
                            ui::kFocusLockHorizontalArrows | ui::kFocusLockVerticalArrows);
  const ui::Rect visible = ui.clip_rect();
  // Half a point of tolerance, so that rounding at the clip edge does not make a fully visible
  // canvas count as outside and scroll again in every focused frame.
  const ui::Rect grown{{visible.min.x - 0.5F, visible.min.y - 0.5F},
                       {visible.max.x + 0.5F, visible.max.y + 0.5F}};
  const bool inside = grown.contains(response.rect.min) && grown.contains(response.rect.max);
  if (response.gained_focus || !inside)
    ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
  const CanvasKeys keys = read_keys(context);
  const std::int32_t step = keys.shift ? kShiftCursorStep : 1;
  const std::int32_t dx = (keys.right ? step : 0) - (keys.left ? step : 0);
  const std::int32_t dy = (keys.down ? step : 0) - (keys.up ? step : 0);
  const BrushPoint cursor = cursor_point(editor);
  // The move comes before the brush, so an arrow and Enter in the same frame stamp at the new
  // position. Opposite arrows cancel out, and `set_cursor` stops at the drawing's edges.
  set_cursor(editor, {cursor.x + dx, cursor.y + dy});
  if (keys.undo) {
    terrain_document::undo_or_redo_terrain(editor.document, true);
    terrain_editor::refresh_terrain_fields(editor);
  }
  if (keys.redo) {
    terrain_document::undo_or_redo_terrain(editor.document, false);
    terrain_editor::refresh_terrain_fields(editor);
  }
  if (keys.brush) {
    // Equal end points stamp a single disc, committed at once as a stroke of its own.
    const BrushPoint at = cursor_point(editor);
    brush_terrain_at(editor, at, at, true);
  }
}

}  // namespace

void commit_terrain_stroke(TerrainEditorState& editor) {
  terrain_document::commit_pending_snapshot(editor.document);
  terrain_editor::sync_family_center(editor);
}

void brush_terrain_at(TerrainEditorState& editor, BrushPoint from, BrushPoint to, bool commit) {
  TerrainDocument& document = editor.document;
  // Taken before painting, so that the status can tell an edit from a stroke that changed nothing.
  const std::uint64_t revision = document.revision;
  const std::expected<void, base::TextError> painted =
      terrain_document::paint_terrain_brush(document, from, to, editor.brush_radius, editor.brush_mode == 1);
  // Precedes the error check, so a refused paint still closes the stroke that earlier frames left
  // pending.
  if (commit) commit_terrain_stroke(editor);
  if (!painted) {
    editor.editor_status = painted.error().message();
    return;
  }
  if (document.current) editor.request_draft.drawing_mode = document.current->request.drawing_mode;
  editor.editor_status =
      std::string(document.revision == revision ? kBrushUnchangedText : kDrawingEditedText);
}

void draw_terrain_canvas(TerrainEditorState& editor, ui::Ui& ui) {
  const ui::UiContext& context = ui.context();
  if (!editor.document.current) {
    (void)ui::ui_label(ui, ui::widget_text_from_str(kCanvasNoTerrainText), ui::kWrapAtWidth);
    return;
  }
  const std::optional<float> side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  // The mask is 1920 pixels wide and needs a texture side of at least that. An unknown limit
  // passes; the negated comparison also turns away NaN.
  if (side && !(*side >= kDrawingWidth)) {
    (void)ui::ui_label(ui, ui::widget_text_from_str(kCanvasDisplayLimitText), ui::kWrapAtWidth);
    return;
  }
  (void)terrain_editor::keep_terrain_mask_current(editor, context);

  const float width = canvas_width(ui);
  const float height = kDrawingHeight * width / kDrawingWidth;
  const auto [rect, response] = ui::allocate_sized_response(ui, width, height, ui::kSenseClickDragFocusable);
  ui::describe_widget_node(
      context, response.id, rect,
      ui::ControlInfo{.label = std::string(kCanvasLabel), .enabled = ui.enabled(), .kind = ui::kKindImage});
  if (editor.document.mask_texture)
    (void)ui::painter_image(ui.painter(), editor.document.mask_texture->handle.id(), rect, kWholeUv,
                            kUntinted);
  paint_cross(ui.painter(), rect, cursor_point(editor));
  // Placed after the painting, so a disabled canvas still shows the drawing and the cross but
  // takes no input.
  if (!ui.enabled()) return;

  // The pointer: a press or drag start begins a stroke, each frame of it paints from where the last
  // ended, and a click or the drag's end commits it. The release that ends a drag inside the canvas
  // counts as the drag's end only: as a click it would stamp the last disc again and report the
  // stroke as leaving the drawing unchanged.
  const bool clicked = response.clicked && !(response.drag_released && editor.last_brush_point);
  // Forgetting the last point makes the new stroke start with a disc under the pointer, not with a
  // line from the previous stroke's end.
  if (clicked || response.drag_started) {
    ui::request_focus_and_scroll(response);
    editor.last_brush_point.reset();
  }
  if (clicked || response.dragged) {
    const std::optional<ui::Vec2> pointer =
        ui::with_input(context, [](ui::InputState& input) { return input.pointer; });
    if (pointer) {
      const BrushPoint at = drawing_point(rect, *pointer);
      // Joining the last point to the current one keeps a fast drag unbroken: from x = 100 in one
      // frame to 160 in the next, the whole stretch is painted.
      const BrushPoint from = editor.last_brush_point ? BrushPoint{editor.last_brush_point->first,
                                                                   editor.last_brush_point->second}
                                                      : at;
      brush_terrain_at(editor, from, at, false);
      editor.last_brush_point = std::pair{at.x, at.y};
      set_cursor(editor, at);
    }
  }
  // Runs even when the pointer has no position in this frame, so a drag's pending changes are
  // committed on release.
  if (response.drag_released || clicked) {
    commit_terrain_stroke(editor);
    editor.last_brush_point.reset();
  }
  if (ui::response_has_focus(response)) keyboard(editor, response, ui);
}

}  // namespace zk::terrain_frontend
