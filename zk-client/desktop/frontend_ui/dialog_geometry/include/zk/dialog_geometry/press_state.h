// What the classic controls read of a widget's state each frame and how they describe it: the press
// state (enabled, hovered, pressed by pointer or by Enter or Space, focused), the description of a
// control's accessibility node while it is hovered or disabled, and the placement of a ready-made
// label or button at an exact rectangle.
#pragma once

#include <cstdint>
#include <string>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::dialog_geometry {

// Bits 0-7 enabled, 8-15 hovered, bit 16 pressed, bit 24 focused; 0 for a disabled widget.
using PressState = std::uint32_t;
inline constexpr PressState kPressEnabled = 1U;
inline constexpr PressState kPressHovered = 1U << 8;
inline constexpr PressState kPressPressed = 1U << 16;
inline constexpr PressState kPressFocused = 1U << 24;

[[nodiscard]] constexpr bool press_enabled(PressState s) {
  return (s & 0xFFU) != 0;
}
[[nodiscard]] constexpr bool press_hovered(PressState s) {
  return (s & 0xFF00U) != 0;
}
[[nodiscard]] constexpr bool press_pressed(PressState s) {
  return (s & kPressPressed) != 0;
}
[[nodiscard]] constexpr bool press_focused(PressState s) {
  return (s & kPressFocused) != 0;
}

// Pressed while the pointer button is held on the widget, or while it holds the focus and Enter or
// Space is held down.
[[nodiscard]] PressState dialog_press_state(const ui::Response& response);

// Sets the node's description to the text while the widget is hovered; returns the response.
const ui::Response& describe_on_hover(const ui::Response& response, const std::string& text);
// The same while the widget is disabled, hovered or not.
const ui::Response& describe_when_disabled(const ui::Response& response, const std::string& text);

// A label as `put_widget_at` shows it.
struct LabelParams {
  ui::WidgetText text{};
  // 255: the style's wrap mode.
  std::uint8_t wrap_mode = 255;
};

// The widget in a child of the next automatic id, occupying exactly the rectangle.
ui::Response put_widget_at(ui::Ui& ui, const ui::Rect& rect, LabelParams label);
ui::Response put_button_at(ui::Ui& ui, const ui::Rect& rect, ui::ButtonParams button);

}  // namespace zk::dialog_geometry
