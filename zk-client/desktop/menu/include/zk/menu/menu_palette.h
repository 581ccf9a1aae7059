// The menu's palette: every page of the modern menu paints with these colours.
#pragma once

#include "zk/ui/geometry.h"

namespace zk::menu {

inline constexpr ui::Color32 kInk = ui::Color32::rgba(58, 26, 8, 255);
inline constexpr ui::Color32 kCrimson = ui::Color32::rgba(208, 33, 60, 255);
inline constexpr ui::Color32 kDarkRed = ui::Color32::rgba(138, 13, 34, 255);
inline constexpr ui::Color32 kCream = ui::Color32::rgba(255, 250, 240, 255);
inline constexpr ui::Color32 kGold = ui::Color32::rgba(255, 207, 63, 255);
inline constexpr ui::Color32 kPaper = ui::Color32::rgba(247, 231, 161, 255);
inline constexpr ui::Color32 kLabelBrown = ui::Color32::rgba(107, 58, 18, 255);
inline constexpr ui::Color32 kSmoke = ui::Color32::rgba(20, 8, 2, 179);

}  // namespace zk::menu
