// The engine's computer-player probes answered by the simulation's: the adapter gives the same
// answers, and the standing-position weights built on it agree with the simulation's drop danger.
#include "zk/engine/cpu_probe_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/cpu_probes.h"

namespace zk::engine {
namespace {

using sim::test::blank_plane;
using sim::test::OwnedPlane;

void fill(OwnedPlane& p, int x0, int y0, int x1, int y1) {  // inclusive rectangle
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) p.set(x, y);
}

// A ground of two levels with a wall and a pit, 160 x 80, the world's bottom at row 76.
OwnedPlane landscape() {
  OwnedPlane p = blank_plane(160, 80);
  fill(p, 0, 50, 60, 79);     // upper floor
  fill(p, 61, 60, 120, 79);   // lower floor, ten rows down
  fill(p, 90, 40, 93, 59);    // a wall on it
  fill(p, 130, 55, 159, 79);  // beyond a pit that reaches the bottom
  return p;
}

TEST(CpuTerrainProbes, AnswersAsTheSimulationProbes) {
  const OwnedPlane p = landscape();
  const AiTerrainPlane plane{p.view().plane, 76};
  const sim::AiTerrainPlane sim_plane{p.view().plane, 76};
  const CpuTerrainProbes probes;
  const AiTerrainProbes& interface = probes;
  for (std::int32_t y = -3; y < 84; y += 3) {
    for (std::int32_t x = -3; x < 164; x += 2) {
      ASSERT_EQ(interface.ring_touches_terrain(plane, x, y), sim::ring_touches_terrain(sim_plane, x, y));
      for (const std::int32_t dx : {-1, 1}) {
        const sim::GroundStep s = sim::ai_ground_probe(sim_plane, x, y, dx, 5);
        ASSERT_EQ(interface.ai_ground_probe(plane, x, y, dx, 5), (AiGroundStep{s.x, s.y, s.status}));
      }
    }
  }
}

// The standing-position choice weighs each side with these probes: the same value as the
// simulation's drop danger, on every column of the landscape.
TEST(CpuTerrainProbes, SideWeightsAgreeWithDropDanger) {
  const OwnedPlane p = landscape();
  const AiTerrainPlane plane{p.view().plane, 76};
  const sim::AiTerrainPlane sim_plane{p.view().plane, 76};
  const CpuTerrainProbes probes;
  std::vector<std::int32_t> seen;
  for (std::int32_t x = 0; x < 160; ++x) {
    for (const std::int32_t d : {-1, 1}) {
      const std::int32_t weight = ai_side_weight(probes, plane, x, 20, d);
      ASSERT_EQ(weight, sim::drop_danger(sim_plane, x, 20, d).raw()) << x << " " << d;
      seen.push_back(weight);
    }
  }
  // The landscape exercises the brink, walks toward it, the wall and the pit.
  EXPECT_NE(std::ranges::find(seen, 0), seen.end());
  EXPECT_NE(std::ranges::find(seen, 78643), seen.end());
  EXPECT_NE(std::ranges::find(seen, 78643 - 256), seen.end());
}

// A wide rolling ground with steps, a wall, a pit to the bottom and a ledge above the ground, 900 x
// 120, the world's bottom at row 116: walks of every length meet there.
OwnedPlane wide_landscape() {
  OwnedPlane p = blank_plane(900, 120);
  for (int x = 0; x < 900; ++x) {
    if (x >= 600 && x < 640) continue;  // the pit
    const int phase = x % 60;
    const int top = 80 - (phase < 30 ? phase / 3 : (60 - phase) / 3) + (x >= 300 ? 7 : 0);
    fill(p, x, top, x, 119);
  }
  fill(p, 450, 40, 453, 95);   // a wall
  fill(p, 150, 50, 260, 53);   // a ledge
  fill(p, 700, 60, 703, 119);  // another wall beyond the pit
  return p;
}

// The weights of the standing-position choice, remembered from walk to walk, are those of one walk
// each, whatever order the points come in and however the walks meet.
TEST(CpuTerrainProbes, RememberedSideWeightsAreThoseOfSingleWalks) {
  const OwnedPlane p = wide_landscape();
  const AiTerrainPlane plane{p.view().plane, 116};
  const CpuTerrainProbes probes;
  AiSideWalks walks(probes, plane);
  std::vector<std::int32_t> seen;
  // Every column from several rows, in an order that jumps about the landscape.
  for (std::int32_t k = 0; k < 900 * 3; ++k) {
    const std::int32_t x = (k * 389) % 900;
    const std::int32_t y = std::array{10, 45, 60}[static_cast<std::size_t>(k / 900)];
    for (const std::int32_t d : {-1, 1}) {
      const std::int32_t weight = walks.weight(x, y, d);
      ASSERT_EQ(weight, ai_side_weight(probes, plane, x, y, d)) << x << "," << y << " " << d;
      seen.push_back(weight);
    }
  }
  EXPECT_NE(std::ranges::find(seen, 0), seen.end());       // a wall
  EXPECT_NE(std::ranges::find(seen, 0x3333), seen.end());  // 256 safe steps
  EXPECT_NE(std::ranges::find(seen, 78643), seen.end());   // at the brink
  EXPECT_GT(std::ranges::count_if(seen, [](std::int32_t w) { return w > 0x3333 && w < 78643; }), 100);
}

}  // namespace
}  // namespace zk::engine
