// The small painting and motion helpers that the Play page's columns and overlays share.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/menu/menu_palette.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
struct Painter;
}

namespace zk::menu {
struct MenuFrame;
}

namespace zk::menu_play {

inline constexpr float kFocusSpeed = 3.5714285F;
// The accessibility role of the page's items.
inline constexpr std::uint8_t kRoleButton = 1;

using menu::kCream;
using menu::kCrimson;
using menu::kDarkRed;
using menu::kGold;
using menu::kInk;
using menu::kLabelBrown;
inline constexpr ui::Color32 kWash = ui::Color32::rgba(255, 255, 255, 128);
inline constexpr ui::Color32 kFaintInk = ui::Color32::rgba(58, 26, 8, 102);

// The focus amount of an item: rising eased out past 1, falling eased in (R of the page's rows).
[[nodiscard]] float focus_amount(menu::MenuFrame& frame, ui::WidgetId id, bool focused);

[[nodiscard]] ui::Rect scaled_about_centre(const ui::Rect& rect, float scale);
[[nodiscard]] ui::Rect intersected(const ui::Rect& a, const ui::Rect& b);

void fill_rounded(const ui::Painter& painter, const ui::Rect& rect, float radius, ui::Color32 color);
void stroke_rounded(const ui::Painter& painter, const ui::Rect& rect, float radius, float width,
                    ui::Color32 color);
// The rounded rectangle's outline as dashes of length `dash` with gaps of 0.7 × dash, walked from
// its first point; a dash cut by a corner point goes on along the next piece.
void stroke_dashed_rounded_rect(const ui::Painter& painter, const ui::Rect& rect, float radius, float dash,
                                float width, ui::Color32 color);

// A display-face label shrunk one point at a time from `size` while wider than `available`.
[[nodiscard]] float fitted_size(const ui::Painter& painter, std::string_view text, float size,
                                float available, std::uint8_t style);

}  // namespace zk::menu_play
