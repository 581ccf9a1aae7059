// A scripted walk of 600 steps on a landscape with a hill, a step and a pit: the tumbet of the
// walking preview scene walks right, left and stands, climbs and steps down, walks into the pit and
// is put back on its pose whenever it left the ground. Every step's walker record, pose and
// pose state is serialised field by field and hashed, so that every build type has to reproduce the
// same walk bit for bit. A second script of 600 steps lets every walk off the ground fall: the fall
// is stepped update by update until it lands or stops, and its movement record joins the digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scene_preview_fixture.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/terrain_source/scene_preview_terrain.h"

namespace zk::scene_preview::walk_script_golden {
namespace {

constexpr std::uint64_t kWalkScriptDigest = 0x79c484812daad284ull;
constexpr std::uint64_t kWalkAndFallDigest = 0xb8eb6499a10904b7ull;

// Ground at row 420 with a hill 20 pixels high around column 200, a 6-pixel step down at 250 and
// a pit from 272 to 300.
bool solid(int x, int y) {
  if (x >= 272 && x < 300) return y >= 600;
  if (x >= 250) return y >= 426;
  const int hill = 20 - std::abs(x - 200) / 2;
  return y >= 420 - std::max(hill, 0);
}

struct Digest {
  std::uint64_t value = 0xcbf29ce484222325ull;
  void add(std::uint64_t word, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      value ^= (word >> (8 * i)) & 0xFFu;
      value *= 0x100000001b3ull;
    }
  }
  void add_i32(std::int32_t v) { add(static_cast<std::uint32_t>(v), 4); }
  void add_u32(std::uint32_t v) { add(v, 4); }
};

struct ScriptRun {
  std::uint64_t digest = 0;
  int resets = 0;      // walks off the ground
  int highest = 1000;  // the smallest whole-pixel y the walker reached
  int lowest = 0;      // the largest
};

ScriptRun run_script() {
  ScriptRun run;
  auto built = build_walk_preview_scene(test::fixture_landscape(solid), test::walk_sprite(),
                                        test::footprint_image(), 100, 413);
  EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().message());
  if (!built) return run;
  terrain_source::PreviewScene scene = std::move(*built);
  Digest digest;
  std::uint32_t random = 0x2468ACE;
  std::int32_t direction = 1;
  for (int step = 0; step < 600; ++step) {
    // Mostly to the right, five steps back in every ninety, and now and then a pause.
    random = random * 1103515245u + 12345u;
    const bool pause = (random >> 16) % 16 == 0;
    direction = step % 90 < 85 ? 1 : -1;
    const std::int32_t input = pause ? 0 : direction;
    auto stepped = terrain_source::walk_preview_step(scene, terrain_source::PreviewWalkInput{input},
                                                     preview_scene_services());
    digest.add(stepped.has_value() ? 1 : 0, 1);
    if (scene.pose_state != terrain_source::kPoseReadyToWalk) {
      digest.add_u32(scene.pixel_pose[0]);
      digest.add_u32(scene.pixel_pose[1]);
      ++run.resets;
      auto placed = place_preview_tumbet(scene, 150, 413);
      EXPECT_TRUE(placed.has_value());
    }
    const terrain_source::PreviewWalker& w = *scene.walker;
    for (const std::int32_t v : {w.x, w.y, w.direction, w.cycle_start_x, scene.pose[0], scene.pose[1]})
      digest.add_i32(v);
    for (const std::uint32_t v : {w.mode, w.phase, w.cycle, std::uint32_t{scene.pose_state}})
      digest.add_u32(v);
    run.highest = std::min(run.highest, w.y >> 16);
    run.lowest = std::max(run.lowest, w.y >> 16);
  }
  run.digest = digest.value;
  return run;
}

TEST(WalkScriptGolden, SixHundredStepsReproduceTheirDigest) {
  const ScriptRun run = run_script();
  EXPECT_EQ(run.digest, kWalkScriptDigest) << std::hex << "0x" << run.digest;
  // The script climbs the hill, steps down and walks off the ground more than once.
  EXPECT_GE(run.resets, 2);
  EXPECT_LT(run.highest, 400);
  EXPECT_GE(run.lowest, 419);
  EXPECT_LE(run.lowest, 420);
}

struct FallRun {
  std::uint64_t digest = 0;
  int falls = 0;     // walks off the ground
  int updates = 0;   // fall steps taken
  int landings = 0;  // falls that ended landed
  int deepest = 0;   // the largest whole-pixel y a fall reached
};

FallRun run_walk_and_fall() {
  FallRun run;
  auto built = build_walk_preview_scene(test::fixture_landscape(solid), test::walk_sprite(),
                                        test::footprint_image(), 100, 413);
  EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().message());
  if (!built) return run;
  terrain_source::PreviewScene scene = std::move(*built);
  Digest digest;
  // Where the first walk stood after 250 steps: the later walks start there, on the ground.
  std::array<std::uint16_t, 2> restart{100, 413};
  for (int step = 0; step < 600; ++step) {
    if (step == 250) {
      restart = {static_cast<std::uint16_t>(scene.walker->x >> 16),
                 static_cast<std::uint16_t>(scene.walker->y >> 16)};
    }
    if (scene.pose_state == terrain_source::kPoseReadyToWalk) {
      auto stepped = terrain_source::walk_preview_step(scene, terrain_source::PreviewWalkInput{1},
                                                       preview_scene_services());
      digest.add(stepped.has_value() ? 1 : 0, 1);
      if (scene.airborne) ++run.falls;
    } else if (scene.airborne && scene.stepping_state == 1) {
      auto fell = step_airborne_preview(scene);
      digest.add(fell.has_value() ? 1 : 0, 1);
      ++run.updates;
      const AirborneRecord& r = *scene.airborne;
      for (const std::int32_t v : {r.x, r.y, r.vx, r.vy, r.spin_angle, r.spin_increment, r.facing})
        digest.add_i32(v);
      digest.add_u32(static_cast<std::uint32_t>(r.mode));
      digest.add_u32(scene.airborne_sprite);
      digest.add_u32(scene.stepping_state);
      run.deepest = std::max(run.deepest, r.y >> 16);
      if (r.landed) ++run.landings;
    } else {
      // Landed or stopped: back onto the ground before the step and the pit.
      digest.add_u32(scene.pixel_pose[0]);
      digest.add_u32(scene.pixel_pose[1]);
      EXPECT_TRUE(place_preview_tumbet(scene, restart[0], restart[1]).has_value());
    }
    const terrain_source::PreviewWalker& w = *scene.walker;
    for (const std::int32_t v : {w.x, w.y, scene.pose[0], scene.pose[1]}) digest.add_i32(v);
    digest.add_u32(scene.pose_state);
  }
  run.digest = digest.value;
  return run;
}

TEST(WalkScriptGolden, SixHundredStepsOfWalkingAndFallingReproduceTheirDigest) {
  const FallRun run = run_walk_and_fall();
  EXPECT_EQ(run.digest, kWalkAndFallDigest) << std::hex << "0x" << run.digest;
  // The tumbet walks into the pit more than once, falls in it and lands on its floor.
  EXPECT_GE(run.falls, 2);
  EXPECT_GE(run.updates, 2 * run.falls);
  EXPECT_EQ(run.landings, run.falls);
  EXPECT_GE(run.deepest, 590);
}

}  // namespace
}  // namespace zk::scene_preview::walk_script_golden
