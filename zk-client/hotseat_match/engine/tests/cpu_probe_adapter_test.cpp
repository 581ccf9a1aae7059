// The engine's computer-player probes answered by the simulation's: the adapter gives the same
// answers, and the standing-position weights built on it agree with the simulation's drop danger.
#include "zk/engine/cpu_probe_adapter.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zk::engine
