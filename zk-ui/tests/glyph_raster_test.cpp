// The coverage rasteriser on outlines with known areas, and the core's labels laid out through the
// fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "zk/ui/glyph_raster.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

std::vector<OutlineCommand> polygon(std::initializer_list<OutlinePoint> points) {
  std::vector<OutlineCommand> out;
  for (const OutlinePoint& p : points)
    out.push_back({out.empty() ? OutlineVerb::Move : OutlineVerb::Line, p, {}, {}});
  return out;
}

double coverage_sum(const CoverageBitmap& bitmap) {
  return std::accumulate(bitmap.coverage.begin(), bitmap.coverage.end(), 0.0) / 255.0;
}

TEST(GlyphRaster, SquaresCoverWholeAndHalfPixels) {
  const CoverageBitmap square = rasterize_outline(polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), 1.0F);
  EXPECT_EQ(square.width, 4U);
  EXPECT_EQ(square.height, 4U);
  EXPECT_EQ(square.left, 0);
  EXPECT_EQ(square.top, -4);  // above the baseline
  for (const std::uint8_t c : square.coverage) EXPECT_EQ(c, 255);

  const CoverageBitmap offset =
      rasterize_outline(polygon({{0.5F, 0}, {2.5F, 0}, {2.5F, 1}, {0.5F, 1}}), 1.0F);
  ASSERT_EQ(offset.width, 3U);
  EXPECT_EQ(offset.coverage, (std::vector<std::uint8_t>{128, 255, 128}));
}

TEST(GlyphRaster, CoverageSumsToTheArea) {
  // A triangle of area 50 and the same wound the other way: coverage takes the absolute sum.
  const CoverageBitmap triangle = rasterize_outline(polygon({{0, 0}, {10, 0}, {0, 10}}), 1.0F);
  EXPECT_NEAR(coverage_sum(triangle), 50.0, 0.1);
  const CoverageBitmap reversed = rasterize_outline(polygon({{0, 0}, {0, 10}, {10, 0}}), 1.0F);
  EXPECT_EQ(reversed.coverage, triangle.coverage);
  // A quadratic curve bulging out of a unit-scaled square adds area (2/3 of 10 x 4).
  std::vector<OutlineCommand> curved = polygon({{0, 0}, {10, 0}, {10, 10}});
  curved.push_back({OutlineVerb::Quad, {5, 18}, {0, 10}, {}});
  EXPECT_NEAR(coverage_sum(rasterize_outline(curved, 1.0F)), 100.0 + 2.0 / 3.0 * 40.0, 0.5);
}

TEST(GlyphRaster, DegenerateOutlinesGiveEmptyRasters) {
  EXPECT_TRUE(rasterize_outline({}, 1.0F).coverage.empty());
  EXPECT_TRUE(rasterize_outline(polygon({{0, 0}, {4, 0}, {4, 4}}), 0.0F).coverage.empty());
  EXPECT_TRUE(rasterize_outline(polygon({{0, 0}, {1e9F, 0}, {0, 4}}), 1.0F).coverage.empty());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(rasterize_outline(polygon({{0, 0}, {nan, 0}, {0, 4}}), 1.0F).coverage.empty());
}

TEST(FontTextLayout, LabelsPaintTheCachedGalley) {
  zk::ui_testkit::UiHarness harness([](Ui& ui) { ui_label(ui, "wide words"); });
  set_text_layout(harness.context(), std::make_shared<FontTextLayout>());
  const FrameOutput& output = harness.frame();
  const auto expected = layout_no_wrap("wide words", FontId{}, StyleBlock{}.text_color);
  bool painted = false;
  for (const ClippedShape& shape : output.shapes) {
    if (const auto* text = std::get_if<TextShape>(&shape.shape.value)) {
      EXPECT_EQ(text->galley, expected);  // the same shared galley, from the cache
      painted = true;
    }
  }
  EXPECT_TRUE(painted);
}

}  // namespace
