// The small controls of the targeting panel: a push button, a selectable row drawn highlighted
// while selected, a check box over a flag and a numeric entry over a bounded 16-bit value, each
// built on the UI core's interaction (allocate, interact, paint, describe, in that order). A
// control is keyed by its text under its region's id, so that it keeps its focus while other rows
// of the panel come and go. A control in a disabled region is drawn greyed and takes no input.
//
// The numeric entry takes focus on a click; while focused, digits typed append to the value,
// Backspace drops its last digit, and the up and down arrows step it by one. The value never leaves
// its range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/ui/ui.h"

namespace zk::presentation::targeting_widgets {

[[nodiscard]] ui::Response push_button(ui::Ui& ui, std::string_view text);
[[nodiscard]] ui::Response popup_row(ui::Ui& ui, bool selected, std::string_view text);
// Flips `flag` when clicked and marks the response changed.
[[nodiscard]] ui::Response toggle_button(ui::Ui& ui, std::string_view text, bool& flag);
// Changes `value` in place within min..max and marks the response changed when it did.
[[nodiscard]] ui::Response numeric_entry(ui::Ui& ui, std::string_view key, std::uint16_t& value,
                                         std::uint16_t min, std::uint16_t max);

// A child region of `parent` that lays its widgets out left to right and wraps, optionally with its
// own id and disabled.
[[nodiscard]] ui::Ui wrapping_row(ui::Ui& parent, bool disabled = false);
[[nodiscard]] ui::Ui child_region(ui::Ui& parent, ui::WidgetId id, bool disabled = false);
// Takes the room the child region used from its parent, so that the parent's cursor moves past it.
void end_region(ui::Ui& parent, const ui::Ui& child);

// Keeps keyboard navigation visible: centres the control in view when it asked to be scrolled to
// (it gained the focus) or holds the focus while not wholly inside the region's clip.
void keep_visible(const ui::Ui& region, const ui::Response& response);

}  // namespace zk::presentation::targeting_widgets
