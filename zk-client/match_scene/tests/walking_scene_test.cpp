// The walking scene: the airborne frames read, bounded and packed after the walk frames, with the
// budget sentences of their storage and the sprite named in every reading failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_scene_test_support.h"
#include "zk/formats/spr.h"
#include "zk/match_scene/match_scene.h"

namespace zk::match_scene {
namespace {

using test::FrameServicesDouble;
using test::one_frame_sprite;

struct AirborneFiles {
  std::vector<std::uint8_t> a = one_frame_sprite(5, 6);
  std::vector<std::uint8_t> b = one_frame_sprite(7, 4);
  std::vector<std::uint8_t> c = one_frame_sprite(9, 3);
  [[nodiscard]] AirborneSpriteFiles files() const { return {base::Bytes(a), base::Bytes(b), base::Bytes(c)}; }
};

// A one-frame sprite of exactly `bytes` bytes whose frame record declares width x height pixels;
// the frame's pixels are never read by the bounds.
std::vector<std::uint8_t> sprite_of_size(std::size_t bytes, std::int16_t width, std::int16_t height) {
  testkit::SprSpec spec = testkit::spr_spec_for_profile(formats::SprProfile::Packed80);
  spec.width = static_cast<std::uint16_t>(width);
  spec.height = static_cast<std::uint16_t>(height);
  spec.groups = {{0, 0, 1}};
  spec.frames = {{0, 0, 0, width, height}};
  spec.blob = {0};
  const std::size_t base = testkit::write_spr(spec).size();
  spec.blob.resize(bytes - base + 1, 0);
  return testkit::write_spr(spec);
}

TEST(WalkingScene, AirborneFramesFollowTheWalkFramesInOrder) {
  FrameServicesDouble frames;
  test::TerrainPlane plane(64, 48);
  plane.fill(0, 40, 64, 48);
  test::WalkPreviewBuilderDouble builder(frames, plane);
  const AirborneFiles files;
  auto scene = prepare_walking_scene({}, files.files(), 20, 39, builder, frames);
  ASSERT_TRUE(scene.has_value()) << scene.error().message();
  ASSERT_EQ(scene->atlas.frames.size(), 18u);
  EXPECT_EQ(scene->walker->walk_frame_count, 15u);
  // Sprite 46 at walk count + 0, 31 at + 1, 34 at + 2.
  EXPECT_EQ(scene->atlas.frames[15].width, 5);
  EXPECT_EQ(scene->atlas.frames[16].width, 7);
  EXPECT_EQ(scene->atlas.frames[17].width, 9);
  EXPECT_EQ(scene->atlas.frames[16].geometry.hotspot_x, 3);
  ASSERT_EQ(scene->airborne_frames.size(), 3u);
  EXPECT_EQ(scene->airborne_frames[2].height, 3);
  // The batch was prepared on the new atlas: the walker stands drawn at its pose.
  ASSERT_EQ(scene->batch.draw_records.size(), 1u);
  EXPECT_EQ(scene->batch.draw_records[0].frame, 0u);
  EXPECT_NE(scene->composed_image, scene->base_image);
}

TEST(WalkingScene, WalkingTumbetOnATerrainImage) {
  FrameServicesDouble frames;
  test::TerrainPlane plane(64, 48);
  plane.fill(0, 40, 64, 48);
  test::WalkPreviewBuilderDouble builder(frames, plane);
  const AirborneFiles files;
  MatchScene scene = *prepare_walking_scene({}, files.files(), 20, 33, builder, frames);
  scene_batch::SceneWalker& walker = *scene.walker;
  walker.mode = sim::MovementMode::kWalking;
  // Fifteen walking steps to the right, one pixel each, each phase selecting the next frame. The
  // walker faces right, so its 3 x 4 frame (anchor 1, 3) is drawn mirrored from x - 2.
  for (std::uint32_t k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    walker.positions[0].phase = static_cast<std::uint16_t>((k * 65536 + 14) / 15);
    walker.positions[0].y = 33 << 16;
    walker.positions[1].x = static_cast<std::int32_t>((20 + k) << 16);
    scene_batch::prepare_scene_batch(scene);
    EXPECT_EQ(scene.batch.instances.at(0).frame, k);
    for (std::uint32_t y = 0; y < scene.height; ++y) {
      for (std::uint32_t x = 0; x < scene.width; ++x) {
        const std::size_t at = (std::size_t{y} * scene.width + x) * 4;
        const bool inside = x + 2 >= 20 + k && x < 20 + k + 1 && y >= 30 && y < 34;
        if (inside) {
          ASSERT_EQ(scene.composed_image[at], 100 + k) << x << ", " << y;
        } else {
          ASSERT_TRUE(std::equal(scene.composed_image.begin() + static_cast<std::ptrdiff_t>(at),
                                 scene.composed_image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 scene.base_image.begin() + static_cast<std::ptrdiff_t>(at)))
              << x << ", " << y;
        }
      }
    }
  }
}

TEST(WalkingScene, FailuresComeBackWithoutAScene) {
  FrameServicesDouble frames;
  test::TerrainPlane plane(32, 32);
  const AirborneFiles files;
  {
    test::WalkPreviewBuilderDouble builder(frames, plane);
    builder.walk_frames = 16;
    EXPECT_EQ(prepare_walking_scene({}, files.files(), 4, 4, builder, frames).error().message(),
              "Scene atlas needs between one and eighteen decoded frames.");
  }
  {
    test::WalkPreviewBuilderDouble builder(frames, plane);
    builder.fail = "Walking preview needs the supported flat-walk sprite and footprint metadata.";
    EXPECT_EQ(prepare_walking_scene({}, files.files(), 4, 4, builder, frames).error().message(),
              builder.fail);
  }
  {
    // The airborne frames are read first: a broken one stops before the walking scene is built.
    test::WalkPreviewBuilderDouble builder(frames, plane);
    AirborneFiles broken;
    broken.b = {1, 2, 3};
    auto result = prepare_walking_scene({}, broken.files(), 4, 4, builder, frames);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(builder.builds, 0);
  }
}

TEST(AirborneFrames, ReadingFailuresNameTheSprite) {
  FrameServicesDouble frames;
  const std::vector<std::uint8_t> garbage = {'S', 'P', 'R'};
  const std::string reader = formats::read_spr_envelope(base::Bytes(garbage)).error().message();
  struct Case {
    std::size_t index;
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  const Case cases[] = {
      {0, garbage, "Could not prepare sprite 0x2e: " + reader},
      {1, garbage, "Could not prepare sprite 0x1f: " + reader},
      {2, garbage, "Could not prepare sprite 0x22: " + reader},
      {1, sprite_of_size(400, 0, 4), "Could not prepare sprite 0x1f: the frame is empty (0 x 4)"},
      {2, sprite_of_size(400, 4097, 1),
       "Could not prepare sprite 0x22: the frame of 4097 x 1 pixels has a side over 4096 pixels"},
      {0, sprite_of_size(400, 2048, 1025),
       "Could not prepare sprite 0x2e: the frame has 2099200 pixels; the limit is 2097152"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AirborneFiles files;
    AirborneSpriteFiles bytes = files.files();
    bytes[c.index] = base::Bytes(c.bytes);
    auto decoded = decode_airborne_frames(bytes, frames);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().message(), c.text);
  }
  // A renderer failure names the sprite too.
  frames.fail_render = true;
  EXPECT_EQ(decode_airborne_frames(AirborneFiles{}.files(), frames).error().message(),
            "Could not prepare sprite 0x2e: render refused");
}

TEST(AirborneFrames, StorageBudgetCountsFilesAndDecodedPixels) {
  FrameServicesDouble frames;
  constexpr std::size_t kFourMiB = 4'194'304;
  // Three files of 4 MiB pass the file total; a first frame of 1,024 x 1,025 pixels then passes
  // the 16 MiB budget.
  const auto big = sprite_of_size(kFourMiB, 1024, 1025);
  const auto small = sprite_of_size(kFourMiB, 1, 1);
  ASSERT_EQ(big.size(), kFourMiB);
  ASSERT_EQ(small.size(), kFourMiB);
  auto over = decode_airborne_frames({base::Bytes(big), base::Bytes(small), base::Bytes(small)}, frames);
  EXPECT_EQ(over.error().message(),
            "Airborne resources and frames need 16781312 bytes; the limit is 16777216.");
  EXPECT_EQ(frames.renders, 0);  // nothing is rendered before the budget holds
  // Exactly 16 MiB after the first frame passes; the second frame's four bytes then exceed it.
  const auto exact = sprite_of_size(kFourMiB, 1024, 1024);
  auto second = decode_airborne_frames({base::Bytes(exact), base::Bytes(small), base::Bytes(small)}, frames);
  EXPECT_EQ(second.error().message(),
            "Airborne resources and frames need 16777220 bytes; the limit is 16777216.");
  // The files alone over the limit: a fifth of a file too many.
  const auto large = sprite_of_size(kFourMiB + 1, 1, 1);
  const std::vector<std::uint8_t> huge(6'000'000, 0);
  auto files = decode_airborne_frames({base::Bytes(huge), base::Bytes(huge), base::Bytes(huge)}, frames);
  EXPECT_EQ(files.error().message(),
            "Airborne resources and frames need 18000000 bytes; the limit is 16777216.");
  auto one_large =
      decode_airborne_frames({base::Bytes(large), base::Bytes(small), base::Bytes(small)}, frames);
  EXPECT_EQ(
      one_large.error().message().rfind("Could not prepare sprite 0x2e: the sprite has 4194305 bytes", 0),
      0u);
}

}  // namespace
}  // namespace zk::match_scene
