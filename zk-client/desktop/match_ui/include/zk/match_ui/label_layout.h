// The layout of the tumbets' labels of one frame on the screen: each label stands above its tumbet,
// and where tumbets stand close together their labels would run into each other and neither could
// be read. The rule moves such labels up, each into the first free row above its place, so that no
// two labels overlap and every label stays readable, above its own tumbet and as near to it as the
// others allow. A label that overlaps no other one stays exactly where it was put.
#pragma once

#include <span>
#include <vector>

#include "zk/ui/geometry.h"

namespace zk::match_ui {

// The points left free between a label that was moved and the label it was moved above.
inline constexpr float kLabelRowGap = 2.0F;

// One label's rectangle on the screen, where its tumbet puts it. A kept label (the active team's)
// yields to no other label that had to move: it only moves when it overlaps another kept label
// placed before it.
struct LabelBox {
  ui::Rect rect{};
  bool kept = false;
};

// Whether two rectangles share some area; rectangles that only touch do not overlap, and an empty
// rectangle overlaps nothing.
[[nodiscard]] bool labels_overlap(const ui::Rect& a, const ui::Rect& b) noexcept;

// The vertical shift of each box (0 or negative: up, in points), by index. The boxes that overlap
// no other box are placed first and stay; then the kept ones, then the others, each group in the
// order given. A box that overlaps one already placed moves up until its bottom is `gap` above
// that one's top, again while it overlaps another placed box, so it ends in the lowest free place
// above its own. No two shifted boxes overlap.
[[nodiscard]] std::vector<float> separate_labels(std::span<const LabelBox> boxes, float gap = kLabelRowGap);

}  // namespace zk::match_ui
