// Rectangle helpers the results report's files share.
#pragma once

#include <algorithm>

#include "zk/ui/geometry.h"

namespace zk::match_results::detail {

// The common part of two rectangles, empty (never inverted) when they do not meet.
[[nodiscard]] inline ui::Rect intersect(const ui::Rect& a, const ui::Rect& b) {
  ui::Rect r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
             {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
  r.max.x = std::max(r.max.x, r.min.x);
  r.max.y = std::max(r.max.y, r.min.y);
  return r;
}

[[nodiscard]] inline ui::Rect offset(const ui::Rect& rect, ui::Vec2 by) {
  return {{rect.min.x + by.x, rect.min.y + by.y}, {rect.max.x + by.x, rect.max.y + by.y}};
}

}  // namespace zk::match_results::detail
