// Cost of one engine tick of an 18-tumbet match (six teams of three) on a generated 1,920 x 696
// landscape, with the production tick and turn services: the idle phase of a turn, where every
// tumbet stands and the turn clock runs. The engine is rebuilt (outside the timing) every 2,000
// ticks so that every measured tick belongs to the first turn. Reported: the average tick, and the
// worst tick seen as the counter "worst_us".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_resources.h"

namespace {

using namespace zk;

masks::OwnedFootprint solid(std::uint16_t width, std::uint16_t height) {
  auto footprint = masks::new_mask_plane(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) footprint->set_pixel(x, y);
  }
  footprint->offset_x = -(width / 2);
  footprint->offset_y = -(height - 1);
  return *footprint;
}

// Stands in for the match sprites, which this benchmark does not load from game data.
class Sprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 0x1000, 1, 8};
  }
};

std::unique_ptr<engine::MatchEngine> new_engine() {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(6, 3));
  if (!prepared) return nullptr;
  return engine::build_match_engine(std::move(*prepared));
}

void BM_IdleTurnTick(benchmark::State& state) {
  masks::MatchFootprints footprints;
  footprints.tumbet = solid(match_testkit::kTumbetFootWidth, match_testkit::kTumbetFootHeight);
  footprints.projectile = solid(7, 5);
  Sprites sprites;
  factory::TurnServiceParts parts;
  parts.sprites = &sprites;
  factory::EngineTurnSettlement turns(parts);
  factory::EngineTickServices services(footprints, sprites, turns);
  std::unique_ptr<engine::MatchEngine> engine = new_engine();
  if (engine == nullptr) {
    state.SkipWithError("the prepared match was refused");
    return;
  }
  std::uint8_t carry = 0;
  int ticks = 0;
  double worst = 0;
  for (auto _ : state) {
    if (ticks == 2000) {
      state.PauseTiming();
      engine = new_engine();
      carry = 0;
      ticks = 0;
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    auto output = engine::advance_match_tick(*engine, {}, carry, services);
    const auto end = std::chrono::steady_clock::now();
    if (!output) {
      state.SkipWithError("a tick failed");
      return;
    }
    carry = output->marks.carry;
    ++ticks;
    worst = std::max(worst, std::chrono::duration<double, std::micro>(end - start).count());
    benchmark::DoNotOptimize(output);
  }
  state.counters["worst_us"] = worst;
}
BENCHMARK(BM_IdleTurnTick)->Unit(benchmark::kMicrosecond);

}  // namespace
