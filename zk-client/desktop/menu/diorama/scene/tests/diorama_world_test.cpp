// The diorama's island world: the generator, the island built from a seed (same outline for the same
// seed and size), the tumbet count, walking over steps, the slope pose's threshold, jumping and
// landing, the blasts' craters, effects, flung tumbets and impacts, and the debris.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/diorama_scene/diorama_scene.h"

namespace zk::diorama_scene {
namespace {

// A scene with a theme of a plain soil picture (or none) installed under `seed`, on a W x H grid
// placed at the origin with 1-point cells.
DioramaScene seeded_scene(std::uint32_t seed, std::uint32_t width, std::uint32_t height, bool soil = true) {
  DioramaScene scene;
  scene.catalogue = std::make_shared<const menu_sprites::MenuSpriteCatalogue>();
  DioramaShown shown;
  if (soil) shown.assets.soil = theme::ThemePicture{2, 2, std::vector<std::uint8_t>(16, 200)};
  shown.seed = seed;
  shown.running.state = seed + 4U * kMulberryIncrement;
  scene.shown = std::move(shown);
  scene.grid_size = {width, height};
  scene.placement = DioramaPlacement{ui::Rect{{0.0F, 0.0F}, {float(width), float(height)}}, 1.0};
  return scene;
}

// A scene whose island is drawn by hand: column x is solid from row ground(x) down.
DioramaScene hand_island(std::uint32_t width, std::uint32_t height, const std::function<int(int)>& ground) {
  DioramaScene scene = seeded_scene(7, width, height);
  DioramaIsland& island = scene.shown->island;
  island.width = width;
  island.height = height;
  island.left = 0;
  island.water_line = static_cast<std::int32_t>(0.8 * height + 0.5);
  island.pixels.assign(std::size_t{width} * height * 4, 0);
  for (std::uint32_t x = 0; x < width; ++x) {
    for (int y = std::max(ground(static_cast<int>(x)), 0); y < static_cast<int>(height); ++y)
      island.pixels[(std::size_t(y) * width + x) * 4 + 3] = 255;
  }
  return scene;
}

DioramaTumbet walker(double x, double y, bool right) {
  DioramaTumbet tumbet;
  tumbet.animation = "walk";
  tumbet.x = x;
  tumbet.y = y;
  tumbet.facing_right = right;
  tumbet.animation_start = 1;  // the first tick (t = 1) tries a step
  tumbet.next_decision = 1e9;
  return tumbet;
}

std::vector<bool> outline(const DioramaIsland& island) {
  std::vector<bool> mask;
  for (std::size_t p = 3; p < island.pixels.size(); p += 4) mask.push_back(island.pixels[p] != 0);
  return mask;
}

TEST(Mulberry32, DrawsTheSequenceOfItsState) {
  Mulberry32 generator{0};
  EXPECT_DOUBLE_EQ(generator.next(), 1144304738.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(generator.next(), 1416247.0 / 4294967296.0);
  EXPECT_EQ(generator.state, 2U * kMulberryIncrement);
  Mulberry32 seeded{12345};
  const double first = seeded.next();
  EXPECT_DOUBLE_EQ(first, 0.9797282677609473);
  EXPECT_DOUBLE_EQ(mulberry32_value(12345, 1), first);
  EXPECT_DOUBLE_EQ(mulberry32_value(12345, 2), seeded.next());
}

TEST(DioramaIsland, TheSameSeedAndSizeGiveTheSameOutline) {
  DioramaScene first = seeded_scene(424242, 640, 400);
  DioramaScene second = seeded_scene(424242, 640, 400);
  DioramaScene other = seeded_scene(99, 640, 400);
  build_diorama_island(first);
  build_diorama_island(second);
  build_diorama_island(other);
  const DioramaIsland& island = first.shown->island;
  EXPECT_EQ(island.width, 576U);  // 0.9 W
  EXPECT_EQ(island.left, 32);
  EXPECT_EQ(island.water_line, 320);
  EXPECT_TRUE(island.changed);
  EXPECT_EQ(outline(island), outline(second.shown->island));
  EXPECT_NE(outline(island), outline(other.shown->island));
  ASSERT_EQ(first.shown->tumbets.size(), second.shown->tumbets.size());
  for (std::size_t i = 0; i < first.shown->tumbets.size(); ++i) {
    EXPECT_EQ(first.shown->tumbets[i].x, second.shown->tumbets[i].x);
    EXPECT_EQ(first.shown->tumbets[i].y, second.shown->tumbets[i].y);
    EXPECT_LT(first.shown->tumbets[i].y, island.water_line - 4.0);
  }
  EXPECT_EQ(first.shown->debris.size(), 24U);
  // Land only below the surface: the top row is empty and the bottom row is land in the middle.
  EXPECT_EQ(island.pixels[(std::size_t{0} * island.width + island.width / 2) * 4 + 3], 0);
  EXPECT_EQ(island.pixels[(std::size_t{399} * island.width + island.width / 2) * 4 + 3], 200);
}

TEST(DioramaIsland, ANightOfTicksIsTheSameForTheSameSeed) {
  auto digest = [](std::uint32_t seed) {
    DioramaScene scene = seeded_scene(seed, 500, 300);
    build_diorama_island(scene);
    for (int i = 0; i < 600; ++i) run_diorama_tick(scene);
    std::uint64_t hash = 1469598103934665603ULL;
    auto mix = [&hash](double v) {
      hash ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(v * 1024.0));
      hash *= 1099511628211ULL;
    };
    for (const DioramaTumbet& tumbet : scene.shown->tumbets) {
      mix(tumbet.x);
      mix(tumbet.y);
      mix(static_cast<double>(tumbet.animation.size()));
    }
    for (const DioramaDebris& particle : scene.shown->debris) {
      mix(particle.x);
      mix(particle.y);
    }
    return hash;
  };
  EXPECT_EQ(digest(5), digest(5));
  EXPECT_NE(digest(5), digest(6));
}

TEST(DioramaIsland, WithoutSoilNoTumbetFindsGround) {
  DioramaScene scene = seeded_scene(3, 400, 300, false);
  build_diorama_island(scene);
  EXPECT_TRUE(scene.shown->tumbets.empty());  // every spawn column is empty: placed at H + 49, removed
  EXPECT_DOUBLE_EQ(diorama_standing_height(scene.shown->island, 200.0, 0.0), 300.0 + 49.0);
}

TEST(DioramaTumbets, CountFollowsTheWidth) {
  struct Case {
    std::uint32_t width;
    std::uint32_t count;
  };
  for (const Case& c : {Case{300, 4}, Case{990, 8}, Case{100, 4}, Case{660, 6}, Case{2000, 8}})
    EXPECT_EQ(diorama_tumbet_count(c.width), c.count) << c.width;
}

TEST(DioramaTumbets, AWalkerClimbsFourRowsAndTurnsAtFive) {
  struct Case {
    int step;
    double x_after;
    double y_after;
    bool facing_right;
  };
  for (const Case& c : {Case{4, 11.0, 55.0, true}, Case{5, 10.0, 59.0, false}}) {
    // Ground at row 60 left of column 11, `step` rows higher from there on.
    DioramaScene scene = hand_island(40, 100, [&](int x) { return x >= 11 ? 60 - c.step : 60; });
    scene.shown->tumbets = {walker(10.0, 59.0, true)};
    run_diorama_tick(scene);
    ASSERT_EQ(scene.shown->tumbets.size(), 1U);
    const DioramaTumbet& tumbet = scene.shown->tumbets.front();
    EXPECT_EQ(tumbet.x, c.x_after) << c.step;
    EXPECT_EQ(tumbet.y, c.y_after) << c.step;
    EXPECT_EQ(tumbet.facing_right, c.facing_right) << c.step;
  }
}

TEST(DioramaTumbets, AWalkerTurnsBeforeTheWater) {
  // Water line 80: ground at row 70 is walkable, the next column's 77 lies at y_w - 4 or below.
  DioramaScene scene = hand_island(40, 100, [](int x) { return x >= 11 ? 77 : 73; });
  scene.shown->tumbets = {walker(10.0, 72.0, true)};
  run_diorama_tick(scene);
  EXPECT_EQ(scene.shown->tumbets.front().x, 10.0);
  EXPECT_FALSE(scene.shown->tumbets.front().facing_right);
}

TEST(DioramaTumbets, ThePoseTurnsBeyondTheThresholdAndHoldsWhileTheSignHolds) {
  constexpr double kT = 0.329986572265625;
  EXPECT_EQ(diorama_slope_pose(0, kT), 0);
  EXPECT_EQ(diorama_slope_pose(0, -kT), 0);
  EXPECT_EQ(diorama_slope_pose(0, 0.33), 1);
  EXPECT_EQ(diorama_slope_pose(0, -0.33), -1);
  EXPECT_EQ(diorama_slope_pose(1, 0.01), 1);
  EXPECT_EQ(diorama_slope_pose(1, 0.0), 0);
  EXPECT_EQ(diorama_slope_pose(-1, -0.01), -1);
  EXPECT_EQ(diorama_slope_pose(-1, 0.2), 0);
}

TEST(DioramaTumbets, AWalkerOnADownhillTakesTheDownhillPose) {
  // One row lower per column to the right: facing right the slope is +1.
  DioramaScene scene = hand_island(60, 100, [](int x) { return 40 + x; });
  DioramaTumbet tumbet = walker(20.0, 59.0, true);
  tumbet.animation_start = 0;  // no step this tick
  scene.shown->tumbets = {tumbet};
  run_diorama_tick(scene);
  EXPECT_EQ(scene.shown->tumbets.front().slope_pose, 1);
}

TEST(DioramaTumbets, AJumpFliesAndLands) {
  DioramaScene scene = hand_island(60, 100, [](int) { return 60; });
  DioramaTumbet tumbet = walker(30.0, 59.0, true);
  tumbet.animation = "jump";
  tumbet.vy = -2.4;
  tumbet.vx = 0.6;
  tumbet.y = 58.0;
  scene.shown->tumbets = {tumbet};
  bool landed = false;
  for (int i = 0; i < 60 && !landed; ++i) {
    run_diorama_tick(scene);
    landed = scene.shown->tumbets.front().animation == "land";
  }
  ASSERT_TRUE(landed);
  const DioramaTumbet& after = scene.shown->tumbets.front();
  EXPECT_EQ(after.y, 59.0);
  EXPECT_GT(after.x, 30.0);
  EXPECT_EQ(after.vx, 0.0);
  EXPECT_EQ(after.next_decision, static_cast<double>(scene.tick_count) + 12.0);
}

TEST(DioramaBlast, EffectsAndImpactsFollowTheRadius) {
  struct Case {
    float radius;
    const char* explosion;
    float impact;
  };
  for (const Case& c : {Case{30.0F, "explosion-75", 1.0F}, Case{22.0F, "explosion-50", 22.0F / 30.0F},
                        Case{26.0F, "explosion-50", 26.0F / 30.0F}, Case{60.0F, "explosion-75", 2.0F},
                        Case{90.0F, "explosion-75", 2.0F}}) {
    DioramaScene scene = hand_island(200, 100, [](int) { return 60; });
    blast_diorama(scene, 100.0, 60.0, c.radius);
    ASSERT_EQ(scene.shown->effects.size(), 2U);
    EXPECT_EQ(scene.shown->effects[0].animation, c.explosion) << c.radius;
    EXPECT_EQ(scene.shown->effects[1].animation, "smoke-dark-50");
    EXPECT_EQ(scene.shown->effects[1].y, 54.0);
    EXPECT_EQ(scene.shown->effects[1].start, 4);
    const auto impacts = take_diorama_impacts(scene);
    ASSERT_EQ(impacts.size(), 1U);
    EXPECT_FLOAT_EQ(impacts[0], c.impact) << c.radius;
    EXPECT_TRUE(take_diorama_impacts(scene).empty());
  }
}

TEST(DioramaBlast, DigsACraterWithAScorchedRim) {
  DioramaScene scene = hand_island(200, 100, [](int) { return 40; });
  scene.shown->island.changed = false;
  blast_diorama(scene, 100.0, 60.0, 10.0F);
  const DioramaIsland& island = scene.shown->island;
  auto at = [&](std::size_t x, std::size_t y) { return island.pixels.data() + (y * island.width + x) * 4; };
  EXPECT_TRUE(island.changed);
  EXPECT_EQ(at(100, 60)[3], 0);    // the centre
  EXPECT_EQ(at(100, 69)[3], 0);    // 9.5 away
  EXPECT_EQ(at(100, 71)[3], 255);  // 11.5 away: the rim keeps its alpha
  EXPECT_EQ(at(100, 71)[0], 0);    // black stays black when darkened
  EXPECT_EQ(at(100, 80)[3], 255);  // beyond the rim, untouched
  // A blast before the island is built changes nothing.
  DioramaScene unbuilt = seeded_scene(1, 200, 100);
  unbuilt.grid_size = {0, 0};
  blast_diorama(unbuilt, 10.0, 10.0, 30.0F);
  EXPECT_TRUE(unbuilt.impacts.empty());
}

TEST(DioramaBlast, FlingsTumbetsInsideTheReachOnly) {
  DioramaScene scene = hand_island(200, 100, [](int) { return 60; });
  // Reach 2.2 x 10 = 22 from (100, 47); a tumbet's point is 12 rows above its feet.
  DioramaTumbet edge = walker(122.0, 59.0, true);  // exactly 22 away
  DioramaTumbet near = walker(90.0, 59.0, true);   // 10 away, on the left
  scene.shown->tumbets = {edge, near};
  blast_diorama(scene, 100.0, 47.0, 10.0F);
  EXPECT_EQ(scene.shown->tumbets[0].animation, "walk");
  EXPECT_EQ(scene.shown->tumbets[0].y, 59.0);
  const DioramaTumbet& flung = scene.shown->tumbets[1];
  EXPECT_EQ(flung.animation, "fly-down");
  EXPECT_EQ(flung.y, 57.0);
  EXPECT_DOUBLE_EQ(flung.vy, -2.2 * (1.0 - 10.0 / 22.0) - 0.6);
  EXPECT_DOUBLE_EQ(flung.vx, -(1.4 - 10.0 / 20.0));
}

TEST(DioramaIsland, OddGridsAndPicturesBuildTickAndBlastSafely) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 1000}, Case{3000, 2}, Case{7, 7}}) {
    DioramaScene scene = seeded_scene(c.width * 31U + c.height, c.width, c.height);
    DioramaShown& shown = *scene.shown;
    shown.assets.grass = theme::ThemePicture{300, 40, std::vector<std::uint8_t>(300U * 40U * 4U, 255)};
    shown.assets.objects = {theme::ThemePicture{500, 500, std::vector<std::uint8_t>(500U * 500U * 4U, 255)},
                            theme::ThemePicture{3, 3, {}}};  // a picture without its pixels is left out
    shown.picks = {0, 1, 0, 1};
    build_diorama_island(scene);
    EXPECT_EQ(shown.island.pixels.size(), std::size_t{shown.island.width} * c.height * 4);
    for (int i = 0; i < 50; ++i) run_diorama_tick(scene);
    blast_diorama(scene, c.width * 0.5, c.height * 0.5, 60.0F);
    blast_diorama(scene, -1e6, 1e6, 0.0F);
    blast_diorama(scene, std::nan(""), 1.0, 30.0F);  // not a position: nothing happens
    run_diorama_tick(scene);
    EXPECT_EQ(scene.impacts.size(), 2U);
  }
}

TEST(DioramaDebris, FallingParticlesReenterFromAbove) {
  DioramaScene scene = seeded_scene(11, 300, 200);
  build_diorama_island(scene);
  DioramaDebris& particle = scene.shown->debris.front();
  particle.y = 159.9;  // the water line is 160
  particle.fall = 0.5;
  particle.depth = 1.0;
  run_diorama_tick(scene);
  EXPECT_EQ(scene.shown->debris.front().y, -20.0);
  EXPECT_EQ(scene.shown->debris.size(), 24U);
}

TEST(DioramaEffects, EndAfterTwoTicksPerFrame) {
  DioramaScene scene = hand_island(100, 100, [](int) { return 60; });
  menu_sprites::MenuSpriteCatalogue catalogue;
  menu_sprites::MenuSpriteAtlas three;
  three.frames.resize(3);
  catalogue.effects.emplace("explosion-50", three);
  scene.catalogue = std::make_shared<const menu_sprites::MenuSpriteCatalogue>(std::move(catalogue));
  scene.shown->effects = {DioramaEffect{"explosion-50", 5.0, 5.0, 0},
                          DioramaEffect{"explosion-75", 5.0, 5.0, 0}};
  run_diorama_tick(scene);
  ASSERT_EQ(scene.shown->effects.size(), 1U);  // the one the catalogue lacks goes at once
  for (int i = 0; i < 4; ++i) run_diorama_tick(scene);
  EXPECT_EQ(scene.shown->effects.size(), 1U);  // age 5 < 6
  run_diorama_tick(scene);
  EXPECT_TRUE(scene.shown->effects.empty());
}

}  // namespace
}  // namespace zk::diorama_scene
