// Determinism golden of a match between a human team and a computer team of three tumbets each on a
// generated landscape, played for 6,000 ticks through the production tick and turn services. The
// human team gives up every other turn of its own at once and lets the timer end the others; the
// computer team walks, chooses a weapon among those the match carries out, aims, charges and fires,
// or ends its turn. No command of the computer goes through an admission, so a weapon it chose whose
// host the match lacks would stop the tick. The computer must have fired and hurt the human team,
// which never moves, and the engine's digest at the end must match the committed value in every
// build type.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "factory_test_support.h"
#include "production_services.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/match_start.h"
#include "zk/factory/tick_services.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kVersusDigest = 0x001b'70ed'79bd'0655ULL;
constexpr int kTicks = 6'000;
constexpr std::uint8_t kHumanTeam = 1;
constexpr std::uint8_t kComputerTeam = 2;
constexpr std::uint8_t kSkipTurnCommand = 17;
constexpr std::uint32_t kFireReleaseControl = 1032;
// The tick of its turn at which the human team gives the turn up, when it does.
constexpr int kSkipTick = 30;

struct VersusRun {
  std::uint64_t digest = 0;
  int human_turns = 0;
  int computer_turns = 0;
  int human_skips = 0;
  int computer_fires = 0;  // computer ticks that released a Fire
  std::int32_t human_health_lost = 0;
  std::int32_t computer_health_lost = 0;
};

std::int32_t team_health(const engine::MatchEngine& engine, std::uint8_t team) {
  std::int32_t health = 0;
  for (std::size_t s = (team - 1u) * sim::kTeamMembers; s < team * sim::kTeamMembers; ++s) {
    if (engine.actors[s].occupied()) health += engine.actors[s].health.record.health;
  }
  return health;
}

void play_versus(VersusRun& run) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
  recipe.turn_seconds = 15;
  recipe.computer_difficulty = {0, -80, 0, 0, 0, 0};
  // Bazooka, Grenade, Cluster Bomb, Banana Bomb, Shotgun, Uzi and Fire Punch.
  for (const std::size_t weapon : {1, 5, 6, 7, 9, 11, 13}) recipe.starting_inventory[weapon] = 5;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = start_match_engine(std::move(*prepared));
  test::ProductionServices production(*engine, test::world_footprints());
  const std::int32_t human_before = team_health(*engine, kHumanTeam);
  const std::int32_t computer_before = team_health(*engine, kComputerTeam);
  std::uint8_t carry = 0;
  std::uint8_t last_team = 0;
  int turn_tick = 0;
  for (int tick = 0; tick < kTicks; ++tick) {
    std::vector<engine::MatchCommand> commands;
    const std::uint8_t team = engine->turn.owner_team;
    const bool human_turn =
        team == kHumanTeam && engine->turn.owner_present == 1 && engine->turn.phase == sim::TurnPhase::Active;
    if (human_turn && turn_tick == kSkipTick && run.human_turns % 2 == 0) {
      const std::uint64_t slot = (team - 1u) * sim::kTeamMembers + (engine->turn.owner_member - 1u);
      commands.push_back(engine::MatchCommand::make(kSkipTurnCommand, slot, {}));
      ++run.human_skips;
    }
    auto output = engine::advance_match_tick(*engine, commands, carry, production.services);
    ASSERT_TRUE(output.has_value()) << "tick " << tick << ": " << output.error().message();
    carry = output->marks.carry;
    for (const engine::CpuControl& control : engine->cpu.controls) {
      if (control.code == kFireReleaseControl) ++run.computer_fires;
    }
    ++turn_tick;
    if (engine->turn.owner_team != 0 && engine->turn.owner_team != last_team) {
      last_team = engine->turn.owner_team;
      turn_tick = 0;
      if (last_team == kHumanTeam) ++run.human_turns;
      if (last_team == kComputerTeam) ++run.computer_turns;
    }
  }
  run.digest = match_testkit::engine_digest(*engine).whole;
  run.human_health_lost = human_before - team_health(*engine, kHumanTeam);
  run.computer_health_lost = computer_before - team_health(*engine, kComputerTeam);
}

TEST(ComputerVersusHumanGolden, ComputerTeamFiresAtTheHumanTeam) {
  VersusRun run;
  ASSERT_NO_FATAL_FAILURE(play_versus(run));
  EXPECT_GE(run.computer_turns, 3);
  EXPECT_GE(run.human_skips, 1);
  EXPECT_GT(run.computer_fires, 0);
  EXPECT_GT(run.human_health_lost, 0);
  EXPECT_EQ(run.digest, kVersusDigest)
      << std::hex << "0x" << run.digest << std::dec << ": " << run.human_turns << " human turns ("
      << run.human_skips << " given up), " << run.computer_turns << " computer turns, " << run.computer_fires
      << " computer fires, health lost " << run.human_health_lost << " human, " << run.computer_health_lost
      << " computer";
}

}  // namespace
}  // namespace zk::factory
