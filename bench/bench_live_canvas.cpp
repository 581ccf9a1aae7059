// The workshop's live canvas picture over a base image: composing the rectangle that a radius-80
// stroke changed (goal: at most 1 ms) and the whole 1920 × 696 picture (goal: at most 15 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor_live/live_canvas.h"

namespace bench_live_canvas {
namespace {

using namespace zk::terrain_editor_live;

// Rows are kDrawingRowBytes apart, so every offset into a drawing is counted in bytes, not pixels.
constexpr std::size_t kDrawingBytes = kDrawingRowBytes * kDrawingHeight;

// source holds the picture and the drawing from before the stroke, drawing is the state after it,
// and changed bounds the difference between the two.
struct Canvas {
  std::vector<std::uint8_t> look;
  LiveSource source;
  std::vector<std::uint8_t> drawing;
  DrawingRect changed{};
};

// A patterned look and base picture, a half-solid drawing, and the drawing after one radius-80
// stroke across it.
Canvas stroked_canvas() {
  Canvas canvas;
  canvas.look.resize(static_cast<std::size_t>(kLookSide) * kLookSide * 4);
  // The factors 7 here and 13 below are odd, so the bytes run through all 256 values before
  // repeating; byte 37 holds 259 - 256 = 3.
  for (std::size_t i = 0; i < canvas.look.size(); ++i) canvas.look[i] = static_cast<std::uint8_t>(i * 7U);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(kDrawingWidth) * kDrawingHeight * 4);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 13U);
  std::vector<std::uint8_t> base(kDrawingBytes, 0);
  // Solid from row 348 of 696 down. The stroke below runs from y 300 to 360 with radius 80, so it
  // crosses this edge and meets both empty and solid ground.
  for (std::size_t row = kDrawingHeight / 2; row < static_cast<std::size_t>(kDrawingHeight); ++row)
    for (std::size_t b = 0; b < kDrawingRowBytes; ++b) base[row * kDrawingRowBytes + b] = 0xFF;
  canvas.source.picture = std::make_shared<const std::vector<std::uint8_t>>(std::move(picture));
  // Copied rather than moved, unlike the picture, because base is compared with the stroked
  // drawing further down.
  canvas.source.drawing = std::make_shared<const std::vector<std::uint8_t>>(base);

  TerrainDocument document;
  zk::terrain::SavedTerrain terrain;
  // The document begins by sharing the source's drawing, which is const; the stroke's result is
  // therefore read back through the document, while the source keeps the earlier state.
  terrain.drawing = canvas.source.drawing;
  document.current = terrain;
  static_cast<void>(paint_live_stroke(document, false, {800, 300}, {1000, 360}, 80, false, false));
  canvas.drawing = *document.current->drawing;
  // With no difference the rectangle would be empty, and the pixels counter would then show 0.
  canvas.changed = changed_drawing_rect(canvas.drawing, base).value_or(DrawingRect{});
  return canvas;
}

void BM_ComposeStrokeRectangle(benchmark::State& state) {
  const Canvas canvas = stroked_canvas();
  for (auto _ : state) {
    std::vector<std::uint8_t> pixels =
        compose_live_canvas_image(canvas.look, &canvas.source, canvas.drawing, canvas.changed);
    benchmark::DoNotOptimize(pixels.data());
  }
  // Reports the composed area beside the time, so that runs can be compared per pixel: a rectangle
  // 360 wide and 220 high would show 79,200.
  state.counters["pixels"] =
      static_cast<double>((canvas.changed.x1 - canvas.changed.x0) * (canvas.changed.y1 - canvas.changed.y0));
}
BENCHMARK(BM_ComposeStrokeRectangle)->Unit(benchmark::kMicrosecond);

void BM_ComposeWholePicture(benchmark::State& state) {
  const Canvas canvas = stroked_canvas();
  // x1 and y1 lie one past the last column and row, so this covers all 1,336,320 pixels.
  const DrawingRect whole{0, 0, kDrawingWidth, kDrawingHeight};
  for (auto _ : state) {
    std::vector<std::uint8_t> pixels =
        compose_live_canvas_image(canvas.look, &canvas.source, canvas.drawing, whole);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ComposeWholePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_live_canvas
