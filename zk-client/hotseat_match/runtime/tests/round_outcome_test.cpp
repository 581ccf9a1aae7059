// The round's answers through a running match: not settled while it runs, a draw, a win by name,
// the surviving health per tumbet and the carried-over weapons.
#include "zk/runtime/round_outcome.h"

#include <gtest/gtest.h>

#include "runtime_test_support.h"
#include "zk/app/round_series.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kBazookaCode;
using testing::kGrenadeCode;
using testing::TestMatch;

struct OutcomeMatch : TestMatch {
  OutcomeMatch() : TestMatch(recipe()) {
    for (std::size_t t = 0; t < engine().configuration.teams.size(); ++t)
      engine().configuration.teams[t].app_id = 0x1000 + t;
  }
  static match_testkit::PreparedMatchRecipe recipe() {
    match_testkit::PreparedMatchRecipe r = match_testkit::even_recipe(2, 3);
    r.starting_inventory[kBazookaCode] = 3;
    r.starting_inventory[kGrenadeCode] = 5;
    r.starting_inventory[44] = 1;  // the Donkey
    return r;
  }
  void finish(std::uint8_t winner) {
    engine().turn.phase = sim::TurnPhase::MatchOver;
    engine().turn.outcome_team = winner;
  }
};

TEST(RoundOutcome, BeforeTheMatchIsOverNothingIsAnswered) {
  OutcomeMatch m;
  EXPECT_EQ(settled_outcome(m.state()).kind, OutcomeKind::kNotSettled);
  EXPECT_EQ(m.runtime->surviving_health(), nullptr);
  EXPECT_EQ(m.runtime->inventory_carryover(), nullptr);
  // A settled winner before the phase reaches 4 still gives no health or carry-over.
  m.engine().turn.outcome_team = 1;
  EXPECT_FALSE(collect_actor_health(m.state()).has_value());
  EXPECT_FALSE(collect_carryover_inventory(m.state()).has_value());
}

TEST(RoundOutcome, ADrawReportsItsSentenceAndNoWinner) {
  OutcomeMatch m;
  ASSERT_TRUE(m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kDraw}).has_value());
  const std::shared_ptr<const RoundOutcome> outcome = m.runtime->winning_team();
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(outcome->kind, OutcomeKind::kDraw);
  EXPECT_EQ(outcome->sentence, "The match is a draw.");
  EXPECT_FALSE(outcome->winning_team.has_value());
  EXPECT_EQ(outcome->next_tick, engine_next_tick(m.engine()));
}

TEST(RoundOutcome, AWinNamesTheTeam) {
  OutcomeMatch m;
  m.finish(2);
  const RoundOutcome outcome = settled_outcome(m.state());
  EXPECT_EQ(outcome.kind, OutcomeKind::kWin);
  EXPECT_EQ(outcome.sentence, "Team 2 wins.");
  EXPECT_EQ(outcome.winning_team, 0x1001u);
}

TEST(RoundOutcomeDeathTest, AWinningTeamMissingFromTheRecordsIsABrokenInvariant) {
  OutcomeMatch m;
  m.finish(5);
  EXPECT_DEATH(static_cast<void>(settled_outcome(m.state())), "authoritative winning team");
}

TEST(RoundOutcome, ATeamOfThreeGivesThreeEntriesEvenWithADrownedTumbet) {
  OutcomeMatch m;
  m.engine().actors.edit(1) = sim::vacant_actor_slot();
  m.finish(2);
  const std::optional<std::vector<HealthEntry>> health = collect_actor_health(m.state());
  ASSERT_TRUE(health.has_value());
  ASSERT_EQ(health->size(), 6u);
  EXPECT_EQ((*health)[0], (HealthEntry{0x1000, 100, 1}));
  EXPECT_EQ((*health)[1], (HealthEntry{0x1000, 0, 2}));
  EXPECT_EQ((*health)[2], (HealthEntry{0x1000, 100, 3}));
  EXPECT_EQ((*health)[5], (HealthEntry{0x1001, 100, 3}));
  // A stop error silences the answers.
  m.state().pacing.stop_error = "stopped";
  EXPECT_FALSE(collect_actor_health(m.state()).has_value());
}

TEST(RoundOutcome, TheCarryOverTakesTheCountsOfTheTableAndKeepsTheRest) {
  OutcomeMatch m;
  std::size_t grenade = 0;
  const auto& rows = m.engine().configuration.weapons;
  while (rows[grenade].id != kGrenadeCode) ++grenade;
  m.engine().inventory.ammo[grenade][1] = 2;
  m.engine().inventory.ammo[grenade][0] = -1;  // unlimited reads as 255
  // A weapon outside the match's table keeps its starting byte.
  m.engine().configuration.initial_inventory[0][47] = 7;
  m.finish(1);
  const std::optional<std::vector<CarryoverEntry>> carried = collect_carryover_inventory(m.state());
  ASSERT_TRUE(carried.has_value());
  ASSERT_EQ(carried->size(), 2u);
  EXPECT_EQ((*carried)[0].team, 0x1000u);
  EXPECT_EQ((*carried)[0].weapons[kGrenadeCode], 255);
  EXPECT_EQ((*carried)[1].weapons[kGrenadeCode], 2);
  EXPECT_EQ((*carried)[0].weapons[kBazookaCode], 3);
  EXPECT_EQ((*carried)[0].weapons[47], 7);
  // A table that holds a code twice carries nothing over.
  m.engine().configuration.weapons.push_back(m.engine().configuration.weapons.front());
  EXPECT_FALSE(collect_carryover_inventory(m.state()).has_value());
}

// The round's report and tumbet statistics come from the round statistics collectors: nothing
// while the match runs or after a stop error, one row per tumbet once it is over.
TEST(RoundOutcome, TheRoundReportAndStatisticsComeOnceTheMatchIsOver) {
  OutcomeMatch m;
  m.engine().statistics.counters[engine::kDamageReceivedCounter][9] = 44;
  EXPECT_EQ(m.runtime->round_results(), nullptr);
  EXPECT_EQ(m.runtime->round_statistics(), nullptr);
  m.finish(1);
  const std::shared_ptr<const RoundReport> report = m.runtime->round_results();
  const std::shared_ptr<const RoundStatistics> rows = m.runtime->round_statistics();
  ASSERT_NE(report, nullptr);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(report->rows.size(), 6u);
  ASSERT_EQ(rows->size(), 6u);
  EXPECT_EQ(report->time_known, 1);
  EXPECT_EQ(report->rows[4].team_id.value, 0x1001u);
  EXPECT_EQ(report->rows[4].member, 2);
  EXPECT_EQ(report->rows[4].columns[3], (app::StatColumn{1, 44}));
  EXPECT_EQ((*rows)[4].damage_received, 44);
  m.state().pacing.stop_error = "stopped";
  EXPECT_EQ(m.runtime->round_results(), nullptr);
  EXPECT_EQ(m.runtime->round_statistics(), nullptr);
}

}  // namespace
}  // namespace zk::runtime
