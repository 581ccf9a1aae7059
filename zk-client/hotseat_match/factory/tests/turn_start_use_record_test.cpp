// The use record of a tumbet whose turn starts: the retirement that ended its previous turn leaves
// its counts at -1 and its further-use flag clear, and the turn start gives it a fresh record, as a
// switch to it does. Without that, its next retirement (a switch to another tumbet, or the end of the
// turn) would take the -1 for a shot made and start the retreat.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "factory_test_support.h"
#include "production_services.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

TEST(TurnStartUseRecord, EveryTurnStartsWithAFreshUseRecord) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 1);
  recipe.turn_seconds = 3;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  test::ProductionServices production(*engine, test::world_footprints());
  std::uint8_t carry = 0;
  std::uint8_t last_team = 0;
  int turns = 0;
  // Four turns, so that each tumbet starts a turn after a retirement.
  for (int tick = 0; tick < 3'000 && turns < 4; ++tick) {
    auto output = engine::advance_match_tick(*engine, {}, carry, production.services);
    ASSERT_TRUE(output.has_value()) << "tick " << tick << ": " << output.error().message();
    carry = output->marks.carry;
    const std::uint8_t team = engine->turn.owner_team;
    if (team == 0 || team == last_team) continue;
    last_team = team;
    ++turns;
    SCOPED_TRACE(turns);
    const std::uint64_t slot = (team - 1u) * sim::kTeamMembers + (engine->turn.owner_member - 1u);
    const engine::ExitRecord& exit = engine->inventory.actor_controls[slot].exit;
    EXPECT_EQ(exit.exit_count, 0);
    EXPECT_EQ(exit.exit_limit, 0);
    EXPECT_EQ(exit.exit_flag, 1u);
    EXPECT_EQ(engine->turn.phase, sim::TurnPhase::Active);
  }
  EXPECT_EQ(turns, 4);
}

}  // namespace
}  // namespace zk::factory
