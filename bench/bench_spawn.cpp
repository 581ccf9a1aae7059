// Cost of preparing the tumbets of a full match: the roster of 18 tumbets (three teams of six)
// drawn from 18 spawn points near the top of a 1,920 x 696 terrain, and their placement, in which
// every tumbet drops some 450 rows onto rolling ground. Also the drops probed pixel by pixel, and
// one probe on its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace bench_spawn {
namespace {

constexpr std::uint16_t kFootprintWidth = 18;
constexpr std::uint16_t kFootprintHeight = 24;

struct World {
  std::vector<std::uint8_t> terrain;
  std::vector<std::uint8_t> footprint;
  zk::sim::MoverCollisionView view{};
  zk::sim::SpawnSettings settings{};
  std::vector<std::uint32_t> points;

  World() {
    const zk::sim::PlaneLayout tl = *zk::sim::monochrome_plane_layout(1920, 696);
    terrain.assign(tl.valid_len, 0);
    for (std::size_t x = 0; x < 1920; ++x) {
      // Ground between rows 470 and 530, in slopes of one row per 4 columns.
      const std::size_t phase = x % 480;
      const std::size_t top = 470 + (phase < 240 ? phase / 4 : (480 - phase) / 4);
      for (std::size_t y = top; y < 696; ++y)
        terrain[y * tl.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    }
    const zk::sim::PlaneLayout fl = *zk::sim::monochrome_plane_layout(kFootprintWidth, kFootprintHeight);
    footprint.assign(fl.valid_len, 0);
    for (std::size_t y = 0; y < kFootprintHeight; ++y)
      for (std::size_t x = 2; x < kFootprintWidth - 2u; ++x)
        footprint[y * fl.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    view.terrain =
        zk::sim::BitPlane{terrain.data(), terrain.size(), 0, 0, 1920, 696, tl.stride, tl.valid_len};
    view.footprint =
        zk::sim::FootprintView{zk::sim::BitPlane{footprint.data(), footprint.size(), 0, 0, kFootprintWidth,
                                                 kFootprintHeight, fl.stride, fl.valid_len},
                               kFootprintWidth, kFootprintHeight, 0};
    view.offset_x = -kFootprintWidth / 2;
    view.offset_y = -(kFootprintHeight - 1);

    const std::array<zk::sim::MovementMetadataRecord, 2> records = {
        zk::sim::MovementMetadataRecord{zk::sim::kSpriteIdle, 1310, 1, 20},
        zk::sim::MovementMetadataRecord{zk::sim::kSpriteIdleWeak, 1310, 1, 20}};
    settings.resources = *zk::sim::build_movement_metadata(records);
    settings.entry_context.world_height = 696;
    settings.percentage = 50;
    for (std::uint16_t i = 0; i < 18; ++i)
      points.push_back(zk::sim::spawn_point(static_cast<std::uint16_t>(60 + 100 * i), 40));
  }

  [[nodiscard]] zk::sim::MatchRoster roster(zk::sim::EngineRandomSet& random) const {
    std::array<zk::sim::TeamSetup, zk::sim::kRosterTeams> teams{};
    for (std::size_t t = 0; t < 3; ++t) teams[t] = zk::sim::TeamSetup{6, {100, 100, 100, 100, 100, 100}};
    zk::sim::SpawnPointPool pool = *zk::sim::check_spawn_points(points);
    return *zk::sim::build_match_roster(teams, pool, random);
  }
};

void BM_BuildRosterAndPlace18(benchmark::State& state) {
  const World world;
  for (auto _ : state) {
    zk::sim::EngineRandomSet random = zk::sim::EngineRandomSet::seeded(1234);
    const zk::sim::MatchRoster roster = world.roster(random);
    auto placed = zk::sim::place_roster(roster, random, world.view, world.settings);
    benchmark::DoNotOptimize(placed);
  }
}
BENCHMARK(BM_BuildRosterAndPlace18)->Unit(benchmark::kMicrosecond);

void BM_Place18(benchmark::State& state) {
  const World world;
  zk::sim::EngineRandomSet random = zk::sim::EngineRandomSet::seeded(1234);
  const zk::sim::MatchRoster roster = world.roster(random);
  for (auto _ : state) {
    auto placed = zk::sim::place_roster(roster, random, world.view, world.settings);
    benchmark::DoNotOptimize(placed);
  }
}
BENCHMARK(BM_Place18)->Unit(benchmark::kMicrosecond);

// The same 18 drops probed pixel by pixel, for comparison with the placement, which passes over
// the rows where the footprint's columns hold no terrain.
void BM_PixelByPixelDrops18(benchmark::State& state) {
  const World world;
  zk::sim::EngineRandomSet random = zk::sim::EngineRandomSet::seeded(1234);
  const zk::sim::MatchRoster roster = world.roster(random);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const zk::sim::RosterEntry& e : roster.entries) {
      if (e.state == zk::sim::kRosterVacant) continue;
      std::int32_t landing = e.y;
      for (std::int64_t y = e.y; y < std::int64_t{696} << 16; y += 65536) {
        if (*zk::sim::mover_blocked_at(world.view, e.x, static_cast<std::int32_t>(y))) break;
        landing = static_cast<std::int32_t>(y);
      }
      sum += landing;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PixelByPixelDrops18)->Unit(benchmark::kMicrosecond);

// One free probe in open air, the step that the drop repeats.
void BM_MoverBlockedAtInAir(benchmark::State& state) {
  const World world;
  for (auto _ : state) benchmark::DoNotOptimize(zk::sim::mover_blocked_at(world.view, 500 << 16, 200 << 16));
}
BENCHMARK(BM_MoverBlockedAtInAir);

}  // namespace
}  // namespace bench_spawn
