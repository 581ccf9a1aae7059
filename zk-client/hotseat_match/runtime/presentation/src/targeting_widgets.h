// The layout helpers of the targeting panel: its wrapping rows, the room a region used taken from
// its parent, and the rule that keeps keyboard navigation visible.
#pragma once

#include "zk/ui/ui.h"

namespace zk::presentation::targeting_widgets {

// A child region of `parent` that lays its widgets out left to right and wraps, optionally
// disabled. Child regions in the parent's direction are `ui::child_region`.
[[nodiscard]] ui::Ui wrapping_row(ui::Ui& parent, bool disabled = false);
// Takes the room the child region used from its parent, so that the parent's cursor moves past it.
void end_region(ui::Ui& parent, const ui::Ui& child);

// Keeps keyboard navigation visible: centres the control in view when it asked to be scrolled to
// (it gained the focus) or holds the focus while not wholly inside the region's clip.
void keep_visible(const ui::Ui& region, const ui::Response& response);

}  // namespace zk::presentation::targeting_widgets
