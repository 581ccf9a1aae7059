// The default and Cancel button queries and the image cell under a point.
#include "zk/dialog_geometry/template_queries.h"

#include "zk/frontend_templates/template_elements.h"

#include <cmath>
#include <string_view>

namespace zk::dialog_geometry {

namespace {

constexpr std::uint32_t kDefaultButtonMask = 0x1800000F;
constexpr std::uint32_t kVisibleEnabledMask = kStyleVisible | kStyleDisabled;
constexpr double kMaxCell = 32767.0;

bool rect_usable(const ImageRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.width) && std::isfinite(r.height) &&
         r.width > 0.0 && r.height > 0.0 && std::isfinite(r.left + r.width) &&
         std::isfinite(r.top + r.height);
}

bool inside(const ImageRect& r, double x, double y) {
  return r.left <= x && x < r.left + r.width && r.top <= y && y < r.top + r.height;
}

}  // namespace

std::optional<std::uint32_t> default_button_id(const frontend_menu::DialogTemplate& dialog) {
  for (const frontend_menu::DialogControl& control : dialog.controls) {
    if (frontend_templates::is_button_class(control.window_class) &&
        (control.style & kDefaultButtonMask) == (kStyleVisible | kStyleDefaultPushButton)) {
      return control.id;
    }
  }
  return std::nullopt;
}

bool has_cancel_button(const frontend_menu::DialogTemplate& dialog) {
  for (const frontend_menu::DialogControl& control : dialog.controls) {
    if (control.id == kCancelControlId && frontend_templates::is_button_class(control.window_class) &&
        (control.style & kVisibleEnabledMask) == kStyleVisible) {
      return true;
    }
  }
  return false;
}

std::optional<ImageCell> image_cell_at(std::uint32_t width, std::uint32_t height, const ImageRect& image,
                                       const ImageRect& visible, double x, double y) {
  if (!rect_usable(image) || !rect_usable(visible)) return std::nullopt;
  if (!std::isfinite(x) || !std::isfinite(y) || !inside(image, x, y) || !inside(visible, x, y)) {
    return std::nullopt;
  }
  const double cx = std::floor((x - image.left) / image.width * static_cast<double>(width));
  const double cy = std::floor((y - image.top) / image.height * static_cast<double>(height));
  if (!std::isfinite(cx) || !std::isfinite(cy) || cx > kMaxCell || cy > kMaxCell ||
      cx >= static_cast<double>(width) || cy >= static_cast<double>(height)) {
    return std::nullopt;
  }
  return ImageCell{static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)};
}

}  // namespace zk::dialog_geometry
