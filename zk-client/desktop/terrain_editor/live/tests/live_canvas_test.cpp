/*
 * Checks the canvas arithmetic, the stroke handling and the image composition against results
 * worked out by hand. The pointer tests feed made-up frames to one document and one stroke state
 * in order, since an undo entry appears only in the frame that finds the button released, and then
 * look at the history or at single bits of the drawing. The composition tests use patterned looks
 * and flat source pictures, so that an output pixel shows where it came from.
 */
#include "zk/terrain_editor_live/live_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zk::terrain_editor_live {
namespace {

using terrain_document::SavedTerrain;

// 240 bytes a row times 696 rows, written as a plain number so that it does not follow a change of
// the drawing's size.
constexpr std::size_t kBytes = 167040;

// Starts with a clear drawing and no history, so unless a test replaces the drawing, set pixels
// and undo entries come from the strokes it makes.
TerrainDocument document_with_terrain() {
  TerrainDocument document;
  SavedTerrain terrain;
  terrain.request.theme = "Data/Level/Forest";
  terrain.request.water = "Data/Water/Blue";
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(kBytes, 0);
  document.current = terrain;
  return document;
}

bool pixel(const TerrainDocument& document, std::int32_t x, std::int32_t y) {
  const auto& d = *document.current->drawing;
  return ((d[static_cast<std::size_t>(y) * 240 + static_cast<std::size_t>(x) / 8] >> (x % 8)) & 1) != 0;
}

// Height is the tighter side here: 100/696 is under 1920/1920. The last area has its corners
// reversed, which makes both extents -5 and the scale 0.
TEST(LiveCanvasFit, WideShortAreaIsCentred) {
  const CanvasFit fit = fit_live_canvas(ui::Rect{{0, 0}, {1920, 100}});
  EXPECT_FLOAT_EQ(fit.scale, 100.0F / 696.0F);
  EXPECT_FLOAT_EQ(fit.canvas.max.y - fit.canvas.min.y, 100.0F);
  const float width = 1920.0F * 100.0F / 696.0F;
  EXPECT_NEAR(fit.canvas.max.x - fit.canvas.min.x, width, 1e-3);
  EXPECT_NEAR(fit.canvas.min.x, (1920.0F - width) / 2.0F, 1e-3);
  EXPECT_FLOAT_EQ(fit_live_canvas(ui::Rect{{5, 5}, {0, 0}}).scale, 0.0F);
}

// The outer cases show that clamping comes before scaling: 200 is taken as 100 and gives 80, while
// 0 and -5 are taken as 1, and (80 + 50) / 100 gives 1.
TEST(LiveBrushRadius, SizesAndClamping) {
  struct Case {
    std::int32_t size;
    std::uint16_t radius;
  };
  for (const Case c :
       {Case{1, 1}, Case{30, 24}, Case{50, 40}, Case{100, 80}, Case{0, 1}, Case{200, 80}, Case{-5, 1}}) {
    EXPECT_EQ(live_brush_radius(c.size), c.radius) << c.size;
  }
}

TEST(CanvasDrawingPosition, EdgesAndBadValues) {
  // This canvas is half the drawing's size, so one step on it is two drawing pixels: 580 lies 480
  // from the left and gives 960. At 100.49 the result is 0.98, which rounds down to 0, and the far
  // corner gives 1920 and 696 before the clamp.
  const ui::Rect canvas{{100, 50}, {100 + 960, 50 + 348}};
  struct Case {
    ui::Vec2 p;
    BrushPoint expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{100, 50}, {0, 0}},          {{1060, 398}, {1919, 695}},
      {{580, 224}, {960, 348}},     {{0, 0}, {0, 0}},
      {{5000, 9000}, {1919, 695}},  {{nan, nan}, {0, 0}},
      {{1e30F, -1e30F}, {1919, 0}}, {{100.49F, 50.49F}, {0, 0}},
  };
  for (const Case& c : cases) {
    const BrushPoint got = canvas_drawing_position(canvas, c.p);
    EXPECT_EQ(got.x, c.expected.x) << c.p.x;
    EXPECT_EQ(got.y, c.expected.y) << c.p.y;
  }
}

TEST(MoveCanvasCursor, StepsTwelveAndStopsAtTheEdges) {
  BrushPoint c = move_canvas_cursor({1915, 348}, CursorMove::Right);
  EXPECT_EQ(c.x, 1919);
  c = move_canvas_cursor({960, 5}, CursorMove::Up);
  EXPECT_EQ(c.y, 0);
  // Down to 360 and left to 948 with a step of 12 place the starting cursor at (960, 348), the
  // middle of the drawing.
  c = move_canvas_cursor(kCursorStart, CursorMove::Down);
  EXPECT_EQ(c.y, 360);
  c = move_canvas_cursor(kCursorStart, CursorMove::Left);
  EXPECT_EQ(c.x, 948);
}

TEST(LivePointerFrame, OneStrokeIsOneUndoEntry) {
  TerrainDocument document = document_with_terrain();
  // At this size canvas and drawing positions are the same, so pointer values can be read as
  // pixels.
  const ui::Rect canvas{{0, 0}, {1920, 696}};
  LiveStroke stroke;
  PointerFrame input{.enabled = true, .pointer = ui::Vec2{100, 100}, .primary_held_on_canvas = true};
  for (int i = 0; i < 10; ++i) {
    input.pointer = ui::Vec2{100.0F + 20.0F * static_cast<float>(i), 100};
    EXPECT_FALSE(live_pointer_frame(document, stroke, canvas, input, 5, false, false));
  }
  EXPECT_TRUE(stroke.active);
  EXPECT_TRUE(document.undo_history.empty());
  // This frame paints nothing; finding the stroke active with no button held is what commits it.
  input.primary_held_on_canvas = false;
  EXPECT_FALSE(live_pointer_frame(document, stroke, canvas, input, 5, false, false));
  EXPECT_FALSE(stroke.active);
  EXPECT_EQ(document.undo_history.size(), 1u);
  EXPECT_TRUE(pixel(document, 100, 100));
  EXPECT_TRUE(pixel(document, 200, 100));  // joined between the samples
  // Four rows below the last sample is inside radius 5, while x 300 lies 20 pixels past it.
  EXPECT_TRUE(pixel(document, 280, 104));
  EXPECT_FALSE(pixel(document, 300, 100));
}

TEST(LivePointerFrame, AStrokeThatChangesNothingAddsNoEntry) {
  TerrainDocument document = document_with_terrain();
  const ui::Rect canvas{{0, 0}, {1920, 696}};
  LiveStroke stroke;
  // Erasing an empty drawing changes nothing.
  PointerFrame input{
      .enabled = true, .pointer = ui::Vec2{10, 10}, .secondary_down = true, .secondary_pressed = true};
  EXPECT_FALSE(live_pointer_frame(document, stroke, canvas, input, 3, false, false));
  input = PointerFrame{.enabled = true, .pointer = ui::Vec2{10, 10}};
  EXPECT_FALSE(live_pointer_frame(document, stroke, canvas, input, 3, false, false));
  EXPECT_TRUE(document.undo_history.empty());
  // Ending the stroke must use up the snapshot even when no entry is added, or a later stroke
  // could be recorded from this older state.
  EXPECT_FALSE(document.pending_snapshot);
}

TEST(LivePointerFrame, TheThirtyThirdStrokeDropsTheOldest) {
  TerrainDocument document = document_with_terrain();
  const ui::Rect canvas{{0, 0}, {1920, 696}};
  LiveStroke stroke;
  for (int i = 0; i < 33; ++i) {
    PointerFrame input{.enabled = true,
                       .pointer = ui::Vec2{10.0F + 50.0F * static_cast<float>(i), 300},
                       .primary_held_on_canvas = true};
    ASSERT_FALSE(live_pointer_frame(document, stroke, canvas, input, 2, false, false));
    input.primary_held_on_canvas = false;
    ASSERT_FALSE(live_pointer_frame(document, stroke, canvas, input, 2, false, false));
  }
  // Each entry is the terrain before a stroke, so 33 strokes make 33 entries, and the one dropped
  // is the blank terrain from before the first.
  ASSERT_EQ(document.undo_history.size(), 32u);
  // The oldest kept entry is the terrain after the first stroke: it has the first dab.
  const auto& oldest = *document.undo_history.front().drawing;
  EXPECT_NE(oldest[300 * 240 + 10 / 8], 0);
}

TEST(LivePointerFrame, SecondaryButtonErasesAndOnlyStartsInsideTheCanvas) {
  TerrainDocument document = document_with_terrain();
  document.current->drawing = std::make_shared<const std::vector<std::uint8_t>>(kBytes, 0xFF);
  // The canvas starts at x 100, which puts pointer 50 outside it and pointer 110 at drawing x 10.
  const ui::Rect canvas{{100, 0}, {2020, 696}};
  LiveStroke stroke;
  // A right press left of the canvas starts nothing.
  PointerFrame outside{
      .enabled = true, .pointer = ui::Vec2{50, 300}, .secondary_down = true, .secondary_pressed = true};
  EXPECT_FALSE(live_pointer_frame(document, stroke, canvas, outside, 3, false, false));
  EXPECT_FALSE(stroke.active);
  // Started inside, it keeps erasing when it leaves, clamped to the edge.
  PointerFrame inside{
      .enabled = true, .pointer = ui::Vec2{110, 300}, .secondary_down = true, .secondary_pressed = true};
  EXPECT_FALSE(live_pointer_frame(document, stroke, canvas, inside, 3, false, false));
  // The press flag is not set here, so only the active stroke lets erasing go on. Pointer 20 would
  // be x -80 and is clamped to 0; the segment from 10 to 0 with radius 3 stops short of x 20.
  PointerFrame leaving{.enabled = true, .pointer = ui::Vec2{20, 300}, .secondary_down = true};
  EXPECT_FALSE(live_pointer_frame(document, stroke, canvas, leaving, 3, false, false));
  EXPECT_TRUE(stroke.active);
  EXPECT_FALSE(pixel(document, 0, 300));
  EXPECT_FALSE(pixel(document, 10, 300));
  EXPECT_TRUE(pixel(document, 20, 300));
}

// Busy counts as success: the call returns no error, paints nothing and leaves no snapshot that
// could become an undo entry. Without a terrain the painter's own message is passed on.
TEST(PaintLiveStroke, BusyDoesNothingAndNoTerrainIsRefused) {
  TerrainDocument document = document_with_terrain();
  EXPECT_TRUE(paint_live_stroke(document, true, {5, 5}, {5, 5}, 3, false, false));
  EXPECT_FALSE(document.pending_snapshot);
  EXPECT_FALSE(pixel(document, 5, 5));
  TerrainDocument empty;
  const auto refused = paint_live_stroke(empty, false, {5, 5}, {5, 5}, 3, false, false);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
}

// (491, 291) is 9 off on both axes, about 12.7 from the centre, so a round brush of radius 10
// misses it while the square one reaches its corners. x 515 is beyond even the extra column the
// square gains from its radius 1 runs.
TEST(PaintLiveStroke, SquareBrushCoversItsCorners) {
  TerrainDocument document = document_with_terrain();
  ASSERT_TRUE(paint_live_stroke(document, false, {500, 300}, {500, 300}, 10, false, true));
  EXPECT_TRUE(pixel(document, 490, 290));
  EXPECT_TRUE(pixel(document, 510, 310));
  EXPECT_FALSE(pixel(document, 515, 300));
  TerrainDocument round = document_with_terrain();
  ASSERT_TRUE(paint_live_stroke(round, false, {500, 300}, {500, 300}, 10, false, false));
  EXPECT_FALSE(pixel(round, 491, 291));
}

TEST(ComposeLiveCanvasImage, LookSourceAndTransparency) {
  std::vector<std::uint8_t> look(256 * 256 * 4);
  for (std::size_t i = 0; i < look.size(); ++i) look[i] = static_cast<std::uint8_t>(i % 251);
  std::vector<std::uint8_t> drawing(kBytes, 0);
  drawing[10 * 240 + 33] = 0x01;  // pixel (264, 10)
  const DrawingRect rect{263, 10, 266, 11};

  const auto plain = compose_live_canvas_image(look, nullptr, drawing, rect);
  ASSERT_EQ(plain.size(), 3u * 4);
  EXPECT_EQ(plain[0], 0);  // clear: transparent
  // x 264 falls in the second tile at column 8, giving offset 10272. The byte there is 10272 % 251
  // = 232, so it cannot be confused with the source's 200.
  const std::size_t at = (10 * 256 + 264 % 256) * 4;
  EXPECT_EQ(plain[4], look[at]);
  EXPECT_EQ(plain[7], look[at + 3]);

  // With a source taken before the pixel was set, unchanged pixels show the source picture.
  auto picture = std::make_shared<std::vector<std::uint8_t>>(1920u * 696u * 4u, 200);
  LiveSource source{picture, std::make_shared<const std::vector<std::uint8_t>>(kBytes, 0)};
  const auto with_source = compose_live_canvas_image(look, &source, drawing, rect);
  EXPECT_EQ(with_source[0], 200);
  EXPECT_EQ(with_source[4], look[at]);
  EXPECT_EQ(with_source[8], 200);
}

// The composition's worked examples: the look tiles every 256 pixels; over a base image a pixel
// shows the base colour while its bit is as it was, the look where terrain was added, and nothing
// where it was erased; an empty rectangle is empty and the whole picture has 1,336,320 pixels.
TEST(ComposeLiveCanvasImage, WorkedExamples) {
  std::vector<std::uint8_t> look(256 * 256 * 4);
  // Adding 1 keeps each look byte between 1 and 253, so a look pixel can never equal the four
  // zeros of a transparent one.
  for (std::size_t i = 0; i < look.size(); ++i) look[i] = static_cast<std::uint8_t>(i % 253 + 1);
  const auto look_pixel = [&](std::size_t x, std::size_t y) {
    const std::size_t at = (y * 256 + x) * 4;
    return std::vector<std::uint8_t>(look.begin() + static_cast<std::ptrdiff_t>(at),
                                     look.begin() + static_cast<std::ptrdiff_t>(at + 4));
  };
  const auto set = [](std::vector<std::uint8_t>& drawing, std::size_t x, std::size_t y) {
    drawing[y * 240 + x / 8] |= static_cast<std::uint8_t>(1U << (x % 8));
  };
  const auto one = [&](const LiveSource* source, const std::vector<std::uint8_t>& drawing, std::int32_t x,
                       std::int32_t y) {
    return compose_live_canvas_image(look, source, drawing, {x, y, x + 1, y + 1});
  };
  std::vector<std::uint8_t> drawing(kBytes, 0);
  set(drawing, 300, 10);
  set(drawing, 10, 260);
  EXPECT_EQ(one(nullptr, drawing, 300, 10), look_pixel(44, 10));
  EXPECT_EQ(one(nullptr, drawing, 10, 260), look_pixel(10, 4));
  EXPECT_EQ(one(nullptr, drawing, 11, 260), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  // Base drawing: (1, 0) and (2, 0) set; current drawing: (1, 0) and (3, 0) set.
  std::vector<std::uint8_t> base(kBytes, 0);
  set(base, 1, 0);
  set(base, 2, 0);
  std::vector<std::uint8_t> current(kBytes, 0);
  set(current, 1, 0);
  set(current, 3, 0);
  auto picture = std::make_shared<std::vector<std::uint8_t>>(1920u * 696u * 4u, 90);
  const LiveSource source{picture, std::make_shared<const std::vector<std::uint8_t>>(base)};
  const std::vector<std::uint8_t> base_colour{90, 90, 90, 90};
  EXPECT_EQ(one(&source, current, 1, 0), base_colour) << "set in both";
  EXPECT_EQ(one(&source, current, 3, 0), look_pixel(3, 0)) << "set only now";
  EXPECT_EQ(one(&source, current, 2, 0), (std::vector<std::uint8_t>{0, 0, 0, 0})) << "set only before";
  EXPECT_EQ(one(&source, current, 4, 0), base_colour) << "clear in both";

  // Zero width and zero height are tried apart, as either alone has to give no bytes.
  EXPECT_TRUE(compose_live_canvas_image(look, nullptr, drawing, {5, 5, 5, 9}).empty());
  EXPECT_TRUE(compose_live_canvas_image(look, nullptr, drawing, {5, 5, 9, 5}).empty());
  EXPECT_EQ(compose_live_canvas_image(look, &source, current, {0, 0, 1920, 696}).size(),
            std::size_t{1'336'320} * 4);
}

TEST(ChangedDrawingRect, WholeBytesAndInclusiveRows) {
  std::vector<std::uint8_t> shown(kBytes, 0);
  std::vector<std::uint8_t> drawing = shown;
  EXPECT_FALSE(changed_drawing_rect(drawing, shown));
  // The 1 in byte 3 is x 24 and the 0x80 in byte 7 is x 63; the box runs from 24 to 64 and takes
  // in the unchanged rows 6 to 8 between them.
  drawing[5 * 240 + 3] = 1;
  drawing[9 * 240 + 7] = 0x80;
  const auto rect = changed_drawing_rect(drawing, shown);
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (DrawingRect{24, 5, 64, 10}));
}

}  // namespace
}  // namespace zk::terrain_editor_live
