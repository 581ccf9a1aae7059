#include "zk/ai/footprint_terrain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ai_test_support.h"
#include "zk/ai/world.h"
#include "zk/engine/cpu_step.h"
#include "zk/masks/footprints.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::ai {
namespace {

using namespace test_support;

// The match's own tumbet footprint is 9 x 16 pixels with offsets (-4, -9); mines and the other
// world objects use a 5 x 5 footprint centred on their position.
masks::MatchFootprints match_footprints(masks::OwnedFootprint tumbet = solid_footprint(9, 16, -4, -9)) {
  masks::MatchFootprints f;
  f.tumbet = std::move(tumbet);
  f.projectile = solid_footprint(5, 5, -2, -2);
  f.world_objects = std::array{solid_footprint(5, 5, -2, -2), solid_footprint(5, 5, -2, -2)};
  return f;
}

// The footprint test never asks for contact views or an evaluation; both doubles refuse.
class NoHolders final : public engine::HolderConstraints {
 public:
  [[nodiscard]] std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const terrain_source::TerrainLayoutView&, std::span<const std::uint8_t>, std::uint32_t,
      std::uint32_t) const override {
    return std::unexpected(base::TextError("no holders"));
  }
};
class NoEvaluator final : public CpuTurnEvaluator {
 public:
  [[nodiscard]] std::expected<engine::CpuEvaluation, base::TextError> evaluate_cpu_turn(
      AiWorld&, std::uint8_t, std::uint8_t, std::uint8_t, sim::EngineRandom, sim::EngineRandom&,
      sim::NavigationRecord&) override {
    return std::unexpected(base::TextError("no evaluation"));
  }
};

constexpr std::uint32_t kObstacles = (1u << 9) | (1u << 13) | (1u << 14) | (1u << 20) | (1u << 23);

// A world whose acting tumbet stands at (10, 10).
struct TerrainFixture {
  terrain_source::TerrainSource terrain;
  masks::MatchFootprints footprints;
  masks::MatchHolderFootprints holder_footprints{footprints};
  NoHolders holders;
  NoEvaluator evaluator;
  engine::CpuWorldView view;
  AiWorldSettings settings;

  explicit TerrainFixture(terrain_source::TerrainSource t, masks::MatchFootprints f = match_footprints())
      : terrain(std::move(t)), footprints(std::move(f)) {
    view = acting_view(terrain);
    settings.obstacle_categories = kObstacles;
    settings.own_identity = 48;
  }
  void add_target(std::uint8_t kind, std::int32_t x, std::int32_t y) {
    view.targets.push_back(engine::CpuTargetView{.x = fx(x), .y = fx(y), .kind = kind});
  }
  [[nodiscard]] std::unique_ptr<AiWorld> world() {
    return std::make_unique<AiWorld>(view, AiWorldServices{terrain, holder_footprints, holders, evaluator},
                                     settings);
  }
  [[nodiscard]] std::expected<bool, base::TextError> hits(AiWorld& world, std::int32_t x, std::int32_t y) {
    return footprint_hits_ai_terrain(world, footprints, x, y);
  }
};

TEST(FootprintHitsAiTerrain, PlacesTheTumbetFootprintByItsOffsetsOnTheSnapshot) {
  // Ground from row 100 and a wall from column 100.
  TerrainFixture f(make_terrain(128, 128, [](int x, int y) { return y >= 100 || x >= 100; }));
  auto world = f.world();
  struct Case {
    std::int32_t x;
    std::int32_t y;
    bool hit;
  };
  const Case cases[] = {
      {fx(50), fx(93), false},      // rows 84 ..= 99
      {fx(50), fx(94), true},       // the bottom row reaches the ground
      {fx(94) - 1, fx(50), false},  // whole pixels round toward minus infinity: columns 89 ..= 97
      {fx(95), fx(50), false},      // columns 91 ..= 99
      {fx(96), fx(50), true},       // column 100
      {fx(-200), fx(50), false},    // entirely left of the plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.hits(*world, c.x, c.y), c.hit) << c.x << ", " << c.y;
  }
  EXPECT_TRUE(world->terrain_snapshot().available);
  EXPECT_TRUE(world->terrain_snapshot().occupants.empty());
}

TEST(FootprintHitsAiTerrain, ObstacleBodiesCountButTheActingTumbetDoesNot) {
  TerrainFixture f(make_terrain(128, 128, [](int, int) { return false; }));
  f.add_target(engine::kCpuTargetMine, 40, 40);  // columns and rows 38 ..= 42
  auto world = f.world();
  EXPECT_EQ(f.hits(*world, fx(47), fx(40)), false);  // columns 43 ..= 51
  EXPECT_EQ(f.hits(*world, fx(46), fx(40)), true);   // column 42
  EXPECT_EQ(f.hits(*world, fx(10), fx(10)), false);  // on the acting tumbet itself
}

TEST(FootprintHitsAiTerrain, ABodyReachingBeyondThePlaneIsFoundPixelByPixel) {
  TerrainFixture f(make_terrain(64, 64, [](int, int) { return false; }));
  f.add_target(engine::kCpuTargetMine, 63, 30);  // columns 61 ..= 65, rows 28 ..= 32
  auto world = f.world();
  ASSERT_EQ(world->terrain_snapshot().occupants.size(), 1u);
  // Corner (65, 30): only the column outside the plane meets the mine.
  EXPECT_EQ(f.hits(*world, fx(69), fx(39)), true);
  EXPECT_EQ(f.hits(*world, fx(70), fx(39)), false);
}

TEST(FootprintHitsAiTerrain, TheWorldsFailureIsReturnedUnlessASolidPixelComesFirst) {
  TerrainFixture f(make_terrain(128, 128, [](int, int y) { return y >= 100; }));
  f.add_target(engine::kCpuTargetGrave, 60, 40);
  f.settings.obstacle_categories = kObstacles | (1u << kGraveCategory);
  auto world = f.world();
  ASSERT_FALSE(world->terrain_snapshot().available);
  EXPECT_EQ(f.hits(*world, fx(30), fx(30)), std::unexpected(base::TextError(kGraveHolderText)));
  // The top row stands in the ground: its first pixel answers before the failing bodies are asked.
  EXPECT_EQ(f.hits(*world, fx(30), fx(109)), true);
}

TEST(FootprintHitsAiTerrain, AFootprintOverThePixelLimitIsAskedPixelByPixel) {
  // 1025 x 1024 pixels exceed the 1,048,576-pixel limit of one mask test.
  TerrainFixture f(make_terrain(2048, 2048, [](int x, int y) { return x == 2000 && y == 1500; }),
                   match_footprints(solid_footprint(1025, 1024, 0, 0)));
  auto world = f.world();
  ASSERT_TRUE(world->terrain_snapshot().available);
  EXPECT_EQ(f.hits(*world, fx(976), fx(477)), true);   // the last pixel of the footprint
  EXPECT_EQ(f.hits(*world, fx(975), fx(477)), false);  // one column short
}

TEST(FootprintHitsAiTerrainDeathTest, AFootprintWhoseBufferDiffersFromItsValidLengthEndsTheProgram) {
  TerrainFixture f(make_terrain(64, 64, [](int, int) { return false; }));
  auto world = f.world();
  f.footprints.tumbet.rows.pop_back();
  EXPECT_DEATH((void)f.hits(*world, fx(30), fx(30)), "valid length");
}

}  // namespace
}  // namespace zk::ai
