// Small building blocks of the editor screens: a button that follows an enabled flag and stays in
// view while focused, and a row that lays its widgets out from left to right.
#pragma once

#include <string_view>
#include <utility>

#include "zk/ui/ui.h"

namespace zk::ui {

// A button keyed by its text under the region: disabled when `enabled` is false or the region is,
// and scrolled into view while it holds the keyboard focus.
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
