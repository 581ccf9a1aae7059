// Dialog units to points, control rectangles with their fallbacks, tab stops and the template's
// focus order, and the backdrop bitmap behind a dialog.
#include "zk/dialog_geometry/dialog_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::dialog_geometry {

namespace {

// Rounds numerator / denominator to the nearest whole number, halves away from zero, in exact
// integer arithmetic.
std::int64_t rounded_ratio(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t magnitude = value < 0 ? -value : value;
  const std::int64_t rounded = (numerator * magnitude + denominator / 2) / denominator;
  return value < 0 ? -rounded : rounded;
}

bool finite(float v) {
  return std::isfinite(v);
}

float snap_to_pixels(float v, float scale) {
  return std::round(v * scale) / scale;
}

}  // namespace

std::int64_t dialog_units_to_points(std::int64_t value, DialogAxis axis) {
  return axis == DialogAxis::Horizontal ? rounded_ratio(value, 6, 4) : rounded_ratio(value, 13, 8);
}

ui::Vec2 dialog_size_points(const DialogGeometry& geometry) {
  std::int64_t cx = kDefaultDialogWidthUnits;
  std::int64_t cy = kDefaultDialogHeightUnits;
  if (geometry.dialog_template) {
    cx = geometry.dialog_template->rect.cx;
    cy = geometry.dialog_template->rect.cy;
  }
  return {static_cast<float>(dialog_units_to_points(cx, DialogAxis::Horizontal)),
          static_cast<float>(dialog_units_to_points(cy, DialogAxis::Vertical))};
}

ui::Vec2 centred_dialog_origin(const ui::Rect& area, ui::Vec2 size) {
  return {std::floor(area.min.x + (area.max.x - area.min.x) * 0.5F - size.x * 0.5F),
          std::floor(area.min.y + (area.max.y - area.min.y) * 0.5F - size.y * 0.5F)};
}

ui::Rect template_control_rect(const DialogGeometry& geometry, std::uint32_t control_id,
                               const DialogUnitsRect& fallback) {
  DialogUnitsRect units = fallback;
  if (geometry.dialog_template) {
    const auto& rects = geometry.dialog_template->control_rects;
    if (const auto found = rects.find(control_id); found != rects.end()) {
      units = {found->second.x, found->second.y, found->second.cx, found->second.cy};
    }
  }
  const auto x = static_cast<float>(dialog_units_to_points(units.x, DialogAxis::Horizontal));
  const auto y = static_cast<float>(dialog_units_to_points(units.y, DialogAxis::Vertical));
  const auto w = static_cast<float>(dialog_units_to_points(units.cx, DialogAxis::Horizontal));
  const auto h = static_cast<float>(dialog_units_to_points(units.cy, DialogAxis::Vertical));
  const ui::Vec2 min{geometry.origin.x + x, geometry.origin.y + y};
  return {min, {min.x + w, min.y + h}};
}

void register_tab_stop(DialogGeometry& geometry, std::uint32_t control_id, const ui::Response& response) {
  if (!response.interactive || !response.sense.focusable()) return;
  geometry.tab_stops.push_back({control_id, response.id});
}

void register_added_tab_stops(DialogGeometry& geometry, const ui::UiContext& context,
                              std::uint32_t control_id, const std::vector<ui::WidgetId>& earlier) {
  for (const ui::WidgetId id : ui::copy_frame_id_list(context)) {
    if (std::find(earlier.begin(), earlier.end(), id) == earlier.end()) {
      geometry.tab_stops.push_back({control_id, id});
    }
  }
}

void apply_dialog_tab_order(const DialogGeometry& geometry, ui::Ui& ui) {
  if (!geometry.dialog_template) return;
  const auto& controls = geometry.dialog_template->controls;
  // The key of a stop: the index of the first control with its id; ids the template lacks last.
  auto key_of = [&](std::uint32_t control_id) {
    const auto found =
        std::find_if(controls.begin(), controls.end(),
                     [&](const frontend_menu::DialogControl& c) { return c.id == control_id; });
    return found == controls.end() ? std::numeric_limits<std::size_t>::max()
                                   : static_cast<std::size_t>(found - controls.begin());
  };
  std::vector<std::pair<std::size_t, ui::WidgetId>> keyed;
  keyed.reserve(geometry.tab_stops.size());
  for (const TabStop& stop : geometry.tab_stops) keyed.emplace_back(key_of(stop.control_id), stop.widget);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ui::WidgetId> order;
  order.reserve(keyed.size());
  for (const auto& entry : keyed) order.push_back(entry.second);
  ui::set_focus_order(ui.context(), order);
}

bool paint_frontend_bitmap227(const FrontendBitmaps& bitmaps, const ui::Painter& painter, float x, float y) {
  const auto found = bitmaps.find(kBackdropBitmapId);
  if (found == bitmaps.end()) return false;
  const float scale = ui::display_scale(painter.context);
  const float top = y - kBackdropBitmapRise;
  const ui::Rect& clip = painter.clip;
  if (!finite(scale) || !(scale > 0.0F) || !finite(x) || !finite(top)) return false;
  if (!(clip.min.x < clip.max.x && clip.min.y < clip.max.y)) return false;
  const ui::TextureId texture = found->second.id();
  const auto size = ui::texture_meta(painter.context, texture);
  (void)ui::painter_rect_filled(painter, clip, ui::Color32::rgba(0, 0, 0, 255));
  const ui::Rect image{{snap_to_pixels(x, scale), snap_to_pixels(top, scale)},
                       {snap_to_pixels(x + static_cast<float>(size[0]), scale),
                        snap_to_pixels(top + static_cast<float>(size[1]), scale)}};
  (void)ui::painter_image(painter, texture, image, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                          ui::Color32::rgba(255, 255, 255, 255));
  return true;
}

}  // namespace zk::dialog_geometry
