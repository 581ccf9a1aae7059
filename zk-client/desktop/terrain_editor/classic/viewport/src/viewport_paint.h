// The colours and texture coordinates both pictures of the terrain tabs paint with.
#pragma once

#include "zk/ui/geometry.h"

namespace zk::terrain_frontend_viewport {

inline constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
inline constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
inline constexpr ui::Rect kWholeUv{{0.0F, 0.0F}, {1.0F, 1.0F}};

}  // namespace zk::terrain_frontend_viewport
