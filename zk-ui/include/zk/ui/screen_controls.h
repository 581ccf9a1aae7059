// Small building blocks that pages share: labels (in the style's wrap mode, or wrapped at the
// region's width) and a button over a plain text, a button that follows an enabled flag and is
// brought into view when the keyboard focus reaches it, a row that lays its widgets out from left
// to right (optionally disabled), and a child region that follows its parent's layout direction
// with the two ways of handing its space back to the parent.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

// A control that has just received the keyboard focus and does not lie wholly inside the region's
// visible area is scrolled to the centre of the enclosing scroll areas. Only the focus's arrival
// scrolls: a control that keeps the focus never holds the page against the wheel or the scroll bar.
void scroll_focus_arrival_into_view(const Ui& ui, const Response& response);

// A button keyed by its text under the region: disabled when `enabled` is false or the region is,
// and brought into view when the keyboard focus reaches it.
Response enabled_button(Ui& ui, bool enabled, std::string_view text);

// A label of `text` in the region's text style and wrap mode; `size` overrides the style's size.
Response text_label(Ui& ui, std::string_view text, std::optional<float> size = std::nullopt);

// A label of `text` wrapped at the width the region has, with optional size and colour overrides.
Response wrapped_label(Ui& ui, std::string_view text, std::optional<float> size = std::nullopt,
                       std::optional<Color32> colour = std::nullopt);

// A button showing `text`, with the region's next automatic id.
Response text_button(Ui& ui, std::string_view text);

// The parent's layout advances by the size the child used.
void take_used_space(Ui& parent, const Ui& child);

// A child region under `id` laid out in its parent's direction, disabled when `disabled`.
[[nodiscard]] Ui child_region(Ui& parent, WidgetId id, bool disabled = false);

// Ends a child region that is a part of the page of its own: it registers its rectangle without
// sense, and the parent's layout advances by the size it used.
void close_child_region(Ui& parent, Ui& child);

// A row of widgets laid out from left to right by `draw`, disabled unless `enabled`; the row's
// space is taken in the parent after it.
template <class F>
void enabled_row(Ui& ui, bool enabled, F&& draw) {
  UiBuilder builder;
  builder.layout = 0;
  builder.disabled = !enabled;
  Ui inner = ui_new_child(ui, builder);
  std::forward<F>(draw)(inner);
  take_used_space(ui, inner);
}

// A row of widgets laid out from left to right by `draw`; the row's space is taken in the parent
// after it.
template <class F>
void left_to_right_row(Ui& ui, F&& draw) {
  enabled_row(ui, true, std::forward<F>(draw));
}

}  // namespace zk::ui
