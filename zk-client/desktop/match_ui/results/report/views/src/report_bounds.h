// Cutting texts without splitting a character, and the horizontal scrolling that the view strip and
// the report tables share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::results_views::detail {

inline constexpr float kBarThickness = 8.0F;

// The longest prefix of at most `bytes` bytes that ends on a character boundary.
[[nodiscard]] std::string_view cut_to_bytes(std::string_view text, std::size_t bytes);
// The first `count` characters (Unicode scalar values).
[[nodiscard]] std::string first_characters(std::string_view text, std::size_t count);

// One pass of a row that scrolls only sideways, keyed under `base` by the scroll area's keys
// ("scroll", "offset", "scroll-request", "h-bar"). `begin` reads the stored offset, applies a
// pending scroll request and the wheel, and clamps; `finish` draws the bar when the content is
// wider than the viewport and stores the offset. Once the player has moved the row with the wheel or
// the bar, a focused control that the move cut off no longer pulls the row back to itself: scroll
// requests are honoured again when the focus moves to another control.
class SidewaysScroll {
 public:
  SidewaysScroll(ui::Ui& ui, ui::WidgetId base, const ui::Rect& viewport, float content_width);
  [[nodiscard]] float offset() const { return offset_; }
  [[nodiscard]] const ui::ScrollAreaIds& ids() const { return ids_; }
  // The region the content is laid out in: the viewport moved by the offset, clipped to the
  // viewport, and known to widgets inside as their enclosing scroll area.
  [[nodiscard]] ui::Ui content(ui::Ui& parent, std::uint8_t layout) const;
  // Whether a bar is shown, and the new offset stored.
  bool finish(ui::Ui& ui);

 private:
  ui::ScrollAreaIds ids_{};
  ui::Rect viewport_{};
  float content_width_ = 0.0F;
  float offset_ = 0.0F;
  float start_offset_ = 0.0F;
  // What the player did to the row since the focus last moved (see the constructor).
  ui::WidgetId focus_{};
  bool moved_by_player_ = false;
};

}  // namespace zk::results_views::detail
