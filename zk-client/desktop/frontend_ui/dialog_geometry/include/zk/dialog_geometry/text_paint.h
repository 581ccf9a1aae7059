// One line of text painted at a point by an alignment, a solid four-cornered patch added to a mesh,
// and the description record of a text input: the small services every original-style control and
// many screens share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/ui/accessibility.h"
#include "zk/ui/geometry.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"

namespace zk::dialog_geometry {

// The low byte aligns horizontally (0 left, 1 centre, 2 right), the high byte vertically (0 top,
// 1 centre).
using TextAlignment = std::uint16_t;
inline constexpr TextAlignment kAlignLeftTop = 0x0000;
inline constexpr TextAlignment kAlignLeftCentre = 0x0100;
inline constexpr TextAlignment kAlignCentre = 0x0101;
inline constexpr TextAlignment kAlignRightCentre = 0x0102;

// Lays the text out on one line and paints it anchored at `point`; the result is the whole text's
// rectangle, whatever the clip cuts off.
ui::Rect paint_text(const ui::Painter& painter, ui::Vec2 point, TextAlignment alignment,
                    std::string_view text, const ui::FontId& font, ui::Color32 color);

// Four vertices at the corners in the order given, with uv (0, 0) and the colour, and the triangles
// (n, n + 1, n + 2) and (n, n + 2, n + 3). The corners need not form a rectangle.
void mesh_add_quad(ui::Mesh& mesh, ui::Vec2 a, ui::Vec2 b, ui::Vec2 c, ui::Vec2 d, ui::Color32 color);

// A text input's record without a label: a previous text that differs from the current one makes
// the library announce a value change.
[[nodiscard]] ui::ControlInfo control_info(bool enabled, std::string previous_text, std::string current_text);

}  // namespace zk::dialog_geometry
