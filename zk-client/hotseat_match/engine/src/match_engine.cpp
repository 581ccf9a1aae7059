#include "zk/engine/match_engine.h"

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"

namespace zk::engine {

namespace {

// 2.0 and -2046.0 in 16.16: the controller's left and top bounds with and without closed borders.
constexpr std::int32_t kClosedBound = 2 * 65536;
constexpr std::int32_t kOpenBound = -2046 * 65536;
constexpr std::int32_t kLowerBound = 856 * 65536;
constexpr std::int32_t kRemovalRow = 896;
constexpr std::int32_t kFullBar = 65536;

// The per-team health totals of the bound slots (negative health counts as 0) and their maximum.
HealthBars health_bars(const sim::ActorSlotArray& slots, std::uint64_t team_count) {
  std::array<std::int64_t, kEngineTeams> totals{};
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    const sim::MatchActorSlot& actor = slots[slot];
    if (!actor.occupied()) continue;
    ZK_CHECK(actor.health.bound == 1, "match actors have bound health");
    const std::uint32_t team = actor.movement.team;
    if (team < 1 || team > kEngineTeams) continue;
    totals[team - 1] += std::max(actor.health.record.health, 0);
  }
  HealthBars bars;
  std::int64_t maximum = 0;
  for (std::size_t t = 0; t < kEngineTeams; ++t) {
    maximum = std::max(maximum, totals[t]);
    const std::int32_t bar = t < team_count ? kFullBar : 0;
    bars.displayed[t] = bar;
    bars.target[t] = bar;
  }
  bars.maximum = static_cast<std::int32_t>(std::min<std::int64_t>(maximum, INT32_MAX));
  return bars;
}

}  // namespace

EngineInventory build_engine_inventory(const PreparedMatch& prepared) {
  const configuration::MatchConfiguration& config = prepared.configuration;
  ZK_CHECK(config.initial_fuse >= 1 && config.initial_fuse <= 5, "checked match fuse");
  EngineInventory inventory;
  for (std::size_t w = 0; w < config.weapons.size() && w < kInventoryWeapons; ++w) {
    const configuration::ConfiguredWeapon& weapon = config.weapons[w];
    if (weapon.id >= kInventoryWeapons) continue;
    inventory.weapons[weapon.id] = InventoryWeapon{1, static_cast<std::uint32_t>(w)};
  }
  // The ammunition table is addressed by the weapon's row (the column the weapon-slot entry names),
  // the delays by its weapon number; a team without ammunition for a weapon has no delay for it.
  for (std::size_t w = 0; w < config.weapons.size() && w < kInventoryWeapons; ++w) {
    const std::size_t id = config.weapons[w].id;
    if (id >= kInventoryWeapons) continue;
    for (std::size_t team = 0; team < kInventoryTeams; ++team) {
      // A byte of 255 is an unlimited count (-1).
      const std::int32_t count = static_cast<std::int8_t>(config.initial_inventory[team][id]);
      inventory.ammo[w][team] = count;
      inventory.delay[id][team] = count != 0 ? static_cast<std::int32_t>(config.initial_delay[id]) : 0;
    }
  }
  return inventory;
}

std::unique_ptr<MatchEngine> build_match_engine(PreparedMatch prepared) {
  ZK_CHECK(prepared.actors != nullptr, "prepared actor capacity");
  auto engine = std::make_unique<MatchEngine>();
  MatchEngine& e = *engine;

  // 1. Inventory.
  e.inventory = build_engine_inventory(prepared);

  // 2. Health bars from the bound slots.
  const sim::ActorSlotArray& slots = prepared.actors->slots;
  e.environment.health_bars = health_bars(slots, prepared.team_count);

  // 3 and 4. The registry and the scene task tree: every actor registered, promoted to the front
  // and attached under its team's parent.
  e.common_registry = new_common_registry();
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (!slots[slot].occupied()) continue;
    const PhysicalIdentity identity = PhysicalIdentity::actor(static_cast<std::uint8_t>(slot));
    const auto entry = register_physical_identity(e.common_registry, identity);
    ZK_CHECK(entry.has_value(), "prepared actor capacity");
    promote_physical_identity(e.common_registry, *entry);
    const auto team = static_cast<std::uint32_t>(slot / 8 + 1);
    ZK_CHECK(attach_task(e.draw_tasks, identity, TaskParent::team_parent(team)).has_value(),
             "prepared actor task parent");
  }

  // 5. The world identities of the registration list.
  for (const ConstructorTaskEvent& event : prepared.registrations) {
    if (!event.live()) continue;
    if (event.registration != ConstructorTaskEvent::kRegister &&
        event.registration != ConstructorTaskEvent::kRegisterAndPromote) {
      continue;
    }
    const auto entry = register_physical_identity(e.common_registry, event.identity);
    ZK_CHECK(entry.has_value(), "checked initial shared registry capacity");
    if (event.registration == ConstructorTaskEvent::kRegisterAndPromote) {
      promote_physical_identity(e.common_registry, *entry);
    }
  }

  // 6. Their task parents.
  ZK_CHECK(apply_task_constructors(e.draw_tasks, prepared.registrations).has_value(),
           "checked initial world task parents");

  // 7. The team list of the root HUD (more than six teams is refused there).
  e.root_hud = new_root_hud(prepared.team_count);

  // 8. Everything else.
  const configuration::MatchConfiguration& config = prepared.configuration;
  e.statistics.member_counts = {};
  for (std::size_t t = 0; t < kEngineTeams; ++t) {
    e.statistics.member_counts[t] = config.roster[t].count;
    for (std::size_t m = 0; m < configuration::kMaxMembers; ++m) {
      e.statistics.starting[t * 8 + m] = config.roster[t].health[m];
    }
  }
  e.turn = prepared.turn;
  e.world_configuration = prepared.world_configuration;
  e.profile = prepared.profile;
  e.seed = prepared.seed;
  e.seed_provenance = prepared.seed_provenance;
  e.resource_fields = std::move(prepared.resource_fields);
  e.projectile_sequence = prepared.projectile_sequence;

  const std::int32_t water = prepared.actors->trailer.entry_context.world_height;
  e.environment.water_start = water * 65536;
  e.environment.water_target = water * 65536;
  const bool closed = config.force_borders || prepared.terrain.roof;
  e.environment.controller.left_fixed = closed ? kClosedBound : kOpenBound;
  e.environment.controller.top_fixed = closed ? kClosedBound : kOpenBound;
  e.environment.controller.lower_fixed = kLowerBound;
  e.environment.controller.removal_y = kRemovalRow;
  e.environment.controller.selection_mode = config.tumbet_selection_mode;
  e.sudden_death.round_ms = static_cast<std::uint32_t>(config.round_seconds) * 1000u;
  e.sudden_death.transition_delay = config.round_seconds == 0 ? 1 : 0;
  e.mine_deck = sim::MineDeck{};
  e.mine_deck.available = {0, 0, 0, 0, 0, 1};
  e.mine_deck.available_len = 6;
  // The turn-end crates' settings come with the match's world-object options, which the match
  // assembly writes after construction; until then no crate is due and none falls.
  e.turn_crates.crate_counters.bag = kNewCrateBag;

  // 9. The engine takes the slots, the world objects and the terrain.
  e.actors.edit_all() = slots;
  e.trailer = prepared.actors->trailer;
  e.projectile = std::move(prepared.projectiles);
  e.terrain = std::move(prepared.terrain);
  e.configuration = std::move(prepared.configuration);
  return engine;
}

}  // namespace zk::engine
