// Dialog units to points, control rectangles with their fallbacks, the template's Tab order, text
// painting by alignment, mesh patches, the text input record and the press state, on pages run
// headless through the UI test kit.
#include "zk/dialog_geometry/dialog_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/dialog_geometry/press_state.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::dialog_geometry {
namespace {

using frontend_menu::DialogControl;
using frontend_menu::DialogRect;
using frontend_menu::DialogTemplate;

TEST(DialogUnits, HalvesRoundAwayFromZero) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> horizontal{{1, 2},   {2, 3},     {3, 5}, {-1, -2},
                                                                      {-3, -5}, {424, 636}, {0, 0}};
  for (const auto& [units, points] : horizontal) {
    EXPECT_EQ(dialog_units_to_points(units, DialogAxis::Horizontal), points) << units;
  }
  const std::vector<std::pair<std::int64_t, std::int64_t>> vertical{
      {1, 2}, {4, 7}, {8, 13}, {-4, -7}, {265, 431}};
  for (const auto& [units, points] : vertical) {
    EXPECT_EQ(dialog_units_to_points(units, DialogAxis::Vertical), points) << units;
  }
}

DialogTemplate three_controls() {
  DialogTemplate dialog;
  dialog.rect = {0, 0, 200, 100};
  for (const std::uint16_t id : {std::uint16_t{10}, std::uint16_t{20}, std::uint16_t{30}}) {
    DialogControl control;
    control.id = id;
    control.rect = {static_cast<std::int16_t>(id), 4, 40, 12};
    dialog.controls.push_back(control);
    dialog.control_rects[id] = control.rect;
  }
  return dialog;
}

TEST(ControlRects, TemplateEntryElseTheConvertedDefault) {
  DialogGeometry geometry;
  geometry.origin = {100.0F, 200.0F};
  const ui::Rect fallback = template_control_rect(geometry, 1, {7, 50, 75, 14});
  EXPECT_EQ(fallback, (ui::Rect{{111.0F, 281.0F}, {224.0F, 304.0F}}));

  geometry.dialog_template = three_controls();
  // The template's own rectangle for id 20; the default for an id it lacks and for 0xFFFF.
  EXPECT_EQ(template_control_rect(geometry, 20, {7, 50, 75, 14}),
            (ui::Rect{{130.0F, 207.0F}, {190.0F, 227.0F}}));
  EXPECT_EQ(template_control_rect(geometry, 1, {7, 50, 75, 14}), fallback);
  EXPECT_EQ(template_control_rect(geometry, 0xFFFF, {7, 50, 75, 14}), fallback);
  // A zero-size rectangle stays zero-size.
  EXPECT_EQ(template_control_rect(geometry, 5, {0, 0, 0, 0}), (ui::Rect{{100.0F, 200.0F}, {100.0F, 200.0F}}));
}

TEST(DialogSize, TheTemplateElseTheDefaultCentredOnWholePoints) {
  DialogGeometry geometry;
  EXPECT_EQ(dialog_size_points(geometry), (ui::Vec2{636.0F, 431.0F}));
  geometry.dialog_template = three_controls();
  EXPECT_EQ(dialog_size_points(geometry), (ui::Vec2{300.0F, 163.0F}));
  EXPECT_EQ(centred_dialog_origin(ui::Rect{{0.0F, 0.0F}, {641.0F, 480.0F}}, {300.0F, 163.0F}),
            (ui::Vec2{170.0F, 158.0F}));
}

// A page of three focusable buttons registered in the order C, A, B (ids 30, 10, 20) and a fourth
// whose id the template lacks; Tab walks the focus list.
struct TabPage {
  std::optional<DialogTemplate> dialog;
  std::vector<std::uint32_t> order{30, 99, 10, 20};
  std::map<std::uint32_t, ui::WidgetId> ids;
  bool disable_20 = false;

  void draw(ui::Ui& ui) {
    DialogGeometry geometry;
    geometry.dialog_template = dialog;
    for (const std::uint32_t control : order) {
      const ui::Rect rect =
          template_control_rect(geometry, control, {0, static_cast<std::int32_t>(control), 30, 8});
      ui::UiBuilder builder;
      builder.disabled = disable_20 && control == 20;
      ui::Ui child = ui::ui_new_child(ui, builder);
      const ui::WidgetId id = ui::widget_id_from_key_u32("stop", control);
      ids[control] = id;
      register_tab_stop(geometry, control, ui::ui_interact(child, rect, id, ui::kSenseClickFocusable));
    }
    apply_dialog_tab_order(geometry, ui);
  }
};

std::vector<ui::WidgetId> tab_walk(ui_testkit::UiHarness& harness, int steps) {
  std::vector<ui::WidgetId> seen;
  for (int i = 0; i < steps; ++i) {
    harness.key(ui::Key::Tab);
    harness.frame();
    seen.push_back(ui::focused_widget(harness.context()).value_or(ui::WidgetId{}));
  }
  return seen;
}

TEST(TabOrder, FollowsTheTemplateWithUnknownIdsLast) {
  TabPage page;
  page.dialog = three_controls();
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  harness.frames(2);
  const std::vector<ui::WidgetId> walk = tab_walk(harness, 4);
  EXPECT_EQ(walk, (std::vector<ui::WidgetId>{page.ids[10], page.ids[20], page.ids[30], page.ids[99]}));
}

TEST(TabOrder, WithoutATemplateTheRegistrationOrderStands) {
  TabPage page;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  harness.frames(2);
  EXPECT_EQ(tab_walk(harness, 4),
            (std::vector<ui::WidgetId>{page.ids[30], page.ids[99], page.ids[10], page.ids[20]}));
}

TEST(TabStops, DisabledOrUnfocusableWidgetsAreNotRegisteredAndDuplicatesKeepTheirOrder) {
  std::vector<TabStop> stops;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    DialogGeometry geometry;
    ui::UiBuilder off;
    off.disabled = true;
    ui::Ui disabled = ui::ui_new_child(ui, off);
    register_tab_stop(
        geometry, 1,
        ui::ui_interact(disabled, {{0, 0}, {10, 10}}, ui::widget_id_from_key("a"), ui::kSenseClickFocusable));
    register_tab_stop(
        geometry, 2,
        ui::ui_interact(ui, {{0, 20}, {10, 30}}, ui::widget_id_from_key("b"), ui::Sense{ui::Sense::kClick}));
    register_tab_stop(
        geometry, 3,
        ui::ui_interact(ui, {{0, 40}, {10, 50}}, ui::widget_id_from_key("c"), ui::kSenseClickFocusable));
    register_tab_stop(
        geometry, 3,
        ui::ui_interact(ui, {{0, 60}, {10, 70}}, ui::widget_id_from_key("d"), ui::kSenseClickFocusable));
    const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(ui.context());
    (void)ui::ui_interact(ui, {{0, 80}, {10, 90}}, ui::widget_id_from_key("e"), ui::kSenseClickFocusable);
    (void)ui::ui_interact(ui, {{0, 100}, {10, 110}}, ui::widget_id_from_key("f"), ui::kSenseClickFocusable);
    register_added_tab_stops(geometry, ui.context(), 4, earlier);
    stops = geometry.tab_stops;
  });
  harness.frame();
  EXPECT_EQ(stops, (std::vector<TabStop>{{3, ui::widget_id_from_key("c")},
                                         {3, ui::widget_id_from_key("d")},
                                         {4, ui::widget_id_from_key("e")},
                                         {4, ui::widget_id_from_key("f")}}));
}

// Every character 5 points wide, every line 12 points high.
class BoxTextLayout final : public ui::TextLayout {
 public:
  std::shared_ptr<const ui::Galley> layout_no_wrap(std::string text, const ui::FontId&,
                                                   ui::Color32) override {
    auto galley = std::make_shared<ui::Galley>();
    galley->job = std::make_shared<ui::LayoutJob>();
    galley->rect = {{0.0F, 0.0F}, {5.0F * static_cast<float>(text.size()), 12.0F}};
    return galley;
  }
};

TEST(PaintText, AnchorsByTheAlignmentAndReturnsTheWholeText) {
  std::vector<ui::Rect> rects;
  const ui::FontId font{ui::FontFamily{}, 10.0F};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    ui::set_text_layout(ui.context(), std::make_shared<BoxTextLayout>());
    const ui::Painter clipped = ui::make_painter(ui.context(), ui.layer(), {{0, 0}, {90, 100}});
    rects = {paint_text(clipped, {100, 50}, kAlignCentre, "ABCDEFGH", font, {}),
             paint_text(ui.painter(), {100, 50}, kAlignLeftTop, "ABCDEFGH", font, {}),
             paint_text(ui.painter(), {100, 50}, kAlignRightCentre, "ABCDEFGH", font, {}),
             paint_text(ui.painter(), {100, 50}, kAlignLeftCentre, "ABCDEFGH", font, {})};
  });
  harness.frame();
  ASSERT_EQ(rects.size(), 4U);
  EXPECT_NEAR(rects[0].min.x, 80.0F, 1e-4);
  EXPECT_NEAR(rects[0].min.y, 44.0F, 1e-4);
  EXPECT_NEAR(rects[0].max.x, 120.0F, 1e-4);
  EXPECT_NEAR(rects[0].max.y, 56.0F, 1e-4);
  EXPECT_NEAR(rects[1].min.x, 100.0F, 1e-4);
  EXPECT_NEAR(rects[1].min.y, 50.0F, 1e-4);
  EXPECT_NEAR(rects[2].min.x, 60.0F, 1e-4);
  EXPECT_NEAR(rects[2].min.y, 44.0F, 1e-4);
  EXPECT_NEAR(rects[3].min.x, 100.0F, 1e-4);
  EXPECT_NEAR(rects[3].min.y, 44.0F, 1e-4);
}

TEST(MeshQuad, NumbersFollowTheVerticesAlreadyThere) {
  ui::Mesh mesh;
  mesh_add_quad(mesh, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {});
  const ui::Color32 red = ui::Color32::rgba(255, 0, 0, 255);
  mesh_add_quad(mesh, {0, 0}, {4, 1}, {3, 5}, {-1, 2}, red);
  ASSERT_EQ(mesh.vertices.size(), 8U);
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin() + 6, mesh.indices.end()),
            (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(mesh.vertices[6].pos, (ui::Vec2{3, 5}));
  EXPECT_EQ(mesh.vertices[6].uv, (ui::Vec2{0, 0}));
  EXPECT_EQ(mesh.vertices[6].color, red);
}

TEST(ControlInfo, ATextInputRecord) {
  const ui::ControlInfo info = control_info(false, "old", "new");
  EXPECT_EQ(info.kind, ui::kKindTextInput);
  EXPECT_EQ(info.label, std::nullopt);
  EXPECT_EQ(info.previous_value_text, "old");
  EXPECT_EQ(info.value_text, "new");
  EXPECT_FALSE(info.enabled);
  EXPECT_EQ(info.selected, 2);
}

TEST(PressState, PointerKeysFocusAndDisabled) {
  PressState enabled_state = 0;
  PressState disabled_state = 0;
  const ui::WidgetId id = ui::widget_id_from_key("pressed");
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    enabled_state =
        dialog_press_state(ui::ui_interact(ui, {{10, 10}, {60, 30}}, id, ui::kSenseClickFocusable));
    ui::UiBuilder off;
    off.disabled = true;
    ui::Ui disabled = ui::ui_new_child(ui, off);
    disabled_state = dialog_press_state(ui::ui_interact(
        disabled, {{10, 40}, {60, 60}}, ui::widget_id_from_key("off"), ui::kSenseClickFocusable));
  });
  harness.move_to({20, 20});
  harness.frame();
  EXPECT_EQ(enabled_state, kPressEnabled | kPressHovered);
  harness.press();
  harness.frame();
  EXPECT_EQ(enabled_state, kPressEnabled | kPressHovered | kPressPressed | kPressFocused);
  harness.release();
  harness.move_to({200, 200});
  harness.frame();
  EXPECT_EQ(enabled_state, kPressEnabled | kPressFocused);
  harness.push(ui::InputEvent::key_event(ui::Key::Space, true, ui::Modifiers{}));
  harness.frame();
  EXPECT_EQ(enabled_state, kPressEnabled | kPressPressed | kPressFocused)
      << "Space held on the focused widget";
  harness.push(ui::InputEvent::key_event(ui::Key::Space, false, ui::Modifiers{}));
  harness.frame();
  EXPECT_EQ(enabled_state, kPressEnabled | kPressFocused);
  harness.move_to({20, 50});
  harness.press();
  harness.frame();
  EXPECT_EQ(disabled_state, 0U);
}

}  // namespace
}  // namespace zk::dialog_geometry
