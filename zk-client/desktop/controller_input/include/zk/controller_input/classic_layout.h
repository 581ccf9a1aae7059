// Placing a widget at a fixed rectangle in the original-style layout: the classic panels lay their
// texts out at the pixel positions of the earlier game's screens rather than in a flowing layout.
#pragma once

#include "zk/ui/geometry.h"
#include "zk/ui/widget_text.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::controller_input {

// Shows `text` as a one-line label inside a child region of `ui` whose maximum rectangle is `rect`,
// clipped to that rectangle.
ui::Response put_widget_at(ui::Ui& ui, const ui::Rect& rect, ui::WidgetText text);

}  // namespace zk::controller_input
