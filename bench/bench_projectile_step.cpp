// Cost of one projectile step over 100, 1,000 and 10,000 live records on a generated 1,920 x 696
// landscape of a prepared match (two teams of three tumbets): half of them cluster fragments flying
// in every direction with gravity, wind and the match footprints (which raise impact cues at their
// contacts), half of them flames (footprint selected and checked, then left to the deferred pass).
// Before each iteration (outside the timing) the table, the graves, the journal and the random
// state are put back. The second argument picks the path: 0 the step's indexes (world objects and
// mines, active actor rows, flushed slots), 1 the plain path (collect_staged_bodies over the whole
// table for every record, scanned rows and a flush before every record's cues).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "zk/engine/contact_rules.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace bench_projectile_step {
namespace {

using namespace zk;

class Pushes final : public engine::ActorPushVelocities {
 public:
  std::array<std::array<std::int32_t, 2>, engine::kStagedActorRows> velocity{};
  [[nodiscard]] std::array<std::int32_t, 2> pending_push_velocity(std::size_t slot) const override {
    return velocity[slot];
  }
  void store_push_velocity(std::size_t slot, std::int32_t vx, std::int32_t vy) override {
    velocity[slot] = {vx, vy};
  }
};

// A solid footprint of the given size and offsets.
masks::OwnedFootprint solid_footprint(std::uint16_t width, std::uint16_t height, std::int32_t ox,
                                      std::int32_t oy) {
  masks::OwnedFootprint f = *masks::new_mask_plane(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) f.set_pixel(x, y);
  }
  f.offset_x = ox;
  f.offset_y = oy;
  return f;
}

struct World {
  std::unique_ptr<engine::MatchEngine> engine;
  masks::MatchFootprints footprints;
  std::unique_ptr<masks::MatchHolderFootprints> holder;
  engine::StagedCollisionContext staged;
  engine::RequestJournal journal;
  engine::ActorTable actors;
  engine::PendingVelocityList pending;
  Pushes pushes;
  std::vector<weapons::ConfiguredWeapon> descriptors;
  std::vector<engine::ProjectileWeaponWords> words;
  engine::ProjectileTable table0;
  engine::GraveTable graves0{};
  sim::EngineRandom random0{};

  explicit World(std::size_t records) {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    engine = engine::build_match_engine(std::move(*prepared));
    footprints.tumbet = solid_footprint(10, 16, -4, -9);
    footprints.projectile = solid_footprint(7, 5, -3, -2);
    holder = std::make_unique<masks::MatchHolderFootprints>(footprints);
    staged.terrain = terrain_source::terrain_layout_view(engine->terrain).plane;
    staged.footprints = holder.get();
    actors.slots = &engine->actors;
    for (std::size_t k = 0; k < sim::kActorSlots; ++k) {
      const sim::MatchActorSlot& slot = engine->actors[k];
      if (!slot.occupied()) continue;
      engine::StagedActorRow& row = staged.actor_rows[k];
      row.x = slot.movement.x;
      row.y = slot.movement.y;
      row.mode = 101;
      row.weight = 0x10000;
      row.restitution = 0x8000;
      row.category = 9;
      row.state = engine::kActorRowActive;
    }
    weapons::ConfiguredWeapon cluster;
    cluster.id = 6;
    descriptors.push_back(cluster);
    words.push_back(engine::ProjectileWeaponWords{3, {3, 3, 3}, 0, {}});

    engine::ProjectileTable& table = engine->projectile;
    table.clear();
    sim::EngineRandom place{0xB0D1E5};
    for (std::size_t i = 0; i < records; ++i) {
      engine::ProjectileRecord r;
      r.body.x = static_cast<std::int32_t>(40 + place.draw() % 1840) << 16;
      r.body.y = static_cast<std::int32_t>(place.draw() % 600) << 16;
      r.body.vx = static_cast<std::int32_t>(place.draw() % 0xC0000) - 0x60000;
      r.body.vy = static_cast<std::int32_t>(place.draw() % 0xC0000) - 0x60000;
      r.collision_mask() = (1 << 18) | (1 << 9) | (1 << 22);
      r.air_damping() = 0xFD70;
      r.wind_factor() = 0x8000;
      r.gravity_factor() = 0x10000;
      r.wall_bounce() = 0x8000;
      r.floor_bounce() = 0x6000;
      r.friction() = 0xC000;
      r.order = i + 1;
      r.weapon = 0;
      if (i % 2 == 0) {
        r.fragment = 1;
      } else {
        r.flame.present = 1;
      }
      table.push_back(r);
    }
    table0 = table;
    graves0 = engine->grave;
    random0 = engine->trailer.random.play;
  }

  engine::ProjectileStepContext context(engine::StagedBodyIndexing indexing) {
    engine::ProjectileStepContext c;
    c.gravity = 0x6000;
    c.wind = 0x4000;
    c.water_level = 650;
    c.tick = 1;
    c.random = &engine->trailer.random.play;
    c.projectiles = &engine->projectile;
    c.graves = &engine->grave;
    c.staged = &staged;
    c.pending = &pending;
    c.footprints = holder.get();
    c.journal = &journal;
    c.actors = &actors;
    c.pushes = &pushes;
    c.descriptors = descriptors;
    c.weapon_words = words;
    c.indexing = indexing;
    return c;
  }

  void reset() {
    engine->projectile = table0;
    engine->grave = graves0;
    engine->trailer.random.play = random0;
    journal = engine::RequestJournal{};
  }
};

void BM_ProjectileStep(benchmark::State& state) {
  World world(static_cast<std::size_t>(state.range(0)));
  const auto indexing = state.range(1) == 0 ? engine::StagedBodyIndexing::kIndexed
                                            : engine::StagedBodyIndexing::kRebuildPerRecord;
  engine::ProjectileStepContext context = world.context(indexing);
  for (auto _ : state) {
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
    const auto stepped = engine::step_projectiles(context);
    if (!stepped) {
      state.SkipWithError("projectile step failed");
      break;
    }
    benchmark::DoNotOptimize(world.engine->projectile.data());
  }
  state.counters["cues"] = static_cast<double>(world.journal.entity_effects.size());
}
BENCHMARK(BM_ProjectileStep)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->ArgNames({"records", "rebuild"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_projectile_step
