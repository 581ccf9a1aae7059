// Scene detail and cloud placement: the worked first placements, the spread over the world, the
// refused extents and the determinism of both generators.
#include "zk/presentation/scene_seeding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zk::presentation {
namespace {

// One whole pixel in 16.16 fixed point. Expected positions are written as a pixel count times
// this, so a position with a nonzero low half is not on a pixel boundary.
constexpr std::int32_t kPixel = 0x10000;

TEST(SceneDetailSeeding, FirstDetailsOfAWorldStartingAtZero) {
  const SceneDetailSeeding seeding = seed_scene_details(0, 0);
  ASSERT_FALSE(seeding.failure.has_value()) << seeding.failure->message();
  // A fatal assertion, because the lines below index into the vector and a short result must end
  // the test first.
  ASSERT_EQ(seeding.placements.size(), kSceneDetailsNarrow);
  const DetailPlacement& first = seeding.placements[0];
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, -223 * kPixel);
  // The phases step through thirds of 65536 and then repeat: 65536 / 3 = 21845, 131072 / 3 =
  // 43690, 65536, then 21845 again for the fourth detail.
  EXPECT_EQ(first.phase, 21845);
  EXPECT_EQ(first.period, 428);
  EXPECT_EQ(first.vx, 0);
  EXPECT_EQ(first.vy, 0);
  EXPECT_EQ(first.cycle, 0);
  EXPECT_EQ(seeding.placements[1].x, 29 * kPixel);
  EXPECT_EQ(seeding.placements[1].y, -5 * kPixel);
  EXPECT_EQ(seeding.placements[1].phase, 43690);
  EXPECT_EQ(seeding.placements[2].phase, 65536);
  EXPECT_EQ(seeding.placements[3].phase, 21845);
  for (std::size_t i = 0; i < seeding.placements.size(); ++i) {
    const DetailPlacement& detail = seeding.placements[i];
    // The division happens in whole pixels before scaling, so fractions are dropped: detail 1
    // lands on 1920 / 66 = 29, not 29.09. Scaling first would leave fractional positions.
    EXPECT_EQ(detail.x, static_cast<std::int32_t>(i * 1920 / 66) * kPixel) << i;
    EXPECT_GE(detail.period, 262) << i;
    EXPECT_LE(detail.period, 589) << i;
    // With water at 0 every detail lies within the 256 pixels above it.
    EXPECT_GE(detail.y, -256 * kPixel) << i;
    EXPECT_LT(detail.y, 0) << i;
  }
  // The final state is 132 steps after the seed.
  std::uint32_t state = kSceneDetailSeed;
  // 132 is twice the 66 of the spacing above, which fits two generator steps per detail. Adding or
  // removing a draw in the seeding changes this state and every later placement.
  for (int i = 0; i < 132; ++i) state = scene_generator_step(state);
  EXPECT_EQ(seeding.generator_state, state);
}

// The right edge mirrors the left around pixel 960, so left = -1 gives right = 1921 and a span of
// 1922. The last detail then sits at -1 + 199 * 1922 / 200 = 1911.
TEST(SceneDetailSeeding, WorldLeftOfZeroHasMoreDetails) {
  const SceneDetailSeeding seeding = seed_scene_details(-kPixel, 0);
  ASSERT_FALSE(seeding.failure.has_value());
  ASSERT_EQ(seeding.placements.size(), kSceneDetailsWide);
  EXPECT_EQ(seeding.placements[0].x, -kPixel);
  EXPECT_EQ(seeding.placements[199].x, (-1 + 199 * 1922 / 200) * kPixel);
  // A fractional left edge starts at the whole pixel below it.
  EXPECT_EQ(seed_scene_details(-kPixel / 2, 0).placements[0].x, -kPixel);
}

// The water argument is in whole pixels, unlike the left edge. Heights are drawn from a range of
// water + 256 values starting at -256, so -255 leaves one value and every detail gets the same y.
TEST(SceneDetailSeeding, WaterExtentBounds) {
  const SceneDetailSeeding lowest = seed_scene_details(0, -255);
  ASSERT_FALSE(lowest.failure.has_value());
  for (const DetailPlacement& detail : lowest.placements) EXPECT_EQ(detail.y, -256 * kPixel);

  // At -256 the range is empty, below that it is negative, and at max - 255 adding 256 no longer
  // fits 32 bits.
  for (const std::int32_t water :
       {-256, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max() - 255}) {
    const SceneDetailSeeding refused = seed_scene_details(0, water);
    ASSERT_TRUE(refused.failure.has_value()) << water;
    EXPECT_EQ(refused.failure->message(), "The scene detail water extent is unavailable.");
    EXPECT_TRUE(refused.placements.empty());
    // A refusal comes back with the generator still at its seed, so no draws are visible to the
    // caller.
    EXPECT_EQ(refused.generator_state, kSceneDetailSeed);
  }
  // The largest accepted value: adding 256 gives exactly the 32-bit maximum.
  EXPECT_FALSE(seed_scene_details(0, std::numeric_limits<std::int32_t>::max() - 256).failure.has_value());
}

TEST(SceneDetailSeeding, HorizontalExtentBounds) {
  struct Case {
    std::int32_t left;
    bool placed;
  };
  // The span is 1920 pixels minus twice the left edge, in fixed point. For -1'000'000'000 that is
  // 125'829'120 + 2'000'000'000 = 2'125'829'120, just inside 32 bits; for -1'100'000'000 it is
  // 2'325'829'120, which is too large.
  const Case cases[] = {
      {960 * kPixel, false},                              // No span at all.
      {961 * kPixel, false},                              // The right edge lies left of the left edge.
      {960 * kPixel - kPixel / 2, true},                  // One pixel of span.
      {std::numeric_limits<std::int32_t>::min(), false},  // The span does not fit 32 bits.
      {-1'000'000'000, true},
      {-1'100'000'000, false},
  };
  for (const Case& c : cases) {
    const SceneDetailSeeding seeding = seed_scene_details(c.left, 0);
    EXPECT_EQ(!seeding.failure.has_value(), c.placed) << c.left;
    if (!c.placed) {
      EXPECT_EQ(seeding.failure->message(), "The scene detail horizontal extent is unavailable.");
      EXPECT_TRUE(seeding.placements.empty());
      EXPECT_EQ(seeding.generator_state, kSceneDetailSeed);
    }
  }
}

TEST(CloudSeeding, FirstCloudsOfAWorldStartingAtZero) {
  const CloudSeeding seeding = seed_clouds(0, 0);
  ASSERT_TRUE(seeding.clouds.has_value()) << seeding.clouds.error().message();
  EXPECT_EQ(seeding.left_fixed, 0);
  EXPECT_EQ(seeding.right_fixed, 1920 * kPixel);
  const std::vector<CloudPlacement>& clouds = *seeding.clouds;
  ASSERT_EQ(clouds.size(), kCloudCount);
  EXPECT_EQ(clouds[0].x, 1016 * kPixel);
  EXPECT_EQ(clouds[0].y, -213 * kPixel);
  // Depth drops by one per cloud, so cloud 31 is expected at 0x150000 - 31 and no two clouds
  // checked here share a depth.
  EXPECT_EQ(clouds[0].depth, 0x150000);
  EXPECT_EQ(clouds[0].velocity, 42871);
  // The sampled kind values fit 204 + 14 * index: 358 at cloud 11 and 512 at cloud 22. The sprite
  // changes at those same two clouds, so the checks sit on both sides of the first change and at
  // the second.
  EXPECT_EQ(clouds[0].kind_value, 204u);
  EXPECT_EQ(clouds[0].sprite_id, 5u);
  EXPECT_EQ(clouds[10].sprite_id, 5u);
  EXPECT_EQ(clouds[11].kind_value, 358u);
  EXPECT_EQ(clouds[11].sprite_id, 4u);
  EXPECT_EQ(clouds[21].sprite_id, 4u);
  EXPECT_EQ(clouds[22].kind_value, 512u);
  EXPECT_EQ(clouds[22].sprite_id, 3u);
  EXPECT_EQ(clouds[31].depth, 0x150000 - 31);
  EXPECT_EQ(clouds[31].y, -147 * kPixel);

  // The second cloud continues from the state three steps after the seed (0x25DBFAC1).
  std::uint32_t state = kCloudSeed;
  for (int i = 0; i < 3; ++i) state = scene_generator_step(state);
  EXPECT_EQ(state, 0x25DBFAC1u);
  // The low 16 bits, 0xFAC1 = 64193, modulo the 1920-pixel span give 833, so the second cloud
  // starts at pixel 833.
  EXPECT_EQ(clouds[1].x, static_cast<std::int32_t>((state & 0xFFFF) % 1920) * kPixel);

  for (const CloudPlacement& cloud : clouds) {
    // Clouds may drift either way, so the bounds apply to the magnitude: from 0.5 up to but not
    // including 1.5 on the kPixel scale.
    const std::int32_t speed = cloud.velocity < 0 ? -cloud.velocity : cloud.velocity;
    EXPECT_GE(speed, 0x8000);
    EXPECT_LT(speed, 0x18000);
    EXPECT_GE(cloud.x, 0);
    EXPECT_LT(cloud.x, 1920 * kPixel);
    EXPECT_EQ(cloud.x % kPixel, 0);
  }
}

TEST(CloudSeeding, SuppressionAndExtent) {
  // Suppression is a success with an empty list, not an error, and the edges are still filled in.
  const CloudSeeding suppressed = seed_clouds(0, 1);
  ASSERT_TRUE(suppressed.clouds.has_value());
  EXPECT_TRUE(suppressed.clouds->empty());
  EXPECT_EQ(suppressed.right_fixed, 1920 * kPixel);
  // Only the value 1 suppresses.
  EXPECT_EQ(seed_clouds(0, 2).clouds->size(), kCloudCount);

  const CloudSeeding empty = seed_clouds(960 * kPixel, 0);
  ASSERT_FALSE(empty.clouds.has_value());
  EXPECT_EQ(empty.clouds.error().message(), "The cloud horizontal extent is unavailable.");
  // Here the mirrored right edge itself overflows 32 bits.
  EXPECT_EQ(seed_clouds(std::numeric_limits<std::int32_t>::min(), 0).clouds.error().message(),
            "The cloud horizontal extent is unavailable.");
  // Just under one pixel of span is refused.
  EXPECT_FALSE(seed_clouds(960 * kPixel - kPixel / 2 + 1, 0).clouds.has_value());

  // One pixel of span: every cloud at the left edge's whole pixel.
  const CloudSeeding narrow = seed_clouds(960 * kPixel - kPixel / 2, 0);
  ASSERT_TRUE(narrow.clouds.has_value());
  // The left edge 959.5 rounds down to 959, and a one-pixel span leaves 0 as the only offset.
  for (const CloudPlacement& cloud : *narrow.clouds) EXPECT_EQ(cloud.x, 959 * kPixel);
}

TEST(SceneSeeding, PlacementsAreDeterministic) {
  // The three edges cover the narrow detail count, the wide one and a start that is not on a whole
  // pixel. Calling twice in a row would expose generator state kept between calls.
  for (const std::int32_t left : {0, -kPixel, 300 * kPixel + 17}) {
    const SceneDetailSeeding a = seed_scene_details(left, 500);
    const SceneDetailSeeding b = seed_scene_details(left, 500);
    EXPECT_EQ(a.placements, b.placements);
    EXPECT_EQ(a.generator_state, b.generator_state);
    EXPECT_EQ(*seed_clouds(left, 0).clouds, *seed_clouds(left, 0).clouds);
  }
}

}  // namespace
}  // namespace zk::presentation
