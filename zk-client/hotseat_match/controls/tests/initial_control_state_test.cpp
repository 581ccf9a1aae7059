// The control block of a new match, built from configurations made here: the ammunition with its
// unlimited counts, the team picks by roster, the delays, the fuse and the defaults of every record.
#include "zk/controls/initial_control_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/strike_host.h"
#include "zk/mobility_tools/mobility_tools.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::controls {
namespace {

constexpr std::uint8_t kIcsBazooka = 1;
constexpr std::uint8_t kIcsGrenade = 5;
constexpr std::uint8_t kIcsBlowTorch = 25;
constexpr std::uint8_t kIcsTeleport = 32;

// A weapon row: its code and terrain-tool kind (none by default).
std::pair<std::uint8_t, std::int32_t> ics_row(std::uint8_t code,
                                              std::int32_t tool = weapons::kNoTerrainTool) {
  return {code, tool};
}

// Two teams of `members` tumbets; every row's code may be remembered.
configuration::MatchConfiguration ics_config(
    std::initializer_list<std::pair<std::uint8_t, std::int32_t>> rows, std::uint8_t members = 2) {
  configuration::MatchConfiguration config;
  // Rows follow the order of the list, so a weapon's row differs from test to test and is
  // unrelated to its code. A code given twice makes two rows.
  for (const auto& [code, tool] : rows) {
    weapons::ConfiguredWeapon weapon;
    weapon.id = code;
    weapon.terrain_tool.id = tool;
    config.weapons.push_back(weapon);
    config.selection_words[code] = 1;
  }
  // Only the first two teams get members. The other rosters keep the count they have by default.
  config.roster[0].count = members;
  config.roster[1].count = members;
  return config;
}

// Holds the four places that the build writes to. The constructor dirties them first and builds
// last, so each test looks at a finished block.
struct IcsBlock {
  engine::EngineInventory inventory{};
  ArmedWeaponTable armed{};
  std::array<engine::StrikeAim, sim::kActorSlots> aims{};
  std::array<mobility_tools::MobilityRecord, sim::kActorSlots> mobility{};

  explicit IcsBlock(const configuration::MatchConfiguration& config) {
    // Stale values everywhere, so that the build shows what it writes.
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
      inventory.actor_controls[slot].firearm.phase = 3;
      inventory.actor_controls[slot].shooting.ammo_pending = 1;
      inventory.actor_controls[slot].shooting.aim = 7;
      armed[slot].girder_variant = 9;
      armed[slot].stock = 4;
      aims[slot].target_present = 1;
      aims[slot].direction = -1;
      mobility[slot].uses = 5;
    }
    // The per-team words are dirtied for one team each, enough to show whether the build resets
    // them.
    inventory.team_weapon[0] = 5;
    inventory.surrendered[1] = 1;
    inventory.active_tumbet[0] = 1;
    // Has to come after the stale values. A field that the build skipped would still show its
    // mark, such as aim 7 or girder variant 9.
    build_initial_control_state(ControlBlockPlace{&inventory, &armed, aims, mobility}, config);
  }
  [[nodiscard]] const engine::ActorControls& controls(std::size_t slot) const {
    return inventory.actor_controls[slot];
  }
};

TEST(InitialControlState, AnAmmunitionByteOf255IsUnlimitedAndNeverDecremented) {
  configuration::MatchConfiguration config = ics_config({ics_row(kIcsBazooka), ics_row(kIcsGrenade)});
  config.initial_inventory[0][kIcsGrenade] = 255;
  config.initial_inventory[0][kIcsBazooka] = 2;
  config.initial_inventory[1][kIcsGrenade] = 1;
  IcsBlock block(config);
  // The configuration is indexed by team and code, the ammunition by row and team. The Grenade is
  // in row 1 here, so ammo[1][0] is the first team's 255, stored as -1.
  EXPECT_EQ(block.inventory.ammo[1][0], -1);
  EXPECT_EQ(block.inventory.ammo[0][0], 2);
  EXPECT_EQ(block.inventory.ammo[1][1], 1);
  EXPECT_EQ(block.inventory.ammo[0][1], 0);
  EXPECT_EQ(block.inventory.ammo[2][0], 0);  // beyond the table

  // The consumption goes from the team's weapon code through the code map to the row, so the code
  // has to be set along with the pending mark.
  block.inventory.team_weapon[0] = kIcsGrenade;
  block.inventory.actor_controls[0].shooting.ammo_pending = 1;
  engine::consume_pending_ammo(block.inventory, 0);
  EXPECT_EQ(block.inventory.ammo[1][0], -1);
  // The pending mark is used up although the count stays at -1.
  EXPECT_EQ(block.inventory.actor_controls[0].shooting.ammo_pending, 0);
}

TEST(InitialControlState, ATeamPickGoesToTheMembersOfItsRosterOnly) {
  // The Bazooka is placed in the second row on purpose: a pick by row order would give team 1 the
  // Grenade, a pick by code gives the Bazooka.
  configuration::MatchConfiguration config = ics_config({ics_row(kIcsGrenade), ics_row(kIcsBazooka)}, 3);
  config.initial_inventory[0][kIcsGrenade] = 3;
  config.initial_inventory[0][kIcsBazooka] = 1;
  config.initial_inventory[1][kIcsGrenade] = 1;
  IcsBlock block(config);
  // The smallest code stocked and activatable: the Bazooka in row 1 for team 1, the Grenade for team 2.
  for (std::size_t member = 0; member < 8; ++member) {
    const bool rostered = member < 3;
    SCOPED_TRACE(member);
    // The picked row is written to all eight slots of the team, members or not. Only
    // selection_present tells whether it counts, so that flag has to be read first.
    EXPECT_EQ(block.controls(member).selected_weapon, 1u);
    EXPECT_EQ(block.controls(member).selection_present, rostered ? 1 : 0);
    EXPECT_EQ(block.inventory.remembered_present[member], rostered ? 1 : 0);
    // What is remembered is the code, while selected_weapon is a row: 1 and 1 for the Bazooka
    // here, but 5 and 0 for team 2's Grenade.
    EXPECT_EQ(block.inventory.remembered[member], rostered ? kIcsBazooka : 0);
    EXPECT_EQ(block.controls(8 + member).selected_weapon, 0u);
    EXPECT_EQ(block.controls(8 + member).selection_present, rostered ? 1 : 0);
    EXPECT_EQ(block.inventory.remembered[8 + member], rostered ? kIcsGrenade : 0);
  }
}

TEST(InitialControlState, ATeamWithoutAStockedActivatableWeaponHasNoSelection) {
  configuration::MatchConfiguration config = ics_config({ics_row(kIcsGrenade), ics_row(kIcsTeleport)});
  // A zero word keeps the weapon from being picked, so team 1 ends without a selection although it
  // owns two Teleports.
  config.selection_words[kIcsTeleport] = 0;       // stocked, but never remembered
  config.initial_inventory[0][kIcsTeleport] = 2;  // team 1: only the Teleport
  config.initial_inventory[1][kIcsGrenade] = 0;   // team 2: nothing
  IcsBlock block(config);
  for (std::size_t slot = 0; slot < 16; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(block.controls(slot).selection_present, 0);
    // Row 0 is also a valid pick, so this value alone does not mean that nothing is selected.
    EXPECT_EQ(block.controls(slot).selected_weapon, 0u);
    EXPECT_EQ(block.inventory.remembered_present[slot], 0);
    EXPECT_EQ(block.armed[slot].code, 0u);
  }
}

TEST(InitialControlState, EverySlotStartsWithTheSchemesFuseLevelAndAtRest) {
  for (const std::uint8_t seconds : {std::uint8_t{1}, std::uint8_t{3}, std::uint8_t{5}}) {
    SCOPED_TRACE(seconds);
    configuration::MatchConfiguration config = ics_config({ics_row(kIcsGrenade)});
    config.initial_fuse = seconds;
    IcsBlock block(config);
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
      const engine::AimControl& s = block.controls(slot).shooting;
      // The fuse is stored counting from 0: 1, 3 and 5 seconds become 0, 2 and 4. The launch adds
      // the 1 again when it computes the milliseconds.
      EXPECT_EQ(s.fuse, seconds - 1);
      EXPECT_EQ(s.aim, kInitialAim);
      EXPECT_EQ(s.charge, 0);
      EXPECT_EQ(s.remaining, 0);
      EXPECT_EQ(s.phase, 0);
      EXPECT_EQ(s.bounce, 0);
      // The constructor had set this mark to 1. If it survived the build, the slot would begin the
      // match with a unit still to be taken.
      EXPECT_EQ(s.ammo_pending, 0);
    }
  }
}

TEST(InitialControlState, AFuseOutsideOneToFiveSecondsIsABrokenInvariant) {
  configuration::MatchConfiguration config = ics_config({ics_row(kIcsGrenade)});
  config.initial_fuse = 0;
  // EXPECT_DEATH runs the construction in a child process and matches the text against its error
  // output, so the test goes on afterwards. 0 and 6 are the nearest values outside the range.
  EXPECT_DEATH(IcsBlock{config}, "checked match fuse");
  config.initial_fuse = 6;
  EXPECT_DEATH(IcsBlock{config}, "checked match fuse");
}

TEST(InitialControlState, APickedBlowTorchArmsItsToolCodeFromTheStart) {
  // The Blow Torch has tool kind 0, which is a real tool. The Grenade row keeps the default of no
  // tool, and that difference decides which pick arms a code.
  configuration::MatchConfiguration config = ics_config({ics_row(kIcsGrenade), ics_row(kIcsBlowTorch, 0)});
  config.initial_inventory[0][kIcsBlowTorch] = 1;
  config.initial_inventory[1][kIcsGrenade] = 1;
  IcsBlock block(config);
  EXPECT_EQ(block.controls(0).selected_weapon, 1u);
  // The armed code is the weapon code 25, not its row 1 or its tool kind 0. Both members of the
  // roster get it.
  EXPECT_EQ(block.armed[0].code, 25u);
  EXPECT_EQ(block.armed[1].code, 25u);
  EXPECT_EQ(block.armed[2].code, 0u);  // beyond the roster
  EXPECT_EQ(block.armed[8].code, 0u);  // an ordinary pick arms nothing yet
}

TEST(InitialControlState, EveryRecordStartsFromItsDefaults) {
  configuration::MatchConfiguration config = ics_config({ics_row(kIcsGrenade)});
  // Only team 1 has a stock, yet the loop expects the same values in each slot, so these defaults
  // depend neither on the roster nor on a pick.
  config.initial_inventory[0][kIcsGrenade] = 1;
  IcsBlock block(config);
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    SCOPED_TRACE(slot);
    const engine::ActorControls& c = block.controls(slot);
    EXPECT_EQ(block.armed[slot].herd_count, 3u);
    EXPECT_EQ(block.armed[slot].value_word, 1u);
    EXPECT_EQ(block.armed[slot].hold, 0);
    // The constructor left 4 here and 9 in girder_variant, so both zeros are written by the build.
    EXPECT_EQ(block.armed[slot].stock, 0);
    EXPECT_EQ(block.armed[slot].girder_variant, 0);
    EXPECT_EQ(c.control_record, 1u);
    EXPECT_EQ(c.actor_draw, (std::array<std::uint32_t, 8>{65536, 0, 65536, 0, 0, 32768, 0, 0}));
    // The rope is kept in its stored form and is compared by fields through the reader.
    const engine::InventoryRopeRecord rope = engine::read_inventory_rope_record(block.inventory.rope[slot]);
    EXPECT_EQ(rope, (engine::InventoryRopeRecord{0, 420, 0, 0, 0}));
    EXPECT_EQ(c.mobility_control, 0u);
    // uses was 5 before the build, so this also shows that the mobility record is replaced as a
    // whole.
    EXPECT_EQ(block.mobility[slot], (mobility_tools::MobilityRecord{1, 0, 128 * 65536, 0, 0, 0}));
    EXPECT_EQ(c.firearm, engine::FirearmState{});
    EXPECT_EQ(block.aims[slot], engine::StrikeAim{});
  }
  EXPECT_EQ(block.inventory.team_weapon, (std::array<std::uint8_t, 6>{}));
  EXPECT_EQ(block.inventory.surrendered, (std::array<std::uint8_t, 6>{}));
  EXPECT_EQ(block.inventory.active_tumbet, (std::array<std::uint32_t, 6>{}));
}

TEST(InitialControlState, DelaysAndTheCodeMapFollowTheTable) {
  // The Grenade stands in rows 0 and 2 and the Bazooka in row 1, which sets up the duplicate
  // checked at the end.
  configuration::MatchConfiguration config =
      ics_config({ics_row(kIcsGrenade), ics_row(kIcsBazooka), ics_row(kIcsGrenade)});
  config.initial_delay[kIcsGrenade] = 2;
  config.initial_delay[kIcsBazooka] = 4;
  config.initial_inventory[0][kIcsGrenade] = 1;
  config.initial_inventory[1][kIcsBazooka] = 1;
  IcsBlock block(config);
  // Delays are indexed by code and then by team, unlike the ammunition, which goes by row. The 5
  // here is the Grenade's code, though the table has only three rows.
  EXPECT_EQ(block.inventory.delay[kIcsGrenade][0], 2);
  // The configured delay of 4 reaches only a team that has the weapon in stock; for any other team
  // it stays 0.
  EXPECT_EQ(block.inventory.delay[kIcsBazooka][0], 0);  // team 1 holds no Bazooka
  EXPECT_EQ(block.inventory.delay[kIcsBazooka][1], 4);
  EXPECT_EQ(block.inventory.delay[kIcsGrenade][1], 0);
  // A code carried twice maps to its first row.
  EXPECT_EQ(block.inventory.weapons[kIcsGrenade], (engine::InventoryWeapon{1, 0}));
  EXPECT_EQ(block.inventory.weapons[kIcsBazooka], (engine::InventoryWeapon{1, 1}));
  // A code outside the table keeps the empty entry, the same state in which the end of a shot
  // takes no unit.
  EXPECT_EQ(block.inventory.weapons[kIcsTeleport], engine::InventoryWeapon{});
}

}  // namespace
}  // namespace zk::controls
