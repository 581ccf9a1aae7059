// Determinism golden of two computer teams of three tumbets each on a generated landscape whose
// inventories hold the Zedid Uziv and the Teleport beside Bazooka, Grenade, Shotgun, Fire Punch,
// Dynamite and Air Strike, played for ten whole turns through the production tick and turn services
// with no command from outside. The engine's digest at the start of the eleventh turn must match the
// committed value in every build type.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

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

constexpr std::uint64_t kRopeTeleportMatchDigest = 0x1d62'ae5b'9012'f506ULL;
constexpr std::uint64_t kWholeTurns = 10;
// A bound well above ten turns of 10 seconds with their retreats.
constexpr int kTickLimit = 12'000;
constexpr std::size_t kRopeSlot = 29;
constexpr std::size_t kTeleportSlot = 32;
constexpr std::uint8_t kStartingCount = 3;

struct RopeTeleportRun {
  std::uint64_t digest = 0;
  std::uint64_t turns = 0;  // turns started
  int ticks = 0;
  int computer_commands = 0;
  std::int32_t ropes_left = 0;
  std::int32_t teleports_left = 0;
};

void play_computers(RopeTeleportRun& run) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
  recipe.turn_seconds = 10;
  recipe.computer_difficulty = {-100, -60, 0, 0, 0, 0};
  for (const std::size_t weapon : {std::size_t{1}, std::size_t{5}, std::size_t{9}, std::size_t{13},
                                   std::size_t{17}, std::size_t{21}, kRopeSlot, kTeleportSlot})
    recipe.starting_inventory[weapon] = kStartingCount;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = start_match_engine(std::move(*prepared));
  // Both teams start with the rope and the Teleport in their inventories.
  for (const std::size_t slot : {kRopeSlot, kTeleportSlot}) {
    ASSERT_EQ(engine->inventory.weapons[slot].present, 1) << slot;
    const std::size_t row = engine->inventory.weapons[slot].weapon_index;
    for (std::size_t team = 0; team < 2; ++team)
      ASSERT_EQ(engine->inventory.ammo[row][team], kStartingCount) << slot;
  }
  test::ProductionServices production(*engine, test::world_footprints());
  EngineTickServices& services = production.services;
  std::uint8_t carry = 0;
  std::uint8_t last_team = 0;
  for (run.ticks = 0; run.ticks < kTickLimit; ++run.ticks) {
    auto output = engine::advance_match_tick(*engine, {}, carry, services);
    ASSERT_TRUE(output.has_value()) << "tick " << run.ticks << ": " << output.error().message();
    carry = output->marks.carry;
    run.computer_commands += static_cast<int>(engine->cpu.controls.size());
    if (engine->turn.owner_team != 0 && engine->turn.owner_team != last_team) {
      last_team = engine->turn.owner_team;
      ++run.turns;
      if (run.turns > kWholeTurns) break;
    }
  }
  run.digest = match_testkit::engine_digest(*engine).whole;
  // The ammunition table is addressed by the weapon's row.
  const auto left = [&](std::size_t slot) {
    const std::size_t row = engine->inventory.weapons[slot].weapon_index;
    return engine->inventory.ammo[row][0] + engine->inventory.ammo[row][1];
  };
  run.ropes_left = left(kRopeSlot);
  run.teleports_left = left(kTeleportSlot);
}

TEST(ComputerRopeTeleportGolden, TwoComputerTeamsWithRopeAndTeleportPlayTenWholeTurns) {
  RopeTeleportRun run;
  ASSERT_NO_FATAL_FAILURE(play_computers(run));
  EXPECT_GT(run.turns, kWholeTurns) << "after " << run.ticks << " ticks";
  EXPECT_GT(run.computer_commands, 0);
  EXPECT_EQ(run.digest, kRopeTeleportMatchDigest)
      << std::hex << "0x" << run.digest << std::dec << " after " << run.ticks << " ticks, "
      << run.computer_commands << " computer commands, " << run.ropes_left << " ropes and "
      << run.teleports_left << " teleports left";
}

}  // namespace
}  // namespace zk::factory
