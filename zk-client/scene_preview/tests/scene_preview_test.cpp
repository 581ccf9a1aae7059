// The preview scene on the real services, over landscapes and sprites written by our own writers:
// the landscape in colours, the one-frame and the walking atlas, the batch and the picture, the
// bounds of the inputs, and the walking steps with their climbs, their blocks and the end of a walk.
#include "zk/scene_preview/scene_preview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scene_preview_fixture.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::scene_preview {
namespace {

using terrain_source::PreviewError;
using terrain_source::PreviewScene;
using terrain_source::PreviewWalkInput;

// One whole pixel in 16.16 fixed point: 100 * kPixel is 6553600, shifting right by 16 gives 100
// back, and kPixel / 2 is the half pixel of a first step.
constexpr std::int32_t kPixel = 65536;

// Pixels lie row by row, four bytes each and without padding, and the result points into the
// caller's vector. With a width of 1920, pixel (10, 400) starts at byte (400 × 1920 + 10) × 4 =
// 3072040. Both coordinates have to lie inside the picture.
const std::uint8_t* pixel(const std::vector<std::uint8_t>& rgba, int x, int y) {
  return rgba.data() + (std::size_t(y) * test::kWidth + std::size_t(x)) * 4;
}

// The first eight bytes of an entry hold the frame number, lowest byte first. Reading from byte 7
// down leaves byte 0 in the lowest place, so bytes 2, 1 followed by zeros give 1 × 256 + 2 = 258.
std::uint64_t entry_frame(const std::array<std::uint8_t, 40>& entry) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | entry[std::size_t(i)];
  return value;
}

// After the frame number come 32-bit words, lowest byte first: word 0 is bytes 8 to 11 and word 1
// bytes 12 to 15, where the tests find x and y. Bytes 00 00 2C 01 give 0x012C0000, which is pixel
// 300. In 40 bytes the word index can go up to 7.
std::int32_t entry_word(const std::array<std::uint8_t, 40>& entry, std::size_t word) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | entry[8 + 4 * word + std::size_t(i)];
  return static_cast<std::int32_t>(value);
}

// The check is EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in
// a function that returns a scene. For flat ground at row 400 the callers pass y 393, since the
// walker's reference point stands seven rows above the ground.
PreviewScene walking_scene(const std::vector<std::uint8_t>& landscape, std::uint16_t x, std::uint16_t y) {
  auto scene = build_walk_preview_scene(landscape, test::walk_sprite(), test::footprint_image(), x, y);
  EXPECT_TRUE(scene.has_value()) << scene.error().message();
  return std::move(*scene);
}

// Walks `steps` steps in `direction`; stops at the first failure and returns it.
std::expected<void, PreviewError> walk(PreviewScene& scene, int steps, std::int32_t direction) {
  for (int i = 0; i < steps; ++i) {
    auto step =
        terrain_source::walk_preview_step(scene, PreviewWalkInput{direction}, preview_scene_services());
    // A blocked step is no failure, and neither is the step that starts a fall. Callers that care
    // have to look at the walker or the pose state after a success.
    if (!step) return step;
  }
  return {};
}

TEST(SpritePoseScene, LandscapeInItsColoursWithTheSpriteAtThePose) {
  const auto scene = build_sprite_pose_scene(test::flat_landscape(400), test::figure_sprite(1, 0), 300, 399);
  ASSERT_TRUE(scene.has_value()) << scene.error().message();
  EXPECT_EQ(scene->description, "Supplied terrain with an explicit sprite preview pose.");
  EXPECT_FALSE(scene->walker.has_value());
  ASSERT_EQ(scene->landscape_rgba.size(), std::size_t{test::kWidth} * test::kHeight * 4);
  // Slot 0 is the empty sky; the grass edge and the soil below take the landscape's palette.
  EXPECT_EQ(std::vector<std::uint8_t>(pixel(scene->landscape_rgba, 10, 10),
                                      pixel(scene->landscape_rgba, 10, 10) + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(pixel(scene->landscape_rgba, 10, 400),
                                      pixel(scene->landscape_rgba, 10, 400) + 4),
            (std::vector<std::uint8_t>{60, 170, 70, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(pixel(scene->landscape_rgba, 10, 500),
                                      pixel(scene->landscape_rgba, 10, 500) + 4),
            (std::vector<std::uint8_t>{150, 96, 48, 255}));

  const auto* atlas = dynamic_cast<const PreviewSceneAtlas*>(scene->atlas.get());
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->atlas.frames.size(), 1u);
  EXPECT_EQ(atlas->walk_frames, 0u);
  ASSERT_EQ(scene->batch.size(), 1u);
  EXPECT_EQ(entry_frame(scene->batch[0]), 0u);
  EXPECT_EQ(entry_word(scene->batch[0], 0), 300 * kPixel);
  EXPECT_EQ(entry_word(scene->batch[0], 1), 399 * kPixel);

  // The picture differs from the landscape only around the pose.
  const std::vector<std::uint8_t> picture = preview_scene_picture(*scene);
  ASSERT_EQ(picture.size(), scene->landscape_rgba.size());
  std::size_t changed = 0;
  for (int y = 0; y < test::kHeight; ++y) {
    for (int x = 0; x < test::kWidth; ++x) {
      // A pixel counts as unchanged when all four channels agree, so a sprite pixel in the
      // landscape's own colour is not seen. The lower bound of 60 below leaves room for that, well
      // under the 10 × 16 = 160 pixels of the frame.
      if (std::equal(pixel(picture, x, y), pixel(picture, x, y) + 4, pixel(scene->landscape_rgba, x, y)))
        continue;
      ++changed;
      EXPECT_LE(std::abs(x - 300), 10);
      EXPECT_LE(std::abs(y - 399), 16);
    }
  }
  EXPECT_GT(changed, 60u);
}

TEST(SpritePoseScene, InputsAreBoundedBeforeTheyAreRead) {
  // One byte above 16 MiB is refused with its size before the landscape is parsed.
  const std::vector<std::uint8_t> too_large(16'777'217, 0);
  // The zero bytes are no landscape either, so a parse before the size test would give the
  // landscape sentence instead. The size in the message shows the order of the checks.
  auto refused = build_sprite_pose_scene(too_large, test::figure_sprite(1, 0), 0, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Scene resource has 16777217 bytes; the limit is 16777216.");
  refused = build_walk_preview_scene(test::flat_landscape(400), too_large, test::footprint_image(), 0, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Scene resource has 16777217 bytes; the limit is 16777216.");
  // A pose off the terrain is refused.
  refused = build_sprite_pose_scene(test::flat_landscape(400), test::figure_sprite(1, 0), 1920, 10);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Preview pose (1920, 10) lies outside the 1920 × 696 terrain.");
}

TEST(SuppliedTerrainOnRealServices, SpriteDataOfSixteenMebibytesPassesTheSizeTest) {
  const auto layout = *terrain::monochrome_plane_layout(64, 32);
  const auto terrain =
      *terrain_source::TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0), layout);
  const std::vector<std::uint8_t> image(64u * 32u, 1);
  const std::vector<std::uint8_t> palette = test::kLandscapePalette;
  const std::vector<std::uint8_t> figure = test::figure_sprite(1, 0);
  // Zero bytes are no usable sprite, so both sizes are refused. What differs is the kind: at
  // 16777216 bytes it is something other than SizeTooLarge, which shows that the limit itself
  // passes the size test.
  for (const auto& [size, refused_for_size] :
       {std::pair{std::size_t{16'777'216}, false}, std::pair{std::size_t{16'777'217}, true}}) {
    const std::vector<std::uint8_t> sprites(size, 0);
    const terrain_source::SuppliedPreviewTerrain supplied{terrain, {image, 64, 32}, sprites, {}, palette};
    auto scene = terrain_source::supplied_terrain_with_pose(supplied, 0, 0, preview_scene_services());
    ASSERT_FALSE(scene.has_value());
    EXPECT_EQ(scene.error().kind == PreviewError::Kind::SizeTooLarge, refused_for_size)
        << scene.error().message();
    if (refused_for_size) EXPECT_EQ(scene.error().size, size);
  }
  // A 1920 × 696 terrain with a 1920 × 695 landscape picture is refused with both sizes.
  const auto full_layout = *terrain::monochrome_plane_layout(1920, 696);
  const auto full = *terrain_source::TerrainSource::from_plane(
      std::vector<std::uint8_t>(full_layout.valid_len, 0), full_layout);
  // One row is missing: 1920 × 695 = 1334400 pixels against 1336320 in the terrain.
  const std::vector<std::uint8_t> short_pixels(1920u * 695u, 1);
  const terrain_source::SuppliedPreviewTerrain short_image{
      full, {short_pixels, 1920, 695}, figure, {}, palette};
  auto scene = terrain_source::supplied_terrain_with_pose(short_image, 0, 0, preview_scene_services());
  ASSERT_FALSE(scene.has_value());
  EXPECT_EQ(scene.error().kind, PreviewError::Kind::DimensionMismatch);
  EXPECT_EQ(scene.error().message(), "Preview landscape is 1920 × 695, but its terrain is 1920 × 696.");
  // A landscape pixel naming a slot the palette does not hold is refused with the colour's sentence.
  const std::vector<std::uint8_t> far_slots(64u * 32u, 9);
  const terrain_source::SuppliedPreviewTerrain unknown{terrain, {far_slots, 64, 32}, figure, {}, palette};
  scene = terrain_source::supplied_terrain_with_pose(unknown, 0, 0, preview_scene_services());
  ASSERT_FALSE(scene.has_value());
  EXPECT_EQ(scene.error().kind, PreviewError::Kind::Theme);
  // A sprite frame larger than the terrain does not fit it.
  const auto tiny_layout = *terrain::monochrome_plane_layout(8, 8);
  const auto tiny = *terrain_source::TerrainSource::from_plane(
      std::vector<std::uint8_t>(tiny_layout.valid_len, 0), tiny_layout);
  // The picture has 8 × 8 = 64 pixels and matches its terrain, so the size comparison passes and
  // the refusal comes from the frame.
  const std::vector<std::uint8_t> tiny_image(64, 1);
  const terrain_source::SuppliedPreviewTerrain small{tiny, {tiny_image, 8, 8}, figure, {}, palette};
  scene = terrain_source::supplied_terrain_with_pose(small, 0, 0, preview_scene_services());
  ASSERT_FALSE(scene.has_value());
  EXPECT_EQ(scene.error().message(), "Scene atlas frame 0 of 10 × 16 does not fit the 8 × 8 terrain.");
}

TEST(WalkPreviewScene, WalkerStandsReadyWithFifteenFrames) {
  const PreviewScene scene = walking_scene(test::flat_landscape(400), 100, 393);
  const auto* atlas = dynamic_cast<const PreviewSceneAtlas*>(scene.atlas.get());
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->walk_frames, 15u);
  EXPECT_EQ(atlas->atlas.frames.size(), 15u);
  ASSERT_TRUE(scene.walker.has_value());
  EXPECT_EQ(scene.walker->mode, 101u);
  EXPECT_EQ(scene.walker->direction, 1);
  EXPECT_EQ(scene.walker->x, 100 * kPixel);
  EXPECT_EQ(scene.walker->cycle_start_x, 100 * kPixel);
  EXPECT_EQ(scene.pose_state, terrain_source::kPoseReadyToWalk);
  ASSERT_EQ(scene.batch.size(), 1u);
  EXPECT_EQ(scene.batch[0][32], 1);  // facing right draws the left-facing frames mirrored
  // A walk sprite of fourteen frames is refused with the walking preview's sentence.
  auto refused =
      build_walk_preview_scene(test::flat_landscape(400), test::figure_sprite(14, formats::kSprFlagWrap),
                               test::footprint_image(), 100, 393);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The sprite does not use the supported flat-walking frame profile.");
}

// The instances a view draws from the atlas cover the pixels the composed picture draws, and follow
// the walker; the marker is their bounding box.
TEST(WalkPreviewScene, InstancesPlaceTheTumbetWhereThePictureDrawsIt) {
  PreviewScene scene = walking_scene(test::flat_landscape(400), 100, 393);
  ASSERT_NE(preview_scene_atlas(scene), nullptr);
  const std::vector<PreviewSceneInstance> instances = preview_scene_instances(scene);
  ASSERT_EQ(instances.size(), 1u);
  const PreviewSceneInstance& at = instances[0];
  ASSERT_LT(at.left, at.right);
  ASSERT_LT(at.top, at.bottom);
  // Facing right draws the left-facing frame mirrored: its atlas rectangle runs from right to left.
  EXPECT_GT(at.start_u, at.end_u);
  EXPECT_LT(at.start_v, at.end_v);
  for (const float f : {at.start_u, at.end_u, at.start_v, at.end_v}) {
    EXPECT_GE(f, 0.0F);
    EXPECT_LE(f, 1.0F);
  }
  const std::vector<std::uint8_t> picture = preview_scene_picture(scene);
  // Without this flag the loop would also pass when the picture drew no walker at all.
  bool drawn = false;
  for (std::uint64_t y = 0; y < test::kHeight; ++y) {
    for (std::uint64_t x = 0; x < test::kWidth; ++x) {
      const std::size_t i = (y * test::kWidth + x) * 4;
      if (std::equal(picture.begin() + static_cast<std::ptrdiff_t>(i),
                     picture.begin() + static_cast<std::ptrdiff_t>(i + 4),
                     scene.landscape_rgba.begin() + static_cast<std::ptrdiff_t>(i))) {
        continue;
      }
      drawn = true;
      // The check runs one way: a changed pixel must lie inside the rectangle, but a pixel inside
      // it may stay unchanged. Right and bottom are one past the last pixel.
      EXPECT_TRUE(x >= at.left && x < at.right && y >= at.top && y < at.bottom) << x << ", " << y;
    }
  }
  EXPECT_TRUE(drawn);
  // The marker is left, top, width and height, while an instance stores its edges, hence the two
  // subtractions. With no instance there is no marker, rather than one of size zero.
  EXPECT_EQ(preview_tumbet_marker(instances),
            (PreviewMarker{at.left, at.top, at.right - at.left, at.bottom - at.top}));
  EXPECT_FALSE(preview_tumbet_marker({}).has_value());
  ASSERT_TRUE(walk(scene, 8, 1).has_value());
  const std::vector<PreviewSceneInstance> walked = preview_scene_instances(scene);
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_GT(walked[0].left, at.left);
}

TEST(WalkPreviewStep, FirstStepRightTargetsHalfAPixel) {
  PreviewScene scene = walking_scene(test::flat_landscape(400), 100, 393);
  ASSERT_TRUE(walk(scene, 1, 1).has_value());
  // The first step lands half a pixel on, at 6553600 + 32768 = 6586368. The scene's pose has to
  // follow the walker in the same units.
  EXPECT_EQ(scene.walker->x, 100 * kPixel + kPixel / 2);
  EXPECT_EQ(scene.walker->y, 393 * kPixel);
  EXPECT_EQ(scene.walker->phase, 3932u);
  EXPECT_EQ(scene.walker->mode, 102u);
  EXPECT_EQ(scene.pose, (std::array<std::int32_t, 2>{100 * kPixel + kPixel / 2, 393 * kPixel}));
  // A whole cycle of fifteen frames moves the walker nine pixels.
  ASSERT_TRUE(walk(scene, 16, 1).has_value());
  // The first step and these sixteen make seventeen. At 3932 a step the phase passes 65536 on the
  // seventeenth (16 × 3932 = 62912, 17 × 3932 = 66844), so exactly one cycle is complete.
  EXPECT_EQ(scene.walker->cycle, 1u);
  EXPECT_GT(scene.walker->x, 108 * kPixel);
}

TEST(WalkPreviewStep, NoDirectionStandsStillAndReversingRestartsTheCycle) {
  PreviewScene scene = walking_scene(test::flat_landscape(400), 100, 393);
  ASSERT_TRUE(walk(scene, 3, 1).has_value());
  const terrain_source::PreviewWalker before = *scene.walker;
  ASSERT_TRUE(walk(scene, 1, 0).has_value());
  EXPECT_EQ(scene.walker->mode, 101u);
  EXPECT_EQ(scene.walker->x, before.x);
  EXPECT_EQ(scene.walker->phase, before.phase);
  // Reversing does not continue the old phase. The cycle starts anew at the current x, so the
  // walker lands half a pixel to the left and the phase is back at its first-step value of 3932.
  ASSERT_TRUE(walk(scene, 1, -1).has_value());
  EXPECT_EQ(scene.walker->direction, -1);
  EXPECT_EQ(scene.walker->cycle_start_x, before.x);
  EXPECT_EQ(scene.walker->x, before.x - kPixel / 2);
  EXPECT_EQ(scene.walker->phase, 3932u);
  EXPECT_EQ(scene.batch[0][32], 0);
}

TEST(WalkPreviewStep, ClimbsEightPixelsAndIsBlockedByNine) {
  for (const auto& [rise, climbs] : {std::pair{8, true}, std::pair{9, false}}) {
    // From column 120 the ground starts at row 392 for a rise of 8 and at row 391 for a rise of 9.
    // A walker that has climbed therefore stands at 392 - 7 = 385, which is 393 - 8.
    PreviewScene scene = walking_scene(
        test::fixture_landscape([rise](int x, int y) { return y >= (x >= 120 ? 400 - rise : 400); }), 100,
        393);
    // At nine pixels in about seventeen steps, sixty steps make some 32 pixels, enough to pass
    // column 120 from column 100. Against the higher rise the steps still succeed, so the result
    // alone does not show the block.
    ASSERT_TRUE(walk(scene, 60, 1).has_value());
    if (climbs) {
      EXPECT_EQ(scene.walker->y, (393 - rise) * kPixel);
      EXPECT_GT(scene.walker->x >> 16, 120);
    } else {
      EXPECT_EQ(scene.walker->y, 393 * kPixel);
      // The footprint reaches four columns right of the reference point, so at 115 it ends at
      // column 119, just before the rise at 120.
      EXPECT_LE(scene.walker->x >> 16, 115);
      EXPECT_EQ(scene.walker->mode, 101u);
    }
  }
}

TEST(WalkPreviewStep, StepsDownSevenPixels) {
  PreviewScene scene = walking_scene(
      test::fixture_landscape([](int x, int y) { return y >= (x >= 110 ? 407 : 400); }), 100, 393);
  ASSERT_TRUE(walk(scene, 60, 1).has_value());
  EXPECT_EQ(scene.walker->y, 400 * kPixel);
}

TEST(WalkPreviewStep, WalkingOffTheGroundLeavesTheTumbetFallingUntilItsPoseIsReset) {
  // From column 140 on there is no ground in any row, so no step down can find a footing.
  PreviewScene scene =
      walking_scene(test::fixture_landscape([](int x, int y) { return x < 140 && y >= 400; }), 100, 393);
  std::expected<void, PreviewError> step;
  int steps = 0;
  // The step that loses the ground still succeeds, so the pose state and not the result ends this
  // walk. The bound of 200 ends the loop if no fall starts, and the assertion after it then
  // reports that.
  while (scene.pose_state == terrain_source::kPoseReadyToWalk && steps < 200) {
    step = walk(scene, 1, 1);
    ASSERT_TRUE(step.has_value()) << step.error().message();
    ++steps;
  }
  ASSERT_EQ(scene.pose_state, terrain_source::kPoseFalling);
  EXPECT_EQ(scene.walker->mode, terrain_source::kPreviewIdleMode);
  EXPECT_EQ(scene.walker->record.words[7], 123);
  EXPECT_EQ(scene.pixel_pose[0], static_cast<std::uint16_t>(scene.walker->x >> 16));
  EXPECT_GE(scene.pixel_pose[0], 140 - 5);
  // The tumbet is drawn standing at its reset pose, and the next walk asks for a reset first.
  ASSERT_EQ(scene.batch.size(), 1u);
  // The entry is built from the whole-pixel pose, so a half pixel in the walker's x is dropped
  // from what is drawn.
  EXPECT_EQ(entry_word(scene.batch[0], 0), std::int32_t{scene.pixel_pose[0]} * kPixel);
  step = walk(scene, 1, 1);
  ASSERT_FALSE(step.has_value());
  EXPECT_EQ(step.error().message(), "Reset the preview pose before walking again.");
}

TEST(WalkPreviewStep, TheWorldsEdgeEndsTheWalk) {
  PreviewScene scene = walking_scene(test::flat_landscape(400), 6, 393);
  std::expected<void, PreviewError> step;
  int steps = 0;
  // A fresh expected of void holds a value, which lets the loop start. Here the failure itself
  // ends the walk, unlike the fall above.
  while (step.has_value() && steps < 100) {
    step = walk(scene, 1, -1);
    ++steps;
  }
  // The walker leaves the ground outside the landscape, where no fall can start: it stays ready to
  // walk back where it stood, and every further step left ends the same way.
  ASSERT_FALSE(step.has_value());
  EXPECT_TRUE(step.error().message().starts_with(
      "Could not enter the airborne preview: unsupported tumbet entry tail +0x10: 0xff"))
      << step.error().message();
  EXPECT_EQ(scene.pose_state, terrain_source::kPoseReadyToWalk);
  EXPECT_FALSE(scene.airborne.has_value());
  // The walker's x may be negative here: it can stand up to eight pixels left of column 0, which
  // the signed 16.16 word holds.
  EXPECT_GE(scene.walker->x, -8 * kPixel);
  const std::int32_t x = scene.walker->x;
  const auto again = walk(scene, 1, -1);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message(), step.error().message());
  EXPECT_EQ(scene.walker->x, x);
  // Twenty steps back to the right show that the two refusals did not lock the scene.
  ASSERT_TRUE(walk(scene, 20, 1).has_value());
  EXPECT_GT(scene.walker->x, x);
  EXPECT_EQ(preview_scene_picture(scene).size(), std::size_t{test::kWidth} * test::kHeight * 4);
}

}  // namespace
}  // namespace zk::scene_preview
