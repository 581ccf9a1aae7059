// Small geometry and colour helpers that the kit's widgets share: alpha from a share, rectangles
// scaled, grown and moved, and the ease-out-back curve of the focus and knob animations.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "zk/menu/menu_text.h"
#include "zk/ui/geometry.h"

namespace zk::menu::kit {

[[nodiscard]] inline ui::Color32 with_alpha(ui::Color32 c, std::uint8_t alpha) {
  return ui::Color32::rgba(c.r(), c.g(), c.b(), alpha);
}

// share × 255, rounded, the share clamped to 0..1.
[[nodiscard]] inline std::uint8_t alpha_of(float share) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0F, 1.0F) * 255.0F));
}

[[nodiscard]] inline ui::Rect scaled_about_centre(const ui::Rect& r, float s) {
  const ui::Vec2 c = r.center();
  const float hw = r.width() * s / 2.0F;
  const float hh = r.height() * s / 2.0F;
  return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

[[nodiscard]] inline ui::Rect grown(const ui::Rect& r, float by) {
  return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}};
}

[[nodiscard]] inline ui::Rect moved(const ui::Rect& r, float dx, float dy) {
  return {{r.min.x + dx, r.min.y + dy}, {r.max.x + dx, r.max.y + dy}};
}

// 0 at 0, 1 at 1, overshooting above 1 on the way; v is clamped to 0..1 first.
[[nodiscard]] inline float ease_out_back(float v) {
  const float a = std::clamp(v, 0.0F, 1.0F) - 1.0F;
  return 1.0F + 2.531422F * a * a * a + 1.531422F * a * a;
}

// The text centred on a point in one style; returns the measured size.
inline ui::Vec2 paint_centred_text(const ui::Painter& painter, ui::Vec2 centre, std::string_view text,
                                   float size, MenuStyleWord style) {
  const ui::Vec2 m = measure_menu_text(painter, text, size, style);
  paint_menu_text(painter, centre.x - m.x / 2.0F, centre.y - m.y / 2.0F, text, size, style);
  return m;
}

}  // namespace zk::menu::kit
