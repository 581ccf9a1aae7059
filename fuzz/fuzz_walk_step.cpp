// The walking preview's step under arbitrary control values, contact masks and up to 257 holders on
// a landscape the input shapes. The input starts with the holder count (9 bits), the walker's
// contact mask (4 bytes) and 64 ground heights (one a 4-pixel column); then 6 bytes per holder
// (x, y, category, active) and one control byte per step. Every step either succeeds or leaves the
// walker as it was with a sentence, and the airborne terrain check either refuses with a sentence,
// leaving its flag, or answers.
#include <algorithm>
#include <array>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/spr.h"
#include "zk/scene_preview/walk_step.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace {

using namespace zk;

constexpr std::uint16_t kGroundWidth = 256;
constexpr std::uint16_t kGroundHeight = 128;
constexpr std::size_t kHeader = 2 + 4 + 64;
constexpr std::size_t kHolderBytes = 6;

const walk_preview::WalkPreviewState& rest_state() {
  static const walk_preview::WalkPreviewState state = [] {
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
    auto prepared =
        walk_preview::prepare_walking_frames(walk, testkit::write_img(footprint), 128 << 16, 40 << 16);
    require(prepared.has_value());
    return std::move(*prepared);
  }();
  return state;
}

sim::WalkerPhaseMasks banks_of(const walk_preview::WalkPreviewState& state) {
  sim::WalkerPhaseMasks banks;
  std::copy(state.footprint_banks.begin(), state.footprint_banks.end(), banks.data.begin());
  banks.geometry = state.bank_views;
  return banks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] | ((data[1] & 1u) << 8), 257);
  const std::uint32_t mask = data[2] | (data[3] << 8) | (data[4] << 16) | (std::uint32_t{data[5]} << 24);

  const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(kGroundWidth, kGroundHeight);
  std::vector<std::uint8_t> ground(layout.valid_len, 0);
  for (int x = 0; x < kGroundWidth; ++x) {
    const int top = data[6 + x / 4] % kGroundHeight;
    for (int y = top; y < kGroundHeight; ++y)
      ground[std::size_t(y) * layout.stride + std::size_t(x) / 8] |= std::uint8_t(1u << (x % 8));
  }
  const sim::FootprintView plane{
      sim::BitPlane{ground.data(), ground.size(), layout.clip_x0, layout.clip_y0, layout.clip_x1,
                    layout.clip_y1, layout.stride, layout.valid_len},
      layout.width, layout.height, 0};

  std::size_t at = kHeader;
  std::vector<scene_preview::WalkContactHolder> holders;
  holders.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    scene_preview::WalkContactHolder holder{0, 0, sim::BodyMask::of(plane),
                                            scene_preview::kTerrainContactCategory, 1};
    if (i > 0 && at + kHolderBytes <= size) {
      holder.x = static_cast<std::int16_t>(data[at] | (data[at + 1] << 8)) * 65536;
      holder.y = static_cast<std::int16_t>(data[at + 2] | (data[at + 3] << 8)) * 65536;
      holder.category = data[at + 4];
      holder.active = data[at + 5] & 1u;
      at += kHolderBytes;
    }
    holders.push_back(holder);
  }

  walk_preview::WalkPreviewState state = rest_state();
  const sim::WalkerPhaseMasks banks = banks_of(state);
  for (int steps = 0; steps < 64 && at < size; ++steps, ++at) {
    const std::uint8_t control = data[at];
    const scene_preview::WalkControl value{(control & 4u) != 0 ? 36u : scene_preview::kFlatWalkResource,
                                           static_cast<std::uint8_t>(control & 1u),
                                           static_cast<std::uint8_t>((control >> 1) & 1u)};
    const walk_preview::WalkerState before = state.walker;
    auto stepped = scene_preview::step_walk_preview(state, value, mask, holders);
    if (!stepped) {
      require(state.walker == before);
      require(!stepped.error().message().empty());
    }
    bool touching = (control & 8u) != 0;
    const bool was = touching;
    const scene_preview::AirborneContactWalker airborne{
        state.walker.x, state.walker.y, (control & 16u) != 0 ? mask : scene_preview::kWalkerContactMask,
        (control & 32u) != 0 ? 2u : 1u};
    auto checked = scene_preview::check_airborne_terrain_contact(banks, plane, touching, airborne);
    if (!checked) {
      require(touching == was);
      require(!scene_preview::preview_terrain_contact_error_text(checked.error()).empty());
    }
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  // One holder (the ground at row 50), the walker's own mask, and a walk right, left and idle.
  std::vector<std::uint8_t> walk(kHeader, 50);
  walk[0] = 1;
  walk[1] = 0;
  const std::uint32_t mask = scene_preview::kWalkerContactMask;
  for (int i = 0; i < 4; ++i) walk[2 + std::size_t(i)] = static_cast<std::uint8_t>(mask >> (8 * i));
  for (int i = 0; i < 40; ++i) walk.push_back(2);
  for (int i = 0; i < 10; ++i) walk.push_back(1);
  walk.push_back(3);
  walk.push_back(0);
  // A cliff: the ground stops at x = 160, so the walk right ends in the hand-off.
  std::vector<std::uint8_t> cliff = walk;
  for (std::size_t i = 40; i < 64; ++i) cliff[6 + i] = 127;
  // 256 holders beside one another, and 257 (refused).
  std::vector<std::uint8_t> crowd = walk;
  crowd.resize(kHeader);
  crowd[0] = 0;
  crowd[1] = 1;
  for (int i = 1; i < 256; ++i) {
    const std::array<std::uint8_t, kHolderBytes> holder = {static_cast<std::uint8_t>(i),      0, 80, 0,
                                                           static_cast<std::uint8_t>(i % 40), 1};
    crowd.insert(crowd.end(), holder.begin(), holder.end());
  }
  for (int i = 0; i < 20; ++i) crowd.push_back(static_cast<std::uint8_t>(i * 13));
  std::vector<std::uint8_t> refused = crowd;
  refused[0] = 1;
  return {walk, cliff, crowd, refused};
}
