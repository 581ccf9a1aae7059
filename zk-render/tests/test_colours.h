// The plain colours the renderer's tests paint with.
#pragma once

#include "zk/ui/geometry.h"

namespace zk::render::test_support {

inline constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
inline constexpr ui::Color32 kRed = ui::Color32::rgba(255, 0, 0, 255);
inline constexpr ui::Color32 kGreen = ui::Color32::rgba(0, 255, 0, 255);
inline constexpr ui::Color32 kBlue = ui::Color32::rgba(0, 0, 255, 255);
inline constexpr ui::Color32 kYellow = ui::Color32::rgba(255, 255, 0, 255);

}  // namespace zk::render::test_support
