// The production turn-end crates (turn_crate_wiring.h). The crate host borrows the tick world's
// records for the length of each of its calls only: the settlement's crate step reads the turn and
// the configuration between the calls, and the crate record is held by the source while the step
// runs.
#include "turn_crate_wiring.h"

#include <optional>
#include <utility>

#include "match_step_resources.h"
#include "world_steps_parts.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_end_crates.h"
#include "zk/sim/spawn_placement.h"
#include "zk/world_objects/effects.h"
#include "zk/world_objects/events.h"
#include "zk/world_objects/points.h"

namespace zk::factory {

namespace {

// The crate record of the tick, held for the settlement's crate step. The engine keeps no stock-only
// rule for crates, so their contents are chosen from the whole candidate list.
class TickCrateSource final : public engine::TurnCrateSource {
 public:
  explicit TickCrateSource(engine::TickWorld& world) : record_(world.turn_crates.borrow_mut()) {}
  [[nodiscard]] engine::CrateRecord& crate_record() override { return *record_; }
  [[nodiscard]] bool stock_only() override { return false; }

 private:
  engine::TickCell<engine::CrateRecord>::Exclusive record_;
};

// The world-object layer's crate host over the tick world.
class TickCrateWorld final : public engine::CrateWorldHost {
 public:
  TickCrateWorld(engine::SlotTable& slots, engine::TickWorld& world, const MatchStepResources& resources)
      : slots_(slots),
        world_(world),
        fit_(*resources.footprints, *resources.holder_footprints),
        roster_(world_steps_detail::configuration_roster(*world.configuration)) {
    actors_.slots = &slots_;
  }

  [[nodiscard]] std::expected<bool, engine::GroundQueryFailure> fit_object_footprint(
      std::int32_t x, std::int32_t y, std::uint32_t code) override {
    auto objects = world_.world_objects.borrow_mut();
    auto sequence = world_.projectile_sequence.borrow_mut();
    Services services(*this, objects->projectile, sequence->sequence, nullptr);
    return services.crates.fit_object_footprint(x, y, code);
  }
  [[nodiscard]] std::optional<std::int64_t> nearest_body_distance(std::int32_t x, std::int32_t y,
                                                                  std::uint32_t mask) override {
    auto objects = world_.world_objects.borrow_mut();
    auto sequence = world_.projectile_sequence.borrow_mut();
    Services services(*this, objects->projectile, sequence->sequence, nullptr);
    return services.crates.nearest_body_distance(x, y, mask);
  }
  [[nodiscard]] std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, base::TextError>
  collect_crate_points(std::uint8_t) override {
    // The match has no reachable-point search of the team's tumbets yet: the intelligence crate of
    // a team that is behind finds no point of its own and falls where the drop search puts it, as a
    // crate whose point search found nothing does.
    return std::optional<std::pair<std::int32_t, std::int32_t>>{};
  }
  [[nodiscard]] std::expected<void, base::TextError> register_crate_contents(std::uint8_t team,
                                                                             std::int32_t weapon) override {
    auto objects = world_.world_objects.borrow_mut();
    auto sequence = world_.projectile_sequence.borrow_mut();
    auto journal = world_.journal.borrow_mut();
    Services services(*this, objects->projectile, sequence->sequence, &*journal);
    return services.crates.register_crate_contents(team, weapon);
  }
  [[nodiscard]] std::expected<void, base::TextError> construct_crate(std::int32_t x, std::int32_t y,
                                                                     std::int32_t contents,
                                                                     std::int32_t amount,
                                                                     std::uint32_t flag) override {
    auto objects = world_.world_objects.borrow_mut();
    auto sequence = world_.projectile_sequence.borrow_mut();
    auto journal = world_.journal.borrow_mut();
    Services services(*this, objects->projectile, sequence->sequence, &*journal);
    return services.crates.construct_crate(x, y, contents, amount, flag);
  }

 private:
  // The world-object layer's host over the records of one call.
  struct Services {
    Services(TickCrateWorld& host, engine::ProjectileTable& table, std::uint64_t& appearance,
             engine::RequestJournal* journal)
        : effects(world_objects::EngineEffectParts{journal, &host.actors_, &table, host.world_.terrain,
                                                   &host.fit_, nullptr, host.roster_}),
          objects(object_context(host, table, appearance, effects)),
          points(point_context(host, table, effects)),
          crates(objects, points) {}

    static world_objects::WorldObjectContext object_context(TickCrateWorld& host,
                                                            engine::ProjectileTable& table,
                                                            std::uint64_t& appearance,
                                                            world_objects::WorldObjectEffects& effects) {
      world_objects::WorldObjectContext c;
      c.table = &table;
      c.appearance = &appearance;
      c.effects = &effects;
      c.friction_percent = host.world_.configuration->friction;
      return c;
    }
    static world_objects::IntelligenceContext point_context(TickCrateWorld& host,
                                                            const engine::ProjectileTable& table,
                                                            world_objects::WorldObjectEffects& effects) {
      world_objects::IntelligenceContext c;
      c.slots = &host.slots_;
      c.table = &table;
      c.effects = &effects;
      return c;
    }

    world_objects::EngineWorldObjectEffects effects;
    world_objects::WorldObjectContext objects;
    world_objects::IntelligenceContext points;
    world_objects::CrateWorldServices crates;
  };

  engine::SlotTable& slots_;
  engine::TickWorld& world_;
  engine::ActorTable actors_{};
  world_steps_detail::MatchFootprintFit fit_;
  engine::CueRoster roster_;
};

}  // namespace

std::expected<bool, engine::MovementSessionError> drop_match_turn_crates(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    engine::TickWorld& world, const MatchStepResources& resources) {
  ZK_CHECK(resources.footprints != nullptr && resources.holder_footprints != nullptr &&
               world.configuration != nullptr && world.terrain != nullptr,
           "turn-end crates have the match footprints, configuration and terrain");
  TickCrateWorld host(slots, world, resources);
  TickCrateSource source(world);
  return engine::drop_turn_end_crates(state, slots, trailer, world, source, host);
}

}  // namespace zk::factory
