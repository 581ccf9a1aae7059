// The scene preview on arbitrary sprite and footprint bytes over a fixed landscape: the input is cut
// into the walk sprite (as long as the 16-bit length it starts with says, cut to what is there) and
// the footprint image. A scene that builds walks a few steps each way and keeps its bounds: one
// batch entry, a picture as big as the terrain, a walker inside the 16.16 range of the terrain.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/spr.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"

namespace {

using namespace zk;

// Flat ground from row 400 across the whole 1920 × 696 landscape.
const std::vector<std::uint8_t>& landscape() {
  static const std::vector<std::uint8_t> bytes = [] {
    testkit::ImgSpec colours;
    colours.width = 1920;
    colours.height = 696;
    colours.has_palette = true;
    colours.palette = {150, 96, 48};
    colours.pixels.assign(1920u * 696u, 0);
    std::fill(colours.pixels.begin() + 1920 * 400, colours.pixels.end(), 1);
    testkit::ImgSpec plane;
    plane.eight_bits = false;
    plane.width = 1920;
    plane.height = 696;
    const std::size_t row = testkit::img_row_bytes_for(1920, false);
    plane.pixels.assign(row * 696, 0);
    std::fill(plane.pixels.begin() + static_cast<std::ptrdiff_t>(row * 400), plane.pixels.end(), 0xFF);
    testkit::LndSpec spec = testkit::full_size_lnd_spec();
    spec.images[0] = testkit::write_img(colours);
    spec.images[1] = testkit::write_img(plane);
    return testkit::write_lnd(spec);
  }();
  return bytes;
}

std::vector<std::uint8_t> footprint() {
  testkit::ImgSpec spec;
  spec.width = 22;
  spec.height = 26;
  spec.pixels.assign(22u * 26u, 0);
  for (int y = 10; y < 26; ++y)
    for (int x = 13; x < 22; ++x) spec.pixels[std::size_t(y) * 22 + std::size_t(x)] = 1;
  return testkit::write_img(spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const base::Bytes rest(data + 2, size - 2);
  const std::size_t first = std::min<std::size_t>(rest.size(), data[0] | (data[1] << 8));
  auto scene = scene_preview::build_walk_preview_scene(landscape(), rest.subspan(0, first),
                                                       rest.subspan(first), 100, 393);
  if (!scene) {
    require(!scene.error().message().empty());
    return 0;
  }
  for (const std::int32_t direction : {1, 1, 1, 1, -1, -1, 0, -1}) {
    auto step = terrain_source::walk_preview_step(*scene, terrain_source::PreviewWalkInput{direction},
                                                  scene_preview::preview_scene_services());
    require(step || !step.error().message().empty());
    require(scene->batch.size() <= 1);
    if (scene->walker) require(scene->walker->x >= 0 && (scene->walker->x >> 16) < 1920);
  }
  require(scene_preview::preview_scene_picture(*scene).size() == 1920u * 696u * 4);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<testkit::SprFrameImage> frames;
  for (std::uint16_t i = 0; i < 15; ++i) frames.push_back({0, 0, 6, 10, std::vector<std::uint8_t>(60, 1)});
  const auto walk = testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, 6, 10, formats::kSprFlagWrap, frames, 4));
  const std::vector<std::uint8_t> mask = footprint();
  const auto joined = [](const std::vector<std::uint8_t>& sprite, const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(sprite.size()),
                                       static_cast<std::uint8_t>(sprite.size() >> 8)};
    input.insert(input.end(), sprite.begin(), sprite.end());
    input.insert(input.end(), image.begin(), image.end());
    return input;
  };
  std::vector<std::uint8_t> broken = joined(walk, mask);
  broken[2 + walk.size() / 2] ^= 0xFF;
  return {joined(walk, mask), broken, joined(walk, {}), {0, 0}};
}
