// The classic look: bevels by size, the style written into a region, high contrast by the comfort
// record, the checked face texture made once, embossed disabled text and the group frame.
#include "zk/frontend_controls/visuals.h"

#include <gtest/gtest.h>

#include "support/box_text_layout.h"
#include "support/shapes.h"
#include "support/test_root_frame.h"
#include "zk/font_roles/font_roles.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_controls {
namespace {

using testing::PassInfo;
using testing::TestRootFrame;

// Draws small scenes through a test host and reads the frame's shapes back, so that the classic
// look is checked by exact coordinates and colours. Each scene has its own host, which keeps
// style, focus and textures from reaching another test. Style values are checked inside the page
// callback, where the child regions exist, and painted results on the output the host returns. The
// focus and texture checks need two frames, since the second one shows what the first left in the
// context.
TEST(Bevel, TwoRingsFromSixPointsAndOneBelow) {
  // Both rectangles are 40 points wide, so the height alone decides: 6 points give two rings of
  // four edges, 8 lines, and 5.5 points a single ring of 4.
  std::vector<std::pair<ui::Rect, std::size_t>> cases{{{{0, 0}, {40, 6}}, 8}, {{{0, 0}, {40, 5.5F}}, 4}};
  for (const auto& [rect, lines] : cases) {
    TestRootFrame host(
        [&](ui::Ui& ui, const PassInfo&) { paint_bevel(ui.painter(), rect, false, std::nullopt); });
    EXPECT_EQ(testing::shapes_of<ui::LineSegmentShape>(host.frame()).size(), lines) << rect.height();
  }
}

TEST(Bevel, RaisedSunkenAndPressedColours) {
  TestRootFrame host([](ui::Ui& ui, const PassInfo&) {
    paint_bevel(ui.painter(), {{0, 0}, {10, 10}}, false, kLightFace);
    paint_bevel(ui.painter(), {{20, 0}, {30, 10}}, true, std::nullopt);
    paint_pressed_bevel(ui.painter(), {{40, 0}, {44, 4}});
  });
  const ui::FrameOutput& out = host.frame();
  // Only the raised bevel is given this face colour; the one painted with no fill must not add a
  // second rectangle.
  EXPECT_EQ(testing::filled_rects(out, kLightFace).size(), 1U);
  // Each ring runs clockwise, top edge rightwards, right edge down, bottom edge leftwards, left
  // edge up, and the endpoints below must be given in that direction to match.
  EXPECT_TRUE(testing::has_line(out, {0, 0}, {10, 0}, kWhite)) << "outer top edge";
  EXPECT_TRUE(testing::has_line(out, {9, 1}, {9, 9}, kShadow)) << "inner right edge";
  EXPECT_TRUE(testing::has_line(out, {10, 10}, {0, 10}, kDarkShadow)) << "outer bottom edge";
  EXPECT_TRUE(testing::has_line(out, {20, 10}, {20, 0}, kShadow)) << "sunken outer left edge";
  EXPECT_TRUE(testing::has_line(out, {29, 1}, {29, 9}, kLightShadow)) << "sunken inner right edge";
  // The pressed bevel keeps both rings on a 4-point button.
  EXPECT_TRUE(testing::has_line(out, {40, 4}, {40, 0}, kDarkShadow));
  EXPECT_TRUE(testing::has_line(out, {43, 1}, {43, 3}, kLightShadow));
}

// A focused library button after the classic look, under a comfort record of the host.
ui::Stroke focused_button_outline(std::uint8_t high_contrast) {
  TestRootFrame host([](ui::Ui& ui, const PassInfo&) {
    apply_original_visuals(ui);
    ui::ButtonParams params;
    params.id = ui::widget_id_from_key("lib-button");
    params.text = ui::widget_text_from_str("OK");
    (void)ui::ui_button(ui, std::move(params));
  });
  presentation::ComfortChoice comfort;
  comfort.high_contrast = high_contrast;
  host.set_comfort(comfort);
  host.frame();
  // Focus is requested between two frames: the first has drawn the button under its id, and the
  // second is the one whose outline is read.
  ui::request_focus(host.context(), ui::widget_id_from_key("lib-button"));
  const auto rects = testing::shapes_of<ui::RectShape>(host.frame());
  for (const ui::RectShape& r : rects) {
    // A transparent fill with a visible stroke tells the focus outline from the button's filled
    // face.
    if (r.fill == ui::kTransparent && r.stroke.width > 0.0F) return r.stroke;
  }
  return {};
}

TEST(Visuals, HighContrastChangesTheFocusStroke) {
  EXPECT_EQ(focused_button_outline(1), (ui::Stroke{3.0F, ui::Color32::rgba(255, 221, 0, 255)}));
  EXPECT_EQ(focused_button_outline(0), (ui::Stroke{1.0F, kWhite}));
  // With no record in the context the look must be that of high contrast switched off.
  EXPECT_EQ(focused_button_outline(presentation::ComfortChoice::kNothingStored), (ui::Stroke{1.0F, kWhite}));
}

TEST(Visuals, TheStyleFieldsAndTheTextStyleFonts) {
  const ui::FontId twenty{ui::FontFamily{}, 20.0F};
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::Ui with_font = ui::ui_new_child(ui);
    // The override font has to be set before the look is applied, because the look copies it into
    // the text styles.
    ui::ui_style_mut(with_font).override_font = twenty;
    apply_original_visuals(with_font);
    EXPECT_EQ(with_font.style().text_styles.at("body"), twenty);
    EXPECT_EQ(with_font.style().text_styles.at("button"), twenty);
    ui::Ui plain = ui::ui_new_child(ui);
    apply_original_visuals(plain);
    // Applied a second time on purpose: the values checked below must hold after repeated calls
    // too.
    apply_original_visuals(plain);
    const ui::Style& style = plain.style();
    EXPECT_EQ(style.text_styles.at("body"), font_roles::regular_body_font().font);
    EXPECT_EQ(style.widgets.inactive.bg_fill, kLightFace);
    EXPECT_EQ(style.widgets.hovered.bg_fill, kFace);
    EXPECT_EQ(style.widgets.noninteractive.bg_stroke, (ui::Stroke{1.0F, kOutlineGrey}));
    EXPECT_EQ(style.override_text_color, kTextBlack);
    EXPECT_EQ(style.item_spacing, (ui::Vec2{3.0F, 2.0F}));
    EXPECT_EQ(style.button_padding, (ui::Vec2{4.0F, 2.0F}));
    EXPECT_EQ(style.selection.bg_fill, kNormalSelectionFill);
    EXPECT_EQ(style.window_fill, kFace);
    reset_text_styles(plain);
    // The reset goes back to the context's own text styles, not to those the look had written.
    EXPECT_EQ(plain.style().text_styles, ui::context_style(ui.context())->text_styles);
  });
  host.frame();
}

TEST(CheckedFace, OneTextureForAThousandFaces) {
  // Captured by reference, so raising it later changes what the same page draws in the next frame.
  int faces = 1;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    for (int i = 0; i < faces; ++i) paint_checked_face(ui, {{0, 0}, {20, 10}});
  });
  const ui::FrameOutput& first = host.frame();
  // The first frame uploads the texture; the thousand faces of the next frame must reuse it and
  // upload nothing.
  EXPECT_EQ(first.texture_changes.changes.size(), 1U);
  const auto meshes = testing::shapes_of<ui::MeshShape>(first);
  ASSERT_EQ(meshes.size(), 1U);
  // One texel a point: uv runs to half the size.
  EXPECT_EQ(meshes[0].mesh->vertices[2].uv, (ui::Vec2{10.0F, 5.0F}));
  faces = 1000;
  EXPECT_TRUE(host.frame().texture_changes.changes.empty());
}

TEST(DisabledText, AWhiteCopyOnePointRightAndDown) {
  TestRootFrame host([](ui::Ui& ui, const PassInfo&) {
    // The test's own layout is installed before any text is painted, so the expected positions do
    // not hang on a real font.
    ui::set_text_layout(ui.context(), std::make_shared<testing::BoxTextLayout>());
    paint_disabled_text(ui.painter(), {50, 20}, "Back", ui::FontId{});
  });
  const auto texts = testing::shapes_of<ui::TextShape>(host.frame());
  ASSERT_EQ(texts.size(), 2U);
  // The white copy comes first in the list, so the grey text is painted over it.
  EXPECT_EQ(texts[0].fallback_color, kWhite);
  EXPECT_EQ(texts[0].pos, (ui::Vec2{41, 15}));
  EXPECT_EQ(texts[1].fallback_color, kShadow);
  // This is the top left corner of a 20 by 12 box centred on (50, 20): 50 - 10 = 40 and 20 - 6 =
  // 14.
  EXPECT_EQ(texts[1].pos, (ui::Vec2{40, 14}));
}

TEST(GroupFrame, TheCaptionSitsCentredOnTheTopEdge) {
  TestRootFrame host([](ui::Ui& ui, const PassInfo&) {
    ui::set_text_layout(ui.context(), std::make_shared<testing::BoxTextLayout>());
    original_group_frame(ui, {{100, 50}, {300, 150}}, "Terrains", ui::FontId{});
  });
  const ui::FrameOutput& out = host.frame();
  const auto patches = testing::filled_rects(out, kLightFace);
  ASSERT_EQ(patches.size(), 1U);
  // The patch is centred on x 200, midway between 100 and 300, and reaches 6 points above and
  // below the top edge at y 50.
  EXPECT_EQ(patches[0].rect, (ui::Rect{{177, 44}, {223, 56}}));
  const ui::AccessNode* caption = host.harness().find_node(ui::Role::Label, "Terrains");
  ASSERT_NE(caption, nullptr);
  ASSERT_TRUE(caption->bounds.has_value());
  // The caption starts 3 points inside the patch, whose left edge is at 177.
  EXPECT_EQ((*caption->bounds)[0], 180.0);
  // The top edge is one unbroken segment although the patch spans x 177 to 223: the frame is not
  // split around the caption.
  EXPECT_TRUE(testing::has_line(out, {101, 51}, {299, 51}, kShadow)) << "the sunken frame inset by a point";
}

}  // namespace
}  // namespace zk::frontend_controls
