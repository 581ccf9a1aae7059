// Small building blocks of the editor screens: a button that follows an enabled flag and is brought
// into view when the keyboard focus reaches it, and a row that lays its widgets out from left to
// right.
#pragma once

#include <string_view>
#include <utility>

#include "zk/ui/ui.h"

namespace zk::ui {

// A control that has just received the keyboard focus and does not lie wholly inside the region's
// visible area is scrolled to the centre of the enclosing scroll areas. Only the focus's arrival
// scrolls: a control that keeps the focus never holds the page against the wheel or the scroll bar.
void scroll_focus_arrival_into_view(const Ui& ui, const Response& response);

// A button keyed by its text under the region: disabled when `enabled` is false or the region is,
// and brought into view when the keyboard focus reaches it.
Response enabled_button(Ui& ui, bool enabled, std::string_view text);

// A row of widgets laid out from left to right by `draw`; the row's space is taken in the parent
// after it.
template <class F>
void left_to_right_row(Ui& ui, F&& draw) {
  UiBuilder builder;
  builder.layout = 0;
  Ui inner = ui_new_child(ui, builder);
  std::forward<F>(draw)(inner);
  (void)ui_allocate_space(ui, inner.used_rect().width(), inner.used_rect().height());
}

}  // namespace zk::ui
