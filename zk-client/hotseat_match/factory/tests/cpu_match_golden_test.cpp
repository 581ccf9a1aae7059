// Determinism goldens of matches between two computer teams of three tumbets each on a generated
// landscape, played for ten whole turns through the production tick and turn services: every tick
// runs the computer player's step with its real world, holder constraints and weapon evaluation,
// and no command comes from outside. The teams carry Bazooka, Grenade, Shotgun, Fire Punch,
// Dynamite, Air Strike and Teleport, and in the second match the rope as well. The engine's digest
// at the start of the eleventh turn must match the committed value in every build type.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "factory_test_support.h"
#include "production_services.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/match_start.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kComputerMatchDigest = 0xe431'e8b2'1f6c'02fdULL;
constexpr std::uint64_t kRopeTeleportMatchDigest = 0x2d29'22d4'68c3'aea0ULL;
constexpr std::uint64_t kWholeTurns = 10;
// A bound well above ten turns of 10 seconds with their retreats.
constexpr int kTickLimit = 12'000;
constexpr std::size_t kRopeSlot = 29;
constexpr std::size_t kTeleportSlot = 32;
constexpr std::int32_t kStartingCount = 3;

struct ComputerRun {
  std::uint64_t digest = 0;
  std::uint64_t turns = 0;  // turns started
  int ticks = 0;
  int computer_commands = 0;
  std::int32_t health_lost = 0;
  std::vector<std::int32_t> units_at_start;     // of each carried weapon, in the order given
  std::unique_ptr<engine::MatchEngine> engine;  // as it stands at the end
};

std::int32_t total_health(const engine::MatchEngine& engine) {
  std::int32_t health = 0;
  for (const auto& slot : engine.actors.slots()) {
    if (slot.occupied()) health += slot.health.record.health;
  }
  return health;
}

// What both teams together have left of the weapon in a slot (the ammunition table is addressed by
// the weapon's row).
std::int32_t units_left(const engine::MatchEngine& engine, std::size_t slot) {
  const std::size_t row = engine.inventory.weapons[slot].weapon_index;
  return engine.inventory.ammo[row][0] + engine.inventory.ammo[row][1];
}

// The weapons carried by both teams, by weapon slot, with three of each.
void play_computers(ComputerRun& run, std::initializer_list<std::size_t> weapons) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
  recipe.turn_seconds = 10;
  recipe.computer_difficulty = {-100, -60, 0, 0, 0, 0};
  for (const std::size_t weapon : weapons) recipe.starting_inventory[weapon] = kStartingCount;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  run.engine = start_match_engine(std::move(*prepared));
  engine::MatchEngine& engine = *run.engine;
  for (const std::size_t weapon : weapons)
    run.units_at_start.push_back(engine.inventory.weapons[weapon].present == 1 ? units_left(engine, weapon)
                                                                               : 0);
  test::ProductionServices production(engine, test::world_footprints());
  EngineTickServices& services = production.services;
  const std::int32_t health_before = total_health(engine);
  std::uint8_t carry = 0;
  std::uint8_t last_team = 0;
  for (run.ticks = 0; run.ticks < kTickLimit; ++run.ticks) {
    auto output = engine::advance_match_tick(engine, {}, carry, services);
    ASSERT_TRUE(output.has_value()) << "tick " << run.ticks << ": " << output.error().message();
    carry = output->marks.carry;
    run.computer_commands += static_cast<int>(engine.cpu.controls.size());
    if (engine.turn.owner_team != 0 && engine.turn.owner_team != last_team) {
      last_team = engine.turn.owner_team;
      ++run.turns;
      if (run.turns > kWholeTurns) break;
    }
  }
  run.digest = match_testkit::engine_digest(engine).whole;
  run.health_lost = health_before - total_health(engine);
}

TEST(ComputerMatchGolden, TwoComputerTeamsPlayTenWholeTurns) {
  ComputerRun run;
  ASSERT_NO_FATAL_FAILURE(play_computers(run, {1, 5, 9, 13, 17, 21, kTeleportSlot}));
  EXPECT_GT(run.turns, kWholeTurns) << "after " << run.ticks << " ticks";
  EXPECT_GT(run.computer_commands, 0);
  EXPECT_EQ(run.digest, kComputerMatchDigest)
      << std::hex << "0x" << run.digest << std::dec << " after " << run.ticks << " ticks, "
      << run.computer_commands << " computer commands, " << run.health_lost << " health lost";
}

TEST(ComputerRopeTeleportGolden, TwoComputerTeamsWithRopeAndTeleportPlayTenWholeTurns) {
  ComputerRun run;
  ASSERT_NO_FATAL_FAILURE(play_computers(run, {1, 5, 9, 13, 17, 21, kRopeSlot, kTeleportSlot}));
  // Both teams started with the rope and the Teleport in their inventories.
  EXPECT_EQ(run.units_at_start[6], 2 * kStartingCount);
  EXPECT_EQ(run.units_at_start[7], 2 * kStartingCount);
  EXPECT_GT(run.turns, kWholeTurns) << "after " << run.ticks << " ticks";
  EXPECT_GT(run.computer_commands, 0);
  EXPECT_EQ(run.digest, kRopeTeleportMatchDigest)
      << std::hex << "0x" << run.digest << std::dec << " after " << run.ticks << " ticks, "
      << run.computer_commands << " computer commands, " << units_left(*run.engine, kRopeSlot)
      << " ropes and " << units_left(*run.engine, kTeleportSlot) << " teleports left";
}

}  // namespace
}  // namespace zk::factory
