// Building a level theme's artwork once per match: the scene of the fixture game folder (loaded as
// match resources with the real palette prefix), and a large theme made by our writers whose every
// layer builds with palette identity: a 1,024-row gradient, a backdrop of four 1,024 x 256 frames,
// a water layer of sixteen 640 x 48 frames and 32 packed debris frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../zk-client/hotseat_match/runtime/presentation/tests/atlas_test_support.h"
#include "zk/formats/palette_registry.h"
#include "zk/frame_services/preview_frame_services.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/scene_resources.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace bench_theme_artwork {
namespace {

using namespace zk;

// The resources are loaded once, outside the loop, so only the artwork build is timed. Both the
// load and the scene inside it can fail, and each is checked before the scene is dereferenced.
void BM_BuildFixtureThemeArtwork(benchmark::State& state) {
  auto resources = presentation::test::load_atlas_fixture_resources();
  if (!resources || !resources->scene) {
    state.SkipWithError("the fixture resources failed");
    return;
  }
  const frame_services::PreviewFrameServices renderer;
  for (auto _ : state) {
    presentation::ThemeArtwork artwork =
        presentation::build_theme_artwork(*resources->scene, presentation::ThemeMatchFacts{}, renderer);
    benchmark::DoNotOptimize(artwork.scene_detail.data());
  }
}
BENCHMARK(BM_BuildFixtureThemeArtwork)->Unit(benchmark::kMillisecond);

// Takes the bytes by value: the const vectors of bench_large_theme are copied in, and the copy is
// then moved into the shared block.
std::shared_ptr<const std::vector<std::uint8_t>> bench_shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Makes each frame from its index i and writes them all as one plain sprite. The colour count is
// narrowed to a byte for the sample frames but not for the writer, so it must stay at 255 or below
// for the two to agree.
std::vector<std::uint8_t> bench_plain(std::uint16_t colours, std::uint16_t width, std::uint16_t height,
                                      std::uint16_t frames) {
  std::vector<testkit::SprFrameImage> images;
  for (std::uint16_t i = 0; i < frames; ++i) {
    testkit::SprFrameImage image =
        testkit::sample_spr_frame(width, height, static_cast<std::uint8_t>(colours), i);
    images.push_back(std::move(image));
  }
  return testkit::write_plain_theme_spr(colours, width, height, 0, images);
}

// The palette member and scene.theme_palette own the same object; the first keeps its concrete
// type, the second sees it as a ResourcePart.
struct BenchTheme {
  resources::SceneResources scene;
  std::shared_ptr<const presentation::PresentationPalette> palette;
};

// Works in a fixed order: the layer files are written, their palettes are registered in the
// groups, the colour table is built from the groups, and the same bytes then go into the scene. A
// layer changed here must be registered and stored from the same bytes, or its palette will not
// match the table.
BenchTheme bench_large_theme() {
  BenchTheme theme;
  testkit::ImgSpec gradient;
  gradient.name = "gradient";
  gradient.width = 8;
  gradient.height = 1024;
  gradient.has_palette = true;
  for (std::uint8_t k = 0; k < 40; ++k) gradient.palette.insert(gradient.palette.end(), {k, 90, 200});
  // Spreads the rows over indices 1 to 40, as many as the palette has entries: rows 0 to 25 give
  // 1, row 26 gives 1 + 1040 / 1024 = 2, and row 1023 gives 40. Index 0 is not used.
  for (std::size_t row = 0; row < gradient.height; ++row)
    gradient.pixels.insert(gradient.pixels.end(), 8, static_cast<std::uint8_t>(1 + row * 40 / 1024));
  const std::vector<std::uint8_t> gradient_bytes = testkit::write_img(gradient);
  const std::vector<std::uint8_t> backdrop = bench_plain(60, 1024, 256, 4);
  const std::vector<std::uint8_t> water = bench_plain(24, 640, 48, 16);
  std::vector<testkit::SprFrameImage> debris_frames;
  for (std::uint32_t i = 0; i < 32; ++i) debris_frames.push_back(testkit::sample_spr_frame(16, 16, 20, i));
  const std::vector<std::uint8_t> debris = testkit::write_spr(testkit::packed_spr_spec(
      formats::SprProfile::Packed80, 16, 16, formats::kSprFlagPingPong, debris_frames, 8));

  // All registrations must come before the groups are moved into the colour table below. The two
  // plain sprites pass kPlainThemeSpriteFlag, while the packed debris passes 0.
  presentation::PaletteGroups groups = presentation::new_palette_groups();
  (void)presentation::register_img_palette(groups[2], gradient.palette);
  (void)presentation::register_scene_sprite_palette(groups[2], backdrop, presentation::kPlainThemeSpriteFlag);
  (void)presentation::register_scene_sprite_palette(groups[1], water, presentation::kPlainThemeSpriteFlag);
  (void)presentation::register_scene_sprite_palette(groups[0], debris, 0);
  auto palette = std::make_shared<presentation::PresentationPalette>(
      presentation::build_presentation_colour_table(std::move(groups)));
  // Set while the palette is still reachable through a non-const pointer; theme.palette and the
  // scene get it as const.
  palette->registrations = {{2, 3}, {6, 1}, {1, 2}};
  theme.palette = palette;

  theme.scene.theme_palette = std::shared_ptr<const resources::ResourcePart>(palette);
  theme.scene.gradient_image = bench_shared(gradient_bytes);
  theme.scene.backdrop_sprite = bench_shared(backdrop);
  theme.scene.water_layer_sprite = bench_shared(water);
  theme.scene.debris_sprite = bench_shared(debris);
  theme.scene.debris_profile = 0;
  return theme;
}

void BM_BuildLargeThemeArtwork(benchmark::State& state) {
  const BenchTheme theme = bench_large_theme();
  const std::expected<resources::SceneResources, base::TextError> scene = theme.scene;
  const frame_services::PreviewFrameServices renderer;
  {
    // Every layer must build, so that the figure covers the whole work.
    const presentation::ThemeArtwork check =
        presentation::build_theme_artwork(scene, presentation::ThemeMatchFacts{}, renderer);
    // A layer that built gives a null pointer and a failed one gives the address of its error,
    // which stays valid because check outlives the loop. The first failure in the listed order is
    // reported: if debris and water both fail, the message is that of debris.
    for (const base::TextError* error :
         {check.gradient ? nullptr : &check.gradient.error(), check.debris ? nullptr : &check.debris.error(),
          check.backdrop ? nullptr : &check.backdrop.error(),
          check.water_layer ? nullptr : &check.water_layer.error()}) {
      if (error != nullptr) {
        state.SkipWithError(error->message().c_str());
        return;
      }
    }
  }
  for (auto _ : state) {
    // The artwork is destroyed at the end of each pass, so the time includes freeing it as well as
    // building it.
    presentation::ThemeArtwork artwork =
        presentation::build_theme_artwork(scene, presentation::ThemeMatchFacts{}, renderer);
    benchmark::DoNotOptimize(artwork.scene_detail.data());
  }
}
BENCHMARK(BM_BuildLargeThemeArtwork)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_theme_artwork
