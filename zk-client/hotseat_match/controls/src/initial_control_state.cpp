// The control block of a new match, filled in the order that lets each step rest on the one
// before: the ammunition first, because the team picks are asked of it.
#include "zk/controls/initial_control_state.h"

#include <algorithm>
#include <optional>

#include "zk/base/crash.h"
#include "zk/configuration/match_configuration.h"
#include "zk/controls/weapon_selection.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/strike_host.h"
#include "zk/mobility_tools/mobility_tools.h"

namespace zk::controls {
namespace {

constexpr std::size_t ics_team_slots = 8;

// The code of weapon row r, or none for a row beyond the table or a code beyond the inventory.
std::optional<std::size_t> ics_row_code(const configuration::MatchConfiguration& config, std::size_t row) {
  if (row >= config.weapons.size()) return std::nullopt;
  const std::size_t code = config.weapons[row].id;
  if (code >= engine::kInventoryWeapons) return std::nullopt;
  return code;
}

// The activation flag of every weapon code: a code may be remembered and re-activated when its
// selection word is set.
std::array<std::uint8_t, engine::kInventoryWeapons> ics_activation(
    const configuration::MatchConfiguration& config) {
  std::array<std::uint8_t, engine::kInventoryWeapons> flags{};
  for (std::size_t code = 0; code < flags.size() && code < config.selection_words.size(); ++code) {
    flags[code] = config.selection_words[code] != 0 ? 1 : 0;
  }
  return flags;
}

// The team's first weapon: the stocked, activatable row with the smallest code.
std::optional<std::uint64_t> ics_team_pick(const engine::EngineInventory& inventory,
                                           const configuration::MatchConfiguration& config,
                                           std::span<const std::uint8_t> activation, std::size_t team) {
  auto pick = activation_inventory_domain(std::nullopt, inventory, config.weapons, activation, team);
  // The domain refuses only a table of more than 49 rows, which offers no first weapon.
  if (!pick) return std::nullopt;
  return *pick;
}

}  // namespace

void build_initial_control_state(const ControlBlockPlace& place,
                                 const configuration::MatchConfiguration& config) {
  ZK_CHECK(place.inventory != nullptr, "initial control inventory");
  ZK_CHECK(place.aims.empty() || place.aims.size() == sim::kActorSlots, "initial control targets");
  ZK_CHECK(place.mobility.empty() || place.mobility.size() == sim::kActorSlots, "initial mobility records");
  engine::EngineInventory& inventory = *place.inventory;

  // 1. Ammunition by row and team; a byte of 255 is an unlimited count (-1).
  for (std::size_t row = 0; row < engine::kInventoryWeapons; ++row) {
    const std::optional<std::size_t> code = ics_row_code(config, row);
    for (std::size_t team = 0; team < engine::kInventoryTeams; ++team) {
      inventory.ammo[row][team] = code ? static_cast<std::int8_t>(config.initial_inventory[team][*code]) : 0;
    }
  }

  // 2. The team picks.
  const std::array<std::uint8_t, engine::kInventoryWeapons> activation = ics_activation(config);
  std::array<std::optional<std::uint64_t>, engine::kInventoryTeams> picks{};
  for (std::size_t team = 0; team < engine::kInventoryTeams; ++team) {
    picks[team] = ics_team_pick(inventory, config, activation, team);
  }

  // 3. Slot selections: every slot of a team names the pick's row, the members of the roster hold it.
  std::array<bool, sim::kActorSlots> selected{};
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const std::size_t team = slot / ics_team_slots;
    const std::size_t member = slot % ics_team_slots;
    const std::optional<std::uint64_t>& pick = picks[team];
    engine::ActorControls& c = inventory.actor_controls[slot];
    c.selected_weapon = pick ? static_cast<std::uint32_t>(*pick) : 0u;
    selected[slot] = pick.has_value() && member < config.roster[team].count;
    c.selection_present = selected[slot] ? 1 : 0;
    inventory.remembered_present[slot] = selected[slot] ? 1 : 0;
    inventory.remembered[slot] = selected[slot] ? static_cast<std::uint8_t>(config.weapons[*pick].id) : 0;
  }

  // 4. Weapon delays, by code, for the weapons a team holds.
  inventory.delay = {};
  for (std::size_t row = 0; row < engine::kInventoryWeapons; ++row) {
    const std::optional<std::size_t> code = ics_row_code(config, row);
    if (!code) continue;
    for (std::size_t team = 0; team < engine::kInventoryTeams; ++team) {
      if (inventory.ammo[row][team] != 0) {
        inventory.delay[*code][team] = static_cast<std::int32_t>(config.initial_delay[*code]);
      }
    }
  }

  // 5. The fuse index of the scheme's initial fuse.
  ZK_CHECK(config.initial_fuse >= 1 && config.initial_fuse <= 5, "checked match fuse");
  const auto fuse = static_cast<std::uint8_t>(config.initial_fuse - 1);

  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    engine::ActorControls& c = inventory.actor_controls[slot];
    // 6. The shooting record, level and at rest; 11. no unit pending.
    c.shooting = engine::AimControl{};
    c.shooting.aim = kInitialAim;
    c.shooting.fuse = fuse;
    // 7. The armed weapon: a terrain tool picked arms its own code from the start.
    c.control_record = kInitialControlRecord;
    if (place.armed != nullptr) {
      ArmedWeapon armed;
      const std::optional<std::uint64_t>& pick = picks[slot / ics_team_slots];
      if (selected[slot] && config.weapons[*pick].has_terrain_tool()) {
        armed.code = static_cast<std::uint32_t>(25 + config.weapons[*pick].terrain_tool.id);
      }
      armed.herd_count = kInitialHerdCount;
      armed.value_word = kInitialValueWord;
      (*place.armed)[slot] = armed;
    }
    // 8. The draw record.
    c.actor_draw = kInitialActorDraw;
    // 9. The rope record.
    engine::InventoryRopeRecord rope;
    rope.limit = kInitialRopeLimit;
    engine::write_inventory_rope_record(inventory.rope[slot], rope);
    // 10. The mobility record.
    c.mobility_control = 0;
    if (!place.mobility.empty()) {
      mobility_tools::MobilityRecord record;
      record.before = kInitialMobilityBefore;
      record.rest = kInitialBungeeRest;
      place.mobility[slot] = record;
    }
    // 11. The use records and the targets and strike directions.
    c.firearm = engine::FirearmState{};
    c.melee = engine::MeleeState{};
    c.terrain_tool = engine::TerrainToolState{};
    c.loop = 0;
    if (!place.aims.empty()) place.aims[slot] = engine::StrikeAim{};
  }
  inventory.active_tumbet = {};
  inventory.team_weapon = {};
  inventory.surrendered = {};

  // 12. The weapon-code map: the first row that carries each code.
  inventory.weapons = {};
  for (std::size_t row = std::min(config.weapons.size(), engine::kInventoryWeapons); row-- > 0;) {
    const std::optional<std::size_t> code = ics_row_code(config, row);
    if (code) inventory.weapons[*code] = engine::InventoryWeapon{1, static_cast<std::uint32_t>(row)};
  }
}

void build_engine_control_block(engine::MatchEngine& engine) {
  build_initial_control_state(ControlBlockPlace{&engine.inventory}, engine.configuration);
}

}  // namespace zk::controls
