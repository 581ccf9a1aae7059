// Composing the ordinary scene once per frame at the highest detail level: a 1920 x 1080 view of a
// wide world (200 scene details), 32 clouds, 96 environment objects, six water strips over a
// theme made by our writers, with every colour resolved through a presentation palette. The second
// figure adds the plain environment layers with a fade that changes every frame, so that every
// used frame is reshaded each time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../zk-client/hotseat_match/runtime/presentation/tests/atlas_test_support.h"
#include "zk/formats/palette_registry.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/plain_layers.h"
#include "zk/presentation/scene_composition.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/resources/scene_resources.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace bench_scene_compose {
namespace {

using namespace zk;

// Takes the bytes by value, so a temporary is moved in while a named vector such as the backdrop
// is copied and stays usable.
std::shared_ptr<const std::vector<std::uint8_t>> compose_shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Passes the frame number to each sample frame as its last argument. The colour count is narrowed
// to eight bits for the samples but not for the writer, so it must stay at or below 255.
std::vector<std::uint8_t> compose_plain(std::uint16_t colours, std::uint16_t width, std::uint16_t height,
                                        std::uint16_t frames) {
  std::vector<testkit::SprFrameImage> images;
  for (std::uint16_t i = 0; i < frames; ++i)
    images.push_back(testkit::sample_spr_frame(width, height, static_cast<std::uint8_t>(colours), i));
  return testkit::write_plain_theme_spr(colours, width, height, 0, images);
}

// Owns everything a composed frame reads. compose_match stores a pointer to scene, so this object
// must outlive the match inputs and stay in place, which the unique_ptr from compose_bench
// ensures.
struct ComposeBench {
  std::expected<resources::SceneResources, base::TextError> scene;
  presentation::ThemeArtwork artwork;
  std::vector<presentation::MovingTextSlot> objects;
};

// Writes the artwork, registers its colours in palette groups, assembles the scene resources from
// the same bytes and only then builds the theme artwork from them.
std::unique_ptr<ComposeBench> compose_bench() {
  testkit::ImgSpec gradient;
  gradient.name = "gradient";
  gradient.width = 8;
  gradient.height = 256;
  gradient.has_palette = true;
  for (std::uint8_t k = 0; k < 20; ++k) gradient.palette.insert(gradient.palette.end(), {k, 90, 200});
  // Spreads the 20 palette colours over 256 rows as indices 1 to 20: row 12 gives 1 + 240 / 256 =
  // 1, row 13 gives 1 + 260 / 256 = 2, and row 255 gives 20.
  for (std::size_t row = 0; row < gradient.height; ++row)
    gradient.pixels.insert(gradient.pixels.end(), 8, static_cast<std::uint8_t>(1 + row * 20 / 256));
  const std::vector<std::uint8_t> backdrop = compose_plain(60, 640, 160, 1);
  const std::vector<std::uint8_t> water = compose_plain(24, 256, 32, 16);
  std::vector<testkit::SprFrameImage> debris_frames;
  for (std::uint32_t i = 0; i < 16; ++i) debris_frames.push_back(testkit::sample_spr_frame(16, 16, 20, i));
  const std::vector<std::uint8_t> debris = testkit::write_spr(testkit::packed_spr_spec(
      formats::SprProfile::Packed80, 16, 16, formats::kSprFlagPingPong, debris_frames, 8));

  // Every colour source has to be registered before the groups are moved into the colour table
  // below. The gradient and backdrop share group 2, the water and fill group 1, and the debris and
  // black group 0.
  presentation::PaletteGroups groups = presentation::new_palette_groups();
  (void)presentation::register_img_palette(groups[2], gradient.palette);
  (void)presentation::register_scene_sprite_palette(groups[2], backdrop, presentation::kPlainThemeSpriteFlag);
  (void)presentation::register_scene_sprite_palette(groups[1], water, presentation::kPlainThemeSpriteFlag);
  (void)presentation::register_scene_sprite_palette(groups[0], debris, 0);
  const std::vector<std::uint8_t> fill = {5, 60, 120};
  const std::vector<std::uint8_t> black = {0, 0, 0};
  (void)presentation::register_img_palette(groups[1], fill);
  (void)presentation::register_img_palette(groups[0], black);
  auto palette = std::make_shared<presentation::PresentationPalette>(
      presentation::build_presentation_colour_table(std::move(groups)));
  // Set while the palette is still mutable here; the scene receives it as a pointer to a const
  // ResourcePart.
  palette->registrations = {{2, 3}, {6, 1}, {1, 2}};

  resources::SceneResources scene;
  scene.theme_palette = std::shared_ptr<const resources::ResourcePart>(palette);
  scene.gradient_image = compose_shared(testkit::write_img(gradient));
  scene.backdrop_sprite = compose_shared(backdrop);
  scene.water_layer_sprite = compose_shared(water);
  scene.debris_sprite = compose_shared(debris);
  scene.debris_profile = 0;
  // Repeats the gradient image's 20 palette colours, and scene.fill repeats the fill registered
  // above. Keep each pair equal so that the colours the scene names are ones the table was given.
  for (std::uint8_t k = 0; k < 20; ++k) scene.gradient.push_back(resources::SceneRgb{k, 90, 200});
  scene.fill = resources::SceneRgb{5, 60, 120};

  auto bench = std::make_unique<ComposeBench>();
  // Moved to its final place first, because the artwork is built from bench->scene and the match
  // inputs point at it too.
  bench->scene = std::move(scene);
  presentation::ThemeMatchFacts facts;
  // 16.16 fixed point, so the world starts 320 pixels left of zero. compose_match repeats this
  // value and the water level; the artwork and the match must describe the same world.
  facts.left_fixed = -320 * 0x10000;  // a wide world: 200 scene details
  facts.water_level = 600;
  facts.visual_detail = {1, 5};
  const presentation::test::PreviewRendererDouble renderer;
  bench->artwork = presentation::build_theme_artwork(bench->scene, facts, renderer);
  bench->objects.resize(presentation::kMovingTextSlots);
  // Objects stand 20 pixels apart at height 640, in 16.16 fixed point, so slot 95 is at x = 1900,
  // just inside the 1920-pixel view. Identities start at 1, which keeps them distinct and nonzero.
  for (std::size_t i = 0; i < bench->objects.size(); ++i) {
    presentation::MovingTextSlot& object = bench->objects[i];
    object.state = 0;
    object.identity = i + 1;
    object.position = {static_cast<std::int32_t>(i * 20) << 16, 640 << 16};
    object.sprite = 666;
  }
  return bench;
}

// Describes the match to the composer. It holds the address of bench.scene, so the result is valid
// only while bench lives.
presentation::SceneMatchInputs compose_match(const ComposeBench& bench) {
  presentation::SceneMatchInputs match;
  match.scene = &bench.scene;
  match.left_fixed = -320 * 0x10000;
  match.sky_top = -1200 * 0x10000;
  match.water_level = 600;
  match.objects = bench.objects;
  match.terrain = {696, 1, 0};
  return match;
}

// Moves the camera one pixel right per frame and jumps back after 200: frame 199 is centred on x =
// 1159, frame 200 on 960 again. The phase wraps at 16 bits, so frame 198 gives 65538, stored as 2.
presentation::SceneViewInputs compose_view(std::int64_t frame) {
  presentation::SceneViewInputs view;
  view.rect = {{0, 0}, {1920, 1080}};
  view.scale = 1.0F;
  view.centre = {960.0 + static_cast<double>(frame % 200), 348.0};
  view.phase = static_cast<std::uint16_t>(frame * 331);
  return view;
}

// Composes frame 0 once outside the timing, because the timed loops do not check the composed
// result. Both an error and a scene that was not shown skip the benchmark, and the caller must
// then return without entering its loop.
bool compose_ready(benchmark::State& state, ComposeBench& bench) {
  const auto composed =
      presentation::compose_ordinary_scene(bench.artwork, compose_match(bench), compose_view(0));
  if (!composed || !*composed) {
    state.SkipWithError(composed ? "the scene was not shown" : composed.error().message().c_str());
    return false;
  }
  return true;
}

void BM_ComposeOrdinaryScene(benchmark::State& state) {
  const std::unique_ptr<ComposeBench> bench = compose_bench();
  if (!compose_ready(state, *bench)) return;
  // Built once, since only the view changes from frame to frame; compose_view stays inside the
  // timed loop.
  const presentation::SceneMatchInputs match = compose_match(*bench);
  std::int64_t frame = 0;
  for (auto _ : state) {
    auto composed = presentation::compose_ordinary_scene(bench->artwork, match, compose_view(frame++));
    benchmark::DoNotOptimize(composed);
  }
  state.counters["records"] = static_cast<double>(bench->artwork.scene.records.size());
}
BENCHMARK(BM_ComposeOrdinaryScene)->Unit(benchmark::kMicrosecond);

// Adds the shading of the plain layers to the same composition. Both steps work on bench->artwork,
// and composing comes first so that shading follows the current frame's scene.
void BM_ComposeAndShadeScene(benchmark::State& state) {
  const std::unique_ptr<ComposeBench> bench = compose_bench();
  if (!compose_ready(state, *bench)) return;
  const presentation::SceneMatchInputs match = compose_match(*bench);
  std::int64_t frame = 0;
  for (auto _ : state) {
    auto composed = presentation::compose_ordinary_scene(bench->artwork, match, compose_view(frame));
    // The first fade value steps through 0 to 65535 and differs between neighbouring frames, so a
    // shading result from the previous frame cannot serve again.
    const presentation::FadePair fade{static_cast<std::int32_t>(frame % 0x10000), 0};
    auto shaded = presentation::prepare_plain_environment_layers(bench->artwork, fade);
    if (!shaded) {
      // SkipWithError does not leave the loop by itself, hence the explicit return.
      state.SkipWithError(shaded.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(composed);
    // Advanced only at the end, so that the view and the fade use the same frame number.
    ++frame;
  }
}
BENCHMARK(BM_ComposeAndShadeScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_scene_compose
