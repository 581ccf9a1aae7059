// The scene atlas against hand-made frames: the worked layout of three equal frames, the border that
// repeats each frame's edge, validation in input order, and the capacity limits at their edges.
#include "zk/scene_atlas/scene_atlas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zk::scene_atlas {
namespace {

using sprite_preview::DecodedFrame;

// A frame whose pixel (c, r) is (f, c, r, alpha), so that a misplaced copy shows.
DecodedFrame test_frame(std::uint16_t w, std::uint16_t h, std::uint8_t f = 1, std::uint8_t alpha = 255) {
  DecodedFrame frame;
  frame.width = w;
  frame.height = h;
  frame.descriptor.width = w;
  frame.descriptor.height = h;
  frame.descriptor.phase = f;
  frame.pixels.resize(std::size_t{w} * h * 4);
  for (std::size_t r = 0; r < h; ++r) {
    for (std::size_t c = 0; c < w; ++c) {
      std::uint8_t* p = frame.pixels.data() + (r * w + c) * 4;
      p[0] = f;
      p[1] = static_cast<std::uint8_t>(c);
      p[2] = static_cast<std::uint8_t>(r);
      p[3] = alpha;
    }
  }
  return frame;
}

std::vector<const DecodedFrame*> refs(const std::vector<DecodedFrame>& frames) {
  std::vector<const DecodedFrame*> out;
  for (const DecodedFrame& f : frames) out.push_back(&f);
  return out;
}

std::array<std::uint8_t, 4> at(const SceneAtlas& atlas, std::size_t x, std::size_t y) {
  const std::uint8_t* p = atlas.pixels.data() + (y * atlas.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(SceneAtlas, ThreeEqualFramesStackInTheNarrowestLayoutOfLeastArea) {
  const std::vector<DecodedFrame> frames = {test_frame(10, 10, 1), test_frame(10, 10, 2),
                                            test_frame(10, 10, 3)};
  auto atlas = build_scene_atlas(refs(frames));
  ASSERT_TRUE(atlas.has_value());
  EXPECT_EQ(atlas->width, 12);
  EXPECT_EQ(atlas->height, 36);
  ASSERT_EQ(atlas->slots.size(), 3u);
  EXPECT_EQ(atlas->slots[0], (AtlasSlot{1, 1, frames[0].descriptor}));
  EXPECT_EQ(atlas->slots[1], (AtlasSlot{1, 13, frames[1].descriptor}));
  EXPECT_EQ(atlas->slots[2], (AtlasSlot{1, 25, frames[2].descriptor}));
  EXPECT_EQ(atlas->pixels.size(), 12u * 36u * 4u);
  EXPECT_TRUE(atlas->auxiliary.empty());
  // Frame 2's pixel (4, 7) lands at slot + (4, 7); its border repeats its edge and corner pixels.
  using Px = std::array<std::uint8_t, 4>;
  EXPECT_EQ(at(*atlas, 1 + 4, 13 + 7), (Px{2, 4, 7, 255}));
  EXPECT_EQ(at(*atlas, 0, 13 + 7), (Px{2, 0, 7, 255}));
  EXPECT_EQ(at(*atlas, 11, 13 + 7), (Px{2, 9, 7, 255}));
  EXPECT_EQ(at(*atlas, 0, 12), (Px{2, 0, 0, 255}));
  EXPECT_EQ(at(*atlas, 11, 23), (Px{2, 9, 9, 255}));
}

TEST(SceneAtlas, OnePixelFrameFillsItsWholeCell) {
  const std::vector<DecodedFrame> frames = {test_frame(1, 1, 9)};
  auto atlas = build_scene_atlas(refs(frames));
  ASSERT_TRUE(atlas.has_value());
  EXPECT_EQ(atlas->width, 3);
  EXPECT_EQ(atlas->height, 3);
  EXPECT_EQ(atlas->slots[0].x, 1u);
  EXPECT_EQ(atlas->slots[0].y, 1u);
  for (std::size_t y = 0; y < 3; ++y)
    for (std::size_t x = 0; x < 3; ++x)
      EXPECT_EQ(at(*atlas, x, y), (std::array<std::uint8_t, 4>{9, 0, 0, 255}));
}

TEST(SceneAtlas, AtlasTakesTheExtentUsedNotTheCandidateWidth) {
  // Cells 6 x 4, 4 x 6 and 3 x 3. Width 6 stacks all three (6 x 13, area 78); width 8 puts the first
  // alone and the other two side by side, using only 7 columns (7 x 10, area 70), so it wins.
  const std::vector<DecodedFrame> frames = {test_frame(4, 2, 1), test_frame(2, 4, 2), test_frame(1, 1, 3)};
  auto atlas = build_scene_atlas(refs(frames));
  ASSERT_TRUE(atlas.has_value());
  EXPECT_EQ(atlas->width, 7);
  EXPECT_EQ(atlas->height, 10);
  EXPECT_EQ(atlas->slots[1], (AtlasSlot{1, 5, frames[1].descriptor}));
  EXPECT_EQ(atlas->slots[2], (AtlasSlot{5, 5, frames[2].descriptor}));
  // Right of the first cell and below the third nothing is drawn.
  using Px = std::array<std::uint8_t, 4>;
  EXPECT_EQ(at(*atlas, 6, 0), (Px{0, 0, 0, 0}));
  EXPECT_EQ(at(*atlas, 5, 8), (Px{0, 0, 0, 0}));
  EXPECT_EQ(at(*atlas, 5, 5), (Px{3, 0, 0, 255}));
}

TEST(SceneAtlas, FrameCountIsCheckedBeforeAnyFrame) {
  EXPECT_EQ(build_scene_atlas(std::vector<const DecodedFrame*>{}).error(), SceneAtlasError::FrameCount);
  // Nineteen frames that are all invalid still fail on their count.
  const std::vector<DecodedFrame> frames(19);
  EXPECT_EQ(build_scene_atlas(refs(frames)).error(), SceneAtlasError::FrameCount);
}

TEST(SceneAtlas, InvalidFrames) {
  DecodedFrame other_width = test_frame(3, 3);
  other_width.descriptor.width = 4;
  DecodedFrame short_buffer = test_frame(3, 3);
  short_buffer.pixels.pop_back();
  DecodedFrame half_alpha = test_frame(3, 3);
  half_alpha.pixels[4 * 4 + 3] = 128;
  DecodedFrame empty = test_frame(0, 3);
  for (const DecodedFrame* bad : {&other_width, &short_buffer, &half_alpha, &empty}) {
    const std::vector<const DecodedFrame*> list = {bad};
    EXPECT_EQ(build_scene_atlas(list).error(), SceneAtlasError::InvalidFrame);
  }
  const std::vector<DecodedFrame> fine = {test_frame(3, 3, 1, 255), test_frame(3, 3, 2, 0)};
  EXPECT_TRUE(build_scene_atlas(refs(fine)).has_value());
}

TEST(SceneAtlas, WidestFrameAtItsEdge) {
  const DecodedFrame widest = test_frame(8190, 1);
  auto atlas = build_scene_atlas(std::vector<const DecodedFrame*>{&widest});
  ASSERT_TRUE(atlas.has_value());
  EXPECT_EQ(atlas->width, 8192);
  EXPECT_EQ(atlas->height, 3);

  // One column more is refused for its size, but only after its pixels passed.
  DecodedFrame wider = test_frame(8191, 1);
  EXPECT_EQ(build_scene_atlas(std::vector<const DecodedFrame*>{&wider}).error(),
            SceneAtlasError::CapacityExceeded);
  wider.pixels[3] = 7;
  EXPECT_EQ(build_scene_atlas(std::vector<const DecodedFrame*>{&wider}).error(),
            SceneAtlasError::InvalidFrame);
}

TEST(SceneAtlas, LayoutsPastTheCapacity) {
  // A full-height cell beside which the wide frame fits only at the largest candidate width: at 8,187
  // it needs a second shelf below 8,192 rows; at 8,192 it fits but the atlas passes 32 MiB.
  const std::vector<DecodedFrame> tall_and_wide = {test_frame(1, 8190), test_frame(8185, 1)};
  EXPECT_EQ(build_scene_atlas(refs(tall_and_wide)).error(), SceneAtlasError::CapacityExceeded);
  // The same wide frame one column wider never fits beside it, and no shelf fits below it.
  const std::vector<DecodedFrame> stacked = {test_frame(1, 8190), test_frame(8190, 1)};
  EXPECT_EQ(build_scene_atlas(refs(stacked)).error(), SceneAtlasError::CapacityExceeded);
  // Without the tall frame the wide one alone is accepted.
  const std::vector<DecodedFrame> wide = {test_frame(8185, 1)};
  EXPECT_TRUE(build_scene_atlas(refs(wide)).has_value());
}

TEST(SceneAtlas, FixedSentences) {
  EXPECT_EQ(scene_atlas_error_text(SceneAtlasError::FrameCount),
            "Scene atlas needs between one and eighteen decoded frames.");
  EXPECT_EQ(scene_atlas_error_text(SceneAtlasError::InvalidFrame),
            "Scene atlas frame dimensions or RGBA bytes are invalid.");
  EXPECT_EQ(scene_atlas_error_text(SceneAtlasError::CapacityExceeded),
            "Scene atlas exceeds its bounded padded texture capacity.");
  EXPECT_EQ(scene_atlas_error_text(SceneAtlasError::ReserveFailed),
            "Could not reserve the retained scene atlas.");
}

}  // namespace
}  // namespace zk::scene_atlas
