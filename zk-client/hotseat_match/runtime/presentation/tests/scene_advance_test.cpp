// The per-tick steps of the scene details and clouds: the first tick of the first seeded detail and
// cloud worked by hand, the fall back to the top, the wraps at the world's edges and the cloud band,
// the followed wind, and the determinism of both.
#include "zk/presentation/scene_advance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "zk/presentation/scene_seeding.h"
#include "zk/presentation/theme_artwork.h"

namespace zk::presentation {
namespace {

constexpr std::int32_t kSaPixel = 0x10000;

// The first detail of a world from 0 with water at 0 (-223 pixels up, phase a third, period 428),
// from a generator state of 0: the first output is 0, the second 1013904223, whose low 16 bits are
// 62303, and the state after the detail is two steps on, 1196435762.
TEST(SceneDetailAdvance, TheFirstTickOfTheFirstDetail) {
  SceneDetailSeeding seeding = seed_scene_details(0, 0);
  ASSERT_FALSE(seeding.failure.has_value());
  std::array<DetailPlacement, 1> details{seeding.placements[0]};
  std::uint32_t state = 0;
  advance_scene_details(details, state, 0, SceneTickFacts{0, 696});
  const DetailPlacement& d = details[0];
  // Nothing moved it yet; its velocities are 0.8 of the generator's pushes, less half a pixel each,
  // the vertical one helped down by 50 times the period.
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, -223 * kSaPixel);
  EXPECT_EQ(d.vx, -26214);  // (0 - 32768) x 0.8
  EXPECT_EQ(d.vy, 40747);   // (62303 + 428 x 50 - 32768) x 0.8
  EXPECT_EQ(d.cycle, 428);
  EXPECT_EQ(d.phase, 21845);
  EXPECT_EQ(state, 1196435762u);

  // The second tick moves it by a third of its horizontal velocity (-26214 x 21845 / 65536 = -8738),
  // past the left edge, so that it comes in again at the right one, and by all of its vertical one.
  advance_scene_details(details, state, 0, SceneTickFacts{0, 696});
  EXPECT_EQ(d.x, 1920 * kSaPixel - 8738);
  EXPECT_EQ(d.y, -223 * kSaPixel + 40747);
  EXPECT_EQ(d.cycle, 856);
}

// The wind pushes every detail by ten times its value before the 0.8.
TEST(SceneDetailAdvance, TheWindPushesTheHorizontalVelocity) {
  std::array<DetailPlacement, 1> calm{};
  std::array<DetailPlacement, 1> windy{};
  std::uint32_t calm_state = 7;
  std::uint32_t windy_state = 7;
  advance_scene_details(calm, calm_state, 0, SceneTickFacts{0, 696});
  advance_scene_details(windy, windy_state, 0, SceneTickFacts{0x1000, 696});
  EXPECT_EQ(windy[0].vx - calm[0].vx, 32768);  // 40960 x 0.8
  EXPECT_EQ(windy[0].vy, calm[0].vy);
  EXPECT_EQ(windy_state, calm_state);
}

// A detail whose whole-pixel y reaches the lower limit starts again at the top (y -256.0) where it
// is, and falls on from there; the others wrap around the world's edges.
TEST(SceneDetailAdvance, AFallenDetailStartsAgainAtTheTopAndTheOthersWrap) {
  std::vector<DetailPlacement> details(3);
  details[0].x = 500 * kSaPixel;
  details[0].y = 695 * kSaPixel;
  details[0].vy = kSaPixel;
  details[1].x = 1919 * kSaPixel;
  details[1].vx = 2 * kSaPixel;
  details[1].phase = kSaPixel;  // the whole of its horizontal velocity
  details[2].x = -1 * kSaPixel;
  details[2].vx = -kSaPixel;
  details[2].phase = kSaPixel;
  std::uint32_t state = 0;
  // A world from -1 to 1921 pixels for the third, from 0 to 1920 for the first two.
  std::vector<DetailPlacement> wide{details[2]};
  advance_scene_details(std::span(details).first(2), state, 0, SceneTickFacts{0, 696});
  EXPECT_EQ(details[0].y, kFallenDetailY);
  EXPECT_EQ(details[0].y, -256 * kSaPixel);
  EXPECT_EQ(details[0].x, 500 * kSaPixel);
  EXPECT_EQ(details[1].x, 1 * kSaPixel);  // 1921 wraps to 1
  advance_scene_details(wide, state, -kSaPixel, SceneTickFacts{0, 696});
  EXPECT_EQ(wide[0].x, 1920 * kSaPixel);  // -2 wraps to 1920 in the world from -1 to 1921

  // The fallen detail keeps falling from the top.
  const std::int32_t vy = details[0].vy;
  advance_scene_details(std::span(details).first(1), state, 0, SceneTickFacts{0, 696});
  EXPECT_EQ(details[0].y, -256 * kSaPixel + vy);
}

// The first cloud of a world from 0: 1016 pixels in, drifting right by 42871 a tick, the large cloud
// sprite whose phase moves on by 204.
TEST(CloudAdvance, TheFirstCloudDriftsByItsVelocityAndFollowsTheWind) {
  CloudSeeding seeding = seed_clouds(0, 0);
  ASSERT_TRUE(seeding.clouds.has_value());
  std::array<CloudPlacement, 1> clouds{seeding.clouds->front()};
  CloudPlacement& c = clouds[0];
  ASSERT_EQ(c.x, 1016 * kSaPixel);
  ASSERT_EQ(c.velocity, 42871);
  const std::int32_t wind = 1000;
  advance_clouds(clouds, seeding.left_fixed, seeding.right_fixed, wind);
  // The first tick has no followed wind yet; it learns the wind.
  EXPECT_EQ(c.x, 1016 * kSaPixel + 42871);
  EXPECT_EQ(c.phase, 204);
  EXPECT_EQ(c.wind_follow, 0);
  EXPECT_EQ(c.wind, wind);
  advance_clouds(clouds, seeding.left_fixed, seeding.right_fixed, wind);
  EXPECT_EQ(c.x, 1016 * kSaPixel + 2 * 42871);
  EXPECT_EQ(c.wind_follow, kCloudWindStep);
  EXPECT_EQ(c.phase, 408);
  advance_clouds(clouds, seeding.left_fixed, seeding.right_fixed, wind);
  EXPECT_EQ(c.x, 1016 * kSaPixel + 3 * 42871 + 10 * kCloudWindStep);
  EXPECT_EQ(c.wind_follow, 2 * kCloudWindStep);
  // The followed wind never passes the wind.
  for (int t = 0; t < 3; ++t) advance_clouds(clouds, seeding.left_fixed, seeding.right_fixed, wind);
  EXPECT_EQ(c.wind_follow, wind);
}

// A cloud stays within 128 pixels of the world's horizontal extent: one drifting out on one side
// comes back on the other.
TEST(CloudAdvance, ACloudLeavingTheBandComesBackOnTheOtherSide) {
  std::array<CloudPlacement, 2> clouds{};
  clouds[0].x = 2047 * kSaPixel + kSaPixel / 2;
  clouds[0].velocity = kSaPixel;
  clouds[1].x = -128 * kSaPixel;
  clouds[1].velocity = -kSaPixel / 2;
  advance_clouds(clouds, 0, 1920 * kSaPixel, 0);
  EXPECT_EQ(clouds[0].x, -128 * kSaPixel + kSaPixel / 2);
  EXPECT_EQ(clouds[1].x, 2047 * kSaPixel + kSaPixel / 2);
}

// The theme artwork's own lists move with its generator state; suppressed or failed clouds have
// nothing to move, and the same artwork moved twice the same way gives the same scene.
TEST(SceneAdvance, TheArtworkMovesItsOwnListsTheSameWayEveryTime) {
  const auto artwork_of = [](std::uint8_t suppression) {
    ThemeArtwork artwork;
    SceneDetailSeeding details = seed_scene_details(-kSaPixel, 600);
    artwork.scene_detail = details.placements;
    artwork.detail_generator_state = details.generator_state;
    artwork.clouds = seed_clouds(-kSaPixel, suppression);
    return artwork;
  };
  ThemeArtwork first = artwork_of(0);
  ThemeArtwork second = artwork_of(0);
  const SceneTickFacts facts{-2000, 696};
  for (int t = 0; t < 200; ++t) {
    advance_scene_placements(first, facts);
    advance_scene_placements(second, facts);
  }
  EXPECT_EQ(first.scene_detail, second.scene_detail);
  EXPECT_EQ(first.detail_generator_state, second.detail_generator_state);
  ASSERT_TRUE(first.clouds.clouds.has_value());
  EXPECT_EQ(*first.clouds.clouds, *second.clouds.clouds);
  EXPECT_NE(first.scene_detail, artwork_of(0).scene_detail);
  for (const DetailPlacement& d : first.scene_detail) {
    if (d.y == kFallenDetailY) continue;
    EXPECT_GE(d.x, -kSaPixel);
    EXPECT_LT(d.x, 1921 * kSaPixel);
  }

  ThemeArtwork quiet = artwork_of(1);
  advance_scene_placements(quiet, facts);
  ASSERT_TRUE(quiet.clouds.clouds.has_value());
  EXPECT_TRUE(quiet.clouds.clouds->empty());
  ThemeArtwork refused;
  refused.clouds = seed_clouds(960 * kSaPixel, 0);
  ASSERT_FALSE(refused.clouds.clouds.has_value());
  advance_scene_placements(refused, facts);
  EXPECT_FALSE(refused.clouds.clouds.has_value());
}

}  // namespace
}  // namespace zk::presentation
