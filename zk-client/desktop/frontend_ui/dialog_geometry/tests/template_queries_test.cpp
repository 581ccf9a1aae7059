// The default and Cancel button queries over templates built here, and the image cell under a point.
#include "zk/dialog_geometry/template_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zk::dialog_geometry {
namespace {

using frontend_menu::DialogControl;
using frontend_menu::DialogTemplate;
using frontend_menu::NameOrOrdinal;

// Leaves the ordinal at 0, since the kind marks the name as the field that counts.
NameOrOrdinal named(std::string name) {
  return NameOrOrdinal{NameOrOrdinal::Kind::Name, 0, std::move(name)};
}

// The counterpart of named(): the name stays empty and the kind points at the number.
NameOrOrdinal ordinal(std::uint16_t value) {
  return NameOrOrdinal{NameOrOrdinal::Kind::Ordinal, value, {}};
}

// Sets just the id, class and style; the other fields of the control keep their defaults.
DialogControl control(std::uint16_t id, NameOrOrdinal window_class, std::uint32_t style) {
  DialogControl c;
  c.id = id;
  c.window_class = std::move(window_class);
  c.style = style;
  return c;
}

TEST(DefaultButton, TheFirstVisibleEnabledDefaultPushButton) {
  DialogTemplate dialog;
  // This style and the next differ only in bit 0x08000000, which alone turns the match into no
  // match.
  dialog.controls = {control(1, named("Button"), 0x18000001)};
  EXPECT_EQ(default_button_id(dialog), std::nullopt) << "disabled";
  dialog.controls = {control(1, named("Button"), 0x10000001)};
  EXPECT_EQ(default_button_id(dialog), 1U);
  // Control 5 has the right style but the wrong class, and control 7 has the class without the low
  // style bit. Controls 8 and 9 both qualify, so 8 wins by position; its extra bit 0x00010000 does
  // not matter.
  dialog.controls = {control(5, named("Static"), 0x10000001), control(7, ordinal(0x80), 0x10000000),
                     control(8, ordinal(0x80), 0x10010001), control(9, ordinal(0x80), 0x10000001)};
  EXPECT_EQ(default_button_id(dialog), 8U) << "the first in template order";
  EXPECT_EQ(default_button_id(DialogTemplate{}), std::nullopt);
}

TEST(CancelButton, AVisibleEnabledButtonWithIdTwo) {
  DialogTemplate dialog;
  dialog.controls = {control(2, ordinal(0x80), 0x10000003)};
  EXPECT_TRUE(has_cancel_button(dialog)) << "a check box counts";
  dialog.controls = {control(2, ordinal(0x80), 0x18000003)};
  EXPECT_FALSE(has_cancel_button(dialog));
  dialog.controls = {control(2, ordinal(0x80), 0x00000000)};
  EXPECT_FALSE(has_cancel_button(dialog)) << "invisible";
  // Id 2 on a visible control is not enough, because the class must be a button too.
  dialog.controls = {control(2, named("Edit"), 0x10000000)};
  EXPECT_FALSE(has_cancel_button(dialog));
  EXPECT_FALSE(has_cancel_button(DialogTemplate{}));
}

TEST(ImageCell, InsideBothRectanglesWithTheFarEdgesExcluded) {
  // The image spans x 10 to 210 and y 10 to 110, so each of the 100 by 50 cells is 2 points wide
  // and high. Point 209.9 gives (209.9 - 10) / 2 = 99.95, which is column 99.
  const ImageRect image{10, 10, 200, 100};
  EXPECT_EQ(image_cell_at(100, 50, image, image, 209.9, 109.9), (ImageCell{99, 49}));
  EXPECT_EQ(image_cell_at(100, 50, image, image, 10, 10), (ImageCell{0, 0}));
  EXPECT_EQ(image_cell_at(100, 50, image, image, 210, 60), std::nullopt);
  // The visible part ends at x 60, so x 100 misses it although it lies inside the image.
  const ImageRect visible{10, 10, 50, 50};
  EXPECT_EQ(image_cell_at(100, 50, image, visible, 100, 20), std::nullopt) << "outside the visible part";
  EXPECT_EQ(image_cell_at(100, 50, ImageRect{10, 10, 200, 0}, image, 20, 20), std::nullopt);
  EXPECT_EQ(image_cell_at(100, 50, image, image, std::nan(""), 20), std::nullopt);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(image_cell_at(100, 50, ImageRect{0, 0, inf, 10}, image, 20, 20), std::nullopt);
  // The right edge, 1e308 + 1e308, overflows a double to infinity.
  EXPECT_EQ(image_cell_at(100, 50, ImageRect{1e308, 0, 1e308, 10}, image, 20, 20), std::nullopt);
  // One cell per point puts x 39999.5 in column 39999, above the signed 16-bit maximum of 32767.
  EXPECT_EQ(image_cell_at(40000, 10, ImageRect{0, 0, 40000, 10}, ImageRect{0, 0, 40000, 10}, 39999.5, 5),
            std::nullopt)
      << "beyond a signed 16-bit cell";
}

}  // namespace
}  // namespace zk::dialog_geometry
