/*
 * Forms an AiWorld from a fixture's view, settings and services and checks the answers the
 * computer player asks of it: solid pixels, grid tests, contact cover, edge danger, teleport
 * landings, footing and routes. Tests change the view and settings before calling world(), which
 * works from them. Pixel questions read a snapshot of the terrain with the obstacle bodies folded
 * in, and go to an occupant index when no snapshot could be made. Calls that return an expected
 * value report a failure themselves; those that return a plain value store it in deferred_error(),
 * which has to be read afterwards.
 */
#include "zk/ai/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ai_test_support.h"
#include "zk/engine/cpu_step.h"
#include "zk/masks/footprints.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::ai {
namespace {

using namespace test_support;

// ---------------------------------------------------------------------------------------------
// Forming the world.

TEST(AiWorldForm, ListsTumbetsWithTheActingMarkAndTheEndEntry) {
  // The view already holds the acting tumbet, so one more makes two entries, followed by a closing
  // entry marked kAiTumbetEnd. Code that counts tumbets by the size of this list must leave that
  // last one out.
  Fixture f(empty_terrain());
  f.view.tumbets.push_back(
      engine::CpuTumbetView{.x = fx(40), .y = fx(20), .health = 60, .team = 2, .member = 1});
  auto world = f.world();
  ASSERT_EQ(world->tumbets().size(), 3u);
  EXPECT_EQ(world->tumbets()[0].state, kAiTumbetActing);
  EXPECT_EQ(world->tumbets()[1].state, kAiTumbetOrdinary);
  EXPECT_EQ(world->tumbets()[1].team, 2);
  EXPECT_EQ(world->tumbets()[2].state, kAiTumbetEnd);
  EXPECT_EQ(world->acting_slot(), 0u);
  EXPECT_EQ(world->acting_team(), 1);
}

// A null actor footprint is refused while the world is formed, with a text of its own. The last
// line forms the same view with the fixture's services, which shows that the footprint source
// alone causes the refusal.
TEST(AiWorldForm, RefusesAMatchWithoutATumbetFootprint) {
  Fixture f(empty_terrain());
  class NoActor final : public engine::HolderFootprints {
   public:
    [[nodiscard]] const engine::HolderFootprint* actor_footprint() const override { return nullptr; }
    [[nodiscard]] const engine::HolderFootprint* grave_footprint() const override { return nullptr; }
    [[nodiscard]] std::expected<engine::HolderFootprint, base::TextError> select_projectile_footprint(
        std::uint32_t) const override {
      return std::unexpected(base::TextError("none"));
    }
  } none;
  const auto formed =
      form_ai_world(f.view, AiWorldServices{f.terrain, none, f.holders, f.evaluator}, f.settings);
  ASSERT_FALSE(formed);
  EXPECT_EQ(formed.error().message(), "The CPU world has no checked tumbet collision footprint.");
  EXPECT_TRUE(form_ai_world(f.view, f.services(), f.settings).has_value());
}

// ---------------------------------------------------------------------------------------------
// Snapshot and pixels.

TEST(AiWorldPixel, FoldsObstacleBodiesIntoTheSnapshotButNotTheActingTumbet) {
  // The mine covers columns and rows 38 to 42, so 42 is solid and 43 free. The other tumbet covers
  // columns 69 to 71 and rows 39 to 41, and the ground starts at row 100.
  Fixture f(make_terrain(128, 128, [](int, int y) { return y >= 100; }));
  f.add_target(engine::kCpuTargetMine, 40, 40);
  f.add_target(engine::kCpuTargetTumbet, 70, 40);
  auto world = f.world();
  EXPECT_TRUE(world->terrain_snapshot().available);
  EXPECT_TRUE(world->ai_world_pixel(40, 40));
  EXPECT_TRUE(world->ai_world_pixel(42, 42));  // the 5 x 5 projectile footprint
  EXPECT_FALSE(world->ai_world_pixel(43, 40));
  EXPECT_TRUE(world->ai_world_pixel(71, 41));   // another tumbet's 3 x 3 footprint
  EXPECT_FALSE(world->ai_world_pixel(10, 10));  // the acting tumbet is never its own obstacle
  EXPECT_TRUE(world->ai_world_pixel(5, 100));
  EXPECT_FALSE(world->ai_world_pixel(5, 99));
}

// With bit 23 alone selected, the drum is an obstacle and the crate is not. The drum covers
// columns 77 to 83 and rows 37 to 43, so (83, 43) is its last corner.
TEST(AiWorldPixel, SkipsBodiesOutsideTheObstacleSet) {
  Fixture f(empty_terrain());
  f.add_target(engine::kCpuTargetCrate, 40, 40);
  f.add_target(engine::kCpuTargetOilDrum, 80, 40);
  f.settings.obstacle_categories = 1u << 23;
  auto world = f.world();
  EXPECT_FALSE(world->ai_world_pixel(40, 40));
  EXPECT_TRUE(world->ai_world_pixel(83, 43));  // the oil drum's 7 x 7 footprint
}

// The mine covers columns 61 to 65 and rows 28 to 32, while the plane ends at column 63. The plane
// has no bits for columns 64 and 65, so the body is also kept in the occupants list, and pixels
// outside the plane are answered from there.
TEST(AiWorldPixel, BodiesReachingBeyondThePlaneAnswerOutsideIt) {
  Fixture f(empty_terrain(64, 64));
  f.add_target(engine::kCpuTargetMine, 63, 30);
  auto world = f.world();
  const AiTerrainSnapshot& snapshot = world->terrain_snapshot();
  ASSERT_EQ(snapshot.occupants.size(), 1u);
  EXPECT_TRUE(world->ai_world_pixel(63, 30));
  EXPECT_TRUE(world->ai_world_pixel(65, 32));   // outside the plane, inside the mine
  EXPECT_FALSE(world->ai_world_pixel(66, 30));  // beyond the mine
  EXPECT_TRUE(ai_occupant_covers(snapshot, 64, 28));
  EXPECT_FALSE(ai_occupant_covers(snapshot, 64, 27));
}

TEST(AiWorldPixel, APlaneOver4MiBIsAnsweredThroughTheOccupantIndex) {
  // 8,192 x 4,200 pixels take 4,300,800 bytes.
  Fixture f(sparse_terrain(8192, 4200, {{0, 0}}));
  // One row takes 1,024 bytes, so 4,200 rows pass the 4,194,304 bytes of 4 MiB. Having no snapshot
  // is not an error here: terrain and bodies still answer, and nothing is deferred.
  f.add_target(engine::kCpuTargetMine, 500, 4000);
  auto world = f.world();
  EXPECT_FALSE(world->terrain_snapshot().available);
  EXPECT_TRUE(world->ai_world_pixel(0, 0));
  EXPECT_TRUE(world->ai_world_pixel(502, 4002));
  EXPECT_FALSE(world->ai_world_pixel(503, 4000));
  EXPECT_FALSE(world->deferred_error().has_value());
}

// A body that cannot be placed rules out the snapshot, and the index then works only up to that
// body. A point inside an earlier body is answered before the failure is reached; a point that no
// earlier body covers runs into it.
TEST(AiWorldPixel, ASelectedGraveLeavesOnlyTheOccupantIndexWhichFails) {
  Fixture f(empty_terrain());
  f.add_target(engine::kCpuTargetMine, 40, 40);
  f.add_target(engine::kCpuTargetGrave, 60, 40);
  f.settings.obstacle_categories = kDefaultSet | (1u << kGraveCategory);
  auto world = f.world();
  EXPECT_FALSE(world->terrain_snapshot().available);
  // The mine stands before the failure in registry order and still answers.
  EXPECT_EQ(world->ai_occupant_query(40, 40), true);
  EXPECT_EQ(world->ai_occupant_query(90, 90), std::unexpected(base::TextError(kGraveHolderText)));
  // This call returns a plain bool, so the failure comes back as false and is stored in the world.
  // A false answer means a free pixel only while no error is deferred.
  EXPECT_FALSE(world->ai_world_pixel(90, 90));
  ASSERT_TRUE(world->deferred_error().has_value());
  EXPECT_EQ(world->deferred_error()->message(), kGraveHolderText);
  // Once the error is deferred, pixel questions answer free.
  EXPECT_FALSE(world->ai_world_pixel(40, 40));
}

// These footprints have none for world objects, while the mine can still be placed. The point (41,
// 41) lies in the mine and is answered; (100, 100) is covered by nothing and meets the crate's
// refusal.
TEST(AiWorldPixel, AnUnplaceableWorldObjectEndsTheIndexWithItsRefusal) {
  Fixture f(empty_terrain(), make_footprints(false));
  f.add_target(engine::kCpuTargetMine, 40, 40);
  f.add_target(engine::kCpuTargetCrate, 60, 40);
  auto world = f.world();
  EXPECT_FALSE(world->terrain_snapshot().available);
  EXPECT_EQ(world->ai_occupant_query(41, 41), true);
  EXPECT_EQ(world->ai_occupant_query(100, 100),
            std::unexpected(base::TextError(masks::kWorldObjectFootprintUnavailable)));
}

// The error names the actor slot and not the crate's missing footprint, so the index looks for the
// acting slot before it reaches the crate.
TEST(AiWorldPixel, AnIndexWithoutALiveActingSlotFails) {
  Fixture f(empty_terrain(), make_footprints(false));
  f.add_target(engine::kCpuTargetCrate, 60, 40);
  f.view.tumbets[0].acting = 0;
  auto world = f.world();
  const auto answer = world->ai_occupant_query(10, 10);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), engine::session_text(engine::MovementSessionError::invalid("match actor slot")));
}

// The nine points are the position itself and its neighbours 4 pixels away in each direction. From
// (27, 30) they have columns 23, 27 and 31 and miss column 30; from (34, 38) the first point is
// (30, 34), the solid pixel. A null snapshot pointer has to give the same answers.
TEST(AiWorldPixel, GridTestReadsNinePoints) {
  Fixture f(make_terrain(64, 64, [](int x, int y) { return x == 30 && y == 34; }));
  auto world = f.world();
  const AiTerrainSnapshot& snapshot = world->terrain_snapshot();
  struct Case {
    std::int32_t x, y;
    bool blocked;
  };
  const Case cases[] = {
      {27, 30, false},   // the solid pixel lies between grid points
      {30, 30, true},    // the point below
      {34, 38, true},    // the top-left point
      {26, 34, true},    // the point to the right
      {31, 31, false},   // no grid point lands on it
      {-10, 30, false},  // wholly beside the plane
      {2, 2, false},     // at the plane's edge, point by point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(world->ai_grid_blocked(&snapshot, c.x, c.y), c.blocked) << c.x << "," << c.y;
    EXPECT_EQ(world->ai_grid_blocked(nullptr, c.x, c.y), c.blocked) << c.x << "," << c.y;
  }
}

// The rows that the throw search reads, with their open tiles, answer as the point-by-point grid
// test does for every point in and around a plane with a few solid places, and call a box free only
// when no point in it is blocked.
TEST(AiWorldPixel, GridRowsAnswerAsThePointByPointTest) {
  constexpr int kWidth = 100;
  constexpr int kHeight = 80;
  Fixture f(make_terrain(kWidth, kHeight, [](int x, int y) {
    return (x == 30 && y == 34) || (x >= 60 && y >= 70) || (x == 5 && y == 50) || (x == 99 && y == 0);
  }));
  auto world = f.world();
  ASSERT_TRUE(world->terrain_snapshot().available);
  const AiGridRows* rows = world->snapshot_grid();
  ASSERT_NE(rows, nullptr);
  // The margin is wider than the grid's reach of 4 pixels, so the sweep also takes in positions
  // whose nine points all lie outside the plane.
  constexpr int kMargin = 12;
  constexpr int kSpanX = kWidth + 2 * kMargin;
  constexpr int kSpanY = kHeight + 2 * kMargin;
  std::vector<bool> blocked(static_cast<std::size_t>(kSpanX * kSpanY));
  // Coordinates start at -12, so both are shifted by the margin before indexing: (-12, -12) is
  // entry 0 of 124 x 104.
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>((y + kMargin) * kSpanX + x + kMargin);
  };
  int answered = 0;
  for (int y = -kMargin; y < kHeight + kMargin; ++y) {
    for (int x = -kMargin; x < kWidth + kMargin; ++x) {
      blocked[at(x, y)] = world->ai_grid_blocked(nullptr, x, y);
      // An empty optional means that the rows leave the question to the point-by-point test, and a
      // caller has to be ready for that. Here the count below shows that it does not happen.
      if (const std::optional<bool> answer = rows->blocked(x, y)) {
        ++answered;
        EXPECT_EQ(*answer, blocked[at(x, y)]) << x << "," << y;
      }
    }
  }
  // Without bodies beyond the plane the rows answer every point themselves, near the edges pixel by
  // pixel.
  EXPECT_EQ(answered, kSpanX * kSpanY);
  EXPECT_EQ(rows->blocked(50, 20), std::optional<bool>(false));   // open air
  EXPECT_EQ(rows->blocked(30, 30), std::optional<bool>(true));    // a grid point on the solid pixel
  EXPECT_EQ(rows->blocked(50, -20), std::optional<bool>(false));  // wholly above the plane

  // The promise of free_box runs one way. True means that no point in the box is blocked, while
  // false may also come back for a box that is free, so the loop checks the true answers alone.
  int free_boxes = 0;
  for (int y0 = -kMargin; y0 < kHeight + kMargin; y0 += 7) {
    for (int x0 = -kMargin; x0 < kWidth + kMargin; x0 += 7) {
      // Both corners belong to the box, so size 0 is a single point. Starting every 7 pixels
      // against tiles of 8 places the boxes at each offset within a tile.
      for (const int size : {0, 5, 19}) {
        const int x1 = std::min(x0 + size, kWidth + kMargin - 1);
        const int y1 = std::min(y0 + size, kHeight + kMargin - 1);
        if (!rows->free_box(x0, y0, x1, y1)) continue;
        ++free_boxes;
        for (int y = y0; y <= y1; ++y) {
          for (int x = x0; x <= x1; ++x) EXPECT_FALSE(blocked[at(x, y)]) << x << "," << y << " in a free box";
        }
      }
    }
  }
  // Without this count a free_box that returned false for each box would pass the loop above.
  EXPECT_GT(free_boxes, 0);
  EXPECT_FALSE(rows->free_box(20, 25, 40, 45));  // holds the solid pixel's grid points
}

// The open tiles of the rows: a box of whole tiles is free exactly when no set pixel of the snapshot
// lies within 4 pixels of its tiles (where the grid test of a point in them reads), on a plane wide
// enough that its rows of tiles take several words.
TEST(AiWorldPixel, GridRowsOpenTilesAreTheTilesWithNoSetPixelWithinFour) {
  // The width gives 138 tiles per row, more than two 64-bit words can hold. It is no multiple of
  // 8, so the last tile is cut off by the plane's edge.
  constexpr int kWidth = 1'100;
  constexpr int kHeight = 60;
  Fixture f(make_terrain(kWidth, kHeight, [](int x, int y) {
    // The hash scatters single pixels, about one in 4,001, and its unsigned products wrap in a
    // defined way, so the terrain is the same on each run. The wall in columns 505 to 520 and the
    // solid last column add closed tiles in known places.
    const unsigned h = static_cast<unsigned>(x) * 2'654'435'761u ^ static_cast<unsigned>(y) * 40'503u;
    return (h >> 7) % 4'001 == 0 || (x >= 505 && x <= 520 && y >= 40) || x == 1'099;
  }));
  auto world = f.world();
  const AiTerrainSnapshot& snapshot = world->terrain_snapshot();
  ASSERT_TRUE(snapshot.available);
  const AiGridRows* rows = world->snapshot_grid();
  ASSERT_NE(rows, nullptr);
  constexpr int kTiles = (kWidth + 7) / 8;
  constexpr int kTileRows = (kHeight + 7) / 8;
  // This is the plain definition the rows are compared with: the tile's 8 x 8 pixels and 4 more on
  // each side, a 16 x 16 window. For tile 5 that is pixels 36 to 51.
  const auto open = [&](int tx, int ty) {
    for (int y = ty * 8 - 4; y < ty * 8 + 12; ++y) {
      for (int x = tx * 8 - 4; x < tx * 8 + 12; ++x) {
        if (sim::plane_bit_at(snapshot.plane, x, y)) return false;
      }
    }
    return true;
  };
  int open_tiles = 0;
  int closed_tiles = 0;
  // Boxes of one tile and of three by two tiles whose pixels the rows read directly.
  for (int ty = 1; ty + 2 < kTileRows; ++ty) {
    // Starting at tile 1 and stopping short of the end keeps the windows inside the plane. In the
    // last row of boxes the lower tile is row 6, whose window ends at pixel 59, the plane's last
    // row.
    for (int tx = 1; tx + 4 < kTiles; ++tx) {
      const bool one = open(tx, ty);
      (one ? open_tiles : closed_tiles) += 1;
      EXPECT_EQ(rows->free_box(tx * 8, ty * 8, tx * 8 + 7, ty * 8 + 7), one) << tx << "," << ty;
      bool block = true;
      for (int k = 0; k < 6; ++k) block = block && open(tx + k % 3, ty + k / 3);
      // A box that cuts through tiles is judged by all the tiles it touches. Columns 3 to 20 from
      // the tile's edge touch three tiles and rows 1 to 12 touch two, so one closed tile among the
      // six makes the answer false, even if its set pixel is out of reach of the box.
      EXPECT_EQ(rows->free_box(tx * 8 + 3, ty * 8 + 1, tx * 8 + 20, ty * 8 + 12), block) << tx << "," << ty;
    }
  }
  EXPECT_GT(open_tiles, 100);
  EXPECT_GT(closed_tiles, 50);
}

// A set pixel 4 pixels beside a tile closes it and one 5 pixels beside does not, on each side, and
// pixels in the byte before or after a tile's byte count only in their near half.
TEST(AiWorldPixel, GridRowsOpenTilesReachFourPixels) {
  struct Case {
    int x, y;
    bool open;  // whether tile (5, 5), pixels 40 to 47 both ways, stays open
  };
  const Case cases[] = {
      {36, 44, false}, {35, 44, true},  {51, 44, false}, {52, 44, true},  {44, 36, false},
      {44, 35, true},  {44, 51, false}, {44, 52, true},  {36, 36, false}, {51, 51, false},
      {35, 36, true},  {52, 51, true},  {44, 44, false},
  };
  // The corners (36, 36) and (51, 51) close the tile too, so the reach is a square and not a
  // diamond. At (35, 36) the row is in reach but the column is not, and the tile stays open.
  for (const Case& c : cases) {
    Fixture f(make_terrain(96, 96, [&](int x, int y) { return x == c.x && y == c.y; }));
    auto world = f.world();
    const AiGridRows* rows = world->snapshot_grid();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->free_box(40, 40, 47, 47), c.open) << c.x << "," << c.y;
  }
}

// ---------------------------------------------------------------------------------------------
// Contact views.

TEST(AiTargetCovered, AnswersFromTheMineAndNotFromAStartItCovers) {
  // No target is added to the view, so the covering body comes from the registry that the holders
  // service builds. The pixel (51, 51) is covered, but with the start (52, 52) inside the same
  // body the answer turns to false.
  Fixture f(empty_terrain());
  auto world = f.world();
  EXPECT_EQ(world->ai_target_covered({fx(51), fx(51)}, std::nullopt, std::nullopt), true);
  EXPECT_EQ(world->ai_target_covered({fx(51), fx(51)}, engine::CpuPoint{fx(52), fx(52)}, std::nullopt),
            false);
  EXPECT_EQ(world->ai_target_covered({fx(60), fx(60)}, std::nullopt, std::nullopt), false);
}

// Adding 0xFFFF to fx(51) still leaves whole pixel 51, and answers are stored by whole pixels. The
// single stored answer also shows that leaving out the start means the same as giving (10, 10),
// where the acting tumbet stands.
TEST(AiTargetCovered, PointsDifferingOnlyInTheirFractionsShareOneAnswer) {
  Fixture f(empty_terrain());
  auto world = f.world();
  EXPECT_EQ(world->ai_target_covered({fx(51), fx(51)}, std::nullopt, std::nullopt), true);
  EXPECT_EQ(world->ai_target_covered({fx(51) + 0xFFFF, fx(51) + 5}, engine::CpuPoint{fx(10) + 1, fx(10) + 7},
                                     std::nullopt),
            true);
  EXPECT_EQ(world->stored_contact_answers(), 1u);
}

// The world keeps contact views for two category sets. Over two rounds the sets of bits 13 and 14
// are built once each, while bit 20 finds both slots taken, is built again on each question and
// leaves no stored answer.
TEST(AiTargetCovered, AThirdSetNeverTakesASlotAndIsBuiltEachTime) {
  Fixture f(empty_terrain());
  auto world = f.world();
  const engine::CpuPoint target{fx(51), fx(51)};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(world->ai_target_covered(target, std::nullopt, 1u << 13));
    ASSERT_TRUE(world->ai_target_covered(target, std::nullopt, 1u << 14));
    ASSERT_TRUE(world->ai_target_covered(target, std::nullopt, 1u << 20));
  }
  EXPECT_EQ(f.holders.builds[1u << 13], 1);
  EXPECT_EQ(f.holders.builds[1u << 14], 1);
  EXPECT_EQ(f.holders.builds[1u << 20], 2);
  EXPECT_EQ(world->stored_contact_answers(), 2u);
}

// A failure takes the slot just as a view would: the second question returns the same error
// without another build. With no set given, the question uses the default obstacle set.
TEST(AiTargetCovered, AFailedBuildIsKeptAndCopied) {
  Fixture f(empty_terrain());
  f.holders.failure = "holders failed";
  auto world = f.world();
  for (int i = 0; i < 2; ++i) {
    const auto answer = world->ai_target_covered({fx(51), fx(51)}, std::nullopt, std::nullopt);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "holders failed");
  }
  EXPECT_EQ(f.holders.builds[kDefaultSet], 1);
}

// The first two sets fill the kept slots and are answered although no tumbet is marked as acting.
// The third has to be built as a one-off view, and that path needs the acting slot.
TEST(AiTargetCovered, AOneOffViewNeedsALiveActingSlot) {
  Fixture f(empty_terrain());
  f.view.tumbets[0].acting = 0;
  auto world = f.world();
  ASSERT_TRUE(world->ai_target_covered({fx(51), fx(51)}, std::nullopt, 1u << 1));
  ASSERT_TRUE(world->ai_target_covered({fx(51), fx(51)}, std::nullopt, 1u << 2));
  const auto third = world->ai_target_covered({fx(51), fx(51)}, std::nullopt, 1u << 3);
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), engine::session_text(engine::MovementSessionError::invalid("match actor slot")));
}

// ---------------------------------------------------------------------------------------------
// Edge danger.

TEST(AiEdgeDanger, NoGroundDownToTheLowerLimitIsTheHighestDangerOnBothSides) {
  // With 65,536 standing for 1, the value 78,643 is 1.2. The function height_pair gives the same
  // measurement as an array, left side first.
  Fixture f(empty_terrain());
  auto world = f.world();
  EXPECT_EQ(world->measure_edge_danger(60, 20), (EdgeDanger{78'643, 78'643}));
  EXPECT_EQ(world->height_pair(60, 20), (std::array<std::int32_t, 2>{78'643, 78'643}));
}

TEST(AiEdgeDanger, AWallBesideThePointGivesNoDangerOnThatSide) {
  // Ground from row 60 over the whole width, and a wall left of column 50.
  Fixture f(make_terrain(128, 128, [](int x, int y) { return y >= 60 || x < 50; }));
  auto world = f.world();
  const EdgeDanger danger = world->measure_edge_danger(52, 57);
  EXPECT_EQ(danger.left, 0);
  EXPECT_GT(danger.right, 0);
  EXPECT_FALSE(world->deferred_error().has_value());
}

// The return type has no room for an error, so both sides come back as 0. That is the same value a
// side without danger gives, and only deferred_error() tells the two apart.
TEST(AiEdgeDanger, ALowerLimitOutsideItsDomainIsDeferred) {
  for (const std::int32_t limit : {65'536, -1}) {
    Fixture f(empty_terrain());
    f.view.water_level = limit;
    auto world = f.world();
    EXPECT_EQ(world->measure_edge_danger(60, 20), (EdgeDanger{0, 0}));
    ASSERT_TRUE(world->deferred_error().has_value());
    EXPECT_EQ(world->deferred_error()->message(), kLowerLimitOutsideText);
  }
}

// ---------------------------------------------------------------------------------------------
// Teleport search.

TEST(AiTeleport, ATeamWithoutTeleportFindsNothingAndDrawsNothing) {
  // The weapon count is checked before the first random draw. An unneeded draw would shift the
  // random sequence for whatever uses the word next.
  Fixture f(empty_terrain());
  f.settings.weapon_counts[kTeleportWeapon] = 0;
  auto world = f.world();
  sim::EngineRandom word{1234};
  EXPECT_EQ(world->find_weapon32_target(word).value(), std::nullopt);
  EXPECT_EQ(word.state, 1234u);
}

// Here the refusal is returned by the search itself, whereas measure_edge_danger defers the same
// text.
TEST(AiTeleport, ALowerLimitOutsideItsDomainFails) {
  Fixture f(empty_terrain());
  f.view.water_level = 70'000;
  auto world = f.world();
  sim::EngineRandom word{1};
  const auto found = world->choose_teleport_target(word);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message(), kLowerLimitOutsideText);
}

TEST(AiTeleport, AWorldWithoutGroundEndsEveryFallAtItsBottom) {
  // The candidates' rows are drawn below 1,920 on a world of 696 rows: each fall must stop.
  Fixture f(empty_terrain(1920, 696));
  auto world = f.world();
  sim::EngineRandom word{99};
  EXPECT_EQ(world->choose_teleport_target(word).value(), std::nullopt);
  // Each candidate takes two draws, and with none accepted all of them are drawn. The word must
  // end where a fresh generator of the same seed stands after that many draws.
  EXPECT_EQ(word.state, sim::EngineRandom{99}.draw_many(2 * kTeleportCandidates));
}

TEST(AiTeleport, LandsOnSafeGroundInsideTheWorldFarFromTheTumbet) {
  // A flat world 1,000 pixels wide with ground from row 500; the tumbet stands at its left end.
  Fixture f(make_terrain(1000, 696, [](int, int y) { return y >= 500; }));
  // The acting position is held twice, as the owner's and in the tumbet list, and both have to
  // move together.
  f.view.owner_x = f.view.tumbets[0].x = fx(20);
  f.view.owner_y = f.view.tumbets[0].y = fx(498);
  int landings = 0;
  for (std::uint32_t seed : {1u, 7u, 1234u, 0xDEADBEEFu}) {
    auto world = f.world();
    sim::EngineRandom word{seed};
    const auto found = world->choose_teleport_target(word);
    ASSERT_TRUE(found);
    // A seed may find no landing, which is a valid result. The count after the loop makes sure
    // that the checks below ran at least once.
    if (!*found) continue;
    ++landings;
    const std::int32_t x = (*found)->x >> 16;
    const std::int32_t y = (*found)->y >> 16;
    EXPECT_LT(x, 1000) << seed;
    EXPECT_EQ(y, 500) << seed;
    // The distance from the tumbet is the sum of the column and row differences, not the straight
    // line.
    EXPECT_GE(std::abs(x - 20) + std::abs(y - 498), kTeleportMinimumDistance) << seed;
    // Both sides of the landing are safe: at least 256 pixels from either end of the ground
    // would give 0.2 each, and the sum may not pass 0.6.
    const EdgeDanger danger = world->measure_edge_danger(x, y);
    EXPECT_LE(danger.left + danger.right, kTeleportDangerLimit) << seed;
  }
  EXPECT_GT(landings, 0);
}

// Each seed is run on the same ground with and without the objects, so a seed that finds nothing
// in both worlds proves nothing. The count of landings in the open world shows that the objects
// make the difference.
TEST(AiTeleport, KeepsAwayFromMinesAndCrates) {
  // Wide ground under columns 300 ..= 940 that lands candidates without the mines; with a mine or
  // crate every 80 columns above it, every landing lies within 64 pixels of one.
  const auto ground = [](int x, int y) { return y >= 500 && x >= 300 && x <= 940; };
  int found_without = 0;
  int found_with = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    Fixture open(make_terrain(1000, 696, ground));
    auto open_world = open.world();
    sim::EngineRandom open_word{seed};
    if (open_world->choose_teleport_target(open_word).value()) ++found_without;

    Fixture mined(make_terrain(1000, 696, ground));
    // The objects stand at columns 300, 380 and so on up to 940, mines where the remainder by 160
    // is 60, as at 380, and crates between them. A landing on row 500 is at most 40 columns and 20
    // rows from the nearest.
    for (int x = 300; x <= 940; x += 80) {
      mined.add_target(x % 160 == 60 ? engine::kCpuTargetMine : engine::kCpuTargetCrate, x, 480);
    }
    auto mined_world = mined.world();
    sim::EngineRandom mined_word{seed};
    if (mined_world->choose_teleport_target(mined_word).value()) ++found_with;
  }
  EXPECT_GT(found_without, 0);
  EXPECT_EQ(found_with, 0);
}

// ---------------------------------------------------------------------------------------------
// The terrain view and the exploration's probe.

TEST(AiTerrainView, FootingClimbsAStepOfEightPixelsAndReportsAWallAtNine) {
  // The tumbet covers columns 49 to 51, and one step to the right brings it to column 52, where
  // the ledge begins. A ledge of 8 pixels lifts the centre from row 98 to row 90. At 9 the result
  // is a wall and the row stays 98.
  for (const auto& [step, climbs] : {std::pair{8, true}, std::pair{9, false}}) {
    const int high = 100 - step;
    Fixture f(make_terrain(128, 128, [high](int x, int y) { return y >= 100 || (x >= 52 && y >= high); }));
    auto world = f.world();
    sim::NavigationProbe& probe = world->navigation().probe;
    // The 3 x 3 tumbet stands on row 100 with its centre on row 98.
    const auto footing = sim::ai_find_footing(probe, fx(50), fx(98), fx(1));
    ASSERT_TRUE(footing);
    if (climbs) {
      EXPECT_EQ(footing->status, sim::FootingStatus::Moved);
      EXPECT_EQ(footing->y, fx(98 - step));
    } else {
      EXPECT_EQ(footing->status, sim::FootingStatus::Wall);
      EXPECT_EQ(footing->y, fx(98));
    }
  }
}

// At row 43 the tumbet covers rows 42 to 44 and touches the crate's last row; at row 44 it is
// clear. The bit 0x4000 is bit 14, the crate's category, so without it the same position is free.
// The ready snapshot holds the default obstacles and cannot answer for other flags.
TEST(AiTerrainView, OtherFlagsUseTheirOwnPicture) {
  Fixture f(empty_terrain());
  f.add_target(engine::kCpuTargetCrate, 40, 40);
  auto world = f.world();
  // The crate covers rows 38 ..= 42, the tumbet the row above and below its centre.
  EXPECT_EQ(world->terrain_blocked(fx(40), fx(43), world->probe_flags()), true);
  EXPECT_EQ(world->terrain_blocked(fx(40), fx(43), world->probe_flags() & ~0x4000u), false);
  EXPECT_EQ(world->terrain_blocked(fx(40), fx(44), world->probe_flags()), false);
  EXPECT_EQ(engine::probe_inverted(*world, {fx(40), fx(40)}), false);
}

// The list of bodies has one entry more than the mine added here, which follows at index 1 with
// category 13.
TEST(AiTerrainView, NavigationCarriesTheWorldsLimitsAndBodies) {
  Fixture f(empty_terrain());
  f.settings.gravity = 0x2000;
  f.add_target(engine::kCpuTargetMine, 40, 40);
  auto world = f.world();
  const sim::NavigationWorld& nav = world->navigation();
  EXPECT_EQ(nav.gravity, 0x2000);
  EXPECT_EQ(nav.water_guard_y, 128);
  EXPECT_EQ(nav.max_drop, 100);
  ASSERT_EQ(nav.bodies.size(), 2u);
  EXPECT_EQ(nav.bodies[1].category, 13);
}

// The point is far from the crate, but the index has to get past it to call the point free. The
// probe returns that failure instead of an answer.
TEST(AiTerrainView, AFailedIndexFailsTheProbe) {
  Fixture f(empty_terrain(), make_footprints(false));
  f.add_target(engine::kCpuTargetCrate, 60, 40);
  auto world = f.world();
  const auto blocked = world->terrain_blocked(fx(100), fx(100), world->probe_flags());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message(), masks::kWorldObjectFootprintUnavailable);
}

// ---------------------------------------------------------------------------------------------
// Evaluation and routes.

TEST(AiEvaluation, DelegatesAndReportsTheDeferredError) {
  // The crate cannot be placed, yet forming the world and the first evaluation succeed: the
  // failure shows only once a question reaches the index.
  Fixture f(empty_terrain(), make_footprints(false));
  f.add_target(engine::kCpuTargetCrate, 60, 40);
  auto world = f.world();
  sim::NavigationRecord navigation;
  sim::EngineRandom word{5};
  const auto first = world->evaluate_cpu_turn(1, 0, 0, sim::EngineRandom{5}, word, navigation);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->weapon, 1);
  EXPECT_EQ(word.state, sim::EngineRandom{5}.draw_many(1));

  // With a probe point set, the evaluator is still called, as the count of 2 shows, and the world
  // then gives the error in place of its result. A caller therefore does not get an evaluation
  // that rests on unanswered pixels.
  f.evaluator.probe = std::pair{100, 100};
  const auto second = world->evaluate_cpu_turn(2, 0, 0, sim::EngineRandom{5}, word, navigation);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), masks::kWorldObjectFootprintUnavailable);
  EXPECT_EQ(f.evaluator.calls, 2);
}

// The result is an index into the routes passed in. The test asks for a valid index and no error,
// and leaves open which of the two ends is chosen.
TEST(AiRoutes, ChoosesAmongTheRouteEndsOrNothing) {
  Fixture f(make_terrain(256, 128, [](int, int y) { return y >= 100; }));
  auto world = f.world();
  EXPECT_EQ(world->plan_ai_route({}, {fx(100), fx(98)}, 0), std::nullopt);
  std::vector<sim::RouteEntry> routes(2);
  routes[0].end_x = 30;
  routes[0].end_y = 98;
  routes[1].end_x = 120;
  routes[1].end_y = 98;
  const auto chosen = world->plan_ai_route(routes, {fx(100), fx(98)}, 0);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_LT(*chosen, 2u);
  EXPECT_FALSE(world->deferred_error().has_value());
}

// The pixel question comes first so that the grave text is already deferred. The plan then fails
// on the lower limit and overwrites it, so after a plan the stored error may not be the first one
// that occurred.
TEST(AiRoutes, AFailedChoiceReplacesTheDeferredErrorAndFindsNothing) {
  Fixture f(empty_terrain());
  f.add_target(engine::kCpuTargetGrave, 60, 40);
  f.settings.obstacle_categories = kDefaultSet | (1u << kGraveCategory);
  f.view.water_level = 70'000;
  auto world = f.world();
  EXPECT_FALSE(world->ai_world_pixel(90, 90));
  ASSERT_TRUE(world->deferred_error().has_value());
  EXPECT_EQ(world->deferred_error()->message(), kGraveHolderText);
  std::vector<sim::RouteEntry> routes(1);
  routes[0].end_x = 30;
  routes[0].end_y = 98;
  EXPECT_EQ(world->plan_ai_route(routes, {fx(100), fx(98)}, 3), std::nullopt);
  ASSERT_TRUE(world->deferred_error().has_value());
  EXPECT_EQ(world->deferred_error()->message(), kLowerLimitOutsideText);
}

}  // namespace
}  // namespace zk::ai
