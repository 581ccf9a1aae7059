// The computer player's pixel probes on small hand-drawn planes: the ring and its two read paths,
// the ground probe's climb, descent and drop measure, and the drop danger of a walking direction.
#include "zk/sim/cpu_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "sim_test_support.h"

namespace zk::sim {
namespace {

using test::blank_plane;
using test::OwnedPlane;

AiTerrainPlane probe_view(const OwnedPlane& p, std::uint16_t height) {
  return AiTerrainPlane{p.view().plane, height};
}

void fill(OwnedPlane& p, int x0, int y0, int x1, int y1) {  // inclusive rectangle
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) p.set(x, y);
}

constexpr int kRingOffsets[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1},
                                     {2, -1},  {-2, 0},  {2, 0},  {-2, 1}, {2, 1},  {-2, 2},
                                     {-1, 2},  {0, 2},   {1, 2},  {2, 2}};

// Each ring pixel alone makes the ring touch, on both read paths: a centre deep inside (direct rows,
// including windows that span two bytes) and one at the plane's corner (per-pixel).
TEST(CpuProbes, EveryRingPixelTouchesOnBothPaths) {
  const int centres[][2] = {{10, 10}, {8, 9}, {13, 12}, {1, 1}, {18, 18}};
  for (const auto& c : centres) {
    for (const auto& d : kRingOffsets) {
      const int px = c[0] + d[0];
      const int py = c[1] + d[1];
      if (px < 0 || py < 0 || px >= 20 || py >= 20) continue;
      OwnedPlane p = blank_plane(20, 20);
      p.set(px, py);
      EXPECT_TRUE(ring_touches_terrain(probe_view(p, 20), c[0], c[1]))
          << "centre " << c[0] << "," << c[1] << " pixel " << d[0] << "," << d[1];
    }
  }
}

// The centre, its eight neighbours and the pixels at distance 3 do not belong to the ring.
TEST(CpuProbes, PixelsOffTheRingDoNotTouch) {
  for (const int cx : {10, 1}) {  // direct rows, and per-pixel at the plane's left edge
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) == 2 || cx + dx < 0) continue;
        OwnedPlane p = blank_plane(24, 24);
        p.set(cx + dx, 10 + dy);
        EXPECT_FALSE(ring_touches_terrain(probe_view(p, 24), cx, 10)) << cx << ": " << dx << "," << dy;
      }
    }
  }
}

// A point two pixels inside the clip reads its rows directly; one pixel inside tests pixel by pixel
// and treats the pixels outside the clip as clear, even when the plane's bytes hold them set.
TEST(CpuProbes, ClipEdgeChoosesTheReadPath) {
  OwnedPlane p = blank_plane(32, 32);
  fill(p, 4, 0, 4, 31);  // column 4 set, outside a clip starting at column 5
  fill(p, 5, 0, 5, 31);  // column 5 set, inside it
  AiTerrainPlane view = probe_view(p, 32);
  view.plane.clip_x0 = 5;
  EXPECT_TRUE(ring_touches_terrain(view, 7, 16));  // x - 2 = 5: direct rows, column 5 set

  OwnedPlane q = blank_plane(32, 32);
  fill(q, 4, 0, 4, 31);
  AiTerrainPlane edge = probe_view(q, 32);
  edge.plane.clip_x0 = 5;
  EXPECT_FALSE(ring_touches_terrain(edge, 6, 16));  // x - 2 = 4 lies outside the clip
  EXPECT_FALSE(ring_touches_terrain(edge, 7, 16));  // 2 inside, and column 5 is clear
  edge.plane.clip_x0 = 0;
  EXPECT_TRUE(ring_touches_terrain(edge, 6, 16));
}

// The per-pixel path reads beyond the valid bytes and beyond the data as clear.
TEST(CpuProbes, PerPixelPathStopsAtTheValidBytes) {
  OwnedPlane p = blank_plane(16, 16);
  fill(p, 0, 0, 15, 15);
  AiTerrainPlane view = probe_view(p, 16);
  view.plane.clip_y1 = 64;  // the clip claims more rows than the plane holds
  view.plane.valid_len = p.layout.stride * 8;
  EXPECT_TRUE(ring_touches_terrain(view, 0, 9));    // row 7 is valid
  EXPECT_FALSE(ring_touches_terrain(view, 0, 10));  // rows 8 to 12 are beyond the valid bytes
  EXPECT_FALSE(ring_touches_terrain(view, 0, 40));  // beyond the data
  EXPECT_FALSE(ring_touches_terrain(view, -100, -100));
}

TEST(CpuProbesDeathTest, DirectReadBeyondTheDataEndsTheProgram) {
  OwnedPlane p = blank_plane(32, 16);
  AiTerrainPlane view = probe_view(p, 16);
  view.plane.clip_y1 = 64;  // inside the clip, but the plane holds only 16 rows
  EXPECT_DEATH((void)ring_touches_terrain(view, 10, 40), "CPU ring rows lie inside the plane data");
}

// Ground: rows 50..59 set across the plane; a tumbet point stands on row 47 (its ring touches from
// row 48 on).
OwnedPlane floor_plane(int width) {
  OwnedPlane p = blank_plane(static_cast<std::uint16_t>(width), 80);
  fill(p, 0, 50, width - 1, 59);
  return p;
}

TEST(CpuProbes, GroundProbeFollowsLevelGroundAndSteps) {
  OwnedPlane p = floor_plane(64);
  fill(p, 40, 48, 63, 49);  // a 2-pixel step up from column 40
  const AiTerrainPlane view = probe_view(p, 80);
  EXPECT_EQ(ai_ground_probe(view, 20, 47, 1, 5), (GroundStep{21, 47, 1}));
  EXPECT_EQ(ai_ground_probe(view, 20, 47, -1, 5), (GroundStep{19, 47, 1}));
  // Column 38's ring reaches column 40: two rows up.
  EXPECT_EQ(ai_ground_probe(view, 37, 47, 1, 5), (GroundStep{38, 45, 1}));
  // Walking back down the step descends onto the floor.
  EXPECT_EQ(ai_ground_probe(view, 38, 45, -1, 5), (GroundStep{37, 47, 1}));
}

TEST(CpuProbes, GroundProbeClimbsAWallOfThreeButNotOfSix) {
  OwnedPlane low = floor_plane(64);
  fill(low, 30, 47, 63, 49);  // a wall 3 pixels high from column 30
  EXPECT_EQ(ai_ground_probe(probe_view(low, 80), 27, 47, 1, 5), (GroundStep{28, 44, 1}));

  OwnedPlane high = floor_plane(64);
  fill(high, 30, 44, 63, 49);  // 6 pixels high
  EXPECT_EQ(ai_ground_probe(probe_view(high, 80), 27, 47, 1, 5), (GroundStep{27, 47, 0}));
  // With a count of 6 the same wall is climbed.
  EXPECT_EQ(ai_ground_probe(probe_view(high, 80), 27, 47, 1, 6), (GroundStep{28, 41, 1}));
  // A count of 0 or below climbs nothing.
  EXPECT_EQ(ai_ground_probe(probe_view(low, 80), 27, 47, 1, 0), (GroundStep{27, 47, 0}));
  EXPECT_EQ(ai_ground_probe(probe_view(low, 80), 27, 47, 1, -3), (GroundStep{27, 47, 0}));
}

TEST(CpuProbes, GroundProbeOverAGapMeasuresTheFreeRows) {
  OwnedPlane p = floor_plane(64);
  // From row 40 the ring first touches the floor (row 50) at row 48, eight rows below: seven free.
  EXPECT_EQ(ai_ground_probe(probe_view(p, 80), 20, 40, 1, 5), (GroundStep{21, 40, -8}));
  // Within the count the same ground is footing.
  EXPECT_EQ(ai_ground_probe(probe_view(p, 80), 20, 40, 1, 8), (GroundStep{21, 47, 1}));
}

TEST(CpuProbes, GroundProbePastTheBottomReportsTheWholeDepth) {
  OwnedPlane p = blank_plane(64, 80);
  const AiTerrainPlane view = probe_view(p, 70);
  EXPECT_EQ(ai_ground_probe(view, 20, 40, 1, 5), (GroundStep{21, 40, -(70 - 40 + 2)}));
  // A start at or below the bottom still reports a drop, never footing or a wall.
  EXPECT_EQ(ai_ground_probe(view, 20, 70, 1, 5).status, -2);
  EXPECT_EQ(ai_ground_probe(view, 20, 71, 1, 5).status, -1);
  EXPECT_EQ(ai_ground_probe(view, 20, 500, 1, 5).status, -1);
  // Ground whose ring is first touched below the bottom row is not seen.
  fill(p, 0, 75, 63, 79);
  EXPECT_EQ(ai_ground_probe(view, 20, 40, 1, 5), (GroundStep{21, 40, -32}));
  // Ground touched at the bottom row itself is.
  fill(p, 0, 72, 63, 74);
  EXPECT_EQ(ai_ground_probe(view, 20, 40, 1, 5), (GroundStep{21, 40, -30}));
}

// Extreme coordinates and counts end quickly and saturate instead of wrapping.
TEST(CpuProbes, GroundProbeIsBoundedAtExtremes) {
  OwnedPlane p = floor_plane(64);
  const AiTerrainPlane view = probe_view(p, 80);
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(ai_ground_probe(view, kMax, 47, 1, kMax).x, kMax);
  // The descent from the top of the range ends above the plane; the drop measure saturates.
  EXPECT_EQ(ai_ground_probe(view, 20, kMin, 0, kMax), (GroundStep{20, kMin, kMin}));
  EXPECT_EQ(ai_ground_probe(view, 20, 0, 0, kMax), (GroundStep{20, 47, 1}));
  const GroundStep deep = ai_ground_probe(view, 200, kMin, 0, 5);
  EXPECT_EQ(deep.y, kMin);
  EXPECT_EQ(deep.status, kMin);  // the drop saturates
  EXPECT_EQ(ai_ground_probe(view, 20, 47, 0, kMax), (GroundStep{20, 47, 1}));
}

// A floor block of columns 0..edge over rows 50..79 with the void beyond it.
OwnedPlane ledge_plane(int edge) {
  OwnedPlane p = blank_plane(128, 80);
  fill(p, 0, 50, edge, 79);
  return p;
}

TEST(CpuProbes, DropDangerAtTheBrinkAndWalkingTowardIt) {
  const OwnedPlane p = ledge_plane(50);
  const AiTerrainPlane view = probe_view(p, 80);
  // Column 52 is the last footing (its ring reaches column 50); the next step is over the void.
  EXPECT_EQ(drop_danger(view, 52, 47, 1), kDropDangerNoGround);
  EXPECT_EQ(drop_danger(view, 52, 47, 1).raw(), 78643);
  // Four pixels back the walk takes five steps: 1.2 - 4 x 256.
  EXPECT_EQ(drop_danger(view, 48, 47, 1).raw(), 78643 - 4 * 256);
  // Standing higher than the ground: the point settles onto it first.
  EXPECT_EQ(drop_danger(view, 48, 30, 1).raw(), 78643 - 4 * 256);
  // Walking the other way the last footing is column -2 (its ring reaches column 0); column -3
  // lies over the void beyond the plane's left edge, 51 steps on.
  EXPECT_EQ(drop_danger(view, 48, 47, -1).raw(), 78643 - 50 * 256);
  // No ground under the point.
  EXPECT_EQ(drop_danger(view, 100, 47, -1), kDropDangerNoGround);
  EXPECT_EQ(drop_danger(view, 100, 47, 1), kDropDangerNoGround);
}

TEST(CpuProbes, DropDangerBehindAWallIsZero) {
  OwnedPlane p = ledge_plane(100);
  fill(p, 30, 30, 33, 49);  // a wall 20 pixels high
  const AiTerrainPlane view = probe_view(p, 80);
  EXPECT_EQ(drop_danger(view, 27, 47, 1).raw(), 0);
  EXPECT_EQ(drop_danger(view, 36, 47, -1).raw(), 0);
}

TEST(CpuProbes, DropDangerAfterTwoHundredFiftySixSafeSteps) {
  OwnedPlane p = blank_plane(400, 80);
  fill(p, 0, 50, 399, 79);
  EXPECT_EQ(drop_danger(probe_view(p, 80), 10, 47, 1), kDropDangerSafe);
  EXPECT_EQ(drop_danger(probe_view(p, 80), 10, 47, 1).raw(), 13107);
}

// A drop that lands above the bottom is survived and the walk goes on from the landing.
TEST(CpuProbes, DropDangerWalksOnAfterASurvivedDrop) {
  OwnedPlane p = blank_plane(128, 80);
  fill(p, 0, 50, 50, 79);   // upper floor, standing row 47, last footing column 52
  fill(p, 0, 60, 100, 79);  // lower floor, standing row 57, last footing column 102
  // Step 0 drops ten rows onto the lower floor at column 53; step 50 reaches column 103, the void.
  EXPECT_EQ(drop_danger(probe_view(p, 80), 52, 47, 1).raw(), 78643 - 50 * 256);
  // With the bottom at row 58 the landing (row 57) is survived; at row 57 the lower floor is below
  // the bottom and the first step is fatal.
  EXPECT_EQ(drop_danger(probe_view(p, 58), 52, 47, 1).raw(), 78643 - 50 * 256);
  EXPECT_EQ(drop_danger(probe_view(p, 57), 52, 47, 1), kDropDangerNoGround);
}

}  // namespace
}  // namespace zk::sim
