// The round report and the tumbet statistics collected from a built engine of two teams of three
// tumbets, once its match is over.
#include "zk/round_statistics_results/round_collectors.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/series_results/series_results.h"

namespace zk::round_statistics_results {
namespace {

std::unique_ptr<engine::MatchEngine> finished_match() {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  EXPECT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  engine->turn.phase = sim::TurnPhase::MatchOver;
  return engine;
}

TEST(RoundCollectors, NothingIsCollectedUntilTheMatchIsOverOrWhenItCannotBe) {
  struct Case {
    const char* name;
    void (*arrange)(engine::MatchEngine&);
    bool runtime_failed;
  };
  const Case cases[] = {
      {"turn over, match running", [](engine::MatchEngine& e) { e.turn.phase = sim::TurnPhase::TurnOver; },
       false},
      {"no turn yet", [](engine::MatchEngine& e) { e.turn.phase = sim::TurnPhase::NoTurn; }, false},
      {"the runtime failed", [](engine::MatchEngine&) {}, true},
      {"statistics unavailable", [](engine::MatchEngine& e) { e.statistics.failure = "stopped"; }, false},
      {"seven teams",
       [](engine::MatchEngine& e) {
         while (e.configuration.teams.size() < 7) e.configuration.teams.push_back(e.configuration.teams[0]);
       },
       false},
      {"nine members", [](engine::MatchEngine& e) { e.statistics.member_counts[1] = 9; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<engine::MatchEngine> engine = finished_match();
    c.arrange(*engine);
    EXPECT_FALSE(collect_round_report(*engine, c.runtime_failed).has_value());
    EXPECT_FALSE(collect_tumbet_statistics(*engine, c.runtime_failed).has_value());
  }
}

TEST(RoundCollectors, TheReportHasOneRowPerTumbetInTeamOrder) {
  const std::unique_ptr<engine::MatchEngine> engine = finished_match();
  engine::MatchEngine& e = *engine;
  // Tumbet 2 of team 2 (slot 9).
  constexpr std::size_t s = 9;
  e.statistics.counters[engine::kDamageReceivedCounter][s] = 31;
  e.statistics.counters[engine::kKillsCounter][s] = 2;
  e.statistics.counters[engine::kDamageDealtCounter][s] = 140;
  e.statistics.counters[engine::kOwnKillsCounter][s] = 1;
  e.statistics.counters[engine::kOwnDamageCounter][s] = 12;
  e.statistics.turn_records[s] = engine::StatisticsTurnRecord{4, 1, 2, 90};
  e.statistics.starting[s] = 100;
  e.crates.collected[s] = 3;
  e.actor_statistics.survival_seconds[s] = 77;
  // Two rope contacts, the tool requests' amounts and three started uses of a tool.
  e.actors.edit(s).context.statistics_copy_word = 2;
  e.actor_statistics.context_copy[s] = 1;  // the copy of the last step: the slot's own count wins
  e.actor_statistics.tool_actions[s] = 10;
  e.actor_statistics.tool_uses[s] = 3;
  e.actor_statistics.tools_started[s] = 3;
  e.actors.edit(s).health.record.health = 57;
  e.actors.edit(s).health.record.damage_total = 6;
  e.configuration.teams[1].tumbet_names[1] = {'B', '\\', 0x81, 'x'};
  e.trailer.tick_counter = 3049;  // 60.98 s

  const std::optional<app::RoundReport> report = collect_round_report(e, false);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->time_known, 1);
  EXPECT_EQ(report->time_seconds, 60);
  ASSERT_EQ(report->rows.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(report->rows[i].team_id.value, e.configuration.teams[i / 3].app_id);
    EXPECT_EQ(report->rows[i].member, i % 3 + 1);
  }
  const app::RoundReportRow& row = report->rows[4];
  EXPECT_EQ(row.name, "B\\\\\\x81x");
  const std::array<std::int32_t, kCollectedColumns> expected{6, 100, 57, 31, 2, 140, 1, 12, 2,
                                                             4, 1,   3,  10, 6, 77,  2, 90};
  for (std::size_t c = 0; c < kCollectedColumns; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(row.columns[c], (app::StatColumn{1, expected[c]}));
  }
  // The rest follow from those as the series results derive them.
  const series_results::StatColumns derived = series_results::derive_report_columns(
      std::span<const app::StatColumn, series_results::kRecordedColumns>(row.columns.data(),
                                                                         kCollectedColumns));
  EXPECT_EQ(row.columns, derived);
  // Four shots: Performance 4 × (2 × (128 / 4)), Best shot 90 × 2 × 2, Damage / shot 140 / 4.
  EXPECT_EQ(row.columns[17], (app::StatColumn{1, 256}));
  EXPECT_EQ(row.columns[18], (app::StatColumn{1, 360}));
  EXPECT_EQ(row.columns[24], (app::StatColumn{1, 35}));
  // The tool uses weigh on the scores: missed shots and tool uses 1 + 6, Damage score
  // (140 + 12) × 2 − 10 × 7, Entertainment 3 × 2 × 140 − 7; the tool actions rank as column 22.
  EXPECT_EQ(row.columns[19], (app::StatColumn{1, 7}));
  EXPECT_EQ(row.columns[20], (app::StatColumn{1, 234}));
  EXPECT_EQ(row.columns[22], (app::StatColumn{1, 10}));
  EXPECT_EQ(row.columns[27], (app::StatColumn{1, 833}));
}

// A tumbet whose actor slot was vacated (it sank, or its team left) keeps the rope contacts the
// engine copied from its slot's last step; its health columns are 0.
TEST(RoundCollectors, AVacatedSlotShowsTheRopeContactsItLeftBehind) {
  const std::unique_ptr<engine::MatchEngine> engine = finished_match();
  engine::MatchEngine& e = *engine;
  constexpr std::size_t s = 1;  // tumbet 2 of team 1
  e.actors.edit(s).context.statistics_copy_word = 9;
  e.actor_statistics.context_copy[s] = 4;
  e.actor_statistics.tools_started[s] = 1;
  e.actors.edit(s).requests[0].present = sim::kVacantSlotMark;
  const std::optional<app::RoundReport> report = collect_round_report(e, false);
  ASSERT_TRUE(report.has_value());
  const app::RoundReportRow& row = report->rows[1];
  EXPECT_EQ(row.columns[static_cast<std::size_t>(ReportColumn::RopeContacts)], (app::StatColumn{1, 4}));
  EXPECT_EQ(row.columns[static_cast<std::size_t>(ReportColumn::ToolUses)], (app::StatColumn{1, 1}));
  EXPECT_EQ(row.columns[static_cast<std::size_t>(ReportColumn::Health)], (app::StatColumn{1, 0}));
}

// The turn that ends the match is never closed by the settlement: when it fired an attack, the report
// credits its summary to the tumbet that owned it, and only to that tumbet.
TEST(RoundCollectors, TheOpenTurnThatEndedTheMatchIsCreditedToItsOwner) {
  struct Case {
    const char* name;
    std::uint8_t attack;
    std::uint8_t owner_team;
    std::uint8_t owner_member;
    engine::StatisticsTurnSummary summary;
    engine::StatisticsTurnRecord expected;  // slot 9's Shots, Missed, Best kills, Best damage
  };
  // Slot 9 (team 2, tumbet 2) had three credited turns before: one without damage, best 1 kill and 30.
  const engine::StatisticsTurnRecord before{3, 1, 1, 30};
  const Case cases[] = {
      {"a killing shot", 1, 2, 2, {.kills = 2, .damage = 45}, {4, 1, 2, 45}},
      {"a smaller turn keeps the best", 1, 2, 2, {.kills = 1, .damage = 10}, {4, 1, 1, 30}},
      {"a shot without damage is missed", 1, 2, 2, {}, {4, 2, 1, 30}},
      {"no attack fired", 0, 2, 2, {.kills = 2, .damage = 45}, before},
      {"another tumbet's turn", 1, 2, 1, {.kills = 2, .damage = 45}, before},
      {"no owner", 1, 0, 0, {.kills = 2, .damage = 45}, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<engine::MatchEngine> engine = finished_match();
    engine::MatchEngine& e = *engine;
    e.statistics.turn_records[9] = before;
    e.statistics.summary = c.summary;
    e.turn_control.attack_commentary = c.attack;
    e.turn.owner_team = c.owner_team;
    e.turn.owner_member = c.owner_member;
    const engine::Statistics statistics = e.statistics;
    const std::optional<app::RoundReport> report = collect_round_report(e, false);
    ASSERT_TRUE(report.has_value());
    const app::RoundReportRow& row = report->rows[4];
    const auto value = [&](ReportColumn column) {
      return row.columns[static_cast<std::size_t>(column)].value;
    };
    EXPECT_EQ((engine::StatisticsTurnRecord{value(ReportColumn::Shots), value(ReportColumn::Missed),
                                            value(ReportColumn::BestKills), value(ReportColumn::BestDamage)}),
              c.expected);
    // The owner's team mate is never credited with it, and the engine's block is only read.
    EXPECT_EQ(report->rows[3].columns[static_cast<std::size_t>(ReportColumn::Shots)].value,
              c.owner_member == 1 && c.attack != 0 ? 1 : 0);
    EXPECT_EQ(e.statistics, statistics);
  }
}

TEST(RoundCollectors, AVacantSlotShowsNoHealth) {
  const std::unique_ptr<engine::MatchEngine> engine = finished_match();
  engine->actors.edit(2).health.record.damage_total = 4;
  engine->actors.edit(2).requests[0].present = sim::kVacantSlotMark;
  const std::optional<app::RoundReport> report = collect_round_report(*engine, false);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->rows[2].columns[static_cast<std::size_t>(ReportColumn::Unsettled)],
            (app::StatColumn{1, 0}));
  EXPECT_EQ(report->rows[2].columns[static_cast<std::size_t>(ReportColumn::Health)], (app::StatColumn{1, 0}));
  EXPECT_NE(report->rows[1].columns[static_cast<std::size_t>(ReportColumn::Health)].value, 0);
}

TEST(RoundCollectors, TheTumbetStatisticsMatchTheReportsCombatColumns) {
  const std::unique_ptr<engine::MatchEngine> engine = finished_match();
  for (std::size_t s = 0; s < 16; ++s) {
    for (std::size_t k = 0; k < engine::kStatisticsCounters; ++k) {
      engine->statistics.counters[k][s] = static_cast<std::int32_t>(s * 10 + k);
    }
  }
  const std::optional<app::RoundReport> report = collect_round_report(*engine, false);
  const std::optional<std::vector<app::TumbetStatisticsRow>> rows = collect_tumbet_statistics(*engine, false);
  ASSERT_TRUE(report.has_value());
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), report->rows.size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const app::TumbetStatisticsRow& r = (*rows)[i];
    const app::RoundReportRow& w = report->rows[i];
    EXPECT_EQ(r.team_id, w.team_id);
    EXPECT_EQ(r.member, w.member);
    EXPECT_EQ(r.damage_received, w.columns[3].value);
    EXPECT_EQ(r.damage_dealt, w.columns[5].value);
    EXPECT_EQ(r.own_damage, w.columns[7].value);
    EXPECT_EQ(r.kills, w.columns[4].value);
    EXPECT_EQ(r.own_kills, w.columns[6].value);
  }
  EXPECT_EQ((*rows)[3].damage_received, 80);  // team 2, tumbet 1: slot 8
}

}  // namespace
}  // namespace zk::round_statistics_results
