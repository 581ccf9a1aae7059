// The menu's value controls, all driven through the menu focus by keys, pad and pointer: the
// highlighted row with its label, the on/off toggle, the value row with arrows and its compact form
// for dense panels, the stand-alone stepper, the two-way switch and the tab strip in its pill. Each
// returns what changed; only the toggle, the switch and the tab strip write through the reference
// they are given.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}

namespace zk::menu {

// Menu cues of the value controls.
inline constexpr std::uint8_t kCueTabChanged = 3;
inline constexpr std::uint8_t kCueValueStepped = 4;
inline constexpr std::uint8_t kCueToggled = 5;

// A tab strip holds 2 to 6 tabs.
inline constexpr std::size_t kMinTabs = 2;
inline constexpr std::size_t kMaxTabs = 6;

// Where a value row's arrows and value sit inside the row's content rectangle.
struct ValueRowLayout {
  ui::Vec2 left_arrow{};
  ui::Vec2 right_arrow{};
  ui::Rect value{};
};

// The row's highlight (from a faint wash to translucent white as `emphasis` grows) and its label;
// returns the content rectangle right of the label's inset.
ui::Rect paint_menu_row(ui::Ui& ui, float u, const ui::Rect& rect, std::string_view label, float emphasis);

// size 0 is the regular switch, 1 the small one.
void paint_toggle_switch(MenuFrame& frame, ui::WidgetId id, const ui::Rect& content, bool on, bool enabled,
                         std::uint8_t size);

[[nodiscard]] ValueRowLayout value_row_layout(ui::Ui& ui, float u, const ui::Rect& content,
                                              std::string_view value);

// step is the row's step of this frame (−1, 0 or +1), which pulses the matching arrow.
void paint_value_arrows(MenuFrame& frame, ui::WidgetId id, const ui::Rect& content, std::string_view value,
                        bool focused, bool enabled, std::int32_t step);

// Flips `flag` and queues the toggle cue when activated; returns whether it was.
bool menu_toggle(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string_view label, bool& flag,
                 bool enabled);

// −1, 0 or +1: left and right step; confirm and a click step +1, a click on the left arrow −1.
std::int32_t menu_value_row(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string_view label,
                            std::string_view value, bool enabled);
std::int32_t menu_compact_value_row(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                    std::string_view label, std::string_view value, bool enabled);

// A pill with arrows around the value; a click in its left quarter steps −1, elsewhere +1.
std::int32_t menu_stepper(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string_view label,
                          std::string_view value);

// Two options side by side; `index` (0 or 1) becomes the chosen one. True when it changed.
bool menu_two_way_switch(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string_view first,
                         std::string_view second, std::uint8_t& index);

// Tabs in a pill centred on `centre_x` with its top at `top`; the previous-tab and next-tab actions
// move `index` with wrap-around. True when it changed.
bool menu_tab_strip(MenuFrame& frame, ui::WidgetId id, float centre_x, float top,
                    std::span<const std::string_view> labels, std::size_t& index);

}  // namespace zk::menu
