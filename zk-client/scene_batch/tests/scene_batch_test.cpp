// The scene batch against hand-made scenes: which frame each scene state selects, how an instance is
// clipped and mirrored, and that the composed image is patched only where the tumbet was or is.
#include "zk/scene_batch/scene_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zk::scene_batch {
namespace {

struct TestFrame {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int32_t anchor_x = 0;
  std::int32_t anchor_y = 0;
  std::uint8_t alpha = 255;
};

// The colour of frame pixel (c, r) of frame f: distinct for every pixel, so a misplaced copy shows.
std::array<std::uint8_t, 4> frame_pixel(std::size_t f, std::uint32_t c, std::uint32_t r, std::uint8_t alpha) {
  return {static_cast<std::uint8_t>(10 + f), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r),
          alpha};
}

// Frames side by side in one row of the atlas, each with a one-pixel margin.
presentation::SceneAtlas test_atlas(const std::vector<TestFrame>& frames) {
  presentation::SceneAtlas atlas;
  std::uint32_t width = 1;
  std::uint32_t height = 0;
  for (const TestFrame& f : frames) {
    width += f.width + 1u;
    height = std::max<std::uint32_t>(height, f.height + 2u);
  }
  atlas.width = static_cast<std::uint16_t>(width);
  atlas.height = static_cast<std::uint16_t>(height);
  atlas.rgba.assign(std::size_t{width} * height * 4, 0);
  std::uint32_t x = 1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const TestFrame& f = frames[i];
    for (std::uint32_t r = 0; r < f.height; ++r) {
      for (std::uint32_t c = 0; c < f.width; ++c) {
        const auto px = frame_pixel(i, c, r, f.alpha);
        std::copy(px.begin(), px.end(), atlas.rgba.begin() + ((r + 1) * width + x + c) * 4);
      }
    }
    presentation::SceneAtlasPlacement at;
    at.x = static_cast<std::uint16_t>(x);
    at.y = 1;
    at.width = f.width;
    at.height = f.height;
    at.geometry.width = f.width;
    at.geometry.height = f.height;
    at.geometry.hotspot_x = f.anchor_x;
    at.geometry.hotspot_y = f.anchor_y;
    atlas.frames.push_back(at);
    x += f.width + 1u;
  }
  return atlas;
}

constexpr std::array<std::uint8_t, 4> kBase = {1, 2, 3, 4};

MatchScene test_scene(std::uint16_t width, std::uint16_t height, const std::vector<TestFrame>& frames) {
  MatchScene scene;
  scene.width = width;
  scene.height = height;
  scene.base_image.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < scene.base_image.size(); ++i) scene.base_image[i] = kBase[i % 4];
  scene.composed_image = scene.base_image;
  scene.atlas = test_atlas(frames);
  return scene;
}

std::array<std::uint8_t, 4> pixel_at(const MatchScene& scene, std::uint32_t x, std::uint32_t y) {
  std::array<std::uint8_t, 4> out{};
  std::copy_n(scene.composed_image.begin() + (std::size_t{y} * scene.width + x) * 4, 4, out.begin());
  return out;
}

// How many pixels of the composed image differ from the base image.
std::size_t drawn_pixels(const MatchScene& scene) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < scene.composed_image.size(); i += 4) {
    if (!std::equal(scene.composed_image.begin() + i, scene.composed_image.begin() + i + 4,
                    scene.base_image.begin() + i))
      ++n;
  }
  return n;
}

TEST(SceneBatch, PoseDrawsFrameZeroAtItsAnchor) {
  MatchScene scene = test_scene(20, 12, {{4, 3, 1, 2}});
  scene.pose_x = 5;
  scene.pose_y = 6;
  prepare_scene_batch(scene);
  ASSERT_EQ(scene.batch.draw_records.size(), 1u);
  const SceneDrawRecord& d = scene.batch.draw_records[0];
  EXPECT_EQ(d.left, 4u);
  EXPECT_EQ(d.top, 4u);
  EXPECT_EQ(d.right, 8u);
  EXPECT_EQ(d.bottom, 7u);
  EXPECT_FLOAT_EQ(d.start_u, 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(d.end_u, 5.0f / 6.0f);
  EXPECT_FLOAT_EQ(d.start_v, 1.0f / 5.0f);
  EXPECT_FLOAT_EQ(d.end_v, 4.0f / 5.0f);
  EXPECT_EQ(pixel_at(scene, 4, 4), frame_pixel(0, 0, 0, 255));
  EXPECT_EQ(pixel_at(scene, 7, 6), frame_pixel(0, 3, 2, 255));
  EXPECT_EQ(drawn_pixels(scene), 12u);
  EXPECT_EQ(scene.batch.previous_extent, (SceneRect{4, 4, 4, 3}));
}

TEST(SceneBatch, ClipsOnEverySide) {
  struct Case {
    const char* name;
    std::uint16_t pose_x, pose_y;
    std::uint64_t left, top, right, bottom;
    std::int64_t source_column, source_row;
  };
  // A 4 x 3 frame anchored at its top-left corner in a 10 x 8 scene.
  const Case cases[] = {
      {"left", 0, 2, 0, 2, 4, 5, 0, 0},    {"past left", 65534, 2, 0, 2, 2, 5, 2, 0},
      {"top", 3, 65535, 3, 0, 7, 2, 0, 1}, {"right", 8, 2, 8, 2, 10, 5, 0, 0},
      {"bottom", 3, 6, 3, 6, 7, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatchScene scene = test_scene(10, 8, {{4, 3, 0, 0}});
    // Poses are unsigned; the two that stand left of or above the scene wrap into a 16.16
    // position that reads as negative.
    scene.pose_x = c.pose_x;
    scene.pose_y = c.pose_y;
    prepare_scene_batch(scene);
    ASSERT_EQ(scene.batch.draw_records.size(), 1u);
    const SceneDrawRecord& d = scene.batch.draw_records[0];
    EXPECT_EQ(d.left, c.left);
    EXPECT_EQ(d.top, c.top);
    EXPECT_EQ(d.right, c.right);
    EXPECT_EQ(d.bottom, c.bottom);
    EXPECT_EQ(d.source_column, c.source_column);
    EXPECT_EQ(d.source_row, c.source_row);
    EXPECT_EQ(pixel_at(scene, static_cast<std::uint32_t>(d.left), static_cast<std::uint32_t>(d.top)),
              frame_pixel(0, static_cast<std::uint32_t>(c.source_column),
                          static_cast<std::uint32_t>(c.source_row), 255));
    EXPECT_EQ(drawn_pixels(scene), (d.right - d.left) * (d.bottom - d.top));
  }
}

TEST(SceneBatch, FullyOutsideDrawsNothingAndRestoresThePreviousExtent) {
  MatchScene scene = test_scene(10, 8, {{4, 3, 0, 0}});
  scene.pose_x = 2;
  scene.pose_y = 2;
  prepare_scene_batch(scene);
  ASSERT_EQ(drawn_pixels(scene), 12u);
  scene.pose_x = 40;
  prepare_scene_batch(scene);
  EXPECT_TRUE(scene.batch.draw_records.empty());
  EXPECT_FALSE(scene.batch.previous_extent.has_value());
  EXPECT_EQ(scene.composed_image, scene.base_image);
}

TEST(SceneBatch, MirroredFrameMirrorsTheUnmirroredPlacement) {
  // Frame 5 x 2 with anchor x 1: unmirrored it covers ix - 1 .. ix + 3, mirrored ix - 4 .. ix.
  MatchScene plain = test_scene(20, 6, {{5, 2, 1, 0}});
  plain.walker = SceneWalker{sim::MovementMode::kIdle, -1, {ScenePosition{10 << 16, 2 << 16, 0}, {}}, 1};
  MatchScene mirrored = plain;
  mirrored.walker->facing = 1;
  prepare_scene_batch(plain);
  prepare_scene_batch(mirrored);
  const SceneDrawRecord& p = plain.batch.draw_records.at(0);
  const SceneDrawRecord& m = mirrored.batch.draw_records.at(0);
  EXPECT_EQ(p.left, 9u);
  EXPECT_EQ(m.left, 6u);  // ix - W + ax
  EXPECT_EQ(m.right, 11u);
  EXPECT_TRUE(m.mirrored);
  EXPECT_GT(m.start_u, m.end_u);
  // Frame column c stands at ix - ax + c unmirrored and at ix + ax - 1 - c mirrored.
  for (std::uint32_t c = 0; c < 5; ++c) {
    EXPECT_EQ(pixel_at(plain, 9 + c, 2), frame_pixel(0, c, 0, 255));
    EXPECT_EQ(pixel_at(mirrored, 10 - c, 2), frame_pixel(0, c, 0, 255));
  }
}

TEST(SceneBatch, MirroredClipCountsFromTheRightEdge) {
  MatchScene scene = test_scene(8, 4, {{5, 1, 0, 0}});
  // Mirrored with anchor 0: left = ix - 5 = -2, so frame columns 4 and 3 are clipped away.
  scene.walker = SceneWalker{sim::MovementMode::kIdle, 1, {ScenePosition{3 << 16, 1 << 16, 0}, {}}, 1};
  prepare_scene_batch(scene);
  const SceneDrawRecord& d = scene.batch.draw_records.at(0);
  EXPECT_EQ(d.left, 0u);
  EXPECT_EQ(d.right, 3u);
  EXPECT_EQ(d.source_column, 2);
  EXPECT_FLOAT_EQ(d.start_u, (1.0f + 3.0f) / 7.0f);
  EXPECT_FLOAT_EQ(d.end_u, 1.0f / 7.0f);
  EXPECT_EQ(pixel_at(scene, 0, 1), frame_pixel(0, 2, 0, 255));
  EXPECT_EQ(pixel_at(scene, 2, 1), frame_pixel(0, 0, 0, 255));
}

TEST(SceneBatch, SameStateTwiceCopiesNothing) {
  MatchScene scene = test_scene(12, 8, {{3, 3, 1, 1}});
  scene.pose_x = 4;
  scene.pose_y = 4;
  prepare_scene_batch(scene);
  const std::vector<std::uint8_t> first = scene.composed_image;
  // Were anything copied from the base image again, this change would show in the composed one.
  std::fill(scene.base_image.begin(), scene.base_image.end(), 99);
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.composed_image, first);
}

TEST(SceneBatch, MovingRestoresOnlyTheUnionOfOldAndNewExtent) {
  MatchScene scene = test_scene(16, 8, {{3, 3, 0, 0}});
  scene.pose_x = 2;
  scene.pose_y = 2;
  prepare_scene_batch(scene);
  // A pixel far from both extents is never copied; mark it in the base to see that.
  scene.base_image[(7 * 16 + 15) * 4] = 77;
  scene.pose_x = 4;
  prepare_scene_batch(scene);
  EXPECT_EQ(pixel_at(scene, 15, 7)[0], kBase[0]);
  EXPECT_EQ(pixel_at(scene, 2, 2), kBase);  // the old place is the base again
  EXPECT_EQ(pixel_at(scene, 4, 2), frame_pixel(0, 0, 0, 255));
  EXPECT_EQ(scene.batch.previous_extent, (SceneRect{4, 2, 3, 3}));
}

TEST(SceneBatch, OnlyOpaqueAtlasPixelsAreDrawn) {
  MatchScene scene = test_scene(8, 8, {{2, 2, 0, 0, 254}});
  scene.pose_x = 1;
  scene.pose_y = 1;
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.draw_records.size(), 1u);
  EXPECT_EQ(scene.composed_image, scene.base_image);
}

TEST(SceneBatch, PhaseSweepsTheWalkFrames) {
  std::vector<TestFrame> frames(15, TestFrame{1, 1, 0, 0});
  MatchScene scene = test_scene(4, 4, frames);
  scene.walker = SceneWalker{sim::MovementMode::kIdle, -1, {ScenePosition{1 << 16, 1 << 16, 0xFFFF}, {}}, 15};
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.instances.at(0).frame, 14u);
  scene.walker->positions[0].phase = 0x1111;  // 4369 x 15 >> 16 = 0
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.instances.at(0).frame, 0u);
  scene.walker->positions[0].phase = 0x1112;
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.instances.at(0).frame, 1u);
}

TEST(SceneBatch, WalkingTakesItsXFromTheSecondRecord) {
  MatchScene scene = test_scene(20, 4, {{1, 1, 0, 0}});
  scene.walker = SceneWalker{
      sim::MovementMode::kWalking, -1, {ScenePosition{3 << 16, 2 << 16, 0}, ScenePosition{9 << 16, 0, 0}}, 1};
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.instances.at(0).x, 9 << 16);
  EXPECT_EQ(scene.batch.instances.at(0).y, 2 << 16);
  scene.walker->mode = sim::MovementMode::kIdle;
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.instances.at(0).x, 3 << 16);
}

TEST(SceneBatch, AirborneSpritesSelectTheFramesAfterTheWalkFrames) {
  MatchScene scene = test_scene(20, 20, std::vector<TestFrame>(5, TestFrame{2, 2, 0, 0}));
  scene.walker = SceneWalker{sim::MovementMode::kIdle, 1, {ScenePosition{1 << 16, 1 << 16, 0}, {}}, 2};
  scene.airborne.x = 7 << 16;
  scene.airborne.y = 8 << 16;
  scene.airborne_tag = AirborneTag::Airborne;
  const std::pair<std::uint32_t, std::uint64_t> cases[] = {{46, 2}, {31, 3}, {34, 4}};
  for (const auto& [sprite, frame] : cases) {
    scene.airborne_sprite = sprite;
    prepare_scene_batch(scene);
    const SceneInstance& in = scene.batch.instances.at(0);
    EXPECT_EQ(in.frame, frame);
    EXPECT_EQ(in.x, 7 << 16);
    EXPECT_EQ(in.y, 8 << 16);
    EXPECT_FALSE(in.mirrored);
  }
  // Any other sprite, or a grounded tag, shows the walker.
  scene.airborne_sprite = 331;
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.instances.at(0).x, 1 << 16);
  scene.airborne_sprite = 46;
  scene.airborne_tag = AirborneTag::Ground;
  prepare_scene_batch(scene);
  EXPECT_EQ(scene.batch.instances.at(0).frame, 0u);
}

TEST(SceneBatchDeath, BrokenInvariantsAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MatchScene scene = test_scene(4, 4, {{1, 1, 0, 0}});
  scene.composed_image.pop_back();
  EXPECT_DEATH(prepare_scene_batch(scene), "prepared scene extent and atlas slots");
  MatchScene airborne = test_scene(4, 4, {{1, 1, 0, 0}});
  airborne.airborne_tag = AirborneTag::Airborne;
  airborne.airborne_sprite = 34;
  EXPECT_DEATH(prepare_scene_batch(airborne), "prepared airborne frame");
}

}  // namespace
}  // namespace zk::scene_batch
