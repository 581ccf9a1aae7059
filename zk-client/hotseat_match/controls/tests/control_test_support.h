// A prepared match of two teams of three (slots 0..2 and 8..10) with a CommandWorld over the
// engine's own records and the control tables, for the tests of the control application. Team 1's
// member 1 (slot 0) has the turn. The weapon list holds all 48 weapons, row = code - 1, each with
// the profile group its family has; the catalogue gives the classes the rules read.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/controls/control_application.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/strike_host.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::controls::test {

using engine::CommandTag;
using engine::MatchCommand;
using sim::MovementMode;

// Every sprite exists: an entry of that id at the phase, rate 0.
class AnySprites final : public sim::MatchSpriteTable {
 public:
  // Sprite ids whose lookup fails. A test fills this to make one particular pose fail.
  std::vector<std::uint32_t> missing;
  // Loading succeeds even for an id in missing, so the failure appears only when a step looks the
  // sprite up.
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    for (std::uint32_t m : missing)
      if (m == sprite) return std::unexpected(base::TextError("no such sprite"));
    // The requested id is handed back in the entry, which lets tests tell from
    // provider.current.sprite which pose was entered.
    return sim::ProviderEntry{phase, sprite, 0, 1, 8};
  }
};

// The movement system double: records the codes it was given.
class RecordingMovement final : public MovementInput {
 public:
  // One code per call, in the order of the calls. The slot is not kept.
  std::vector<std::uint32_t> codes;
  std::expected<void, engine::MovementSessionError> movement_input(engine::CommandWorld&, std::uint64_t,
                                                                   std::uint32_t code) override {
    codes.push_back(code);
    return {};
  }
};

// Sets the group of one family and leaves the other groups at their defaults. Codes without a
// case, such as the Bazooka (1) and the Grenade (5), keep the default in each family group.
inline weapons::ConfiguredWeapon weapon_numbered(std::uint8_t id) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  switch (id) {
    case 9:
    case 10:
    case 11:
    case 12:
      w.firearm.id = id;
      w.firearm.actions = 1;
      w.firearm.shots = 2;
      w.firearm.repeat_delay = 300;
      break;
    case 13:
    case 14:
    case 15:
    case 16:
      // Codes 13 to 16 become kinds 0 to 3. Code 28 lies apart from them and takes the next kind,
      // 4.
      w.melee.kind = id - 13;
      w.melee_actions = 1;
      break;
    case 28:
      w.melee.kind = 4;
      w.melee_actions = 1;
      break;
    case 17:
    case 18:
    case 38:
      w.placed.fixed_tag = 1;
      break;
    case 19:
    case 20:
    case 35:
    case 41:
    case 42:
    case 43:
      w.animal.secondary_requires_rest = 0;
      break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 36:
    case 39:
    case 40:
    case 44:
      w.strike.payload.tag = 0;
      break;
    case 25:
    case 26:
    case 27:
      // Codes 25, 26 and 27 become tool ids 0, 1 and 2. Because 0 is a real tool, having none
      // needs a separate value, weapons::kNoTerrainTool.
      w.terrain_tool.id = id - 25;
      break;
    case 29:
      w.rope.present = 1;
      break;
    case 30:
    case 31:
    case 32:
      w.mobility.id = id;
      break;
    default:
      break;
  }
  // Launched weapons detonate on contact unless said otherwise.
  w.ballistic.collision_mask = 0xFFu;
  w.ballistic.impact_mask = 0xFFu;
  w.ballistic.bounce = 50;
  return w;
}

// Indexed by code, which is why there are 49 entries for 48 weapons. Entry 0 stays zeroed.
inline std::array<weapons::GameWeaponDescriptor, 49> test_catalogue() {
  std::array<weapons::GameWeaponDescriptor, 49> c{};
  // This loop has to come first, as the later ones overwrite its entries. A code that none of them
  // lists, such as 47, keeps the launcher class {1, 3, 2}.
  for (std::size_t code = 1; code <= 48; ++code) c[code] = {1, 3, 2};  // launched from a launcher
  for (std::size_t code : {5, 6, 7, 34, 37}) c[code] = {1, 2, 2};      // thrown
  for (std::size_t code : {9, 10, 11, 12}) c[code] = {1, 0, 1};        // firearms
  for (std::size_t code : {19, 20, 35, 42}) c[code] = {2, 0, 2};       // animals
  for (std::size_t code : {41, 43}) c[code] = {2, 1, 2};               // the herds
  for (std::size_t code : {21, 22, 23, 24, 36, 39, 40, 44}) c[code] = {3, 0, 0};
  for (std::size_t code : {25, 26, 27, 29, 30, 31, 32, 45, 46}) c[code] = {4, 0, 0};
  return c;
}

// world and tables hold pointers to members of this object, so it must stay in place after
// construction. The engine is declared first and therefore outlives the other members at
// destruction.
struct ControlFixture {
  std::unique_ptr<engine::MatchEngine> engine;
  engine::ActorTable actors;
  engine::RequestJournal journal;
  AnySprites sprites;
  RecordingMovement movement;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::array<weapons::GameWeaponDescriptor, 49> catalogue = test_catalogue();
  std::array<std::uint8_t, 49> activation{};
  ArmedWeaponTable armed{};
  std::array<engine::StrikeAim, sim::kActorSlots> aims{};
  std::optional<std::string> failure;
  bool weapon_acted = false;
  engine::CommandWorld world;
  ControlTables tables;

  ControlFixture() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    engine = engine::build_match_engine(std::move(*prepared));
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    // The ids are added in order, so index code - 1 holds the weapon, as row() assumes. The list
    // is complete before it is handed to world.
    for (std::uint8_t id = 1; id <= 48; ++id) weapons.push_back(weapon_numbered(id));
    // Stocks and delays of the prepared match are cleared, so that a test sees only what it stocks
    // itself.
    for (auto& row : engine->inventory.ammo) row = {};
    for (auto& row : engine->inventory.delay) row = {};
    sim::TurnRecord& turn = engine->turn;
    turn.phase = sim::TurnPhase::Active;
    turn.owner_present = 1;
    // Owner team and member count from 1, while slots and table indices count from 0: team 1,
    // member 1 is slot 0. active_tumbet below likewise has index 0 for the team and value 1 for
    // the member.
    turn.owner_team = 1;
    turn.owner_member = 1;
    engine->inventory.active_tumbet[0] = 1;
    engine->inventory.slot_words[0].controlled = 1;

    world.actors = &actors;
    world.random = &engine->trailer.random;
    world.inventory = &engine->inventory;
    world.turn = &engine->turn;
    world.turn_words = &engine->turn_control;
    world.journal = &journal;
    world.records = &engine->turn_cycle;
    world.failure_detail = &failure;
    world.weapon_acted = &weapon_acted;
    world.hud = &engine->root_hud;
    world.strike_aims = aims;
    world.actor_inventory = &engine->actor_inventory;
    world.projectiles = &engine->projectile;
    world.teams = engine->configuration.teams;
    // Has to agree with the recipe of two teams of three above.
    world.members = {3, 3, 0, 0, 0, 0};
    world.team_count = 2;
    world.weapons = weapons;

    tables.catalogue = catalogue;
    tables.activation = activation;
    tables.terrain_width = 100;
    tables.terrain_height = 50;
    tables.sprites = &sprites;
    tables.armed = &armed;
  }

  engine::ActorControls& controls(std::uint64_t s = 0) { return engine->inventory.actor_controls[s]; }
  // Writing goes through edit(), while slot() gives read-only access to the same record.
  sim::MatchActorSlot& edit(std::uint64_t s = 0) { return engine->actors.edit(s); }
  const sim::MatchActorSlot& slot(std::uint64_t s = 0) const { return engine->actors[s]; }
  // The code must be at least 1, since 0 would wrap around to the largest unsigned value.
  static std::uint32_t row(std::uint32_t code) { return code - 1; }
  // Gives team `team` (0..5) `count` of weapon `code`.
  void stock(std::uint32_t code, std::int32_t count, std::size_t team = 0) {
    // The table is indexed by row and then by team. A count of -1 stands for an unlimited stock.
    engine->inventory.ammo[row(code)][team] = count;
  }
  // Selects and arms weapon `code` for the slot directly.
  void hold(std::uint32_t code, std::uint64_t s = 0) {
    // The fields are written without a SelectWeapon command, so no rule of the selection is
    // applied and even an unstocked weapon can be held. team_weapon and the code map are left
    // alone.
    controls(s).selection_present = 1;
    controls(s).selected_weapon = row(code);
    armed[s].code = code;
  }
  std::expected<engine::ControlCaption, engine::MovementSessionError> apply(const MatchCommand& c,
                                                                            bool from_cpu = false) {
    // The slot is taken from the command itself, so a command built for another slot also acts on
    // that slot.
    return apply_control(world, c, c.slot(), from_cpu, tables, movement);
  }
};

inline MatchCommand command(CommandTag tag, std::uint64_t slot = 0,
                            std::initializer_list<std::uint8_t> bytes = {}) {
  MatchCommand c = MatchCommand::make(static_cast<std::uint8_t>(tag), slot);
  // The extra bytes go in from byte 1 on, which leaves byte 0 as make() set it.
  std::size_t at = 1;
  for (std::uint8_t b : bytes) c.bytes[at++] = b;
  return c;
}

// Writes the lowest byte first: 0x01020304 at byte 4 gives 04, 03, 02, 01 in bytes 4 to 7. The
// width may be 8 at most, as a larger one would shift by 64 bits or more.
inline void put_word(MatchCommand& c, std::size_t byte, std::uint64_t v, std::size_t width = 4) {
  for (std::size_t i = 0; i < width; ++i) c.bytes[byte + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline MatchCommand with_word(CommandTag tag, std::uint32_t value, std::uint64_t slot = 0) {
  MatchCommand c = command(tag, slot);
  put_word(c, 4, value);
  return c;
}

// Takes the row and not the code, so the Grenade is selected with 4. The row fills eight bytes, 8
// to 15.
inline MatchCommand select_row(std::uint64_t row, std::uint64_t slot = 0) {
  MatchCommand c = command(CommandTag::SelectWeapon, slot);
  put_word(c, 8, row, 8);
  return c;
}

// x takes bytes 4 to 7 and y bytes 8 to 11. The casts to unsigned keep the bit pattern, so
// negative coordinates survive.
inline MatchCommand target(std::int32_t x, std::int32_t y, std::uint64_t slot = 0) {
  MatchCommand c = command(CommandTag::WorldTarget, slot);
  put_word(c, 4, static_cast<std::uint32_t>(x));
  put_word(c, 8, static_cast<std::uint32_t>(y));
  return c;
}

inline std::string failure_text(const engine::MovementSessionError& e) {
  return std::string(e.text);
}

}  // namespace zk::controls::test
