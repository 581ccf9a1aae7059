// Cost of one power-100 explosion among the 18 tumbets of a prepared match (six teams of three on a
// generated 1,920 x 696 landscape): the crater cut into the terrain, backdrop and colour planes, then
// the blast on every tumbet and grave against the cut terrain (damage, knock-back, sparks, the
// tumble or flight of each knocked tumbet). The blast is centred on one tumbet, so that it and the
// tumbets beside it are knocked. Before each iteration (outside the timing) the planes, the slots,
// the graves and the journal are put back as they were. A second figure leaves the crater out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "zk/engine/actor_access.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/crater.h"
#include "zk/sim/sprite_ids.h"
#include "zk/terrain_source/terrain_source.h"

namespace bench_blast {
namespace {

using namespace zk;

// The match sprite table, answering every sprite with a plain entry.
class SpriteTable final : public engine::ExitServices {
 public:
  std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t) const override { return 0; }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 20 * 65536, 1, 10};
  }
};

struct Match {
  std::unique_ptr<engine::MatchEngine> engine;
  sim::ActorSlotArray slots0{};
  engine::GraveTable graves0{};
  engine::RequestJournal journal0{};
  sim::EngineRandomSet random0{};

  engine::ActorTable actors;
  engine::RequestJournal journal;
  engine::TerrainChangeLog changes;
  SpriteTable sprites;
  engine::ExitContext exit;
  engine::ActorBlastWordTable contact{};
  engine::BlastMarker marker{};
  engine::SparkList sparks{};
  std::vector<std::uint8_t> foot;
  engine::BlastContext c;

  // The crater's planes: a copy of the match terrain (the receiver of the blast), an empty backdrop
  // and a colour plane, each with a pristine copy to restore from.
  sim::PlaneLayout layout{};
  std::vector<std::uint8_t> terrain, backdrop, colour, terrain0;
  std::array<std::uint8_t, sim::kBackdropTextureBytes> texture{};

  bool build() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(6, 3));
    if (!prepared) return false;
    engine = engine::build_match_engine(std::move(*prepared));
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
      if (!engine->actors[s].occupied()) continue;
      sim::MatchActorSlot& slot = engine->actors.edit(s);
      for (const std::uint32_t sprite : {sim::kSpriteFlying, sim::kSpriteFastFall, sim::kSpriteFalling,
                                         sim::kSpriteLanded, sim::kSpriteGetUp}) {
        slot.metadata.entries[slot.metadata.count++] = sim::MovementResource{sprite, 20 * 65536, 1, 10};
      }
    }
    slots0 = engine->actors.slots();
    graves0 = engine->grave;
    journal0.registry = engine->common_registry;
    random0 = engine->trailer.random;

    actors.slots = &engine->actors;
    exit = engine::ExitContext{
        &engine->actors,    &engine->slot_terrain_words, engine::ActorTerrain{&engine->terrain, &changes},
        &engine->inventory, &engine->common_registry,    &sprites};
    const sim::PlaneLayout foot_layout =
        *sim::monochrome_plane_layout(match_testkit::kTumbetFootWidth, match_testkit::kTumbetFootHeight);
    foot.assign(foot_layout.valid_len, 0xFF);
    sim::FootprintView footprint;
    footprint.plane =
        sim::BitPlane{foot.data(),         foot.size(),         foot_layout.clip_x0, foot_layout.clip_y0,
                      foot_layout.clip_x1, foot_layout.clip_y1, foot_layout.stride,  foot_layout.valid_len};
    footprint.width = foot_layout.width;
    footprint.height = foot_layout.height;
    c.journal = &journal;
    c.actors = &actors;
    c.exit = &exit;
    c.terrain = &engine->terrain;
    c.view.footprint = footprint;
    c.inventory = &engine->inventory;
    c.contact = &contact;
    c.turn = &engine->turn;
    c.turn_words = &engine->turn_control;
    c.graves = &engine->grave;
    c.marker = &marker;
    c.sparks = &sparks;
    c.random = &engine->trailer.random;
    c.gravity = engine->trailer.entry_context.force_y;

    layout = engine->terrain.layout();
    terrain0.assign(engine->terrain.plane().begin(), engine->terrain.plane().end());
    terrain = terrain0;
    backdrop.assign(layout.valid_len, 0);
    colour.assign(static_cast<std::size_t>(layout.width) * layout.height, 7);
    for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return true;
  }

  void restore() {
    std::copy(terrain0.begin(), terrain0.end(), terrain.begin());
    std::fill(backdrop.begin(), backdrop.end(), 0);
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) engine->actors.edit(s) = slots0[s];
    engine->grave = graves0;
    engine->trailer.random = random0;
    journal = journal0;
    contact = {};
    engine->inventory.actor_controls = {};
    sparks.records.clear();
  }

  [[nodiscard]] sim::BlastPlanes planes() {
    return sim::BlastPlanes{
        sim::WritableBitPlane::over(layout, terrain), sim::WritableBitPlane::over(layout, backdrop),
        sim::ColourPlane{colour.data(), colour.size(), 0, 0, layout.width, layout.height, layout.width},
        std::span<const std::uint8_t, sim::kBackdropTextureBytes>(texture), 0xEE};
  }
};

void BM_BlastAmongEighteenTumbets(benchmark::State& state) {
  Match match;
  if (!match.build()) {
    state.SkipWithError("prepared match refused");
    return;
  }
  // Centred 8 pixels above the third tumbet of the first team.
  const sim::MovementRecord& target = match.engine->actors[2].movement;
  const engine::BlastNotice notice{target.x, target.y - (8 << 16), 100, 100, 1};
  sim::BlastPlanes planes = match.planes();
  std::int64_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    match.restore();
    state.ResumeTiming();
    if (state.range(0) != 0)
      benchmark::DoNotOptimize(sim::procedural_crater(planes, notice.x, notice.y, notice.power));
    const auto result = engine::apply_blast(match.c, notice, match.terrain);
    if (!result) {
      state.SkipWithError(result.error().message().c_str());
      return;
    }
    benchmark::ClobberMemory();
    hits = 0;
    for (const engine::ActorBlastWords& words : match.contact) hits += words.knocked;
  }
  state.counters["knocked"] = static_cast<double>(hits);
}
// Argument 1: crater and blast, the figure the goal is set for; 0: the blast alone (on the uncut terrain).
BENCHMARK(BM_BlastAmongEighteenTumbets)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_blast
