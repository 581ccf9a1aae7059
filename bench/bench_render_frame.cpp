// The renderer's frame under the display it finds (in CI: none, and the benchmarks skip): a
// 1280 x 800 frame of 2,000 shapes and 200 texts of one text tile each (rasterised by the renderer's
// text tile cache in the first frame, then drawn from their textures as static text is), tessellated,
// uploaded and drawn; the processor raster of one such tile; and the GPU expansion of a 1920 x 696
// indexed image after a palette change. Run under Xvfb with LIBGL_ALWAYS_SOFTWARE=1 for Mesa's
// software rasteriser, for example
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1920x1080x24' taskset -c 0-7
//     env LP_NUM_THREADS=8 build/release/bench/bench_render_frame --benchmark_repetitions=5
// The software rasteriser's threads share the machine with whatever else runs, so its figures move
// with the load; LP_NUM_THREADS=0 rasterises on the calling thread alone, which measures the work
// itself most steadily. The frame's draw_calls counter is the number of draw calls made: the draws
// after merging, a long one split where the renderer flushes. Under callgrind (with
// LP_NUM_THREADS=0, --benchmark_min_time=0 and --dump-before/--dump-after on BM_RenderFrame) one
// iteration's instruction count is the same from run to run, which compares changes on a busy host.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zk/render/gl_window.h"
#include "zk/render/renderer.h"
#include "zk/render/text_raster.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"

namespace bench_render_frame {
namespace {

using namespace zk;

struct Gpu {
  std::unique_ptr<render::GlWindow> window;
  std::unique_ptr<render::NativeRenderer> renderer;
  GLuint framebuffer = 0;
  GLuint colour = 0;
  std::string why_not;

  Gpu() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      why_not = "no display (run under Xvfb)";
      return;
    }
    render::GlWindowOptions options;
    options.icon = false;
    auto created = render::GlWindow::create(options);
    if (!created) {
      why_not = created.error();
      return;
    }
    window = std::move(*created);
    auto made = render::create_native_renderer(false);
    if (!made) {
      why_not = made.error();
      window.reset();
      return;
    }
    renderer = std::move(*made);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1280, 800);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  }
};

Gpu& gpu() {
  static Gpu g;
  return g;
}

ui::Color32 colour_of(int i) {
  return ui::Color32::rgba(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91),
                           static_cast<std::uint8_t>(i * 13), i % 3 == 0 ? 160 : 255);
}

std::vector<ui::ClippedShape> frame_shapes() {
  std::vector<ui::ClippedShape> shapes;
  const ui::Rect screen{{0, 0}, {1280, 800}};
  for (int i = 0; i < 2000; ++i) {
    const float x = static_cast<float>((i * 53) % 1240);
    const float y = static_cast<float>((i * 29) % 770);
    const ui::Rect clip = i % 5 == 0 ? ui::Rect{{x - 10, y - 10}, {x + 30, y + 20}} : screen;
    switch (i % 4) {
      case 0:
        shapes.push_back(
            {clip, {ui::RectShape{{{x, y}, {x + 40, y + 24}}, {}, colour_of(i), {1.0F, colour_of(i + 1)}}}});
        break;
      case 1:
        shapes.push_back({clip, {ui::RectShape{{{x, y}, {x + 60, y + 20}}, {4, 4, 4, 4}, colour_of(i)}}});
        break;
      case 2:
        shapes.push_back(
            {clip, {ui::CircleShape{{x + 10, y + 10}, {1.0F, colour_of(i + 2)}, 10.0F, colour_of(i)}}});
        break;
      default:
        shapes.push_back(
            {clip, {ui::LineSegmentShape{{ui::Vec2{x, y}, ui::Vec2{x + 40, y + 15}}, {2.0F, colour_of(i)}}}});
        break;
    }
  }
  // 200 texts, each narrower than one 512-pixel tile: 200 text tiles.
  for (int t = 0; t < 200; ++t) {
    const float x = static_cast<float>((t * 97) % 1000);
    const float y = static_cast<float>((t * 41) % 760);
    auto galley = ui::layout_no_wrap("Text tile " + std::to_string(t) + ": Pelmora",
                                     ui::FontId{{}, 14.0F + static_cast<float>(t % 5)},
                                     ui::Color32::rgba(255, 255, 255, 255));
    shapes.push_back({screen, {ui::TextShape{std::nullopt, std::move(galley), {x, y}, ui::Color32{}}}});
  }
  return shapes;
}

void BM_RenderFrame(benchmark::State& state) {
  auto& g = gpu();
  if (!g.renderer) {
    state.SkipWithError(g.why_not.c_str());
    return;
  }
  const auto shapes = frame_shapes();
  glBindFramebuffer(GL_FRAMEBUFFER, g.framebuffer);
  for (auto _ : state) {
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    g.renderer->prepare_frame(shapes, {1280, 800, 1.0F});
    g.renderer->draw_frame();
    glFinish();
  }
  state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["vertices"] = static_cast<double>(g.renderer->draw_list().vertices.size());
  state.counters["draw_calls"] = static_cast<double>(g.renderer->draw_calls_last_frame());
  state.counters["text_tiles"] = static_cast<double>(g.renderer->text_tile_cache().size());
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processor's share of that frame: tessellation, text tile lookups and the vertex upload.
void BM_PrepareFrame(benchmark::State& state) {
  auto& g = gpu();
  if (!g.renderer) {
    state.SkipWithError(g.why_not.c_str());
    return;
  }
  const auto shapes = frame_shapes();
  for (auto _ : state) g.renderer->prepare_frame(shapes, {1280, 800, 1.0F});
  glFinish();
}
BENCHMARK(BM_PrepareFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processor half of a cache miss: one 14-point label's tile.
void BM_TextTileRaster(benchmark::State& state) {
  const auto galley = ui::layout_no_wrap("Text tile 123: Pelmora", ui::FontId{{}, 14.0F},
                                         ui::Color32::rgba(255, 255, 255, 255));
  const ui::Rect e = render::galley_text_extent(*galley);
  const render::PixelBox box{
      static_cast<std::int64_t>(std::floor(e.min.x)) - 1, static_cast<std::int64_t>(std::floor(e.min.y)) - 1,
      static_cast<std::int64_t>(std::ceil(e.max.x)) + 1, static_cast<std::int64_t>(std::ceil(e.max.y)) + 1};
  for (auto _ : state) {
    auto tile = render::render_text_tile(*galley, {}, std::nullopt, box, box, 1.0F);
    benchmark::DoNotOptimize(tile);
  }
}
BENCHMARK(BM_TextTileRaster)->Unit(benchmark::kMicrosecond);

void BM_IndexExpansion(benchmark::State& state) {
  auto& g = gpu();
  if (!g.renderer) {
    state.SkipWithError(g.why_not.c_str());
    return;
  }
  auto plane = std::make_shared<ui::IndexPlane>();
  plane->width = 1920;
  plane->height = 696;
  plane->data.resize(1920 * 696);
  for (std::size_t i = 0; i < plane->data.size(); ++i)
    plane->data[i] = static_cast<std::uint8_t>(i * 7 + i / 1920);
  auto image = std::make_shared<ui::IndexedImage>();
  image->plane = plane;
  image->palette.resize(256);
  std::uint32_t round = 0;
  for (auto _ : state) {
    // A palette change each time, so that every iteration expands.
    auto next = std::make_shared<ui::IndexedImage>(*image);
    for (std::size_t i = 0; i < 256; ++i)
      next->palette[i] = ui::Color32{static_cast<std::uint32_t>(i) * 0x01010101U + round};
    ++round;
    g.renderer->apply_texture_change({0, 1}, {next, std::nullopt, {}});
    g.renderer->run_pending_expansions();
    glFinish();
  }
}
BENCHMARK(BM_IndexExpansion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bench_render_frame
