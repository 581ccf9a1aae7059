// The targeting panel's layout helpers.
#include "targeting_widgets.h"

#include <algorithm>

#include "zk/ui/context.h"

namespace zk::presentation::targeting_widgets {

ui::Ui wrapping_row(ui::Ui& parent, bool disabled) {
  ui::UiBuilder builder;
  builder.layout = 0;
  builder.wrap = true;
  builder.disabled = disabled;
  return ui::ui_new_child(parent, builder);
}

void end_region(ui::Ui& parent, const ui::Ui& child) {
  const ui::Rect used = child.used_rect();
  const ui::Vec2 at = parent.cursor();
  // The size runs from the parent's cursor to the far corner of the child's used rectangle: a
  // cursor at (10, 20) and a corner at (110, 50) take 100 by 30. A corner behind the cursor gives
  // zero on that axis instead of a negative size.
  static_cast<void>(
      ui::ui_allocate_space(parent, std::max(0.0F, used.max.x - at.x), std::max(0.0F, used.max.y - at.y)));
}

void keep_visible(const ui::Ui& region, const ui::Response& response) {
  const bool focused = ui::response_has_focus(response);
  const ui::Rect clip = region.clip_rect();
  // Two opposite corners suffice because both rectangles are axis-aligned.
  const bool inside = clip.contains(response.rect.min) && clip.contains(response.rect.max);
  if (response.gained_focus || (focused && !inside)) ui::scroll_to_response(response, 1);
}

}  // namespace zk::presentation::targeting_widgets
