// The white sunken well the multiplayer lists and the chat panel are drawn in.
#pragma once

#include "zk/ui/geometry.h"

namespace zk::multiplayer_pages::detail {

inline constexpr ui::Color32 kWellFill = ui::Color32::rgba(255, 255, 255, 255);
// Icons are painted in their own colours.
inline constexpr ui::Color32 kUntinted = ui::Color32::rgba(255, 255, 255, 255);

// The rectangle shrunk by `by` on every side, never inverted.
[[nodiscard]] inline ui::Rect inset(const ui::Rect& rect, float by) {
  return ui::rect_never_inverted(
      ui::Rect{{rect.min.x + by, rect.min.y + by}, {rect.max.x - by, rect.max.y - by}});
}

}  // namespace zk::multiplayer_pages::detail
