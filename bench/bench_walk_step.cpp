// One walking preview step among 256 contact holders: the registry rebuilt from the holders, the
// baseline at the walker, the settling and the contact test. The goal is at most 20 µs a step.
#include <benchmark/benchmark.h>

#include <vector>

#include "zk/formats/spr.h"
#include "zk/scene_preview/walk_step.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace bench_walk_step {
namespace {

using namespace zk;

walk_preview::WalkPreviewState walker() {
  std::vector<testkit::SprFrameImage> frames;
  for (std::uint16_t i = 0; i < 15; ++i) frames.push_back({0, 0, 6, 10, std::vector<std::uint8_t>(60, 1)});
  const auto walk = testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, 6, 10, formats::kSprFlagWrap, frames, 4));
  testkit::ImgSpec footprint;
  footprint.width = 22;
  footprint.height = 26;
  footprint.pixels.assign(22u * 26u, 0);
  for (int y = 10; y < 26; ++y)
    for (int x = 13; x < 22; ++x) footprint.pixels[std::size_t(y) * 22 + std::size_t(x)] = 1;
  return *walk_preview::prepare_walking_frames(walk, testkit::write_img(footprint), 960 << 16, 393 << 16);
}

void BM_WalkStep256Holders(benchmark::State& state) {
  // The ground from row 400 under the walk, and 255 small bodies spread over the landscape in the
  // walker's categories, a few of them near it.
  const terrain::PlaneLayout ground_layout = *terrain::monochrome_plane_layout(1920, 696);
  std::vector<std::uint8_t> ground(ground_layout.valid_len, 0);
  for (std::size_t y = 400; y < 696; ++y)
    for (std::size_t b = 0; b < ground_layout.stride; ++b) ground[y * ground_layout.stride + b] = 0xFF;
  const terrain::PlaneLayout body_layout = *terrain::monochrome_plane_layout(16, 16);
  const std::vector<std::uint8_t> body(body_layout.valid_len, 0xFF);
  const auto view = [](const std::vector<std::uint8_t>& bytes, const terrain::PlaneLayout& l) {
    return sim::FootprintView{sim::BitPlane{bytes.data(), bytes.size(), l.clip_x0, l.clip_y0, l.clip_x1,
                                            l.clip_y1, l.stride, l.valid_len},
                              l.width, l.height, 0};
  };
  std::vector<scene_preview::WalkContactHolder> holders;
  holders.push_back(
      {0, 0, sim::BodyMask::of(view(ground, ground_layout)), scene_preview::kTerrainContactCategory, 1});
  constexpr std::array<std::uint8_t, 4> kCategories = {9, 13, 14, 21};
  for (std::uint32_t i = 1; i < 256; ++i) {
    const std::int32_t x = static_cast<std::int32_t>((i * 37) % 1900) << 16;
    const std::int32_t y = static_cast<std::int32_t>(300 + (i * 53) % 90) << 16;
    holders.push_back({x, y, sim::BodyMask::of(view(body, body_layout)), kCategories[i % 4], 1});
  }
  const walk_preview::WalkPreviewState start = walker();
  walk_preview::WalkPreviewState walking = start;
  std::uint32_t steps = 0;
  for (auto _ : state) {
    auto step = scene_preview::step_walk_preview(walking, {scene_preview::kFlatWalkResource, 0, 1},
                                                 scene_preview::kWalkerContactMask, holders);
    benchmark::DoNotOptimize(step);
    // Back to the start now and then, so that every step walks on the same ground.
    if (++steps == 64) {
      walking.walker = start.walker;
      steps = 0;
    }
  }
}
BENCHMARK(BM_WalkStep256Holders);

}  // namespace
}  // namespace bench_walk_step
