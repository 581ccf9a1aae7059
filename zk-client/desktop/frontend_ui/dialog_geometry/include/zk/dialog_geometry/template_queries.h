// Queries on a dialog template in the classic dialog manager's terms: the default push button and
// whether the dialog has a Cancel button; and the image pixel under a point over a displayed image,
// with every number checked for being finite.
#pragma once

#include <cstdint>
#include <optional>

#include "zk/frontend_menu/menu_resources.h"

namespace zk::dialog_geometry {

inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleDisabled = 0x08000000;
inline constexpr std::uint32_t kStyleDefaultPushButton = 0x1;
inline constexpr std::uint32_t kCancelControlId = 2;

// The first visible, enabled default push button in template order.
[[nodiscard]] std::optional<std::uint32_t> default_button_id(const frontend_menu::DialogTemplate& dialog);

// Some visible, enabled button control has id 2, whatever its button type.
[[nodiscard]] bool has_cancel_button(const frontend_menu::DialogTemplate& dialog);

// Left, top, width, height.
struct ImageRect {
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
};

struct ImageCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const ImageCell&, const ImageCell&) = default;
};

// The pixel of a width x height image drawn over `image` under (x, y), when the point lies inside
// both rectangles (left and top edges included, right and bottom excluded).
[[nodiscard]] std::optional<ImageCell> image_cell_at(std::uint32_t width, std::uint32_t height,
                                                     const ImageRect& image, const ImageRect& visible,
                                                     double x, double y);

}  // namespace zk::dialog_geometry
