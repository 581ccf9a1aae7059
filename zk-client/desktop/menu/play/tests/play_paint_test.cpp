// The dashed outline of the Play page's empty cards and picker rows: dashes and gaps walked along
// the rounded rectangle's outline from its first point, running on across the corners.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "play_paint.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_play {
namespace {

std::vector<ui::LineSegmentShape> dashes_of(const ui::Rect& rect, float radius, float dash) {
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) { stroke_dashed_rounded_rect(ui.painter(), rect, radius, dash, 3.0F, kCrimson); });
  std::vector<ui::LineSegmentShape> segments;
  for (const ui::ClippedShape& clipped : harness.frame().shapes) {
    if (const auto* segment = std::get_if<ui::LineSegmentShape>(&clipped.shape.value))
      segments.push_back(*segment);
  }
  return segments;
}

float length_of(const ui::LineSegmentShape& segment) {
  return std::hypot(segment.points[1].x - segment.points[0].x, segment.points[1].y - segment.points[0].y);
}

bool near(ui::Vec2 a, ui::Vec2 b) {
  return std::abs(a.x - b.x) < 1e-3F && std::abs(a.y - b.y) < 1e-3F;
}

TEST(PlayPaint, DashesAndGapsOfSevenTenthsRunOnAcrossTheCorners) {
  // A 90 x 50 outline is 280 long: sixteen dashes of 10 with their gaps of 7, then a last dash
  // of 8 that ends where the walk began.
  const std::vector<ui::LineSegmentShape> segments = dashes_of(ui::Rect{{10, 10}, {100, 60}}, 0.0F, 10.0F);
  ASSERT_FALSE(segments.empty());
  float drawn = 0.0F;
  for (const ui::LineSegmentShape& segment : segments) {
    drawn += length_of(segment);
    EXPECT_EQ(segment.stroke.width, 3.0F);
    EXPECT_EQ(segment.stroke.color, kCrimson);
  }
  EXPECT_NEAR(drawn, 168.0F, 0.01F);
  EXPECT_TRUE(near(segments.front().points[0], {10, 10}));
  EXPECT_TRUE(near(segments.front().points[1], {20, 10}));
  // The sixth dash (85 to 95 along the outline) turns the top right corner at 90.
  const auto turns = [&](ui::Vec2 corner) {
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      if (near(segments[i].points[1], corner) && near(segments[i + 1].points[0], corner)) return true;
    }
    return false;
  };
  EXPECT_TRUE(turns({100, 10}));
  EXPECT_TRUE(near(segments.back().points[1], {10, 10}));
}

TEST(PlayPaint, ADashOfNoLengthPaintsNothing) {
  EXPECT_TRUE(dashes_of(ui::Rect{{10, 10}, {100, 60}}, 4.0F, 0.0F).empty());
  EXPECT_FALSE(dashes_of(ui::Rect{{10, 10}, {100, 60}}, 4.0F, 5.0F).empty());
}

}  // namespace
}  // namespace zk::menu_play
