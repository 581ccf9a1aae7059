// The round report of a match won by the shot that kills the last tumbet of the other team: two
// teams of one frail tumbet each, the first to play fires an Uzi volley at the other on open ground,
// and the match is over. The report credits the shooter with the turn of that shot (Shots and its
// Best kills and Best damage), like every turn that the match went on after.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "firearm_turn.h"
#include "runtime_test_support.h"
#include "zk/app/round_series.h"
#include "zk/engine/match_engine.h"
#include "zk/round_statistics_results/round_collectors.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kKsUzi = 11;
constexpr std::uint8_t kKsStock = 2;
// Frail enough for one volley to kill.
constexpr std::uint16_t kKsHealth = 5;
constexpr int kKsVolleyTicks = 2000;
// Longer than the dying, the graves and the round's end after the volley.
constexpr int kKsMatchOverTicks = 6000;

// Two teams of `members` frail tumbets.
match_testkit::PreparedMatchRecipe ks_recipe(std::size_t members) {
  match_testkit::PreparedMatchRecipe recipe = testing::stocked_recipe({{kKsUzi, kKsStock}});
  recipe.teams.assign(2, std::vector<std::uint16_t>(members, kKsHealth));
  recipe.turn_seconds = 60;
  return recipe;
}

struct KsMatch : testing::FirearmTurn {
  explicit KsMatch(std::size_t members) : FirearmTurn(ks_recipe(members)) { sprites.death_plays_once = true; }
  [[nodiscard]] bool match_over() { return engine().turn.phase == sim::TurnPhase::MatchOver; }
  // Fires a volley at the first tumbet of another team, standing in front; its slot.
  [[nodiscard]] std::optional<std::uint64_t> shoot() {
    select(kKsUzi);
    const std::optional<std::uint64_t> target = stand_target_in_front();
    if (!target || ::testing::Test::HasFatalFailure()) return std::nullopt;
    aim_to(aim_at(*target));
    const std::uint32_t fired = fire_volley(kKsVolleyTicks);
    if (fired == 0 || ::testing::Test::HasFatalFailure()) return std::nullopt;
    return target;
  }
};

using Column = round_statistics_results::ReportColumn;

std::int32_t column(const app::RoundReportRow& row, Column c) {
  const app::StatColumn& value = row.columns[static_cast<std::size_t>(c)];
  EXPECT_EQ(value.known, 1);
  return value.value;
}

TEST(KillingShotStatistics, TheShotThatEndsTheMatchIsCreditedToItsTumbet) {
  KsMatch m(1);
  const std::optional<std::uint64_t> target = m.shoot();
  ASSERT_TRUE(target.has_value());
  for (int t = 0; t < kKsMatchOverTicks && !m.match_over(); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(m.match_over());
  ASSERT_EQ(m.engine().turn.outcome_team, m.slot / 8 + 1);

  const std::shared_ptr<const RoundReport> report = m.runtime->round_results();
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->rows.size(), 2u);
  // One row per team, the team's only tumbet.
  const app::RoundReportRow& shooter = report->rows[m.slot / 8];
  const app::RoundReportRow& victim = report->rows[*target / 8];
  EXPECT_EQ(column(shooter, Column::Kills), 1);
  EXPECT_EQ(column(shooter, Column::Damage), kKsHealth);
  EXPECT_EQ(column(shooter, Column::Shots), 1);
  EXPECT_EQ(column(shooter, Column::Missed), 0);
  EXPECT_EQ(column(shooter, Column::BestKills), 1);
  EXPECT_EQ(column(shooter, Column::BestDamage), kKsHealth);
  // The victim never played a turn.
  EXPECT_EQ(column(victim, Column::Shots), 0);
  EXPECT_EQ(column(victim, Column::Missed), 0);
  EXPECT_EQ(column(victim, Column::DamageReceived), kKsHealth);
  // The report reads the engine's statistics and changes nothing in them: a second report is the same.
  const std::shared_ptr<const RoundReport> again = m.runtime->round_results();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->rows, report->rows);
}

// With a second tumbet of the other team still alive the match goes on, and the settlement closes the turn of
// the kill before the next one: the shooter's turn record holds it.
TEST(KillingShotStatistics, AKillWhileTheMatchGoesOnIsCreditedWhenTheTurnCloses) {
  KsMatch m(2);
  const std::uint32_t team = m.engine().turn.owner_team;
  ASSERT_TRUE(m.shoot().has_value());
  for (int t = 0; t < kKsMatchOverTicks && m.engine().turn.owner_team == team; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  ASSERT_NE(m.engine().turn.owner_team, team);
  ASSERT_FALSE(m.match_over());
  EXPECT_EQ(m.engine().statistics.turn_records[m.slot], (engine::StatisticsTurnRecord{1, 0, 1, kKsHealth}));
}

}  // namespace
}  // namespace zk::runtime
