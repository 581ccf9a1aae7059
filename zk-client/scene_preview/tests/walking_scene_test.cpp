// The walking scene with its fall: the airborne frames read, bounded and packed after the walk
// frames, drawn while the tumbet falls, with the budget sentences of their storage and the sprite
// named in every reading failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airborne_test_support.h"
#include "scene_preview_fixture.h"
#include "zk/formats/spr.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"

namespace zk::scene_preview {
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

struct WalkInputs {
  std::vector<std::uint8_t> landscape = test::flat_landscape(200);
  std::vector<std::uint8_t> walk = test::walk_sprite();
  std::vector<std::uint8_t> footprint = test::footprint_image();
};

const PreviewSceneAtlas& atlas_of(const terrain_source::PreviewScene& scene) {
  return dynamic_cast<const PreviewSceneAtlas&>(*scene.atlas);
}

TEST(WalkingScene, AirborneFramesFollowTheWalkFramesInOrder) {
  const WalkInputs in;
  const AirborneFiles files;
  auto scene = prepare_walking_scene(in.landscape, in.walk, in.footprint, files.files(), 100, 193);
  ASSERT_TRUE(scene.has_value()) << scene.error().message();
  const PreviewSceneAtlas& atlas = atlas_of(*scene);
  ASSERT_EQ(atlas.atlas.frames.size(), 18u);
  EXPECT_EQ(atlas.walk_frames, 15u);
  EXPECT_EQ(atlas.airborne_frames, 3u);
  // Sprite 46 at walk count + 0, 31 at + 1, 34 at + 2.
  EXPECT_EQ(atlas.atlas.frames[15].width, 5);
  EXPECT_EQ(atlas.atlas.frames[16].width, 7);
  EXPECT_EQ(atlas.atlas.frames[17].width, 9);
  EXPECT_EQ(atlas.atlas.frames[17].height, 3);
  EXPECT_EQ(atlas.atlas.frames[16].geometry.hotspot_x, 3);
  // The walker stands ready at its pose, drawn with its first walk frame.
  ASSERT_TRUE(scene->walker.has_value());
  ASSERT_EQ(scene->batch.size(), 1u);
  EXPECT_EQ(test::batch_frame(*scene), 0u);
  EXPECT_FALSE(scene->airborne.has_value());
}

TEST(WalkingScene, FallingTumbetShowsItsAirborneFrameAndAPlacementEndsTheFall) {
  const WalkInputs in;
  const AirborneFiles files;
  terrain_source::PreviewScene scene =
      *prepare_walking_scene(in.landscape, in.walk, in.footprint, files.files(), 100, 193);
  const auto standing = preview_scene_picture(scene);
  const std::uint32_t sprites[] = {46, 31, 34};
  for (std::uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(sprites[i]);
    scene.airborne = AirborneRecord{};
    scene.airborne->x = 300 << 16;
    scene.airborne->y = 50 << 16;
    scene.airborne_sprite = sprites[i];
    preview_scene_services().prepare_scene_batch(scene);
    EXPECT_EQ(test::batch_frame(scene), 15u + i);
    EXPECT_EQ(test::batch_y(scene), 50 << 16);
    const auto falling = preview_scene_picture(scene);
    EXPECT_NE(falling, standing);
    // The tumbet left its pose: the picture there is the landscape's.
    const std::size_t at = (std::size_t{190} * test::kWidth + 100) * 4;
    EXPECT_TRUE(std::equal(falling.begin() + static_cast<std::ptrdiff_t>(at),
                           falling.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           scene.landscape_rgba.begin() + static_cast<std::ptrdiff_t>(at)));
  }
  ASSERT_TRUE(place_preview_tumbet(scene, 100, 193).has_value());
  EXPECT_FALSE(scene.airborne.has_value());
  EXPECT_FALSE(scene.airborne_contact.has_value());
  EXPECT_EQ(scene.stepping_state, 0u);
  EXPECT_EQ(preview_scene_picture(scene), standing);
}

TEST(WalkingScene, FailuresComeBackWithoutAScene) {
  const WalkInputs in;
  const AirborneFiles files;
  // A walk sprite of sixteen frames, which would leave no room for the airborne frames, is refused
  // by the walking frames' own rule.
  const auto sixteen = test::figure_sprite(16, formats::kSprFlagWrap);
  auto crowded = prepare_walking_scene(in.landscape, sixteen, in.footprint, files.files(), 100, 193);
  ASSERT_FALSE(crowded.has_value());
  EXPECT_EQ(scene_preview_error_text(crowded.error()),
            "The sprite does not use the supported flat-walking frame profile.");
  const std::vector<std::uint8_t> garbage = {1, 2, 3};
  auto landscape = prepare_walking_scene(garbage, in.walk, in.footprint, files.files(), 100, 193);
  ASSERT_FALSE(landscape.has_value());
  EXPECT_EQ(
      scene_preview_error_text(landscape.error()),
      scene_preview_error_text(build_walk_preview_scene(garbage, in.walk, in.footprint, 100, 193).error()));
  // The airborne frames are read first: a broken one is refused before the landscape is read.
  AirborneFiles broken;
  broken.b = garbage;
  auto result = prepare_walking_scene(garbage, in.walk, in.footprint, broken.files(), 100, 193);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(scene_preview_error_text(result.error()).rfind("Could not prepare sprite 0x1f: ", 0), 0u);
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
}  // namespace zk::scene_preview
