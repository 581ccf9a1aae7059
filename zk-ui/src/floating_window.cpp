// The floating window's frame. The title row, the body and the grip are laid out from the rectangle
// the frame starts with; the drag and the resize move the rectangle that is stored for the next frame.
#include "zk/ui/floating_window.h"

#include <algorithm>
#include <string>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::ui {
namespace {

// Reading and storing must both go through this id, or the window would lose its place between
// frames.
WidgetId geometry_id(WidgetId id) {
  return widget_id_with_key(id, "window-geometry");
}

// Shifts both edges by the same amount, so the size is kept: x from -30 to 170 becomes 0 to 200 on
// a screen starting at 0. Only the left and top are tested; a rectangle reaching past the right or
// bottom stays there.
void move_onto_screen(Rect& rect, const Rect& screen) {
  if (rect.min.x < screen.min.x) {
    const float shift = screen.min.x - rect.min.x;
    rect.min.x += shift;
    rect.max.x += shift;
  }
  if (rect.min.y < screen.min.y) {
    const float shift = screen.min.y - rect.min.y;
    rect.min.y += shift;
    rect.max.y += shift;
  }
}

}  // namespace

std::optional<Rect> floating_window_stored_rect(const UiContext& context, WidgetId id) {
  const WidgetMemoryGuard guard(context);
  return guard.memory().get<Rect>(geometry_id(id));
}

// `rect` is a working copy that the drag and the resize change in turn; `previous` is used only to
// decide on a repaint. A click on the close box is merely reported in the result, so hiding the
// window is up to the caller.
FloatingWindowResult floating_window_show_with(const UiContext& context, const FloatingWindowFrame& frame,
                                               const Rect& previous, Rect rect,
                                               void (*body)(Ui&, const Rect&, void*), void* user) {
  const WidgetId id = frame.id;
  const Rect screen = screen_rect(context);
  const LayerId layer{id, frame.order};
  set_layer_rect(context, layer, rect);
  const Painter painter = make_painter(context, layer, screen);
  UiBuilder builder;
  builder.id = id;
  builder.layer = layer;
  // With an inset of 8, a window from 100 to 500 has content from 108 to 492, cut to the part on
  // the screen. The title row and the body take their position from this cut rectangle.
  builder.max_rect = Rect{{rect.min.x + frame.inset, rect.min.y + frame.inset},
                          {rect.max.x - frame.inset, rect.max.y - frame.inset}}
                         .intersect(screen);
  Ui content = ui_new(context, id, builder);
  static_cast<void>(painter_add(painter, Shape{RectShape{rect,
                                                         {},
                                                         content.style().window_fill,
                                                         content.style().widgets.noninteractive.bg_stroke,
                                                         StrokeKind::Inside}}));

  // The title row: the title, the close box at its right and the drag handle over the rest.
  const float row_width = std::max(content.max_rect().width(), frame.min_title_width);
  // In a narrow window the row may run past the content: with a content width of 120 and a minimum
  // of 160 it sticks out by 40.
  const Rect title_row = Rect::from_min_size(content.max_rect().min, {row_width, frame.title_height});
  Ui title = ui_new_child(content, UiBuilder{.max_rect = title_row});
  // The offset is taken off the width too, so the text area ends where the close box begins.
  const Rect title_text =
      Rect::from_min_size({title_row.min.x + frame.title_offset.x, title_row.min.y + frame.title_offset.y},
                          {row_width - frame.close_box - frame.title_offset.x, frame.title_height});
  Ui title_label = ui_new_child(title, UiBuilder{.max_rect = title_text});
  static_cast<void>(
      ui_label(title_label, WidgetText{.text = std::string(frame.title), .size = frame.title_size}, 255));
  const Rect close_rect = Rect::from_min_size({title_row.max.x - frame.close_box, title_row.min.y},
                                              {frame.close_box, frame.close_box});
  Ui close_region = ui_new_child(title, UiBuilder{.max_rect = close_rect});
  ButtonParams close_params;
  close_params.id = widget_id_with_key(id, "close");
  close_params.text = widget_text_from_str(frame.close_text);
  close_params.min_size = {frame.close_box, frame.close_box};
  close_params.small = frame.small_close;
  const bool close = ui_button(close_region, std::move(close_params)).clicked;
  // Stops at the left edge of the close box, so a press there does not start a drag.
  const Rect drag_rect{title_row.min, {close_rect.min.x, title_row.max.y}};
  const Response drag = context_interact(context, drag_rect, screen, widget_id_with_key(id, "title-drag"),
                                         Sense{Sense::kDrag}, true, layer, {});
  // From here on `rect` may differ from the rectangle that the background and title were laid out
  // with.
  if (drag.dragged) {
    rect.min = {rect.min.x + drag.drag_delta.x, rect.min.y + drag.drag_delta.y};
    rect.max = {rect.max.x + drag.drag_delta.x, rect.max.y + drag.drag_delta.y};
  }

  Ui region = ui_new_child(content, UiBuilder{.max_rect = Rect{{content.max_rect().min.x, title_row.max.y},
                                                               content.max_rect().max}});
  // The region still belongs to the starting position, while the rectangle passed along already
  // includes this frame's drag. The body runs even when the close box was clicked.
  body(region, rect, user);

  // The resize grip at the lower right corner.
  const Rect grip =
      Rect::from_min_size({rect.max.x - frame.grip, rect.max.y - frame.grip}, {frame.grip, frame.grip});
  // The grip was placed from `rect` after the title drag, so it already sits at the moved corner.
  const Response resize = context_interact(context, grip, screen, widget_id_with_key(id, "resize"),
                                           Sense{Sense::kDrag}, true, layer, {});
  static_cast<void>(painter_rect_filled(painter, grip, content.style().widgets.inactive.bg_fill));
  if (resize.dragged) {
    // Only the lower right corner moves; the upper left stays fixed and the minimum size is
    // measured from it.
    const float wide = rect.max.x + resize.drag_delta.x;
    const float tall = rect.max.y + resize.drag_delta.y;
    const float min_x = rect.min.x + frame.resize_min_width;
    const float min_y = rect.min.y + frame.resize_min_height;
    if (frame.resize_within_screen) {
      // std::clamp needs a lower bound no greater than the upper one. If the minimum edge is at
      // 900 on a screen ending at 800, the upper bound is raised to 900 and the minimum size wins.
      rect.max.x = std::clamp(wide, min_x, std::max(screen.max.x, min_x));
      rect.max.y = std::clamp(tall, min_y, std::max(screen.max.y, min_y));
    } else {
      rect.max.x = std::max(wide, min_x);
      rect.max.y = std::max(tall, min_y);
    }
  }
  move_onto_screen(rect, screen);
  {
    // The inner scope releases the guard before the context is used again for the repaint request.
    const WidgetMemoryGuard guard(context);
    guard.memory().put<Rect>(geometry_id(id), rect);
  }
  // Compared with the caller's `previous`, not with the incoming `rect`, so a change made by the
  // caller before this call also asks for a repaint.
  if (rect != previous) request_repaint(context);
  return FloatingWindowResult{rect, close};
}

}  // namespace zk::ui
