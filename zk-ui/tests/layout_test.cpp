// Regions and the layout cursor: vertical stacking, horizontal flow with wrapping, the size
// override, child regions and what they inherit, clipping, the separator and the spinner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

// Checks where widgets land and what regions pass on, mostly without running a frame. This helper
// builds a top-level region under a fixed id, by default 100 x 100 at the origin, and the tests
// then allocate sizes in it and compare the returned rectangles and the cursor. Each allocation
// moves the cursor past the widget plus the style's item spacing, 8 across and 3 down, so the
// expected numbers depend on the order of the calls. Tests that need painted shapes draw through
// the headless harness instead.
Ui region(const UiContext& context, std::uint8_t layout, bool wrap, Rect max = {{0, 0}, {100, 100}}) {
  UiBuilder builder;
  builder.max_rect = max;
  builder.layout = layout;
  builder.wrap = wrap;
  return ui_new(context, widget_id_from_key("region"), builder);
}

TEST(Layout, VerticalRegionsStackFromTheLeftEdge) {
  UiContext context;
  Ui ui = region(context, 1, false);
  EXPECT_EQ(ui_allocate_space(ui, 50, 10), (Rect{{0, 0}, {50, 10}}));
  // The top is 10 + 3 = 13. A width of 200 in a region 100 wide is neither cut nor refused.
  EXPECT_EQ(ui_allocate_space(ui, 200, 5), (Rect{{0, 13}, {200, 18}}));
  EXPECT_EQ(ui_allocate_space(ui, 10, 10), (Rect{{0, 21}, {10, 31}}));
  // The used rectangle ends at the last widget's bottom, 31, and leaves out the spacing behind it.
  EXPECT_EQ(ui.used_rect(), (Rect{{0, 0}, {200, 31}}));
}

TEST(Layout, NegativeAndNaNSizesAllocateNothingButSpacing) {
  UiContext context;
  Ui ui = region(context, 2, false);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative and NaN sizes both count as zero, which keeps NaN out of the cursor and of later
  // rectangles.
  EXPECT_EQ(ui_allocate_space(ui, -5, nan), (Rect{{0, 0}, {0, 0}}));
  EXPECT_EQ(ui.cursor(), (Vec2{0, 3}));
  EXPECT_EQ(ui_allocate_space(ui, nan, -1), (Rect{{0, 3}, {0, 3}}));
}

TEST(Layout, HorizontalFlowWrapsBelowTheTallestWidget) {
  UiContext context;
  Ui ui = region(context, 0, true);
  EXPECT_EQ(ui_allocate_space(ui, 30, 10), (Rect{{0, 0}, {30, 10}}));
  // The second widget starts at 30 + 8 = 38 and ends at 68, which leaves the cursor at 76.
  EXPECT_EQ(ui_allocate_space(ui, 30, 40), (Rect{{38, 0}, {68, 40}}));
  // 76 + 60 does not fit into 100: the new row starts below the used rect (40), not the cursor.
  EXPECT_EQ(ui_allocate_space(ui, 60, 5), (Rect{{0, 43}, {60, 48}}));
}

TEST(Layout, FirstWidgetOfARowNeverWraps) {
  UiContext context;
  Ui ui = region(context, 0, true);
  // At the start of a row, wrapping could not make more room, so the widget overflows in place.
  // The second one would start at 158, so it wraps to 10 + 3 = 13.
  EXPECT_EQ(ui_allocate_space(ui, 150, 10), (Rect{{0, 0}, {150, 10}}));
  EXPECT_EQ(ui_allocate_space(ui, 150, 10), (Rect{{0, 13}, {150, 23}}));
}

TEST(Layout, HorizontalFlowWithoutWrappingRunsOn) {
  UiContext context;
  Ui ui = region(context, 0, false);
  (void)ui_allocate_space(ui, 80, 10);
  EXPECT_EQ(ui_allocate_space(ui, 80, 10), (Rect{{88, 0}, {168, 10}}));
}

TEST(Layout, SizeOverrideHoldsForOneAllocation) {
  UiContext context;
  Ui ui = region(context, 1, false);
  ui.set_next_size({100, 36});
  // The override replaces the requested 1 x 1. The next widget starts at 36 + 3 = 39 and has its
  // own size again.
  EXPECT_EQ(ui_allocate_space(ui, 1, 1), (Rect{{0, 0}, {100, 36}}));
  EXPECT_EQ(ui_allocate_space(ui, 1, 1), (Rect{{0, 39}, {1, 40}}));
}

TEST(Layout, ChildRegionsStartAtTheCursorAndInherit) {
  UiContext context;
  UiBuilder builder;
  builder.max_rect = Rect{{0, 0}, {100, 100}};
  builder.disabled = true;
  builder.layer = LayerId{widget_id_from_key("panel-layer"), 0};
  Ui parent = ui_new(context, widget_id_from_key("region"), builder);
  (void)ui_allocate_space(parent, 40, 10);
  UiBuilder child_builder;
  child_builder.id = widget_id_from_key("child");
  Ui child = ui_new_child(parent, child_builder);
  // The child gets what is left of the parent: from the cursor at 10 + 3 = 13 to the parent's far
  // corner.
  EXPECT_EQ(child.max_rect(), (Rect{{0, 13}, {100, 100}}));
  // The allocation and the child, which has an id of its own, advance the counter by one between
  // them.
  EXPECT_EQ(parent.auto_id_counter(), 1U);
  EXPECT_FALSE(child.enabled());
  EXPECT_EQ(child.layer(), parent.layer());
  EXPECT_TRUE(child.bounded());
  EXPECT_EQ(child.clip_rect(), parent.clip_rect());
  EXPECT_EQ(child.painter().layer, parent.layer());
}

TEST(Layout, BoundedFlagFollowsTheMaxRect) {
  UiContext context;
  UiBuilder unbounded;
  Ui root = ui_new(context, widget_id_from_key("root"), unbounded);
  EXPECT_FALSE(root.bounded());
  // A child without a rectangle takes over the unbounded state, while one with its own rectangle
  // is bounded even below an unbounded parent.
  EXPECT_FALSE(ui_new_child(root).bounded());
  UiBuilder with_rect;
  with_rect.max_rect = Rect{{0, 0}, {10, 10}};
  EXPECT_TRUE(ui_new_child(root, with_rect).bounded());
  EXPECT_EQ(root.max_rect(), screen_rect(context));
}

TEST(Layout, ClipRectIsNeverInverted) {
  UiContext context;
  Ui ui = region(context, 1, false);
  ui_set_clip_rect(ui, Rect{{10, 10}, {5, 20}});
  // The maximum x of 5 lies left of the minimum 10 and is raised to it, giving an empty width; the
  // valid y range stays.
  EXPECT_EQ(ui.clip_rect(), (Rect{{10, 10}, {10, 20}}));
  EXPECT_EQ(ui.painter().clip, ui.clip_rect());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ui_set_clip_rect(ui, Rect{{0, 0}, {nan, 4}});
  // NaN passes through the correction unchanged. It compares unequal even to itself, hence isnan
  // instead of a rectangle comparison.
  EXPECT_TRUE(std::isnan(ui.clip_rect().max.x));
}

TEST(Layout, StyleIsCopiedOnWrite) {
  UiContext context;
  Ui a = region(context, 1, false);
  Ui b = region(context, 1, false);
  ui_spacing_mut(a) = Vec2{0, 0};
  EXPECT_EQ(a.style().item_spacing, (Vec2{0, 0}));
  // Writing through one region must leave its sibling and the context's own style at the default
  // spacing.
  EXPECT_EQ(b.style().item_spacing, (Vec2{8, 3}));
  EXPECT_EQ(context_style(context)->item_spacing, (Vec2{8, 3}));
}

TEST(Layout, SeparatorIsSixPointsWithItsLineInTheMiddle) {
  zk::ui_testkit::UiHarness harness([](Ui& ui) {
    (void)ui_allocate_space(ui, 10, 10);
    (void)ui_separator(ui);
  });
  const FrameOutput& output = harness.frame();
  ASSERT_EQ(output.shapes.size(), 1U);
  const auto* line = std::get_if<LineSegmentShape>(&output.shapes[0].shape.value);
  ASSERT_NE(line, nullptr);
  // The widget ends at 10, spacing brings the cursor to 13, and half of the separator's 6 points
  // puts the line at 16.
  EXPECT_EQ(line->points[0], (Vec2{0, 16}));
  EXPECT_EQ(line->points[1], (Vec2{640, 16}));
  EXPECT_EQ(line->stroke, (Stroke{1.0F, Color32{0xff808080}}));
}

TEST(Layout, SpinnerShowsItsGlyphAndRepaintsAtOnce) {
  zk::ui_testkit::UiHarness harness([](Ui& ui) { (void)ui_spinner(ui); });
  const FrameOutput& output = harness.frame();
  EXPECT_EQ(output.viewport_outputs.at(0).repaint_delay, (RepaintDelay{0, 0}));
  EXPECT_NE(harness.find_node(Role::Label, "\xE2\x97\x8C"), nullptr);
  ASSERT_EQ(output.shapes.size(), 1U);
  EXPECT_EQ(shape_tag(output.shapes[0].shape), 0);
}

TEST(LayoutDeathTest, LabelsNeedATextLayout) {
  UiContext context;
  // Without this call the label would find the font layout and the death test would not die.
  set_text_layout(context, nullptr);  // a context starts with the font layout
  Ui ui = region(context, 1, false);
  EXPECT_DEATH((void)ui_label(ui, "no fonts"), "text layout");
}

}  // namespace
