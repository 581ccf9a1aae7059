// The setup dialog's control rectangles: the built-in point rectangles without the template, the
// template's own rectangle or the built-in dialog-unit default with it, and the crash path of an id
// outside the table.
#include "zk/setup_control_rects/setup_control_rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zk::setup_control_rects {
namespace {

using frontend_menu::DialogControl;
using frontend_menu::DialogRect;
using frontend_menu::DialogTemplate;

SetupPageLayout without_template(ui::Vec2 origin) {
  SetupPageLayout layout;
  layout.origin = origin;
  layout.geometry.origin = origin;
  return layout;
}

// A setup dialog template that holds only the given controls.
SetupPageLayout with_template(ui::Vec2 origin,
                              const std::vector<std::pair<std::uint16_t, DialogRect>>& controls) {
  DialogTemplate dialog;
  dialog.rect = {0, 0, 424, 265};
  for (const auto& [id, rect] : controls) {
    DialogControl control;
    control.id = id;
    control.rect = rect;
    dialog.controls.push_back(control);
    dialog.control_rects[id] = rect;
  }
  SetupPageLayout layout = without_template(origin);
  layout.geometry.dialog_template = std::move(dialog);
  layout.template_present = true;
  return layout;
}

TEST(SetupControlRect, StartMatchWithoutTemplateStandsFromThePageOrigin) {
  const ui::Rect rect = setup_control_rect(without_template({100.0F, 50.0F}), kStartMatchButton);
  EXPECT_EQ(rect, (ui::Rect{{650.0F, 294.0F}, {720.0F, 382.0F}}));
}

TEST(SetupControlRect, EveryControlWithoutTemplate) {
  struct Case {
    std::uint32_t id;
    ui::Rect rect;
  };
  // Page origin (0, 0): the offsets and sizes as they stand.
  const std::vector<Case> cases = {
      {1032, {{17, 228}, {541, 345}}},  {1033, {{23, 45}, {299, 158}}},   {1034, {{175, 191}, {287, 222}}},
      {1037, {{478, 192}, {611, 215}}}, {1038, {{23, 191}, {135, 222}}},  {1039, {{330, 192}, {461, 215}}},
      {1065, {{17, 35}, {306, 166}}},   {1066, {{550, 244}, {620, 332}}}, {1166, {{473, 181}, {616, 224}}},
      {1167, {{325, 181}, {466, 224}}}, {1262, {{324, 46}, {610, 156}}},  {1265, {{315, 35}, {618, 166}}},
      {1296, {{25, 170}, {136, 187}}},  {1297, {{175, 170}, {290, 187}}}, {1298, {{142, 191}, {173, 222}}},
      {1299, {{295, 191}, {318, 222}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup_control_rect(without_template({}), c.id), c.rect) << c.id;
  }
}

TEST(SetupControlRect, TheTemplateRectangleWhenTheTemplateHasTheControl) {
  const SetupPageLayout layout = with_template({10.0F, 20.0F}, {{1037, DialogRect{100, 40, 20, 8}}});
  // 100 x 6 / 4 = 150, 40 x 13 / 8 = 65, 20 units wide = 30 points, 8 units high = 13 points.
  EXPECT_EQ(setup_control_rect(layout, kOptionSchemeDropDown), (ui::Rect{{160.0F, 85.0F}, {190.0F, 98.0F}}));
}

TEST(SetupControlRect, TheBuiltInDefaultWhenTheTemplateLacksTheControl) {
  const SetupPageLayout layout = with_template({0.0F, 0.0F}, {{1039, DialogRect{1, 1, 1, 1}}});
  // (314, 103, 93, 185) in dialog units: x 471, y 167.375 -> 167, width 139.5 -> 140, height
  // 300.625 -> 301; the open list's height, as tall as the template's drop-downs.
  const ui::Rect rect = setup_control_rect(layout, kOptionSchemeDropDown);
  EXPECT_EQ(rect, dialog_geometry::template_control_rect(layout.geometry, kOptionSchemeDropDown,
                                                         {314, 103, 93, 185}));
  EXPECT_EQ(rect.min, (ui::Vec2{471.0F, 167.0F}));
  EXPECT_GT(rect.height(), 23.0F);
}

TEST(SetupControlRect, TheTemplateFlagDecidesNotTheTemplatesPresence) {
  // A layout that carries a template but says it has none keeps the point rectangles.
  SetupPageLayout layout = with_template({100.0F, 50.0F}, {{1066, DialogRect{0, 0, 10, 10}}});
  layout.template_present = false;
  EXPECT_EQ(setup_control_rect(layout, kStartMatchButton), (ui::Rect{{650.0F, 294.0F}, {720.0F, 382.0F}}));
}

TEST(SetupControlRectDeathTest, AnIdOutsideTheTableIsABrokenInvariant) {
  EXPECT_DEATH(static_cast<void>(setup_control_rect(without_template({}), 1040)),
               "internal error: entered unreachable code: selected Setup149 control");
  EXPECT_DEATH(static_cast<void>(setup_control_placement(0)), "selected Setup149 control");
}

}  // namespace
}  // namespace zk::setup_control_rects
