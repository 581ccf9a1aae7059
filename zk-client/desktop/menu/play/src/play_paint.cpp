// The Play page's shared painting helpers.
#include "play_paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/paint.h"

namespace zk::menu_play {

// The stored value moves steadily between 0 and 1 under an id derived from the widget's own, and
// the curve is applied only to the result. Callers get 0 at rest and 1 when fully focused.
float focus_amount(menu::MenuFrame& frame, ui::WidgetId id, bool focused) {
  const float v = std::clamp(menu::animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                      focused ? 1.0F : 0.0F, kFocusSpeed),
                             0.0F, 1.0F);
  if (focused) {
    // Overshoots on the way in: halfway, at 0.5, the result is about 1.066, before it settles at
    // 1. Callers must accept amounts slightly above 1.
    const float a = v - 1.0F;
    return 1.0F + 2.531422F * a * a * a + 1.531422F * a * a;
  }
  // Losing focus has no overshoot. It starts gently and drops fastest at the end: at 0.5 the
  // result is still 0.9375.
  const float k = 1.0F - v;
  return 1.0F - k * k * k * k;
}

ui::Rect scaled_about_centre(const ui::Rect& rect, float scale) {
  const ui::Vec2 c = rect.center();
  const float hw = rect.width() * scale / 2.0F;
  const float hh = rect.height() * scale / 2.0F;
  return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

ui::Rect intersected(const ui::Rect& a, const ui::Rect& b) {
  ui::Rect r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
             {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
  // Rectangles that do not meet collapse to zero size instead of turning inside out: spans 0 to 10
  // and 20 to 30 give 20 to 20.
  r.max.x = std::max(r.max.x, r.min.x);
  r.max.y = std::max(r.max.y, r.min.y);
  return r;
}

void fill_rounded(const ui::Painter& painter, const ui::Rect& rect, float radius, ui::Color32 color) {
  const std::vector<ui::Vec2> points = menu::rounded_rect_points(rect, radius);
  menu::fill_convex_polygon(painter, points, menu::SolidFill{color});
}

void stroke_rounded(const ui::Painter& painter, const ui::Rect& rect, float radius, float width,
                    ui::Color32 color) {
  const std::vector<ui::Vec2> points = menu::rounded_rect_points(rect, radius);
  menu::stroke_closed_path(painter, points, width, color);
}

void stroke_dashed_rounded_rect(const ui::Painter& painter, const ui::Rect& rect, float radius, float dash,
                                float width, ui::Color32 color) {
  std::vector<ui::Vec2> points = menu::rounded_rect_points(rect, radius);
  // A dash of zero would never use up any length, and the inner loop would not end.
  if (points.size() < 2 || dash <= 0.0F) return;
  points.push_back(points.front());
  const float gap = 0.7F * dash;
  bool drawing = true;
  // What remains of the current dash or gap. It carries over from edge to edge, so the pattern
  // runs on round corners: with a dash of 10 and a gap of 7, an edge of 25 ends 8 into its second
  // dash, and the next edge draws the other 2.
  float left = dash;
  const ui::Stroke stroke{width, color};
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    ui::Vec2 a = points[i];
    const ui::Vec2 b = points[i + 1];
    float length = std::hypot(b.x - a.x, b.y - a.y);
    while (length > 0.0F) {
      const float take = std::min(left, length);
      const float t = take / length;
      const ui::Vec2 end{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (drawing) ui::painter_line_segment(painter, a, end, stroke);
      a = end;
      length -= take;
      left -= take;
      if (left <= 0.0F) {
        drawing = !drawing;
        left = drawing ? dash : gap;
      }
    }
  }
}

// Measures the text at each size that shrink_to_fit tries; the ink colour merely completes the
// style.
float fitted_size(const ui::Painter& painter, std::string_view text, float size, float available,
                  std::uint8_t style) {
  return menu::shrink_to_fit(size, available, [&](float s) {
    return menu::measure_menu_text(painter, text, s, menu::menu_style(kInk, style)).x;
  });
}

}  // namespace zk::menu_play
