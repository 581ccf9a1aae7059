// The separation of overlapping tumbet labels into free rows above their places.
#include "zk/match_ui/label_layout.h"

#include <cstddef>

namespace zk::match_ui {

namespace {

[[nodiscard]] ui::Rect ll_shifted(const ui::Rect& rect, float dy) noexcept {
  return {{rect.min.x, rect.min.y + dy}, {rect.max.x, rect.max.y + dy}};
}

}  // namespace

bool labels_overlap(const ui::Rect& a, const ui::Rect& b) noexcept {
  const auto has_area = [](const ui::Rect& r) { return r.min.x < r.max.x && r.min.y < r.max.y; };
  if (!has_area(a) || !has_area(b)) return false;
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::vector<float> separate_labels(std::span<const LabelBox> boxes, float gap) {
  const std::size_t count = boxes.size();
  std::vector<float> shifts(count, 0.0F);
  std::vector<bool> alone(count, true);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      if (labels_overlap(boxes[i].rect, boxes[j].rect)) alone[i] = alone[j] = false;
    }
  }

  // The order of placement: the lone boxes, which keep their places, then the kept ones and then
  // the others.
  std::vector<std::size_t> order;
  order.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (alone[i]) order.push_back(i);
  for (std::size_t i = 0; i < count; ++i)
    if (!alone[i] && boxes[i].kept) order.push_back(i);
  for (std::size_t i = 0; i < count; ++i)
    if (!alone[i] && !boxes[i].kept) order.push_back(i);

  std::vector<ui::Rect> placed;
  placed.reserve(count);
  for (const std::size_t i : order) {
    float dy = 0.0F;
    // Each step ends wholly above one placed box and only moves further up, so it never meets that
    // box again: there are at most as many steps as placed boxes.
    for (std::size_t step = 0; step <= placed.size(); ++step) {
      const ui::Rect at = ll_shifted(boxes[i].rect, dy);
      const ui::Rect* blocker = nullptr;
      for (const ui::Rect& other : placed) {
        if (labels_overlap(at, other)) {
          blocker = &other;
          break;
        }
      }
      if (blocker == nullptr) break;
      dy += blocker->min.y - gap - at.max.y;
    }
    shifts[i] = dy;
    placed.push_back(ll_shifted(boxes[i].rect, dy));
  }
  return shifts;
}

}  // namespace zk::match_ui
