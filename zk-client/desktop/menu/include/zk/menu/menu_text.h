// The menu's words: a single line in one of four styles, its measure, wrapped body text and the
// small spaced-capitals heading. Titles, buttons and values use the family "menu:display", running
// text, labels and hints "menu:body".
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::ui {
struct Painter;
}

namespace zk::menu {

// The low byte picks the style, the colour sits in bits 8 to 39.
//   0: display face, red with a dark shadow and outline (colour ignored);
//   1: display face, cream over a dark red and a faint black copy (colour ignored; also any other
//      value than 0, 2 and 3);
//   2: body face in the caller's colour;
//   3: display face in the caller's colour.
using MenuStyleWord = std::uint64_t;

inline constexpr std::uint8_t kMenuTitleStyle = 0;
inline constexpr std::uint8_t kMenuHeadingStyle = 1;
inline constexpr std::uint8_t kMenuBodyStyle = 2;
inline constexpr std::uint8_t kMenuPlainStyle = 3;

[[nodiscard]] constexpr MenuStyleWord menu_style(ui::Color32 color, std::uint8_t style) {
  return static_cast<MenuStyleWord>(color.packed) << 8U | style;
}

// Paints the style's copies with the layout box's top-left corner at (x, y); returns the size of one
// copy's layout.
ui::Vec2 paint_menu_text(const ui::Painter& painter, float x, float y, std::string_view text, float size,
                         MenuStyleWord style);
// What `paint_menu_text` would return, painting nothing; only the style byte matters.
[[nodiscard]] ui::Vec2 measure_menu_text(const ui::Painter& painter, std::string_view text, float size,
                                         MenuStyleWord style);
// One line in `rect` at the size `shrink_to_fit` picks for the rect's width from `size`, placed
// across the rect at `alignment` (0 left, 0.5 centred, 1 right) and centred down it. The line is
// laid out once for each size tried and the last layout is the one painted, where measuring and
// then painting would lay it out twice more. Returns the size painted.
float paint_fitted_menu_text(const ui::Painter& painter, const ui::Rect& rect, std::string_view text,
                             float size, MenuStyleWord style, float alignment);
// Body face wrapped at `wrap_width`; returns the laid-out height.
float paint_menu_body_text(const ui::Painter& painter, float x, float y, float wrap_width,
                           std::string_view text, float size, ui::Color32 color);
// Upper case with a hair space after every character, in the body face at 72 % of `size`.
void paint_spaced_caps(const ui::Painter& painter, float size, float x, float y, std::string_view text,
                       ui::Color32 color);
// The width `paint_spaced_caps` gives the text, for right-aligned headings.
[[nodiscard]] float spaced_caps_width(const ui::Painter& painter, float size, std::string_view text);

// The size below which text is not shrunk to fit.
inline constexpr float kSmallestShrunkSize = 8.0F;

// Starting from `size`, one point smaller at a time while it is above 8 and `measure` of it is wider
// than `available`; it never grows.
template <typename Measure>
[[nodiscard]] float shrink_to_fit(float size, float available, Measure&& measure) {
  while (size > kSmallestShrunkSize && measure(size) > available) size -= 1.0F;
  return size;
}

}  // namespace zk::menu
