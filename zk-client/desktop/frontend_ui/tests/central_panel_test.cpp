// The central panels: the bitmap panel's backdrop, panel and child area for the worked sizes, the
// cases that paint nothing, and the plain panel's fill, child and response.
#include "zk/frontend_ui/central_panel.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

using dialog_geometry::FrontendBitmaps;
using ui::Rect;
using ui::Vec2;

// Serves twice: as the colour of each pixel in the test bitmap and as the fill expected over the
// clip behind it.
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);

// Builds a map with one entry, a black 640 by 480 texture under the backdrop's id. The texture is
// loaded into the given context, so it has to be the context of the harness that will draw it.
FrontendBitmaps backdrop(const ui::UiContext& context) {
  FrontendBitmaps bitmaps;
  bitmaps.emplace(
      dialog_geometry::kBackdropBitmapId,
      ui::load_ui_texture(context, "backdrop",
                          ui::color_image_new({640, 480}, std::vector<ui::Color32>(640 * 480, kBlack)),
                          ui::TextureOptions{}));
  return bitmaps;
}

// Shapes sorted by kind. Paint order is kept inside each list but lost between the two, so
// fills[0] and fills[1] tell which fill came first, not whether the image lies between them.
struct Painted {
  std::vector<ui::RectShape> fills;
  std::vector<ui::MeshShape> images;
};

// Shapes that are neither rectangles nor meshes, such as text, are skipped, so the counts in the
// tests concern these two kinds.
Painted painted(const ui::FrameOutput& out) {
  Painted p;
  for (const ui::ClippedShape& s : out.shapes) {
    if (const auto* r = std::get_if<ui::RectShape>(&s.shape.value)) p.fills.push_back(*r);
    if (const auto* m = std::get_if<ui::MeshShape>(&s.shape.value)) p.images.push_back(*m);
  }
  return p;
}

// One frame that draws the bitmap panel in a region of `area`, reporting the child's area, the
// parent's used area afterwards and what was painted.
struct BitmapPanelFrame {
  // Stays empty when bitmap_central_panel returns no child, which is how the tests see that the
  // panel declined to draw.
  std::optional<Rect> child;
  std::optional<ui::WidgetId> child_id;
  Rect parent_used{};
  ui::WidgetId parent_id{};
  Painted paint;
};

// Order matters here. The texture needs the harness's context and the harness needs its callback
// first, so the callback captures an empty optional by reference, which is filled once the harness
// exists and before frame() draws. Dereferencing it any earlier would be undefined.
BitmapPanelFrame bitmap_panel_frame(Vec2 screen, const Rect& area, bool with_bitmap) {
  BitmapPanelFrame result;
  std::optional<FrontendBitmaps> bitmaps;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        ui::UiBuilder builder;
        builder.max_rect = area;
        ui::Ui parent = ui::ui_new_child(root, builder);
        result.parent_id = parent.id();
        std::optional<ui::Ui> child = bitmap_central_panel(*bitmaps, parent);
        if (child) {
          result.child = child->max_rect();
          result.child_id = child->id();
        }
        // Read after the panel call, so it includes whatever space the panel claimed in its
        // parent.
        result.parent_used = parent.used_rect();
      },
      screen);
  bitmaps = with_bitmap ? backdrop(harness.context()) : FrontendBitmaps{};
  result.paint = painted(harness.frame());
  return result;
}

TEST(BitmapCentralPanel, A1000By700AreaGivesThePanelAndChildOfTheWorkedExample) {
  const BitmapPanelFrame frame = bitmap_panel_frame({1000, 700}, Rect{{0, 0}, {1000, 700}}, true);
  ASSERT_TRUE(frame.child.has_value());
  // The panel is 640 by 480 and centred: (1000 - 640) / 2 = 180 and (700 - 480) / 2 = 110, which
  // gives (180, 110) to (820, 590). The child lies 8 points inside on each side, from (188, 118)
  // to (812, 582).
  EXPECT_EQ(*frame.child, (Rect{{188, 118}, {812, 582}}));
  // The id depends on the parent's id and a fixed key, so it stays the same from frame to frame as
  // long as the parent's does.
  EXPECT_EQ(*frame.child_id, ui::widget_id_with_key(frame.parent_id, kCentralPanelKey));
  // The backdrop: black over the clip, then the bitmap 23 points above the page origin (182, 134).
  ASSERT_EQ(frame.paint.images.size(), 1u);
  EXPECT_EQ(frame.paint.images[0].mesh->vertices[0].pos, (Vec2{182, 111}));
  // Exactly two fills: first the black one over the clip, then the panel. A border drawn as a
  // rectangle of its own would raise the count.
  ASSERT_EQ(frame.paint.fills.size(), 2u);
  EXPECT_EQ(frame.paint.fills[0].fill, kBlack);
  EXPECT_EQ(frame.paint.fills[1].rect, (Rect{{180, 110}, {820, 590}}));
  EXPECT_EQ(frame.paint.fills[1].fill, ui::Style{}.window_fill);
  EXPECT_EQ(frame.paint.fills[1].stroke.width, 0.0F);
  // The whole area counts as used.
  EXPECT_EQ(frame.parent_used, (Rect{{0, 0}, {1000, 700}}));
}

TEST(BitmapCentralPanel, ASmallAreaIsCoveredByThePanel) {
  // The area is smaller than 640 by 480 both ways, so the panel shrinks to the area instead of
  // reaching past it. The 8 point inset stays, which leaves (8, 8) to (592, 392) for the child.
  const BitmapPanelFrame frame = bitmap_panel_frame({600, 400}, Rect{{0, 0}, {600, 400}}, true);
  ASSERT_TRUE(frame.child.has_value());
  ASSERT_EQ(frame.paint.fills.size(), 2u);
  EXPECT_EQ(frame.paint.fills[1].rect, (Rect{{0, 0}, {600, 400}}));
  EXPECT_EQ(*frame.child, (Rect{{8, 8}, {592, 392}}));
}

TEST(BitmapCentralPanel, AnEmptyAreaOrAMissingBitmapPaintsNothing) {
  // Left and right are both 100, so the area has no width even though it is 480 high; one empty
  // dimension is enough to stop the panel.
  const BitmapPanelFrame empty = bitmap_panel_frame({640, 480}, Rect{{100, 0}, {100, 480}}, true);
  EXPECT_FALSE(empty.child.has_value());
  EXPECT_TRUE(empty.paint.fills.empty() && empty.paint.images.empty());
  // The area is usable this time and the map is empty. The bitmap must therefore be looked up
  // before the black fill is painted.
  const BitmapPanelFrame missing = bitmap_panel_frame({640, 480}, Rect{{0, 0}, {640, 480}}, false);
  EXPECT_FALSE(missing.child.has_value());
  EXPECT_TRUE(missing.paint.fills.empty() && missing.paint.images.empty()) << "not even black";
}

TEST(PlainCentralPanel, FillsTheWholeAreaAndDrawsThePageInTheInsetChild) {
  struct Case {
    std::optional<CentralPanelStyle> style;
    ui::Color32 fill;
    Rect child;
  };
  const ui::Color32 own = ui::Color32::rgba(10, 20, 30, 255);
  // Both cases use the area (50, 30) to (550, 430). Without a style the inset is 8, so the child
  // starts at (58, 38); with an inset of 20 it starts at (70, 50) and ends at (530, 410).
  const Case cases[] = {
      {std::nullopt, ui::Style{}.window_fill, Rect{{58, 38}, {542, 422}}},
      {CentralPanelStyle{own, 20.0F}, own, Rect{{70, 50}, {530, 410}}},
  };
  for (const Case& c : cases) {
    std::optional<Rect> child_area;
    ui::WidgetId child_id{};
    ui::WidgetId parent_id{};
    ui::Response response;
    Rect parent_used{};
    ui_testkit::UiHarness harness([&](ui::Ui& root) {
      ui::UiBuilder builder;
      builder.max_rect = Rect{{50, 30}, {550, 430}};
      ui::Ui parent = ui::ui_new_child(root, builder);
      parent_id = parent.id();
      response = plain_central_panel(c.style, parent, [&](ui::Ui& child) {
        child_area = child.max_rect();
        child_id = child.id();
        // Content much smaller than the child's area, so that the response's rectangle can be told
        // apart from that area.
        static_cast<void>(ui::ui_allocate_space(child, 100, 40));
      });
      parent_used = parent.used_rect();
    });
    const Painted paint = painted(harness.frame());
    // Checked with ASSERT because the next lines index the first fill.
    ASSERT_FALSE(paint.fills.empty());
    EXPECT_EQ(paint.fills[0].rect, (Rect{{50, 30}, {550, 430}}));
    EXPECT_EQ(paint.fills[0].fill, c.fill);
    ASSERT_TRUE(child_area.has_value());
    EXPECT_EQ(*child_area, c.child);
    EXPECT_EQ(child_id, ui::widget_id_with_key(parent_id, kCentralPanelKey));
    EXPECT_EQ(response.id, child_id);
    // The response covers what the page used, not all it was offered: in the first case (58, 38)
    // to (158, 78), from the 100 by 40 allocation.
    EXPECT_EQ(response.rect, (Rect{c.child.min, {c.child.min.x + 100, c.child.min.y + 40}}));
    // The response senses no clicks, so the panel does not act as a button behind the page's
    // widgets.
    EXPECT_FALSE(response.sense.click());
    // The parent still counts the whole area as used, however little the page allocated.
    EXPECT_EQ(parent_used, (Rect{{50, 30}, {550, 430}}));
  }
}

}  // namespace
}  // namespace zk::frontend_ui
