// One value of a scheme as the workshop editor shows it: a label on the left and the value on the
// right, stepped by the left and right inputs, set by the pointer, toggled or chosen by confirm. A
// row never writes the scheme: it reports the new value and the editor body applies it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
struct Painter;
}

namespace zk::workshop_controls {

enum class SchemeRowKind : std::uint8_t { Number, Toggle, Choice, Text, Absent };

struct SchemeChoice {
  std::int32_t value = 0;
  std::string label;
};

struct SchemeValueRow {
  SchemeRowKind kind = SchemeRowKind::Number;
  std::string label;
  std::string value_text;
  std::vector<SchemeChoice> choices;  // Choice only, in stepping order
  std::int32_t min = 0;               // Number only; min <= max
  std::int32_t max = 0;
  std::int32_t value = 0;
  std::uint16_t control_id = 0;  // the option word, or the weapon page's input control id
};

struct SchemeRowResult {
  menu::MenuItemResponse response;
  bool changed = false;
  std::int32_t value = 0;
};

// Menu cues of the rows.
inline constexpr std::uint8_t kCueStepped = 4;
inline constexpr std::uint8_t kCueToggled = 5;
inline constexpr std::uint8_t kCueRefused = 6;

inline constexpr std::string_view kAbsentValueText = "Not in this scheme";
inline constexpr std::string_view kKeptAsImportedTitle = "Kept as imported";
inline constexpr std::string_view kKeptAsImportedMessage = "This value is outside what the editor can set";

// The step of the left and right inputs for a range: 1 below a range of 201, else the first of
// 2, 5, 10, 20, 25, 50, 100, 200, 250, 500 not smaller than a hundredth of it, else 1000.
[[nodiscard]] std::int32_t scheme_number_step(std::int32_t min, std::int32_t max);

struct SteppedValue {
  std::int32_t value = 0;
  std::uint8_t cue = kCueStepped;  // kCueRefused at the end of the range or the list
};

// A Number value stepped in direction −1 or +1: a value outside the range is clamped into it,
// otherwise it moves to the next multiple of the step and is clamped.
[[nodiscard]] SteppedValue step_scheme_number(std::int32_t value, std::int32_t min, std::int32_t max,
                                              std::int32_t direction);

// A Choice row stepped by −1 or +1; the list does not wrap. A value that is not among the choices
// goes to the first choice for +1 and the last for −1. `label` is the new choice's label.
struct SteppedChoice {
  SteppedValue stepped;
  std::string label;
};
[[nodiscard]] SteppedChoice step_scheme_choice(const SchemeValueRow& row, std::int32_t direction);

// The Number value for a pointer at `fraction` (0..1, clamped) of the track.
[[nodiscard]] std::int32_t scheme_number_at(std::int32_t min, std::int32_t max, float fraction);

// Paints the label box and returns the value area.
ui::Rect paint_scheme_row_label(const ui::Painter& painter, float u, const ui::Rect& rect,
                                std::string_view label, float focus, bool enabled);

[[nodiscard]] SchemeRowResult scheme_value_row(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                               const SchemeValueRow& row, bool enabled);

menu::MenuItemResponse scheme_readonly_row(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                           std::string_view label, std::string_view value_text);

}  // namespace zk::workshop_controls
