// The per-tick cost of the computer player's world: forming it with its snapshot, the terrain view
// probe that the route search asks thousands of times, a full two-way route search through it, the
// teleport search and the edge danger, on a 1,920 x 696 landscape with rolling hills and twenty
// bodies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "zk/ai/world.h"
#include "zk/engine/cpu_step.h"
#include "zk/masks/footprints.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace bench_ai_world {
namespace {

using namespace zk;

// Builds one fixed scene of triangular hills with bodies standing on them, and times separate
// questions put to a world formed over it. Each benchmark makes its own Match, whose constructor
// sets the bodies on the ground that the row helpers compute and whose world() forms a fresh world
// over that scene. The match is declared before the world and so outlives it. Where a world is
// formed inside the loop, its cost is part of the result; the terrain probe and the edge danger
// share one world across iterations. Positions are pixels times 65,536, except in the edge danger
// call.
constexpr std::int32_t fx(std::int32_t pixels) {
  return pixels * 65536;
}

// The ground of column x begins at this row: gentle hills rising and falling one row every two
// columns, so that a tumbet can walk over all of them.
std::int32_t ground_row(std::int32_t x) {
  // The phase takes 80 steps of two columns, so the wave repeats every 160 columns: row 450 at x =
  // 0, the lowest ground at row 490 at x = 80, and row 451 again at x = 158.
  const std::int32_t phase = (x / 2) % 80;
  return 450 + (phase < 40 ? phase : 80 - phase);
}

// The highest ground under a footprint nine columns wide centred on x.
std::int32_t ground_under(std::int32_t x) {
  // Rows count downwards, so the highest ground is the smallest row. At x = 72, columns 68 to 76
  // begin at rows 484 to 488, and the result is 484.
  std::int32_t top = 696;
  for (std::int32_t c = x - 4; c <= x + 4; ++c) top = std::min(top, ground_row(c));
  return top;
}

terrain_source::TerrainSource hills() {
  const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(1920, 696);
  std::vector<std::uint8_t> bytes(layout.valid_len);
  for (std::int32_t x = 0; x < 1920; ++x) {
    for (std::int32_t y = ground_row(x); y < 696; ++y) {
      // The lowest bit of a byte is its leftmost pixel: column 10 is bit 2 of the second byte in
      // its row.
      bytes[static_cast<std::size_t>(y) * layout.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    }
  }
  return *terrain_source::TerrainSource::from_plane(std::move(bytes), layout);
}

// Sets every pixel and puts the centre on the body's position: 9 x 16 gets the offsets -4 and -8,
// so it covers x - 4 to x + 4 and y - 8 to y + 7.
masks::OwnedFootprint solid(std::uint16_t w, std::uint16_t h) {
  masks::OwnedFootprint f = *masks::new_mask_plane(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f.set_pixel(x, y);
  }
  f.offset_x = -(w / 2);
  f.offset_y = -(h / 2);
  return f;
}

// Answers with an empty registry, so that no holder constraints enter the timings.
class NoHolders final : public engine::HolderConstraints {
 public:
  [[nodiscard]] std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const terrain_source::TerrainLayoutView&, std::span<const std::uint8_t>, std::uint32_t,
      std::uint32_t) const override {
    return sim::ContactRegistry{};
  }
};

// Succeeds with a default evaluation and leaves the random word and the record it is given
// untouched.
class NoEvaluation final : public ai::CpuTurnEvaluator {
 public:
  [[nodiscard]] std::expected<engine::CpuEvaluation, base::TextError> evaluate_cpu_turn(
      ai::AiWorld&, std::uint8_t, std::uint8_t, std::uint8_t, sim::EngineRandom, sim::EngineRandom&,
      sim::NavigationRecord&) override {
    return engine::CpuEvaluation{};
  }
};

struct Match {
  terrain_source::TerrainSource terrain = hills();
  masks::MatchFootprints footprints;
  std::unique_ptr<masks::MatchHolderFootprints> holder_footprints;
  NoHolders holders;
  NoEvaluation evaluator;
  engine::CpuWorldView view;
  ai::AiWorldSettings settings;

  Match() {
    footprints.tumbet = solid(9, 16);
    footprints.projectile = solid(7, 7);
    footprints.world_objects = std::array{solid(13, 13), solid(17, 19)};
    // Built from the footprints, so the shapes above must be filled in first.
    holder_footprints = std::make_unique<masks::MatchHolderFootprints>(footprints);
    view.layout = terrain_source::terrain_layout_view(terrain);
    view.owner = engine::CpuOwner{1, 1};
    view.water_level = 680;
    view.fall_limit = 100;
    for (std::int32_t i = 0; i < 20; ++i) {
      const std::int32_t x = 8 + 16 * (4 + i * 6);  // inside one column group of the hills
      // For the 16-row tumbet at x = 72, ground at row 484 puts the centre on row 476 and the
      // lowest footprint row on 483, just above the ground.
      const std::int32_t y = ground_under(x) - 8;   // the footprint rests on the ground
      const bool tumbet = i % 2 == 0;
      if (tumbet) {
        view.tumbets.push_back(engine::CpuTumbetView{.x = fx(x),
                                                     .y = fx(y),
                                                     .health = 100,
                                                     .team = static_cast<std::uint8_t>(1 + i % 4),
                                                     .acting = static_cast<std::uint8_t>(i == 0 ? 1 : 0)});
      }
      // All twenty bodies become targets; the ten even ones are also listed as tumbets, on teams 1
      // and 3. The odd ones alternate between mine and crate, five of each.
      view.targets.push_back(engine::CpuTargetView{
          .x = fx(x),
          .y = fx(y),
          .health = 100,
          .kind = tumbet ? engine::kCpuTargetTumbet
                         : (i % 4 == 1 ? engine::kCpuTargetMine : engine::kCpuTargetCrate),
          .acting = static_cast<std::uint8_t>(i == 0 ? 1 : 0)});
    }
    view.owner_x = view.targets[0].x;
    view.owner_y = view.targets[0].y;
    settings.obstacle_categories = (1u << 9) | (1u << 13) | (1u << 14) | (1u << 20) | (1u << 23);
    settings.gravity = 0x1800;
    settings.weapon_counts[ai::kTeleportWeapon] = 1;
  }
  [[nodiscard]] std::unique_ptr<ai::AiWorld> world() {
    return std::make_unique<ai::AiWorld>(
        view, ai::AiWorldServices{terrain, *holder_footprints, holders, evaluator}, settings);
  }
};

void BM_FormWorldWithSnapshot(benchmark::State& state) {
  Match match;
  for (auto _ : state) {
    auto world = match.world();
    benchmark::DoNotOptimize(world->terrain_snapshot().available);
  }
}
BENCHMARK(BM_FormWorldWithSnapshot);

void BM_TerrainViewProbe(benchmark::State& state) {
  Match match;
  auto world = match.world();
  std::int32_t x = 0;
  for (auto _ : state) {
    // 37 shares no factor with 1900, so the probes jump about and reach all 1,900 columns before
    // one repeats.
    x = (x + 37) % 1900;
    benchmark::DoNotOptimize(world->terrain_blocked(fx(x), fx(ground_under(x) - 8), world->probe_flags()));
  }
}
BENCHMARK(BM_TerrainViewProbe);

void BM_RouteSearchThroughTheWorld(benchmark::State& state) {
  Match match;
  // One record serves all iterations, which keeps its allocation out of the timing; the counters
  // below describe the last search.
  auto record = std::make_unique<sim::NavigationRecord>();
  for (auto _ : state) {
    auto world = match.world();
    auto standing = sim::start_route_search(*record, world->navigation(), 101, match.view.owner_x,
                                            match.view.owner_y, 1, true, true);
    benchmark::DoNotOptimize(standing);
    benchmark::DoNotOptimize(record->route_count);
  }
  state.counters["routes"] = static_cast<double>(record->route_count);
  state.counters["visited"] = static_cast<double>(record->visited_count);
}
BENCHMARK(BM_RouteSearchThroughTheWorld)->Unit(benchmark::kMillisecond);

void BM_TeleportSearch(benchmark::State& state) {
  Match match;
  std::uint32_t seed = 1;
  for (auto _ : state) {
    auto world = match.world();
    // Each search gets a new seed, and the seeds begin at 1 on each run, so runs stay comparable.
    sim::EngineRandom word{seed++};
    benchmark::DoNotOptimize(world->choose_teleport_target(word));
  }
}
BENCHMARK(BM_TeleportSearch)->Unit(benchmark::kMicrosecond);

void BM_EdgeDanger(benchmark::State& state) {
  Match match;
  auto world = match.world();
  std::int32_t x = 0;
  for (auto _ : state) {
    x = (x + 53) % 1900;
    benchmark::DoNotOptimize(world->measure_edge_danger(x, ground_row(x) - 3));
  }
}
BENCHMARK(BM_EdgeDanger);

}  // namespace
}  // namespace bench_ai_world
