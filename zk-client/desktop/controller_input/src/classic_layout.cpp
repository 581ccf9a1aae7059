// Widgets at fixed rectangles of the original-style layout.
#include "zk/controller_input/classic_layout.h"

#include <cstdint>
#include <utility>

#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::controller_input {

namespace {

// Any wrap mode but wrapping at the width lays a text out on one line per line feed.
constexpr std::uint8_t kClassicOneLine = 0;

}  // namespace

ui::Response put_widget_at(ui::Ui& ui, const ui::Rect& rect, ui::WidgetText text) {
  ui::UiBuilder builder;
  builder.max_rect = rect;
  ui::Ui child = ui::ui_new_child(ui, builder);
  // A fixed-position text keeps to its rectangle: one line, cut at the rectangle's edges, so that a
  // long text never runs into its neighbours.
  ui::ui_set_clip_rect(child, child.clip_rect().intersect(rect));
  return ui::ui_label(child, std::move(text), kClassicOneLine);
}

}  // namespace zk::controller_input
