// What the tests read of the classic dotted focus cue in a frame's paint list.
#pragma once

#include <variant>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"

namespace zk::ui_testkit {

// The 1 x 1 black squares of the dotted focus cue that lie inside the node's bounds; 0 for a missing
// node or one without bounds.
[[nodiscard]] inline int cue_squares_inside(const ui::FrameOutput& output, const ui::AccessNode* node) {
  if (node == nullptr || !node->bounds) return 0;
  const auto& b = *node->bounds;
  int count = 0;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* r = std::get_if<ui::RectShape>(&clipped.shape.value);
    if (r == nullptr || r->fill != ui::Color32::rgba(0, 0, 0, 255)) continue;
    if (r->rect.width() != 1.0F || r->rect.height() != 1.0F) continue;
    if (r->rect.min.x >= b[0] && r->rect.min.y >= b[1] && r->rect.max.x <= b[2] && r->rect.max.y <= b[3])
      ++count;
  }
  return count;
}

}  // namespace zk::ui_testkit
