// The round report and the tumbet statistics of a finished match.
#include "zk/round_statistics_results/round_collectors.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "zk/base/windows_1252.h"
#include "zk/engine/match_engine.h"
#include "zk/series_results/series_results.h"

namespace zk::round_statistics_results {

namespace {

constexpr std::size_t kTeams = 6;
constexpr std::size_t kMembersPerTeam = 8;
constexpr std::int64_t kTickMilliseconds = 20;

// One tumbet of the walk: its team, its number within the team and its actor slot.
struct Tumbet {
  const configuration::ConfigTeam* team = nullptr;
  std::uint8_t member = 0;
  std::size_t slot = 0;
};

// Calls `visit` for every tumbet of the engine's teams in order; false (and nothing visited worth
// keeping) when the statistics may not be collected.
template <typename Visit>
bool walk_tumbets(const engine::MatchEngine& engine, bool runtime_failed, Visit&& visit) {
  if (engine.turn.phase != sim::TurnPhase::MatchOver || runtime_failed || engine.statistics.failure)
    return false;
  const std::vector<configuration::ConfigTeam>& teams = engine.configuration.teams;
  // A team's slot number is its place in the team list, counted from 1.
  if (teams.size() > kTeams) return false;
  for (std::size_t t = 0; t < teams.size(); ++t) {
    const std::size_t members = engine.statistics.member_counts[t];
    if (members > kMembersPerTeam) return false;
    for (std::size_t m = 0; m < members; ++m) {
      visit(Tumbet{&teams[t], static_cast<std::uint8_t>(m + 1), t * kMembersPerTeam + m});
    }
  }
  return true;
}

app::StatColumn known(std::int64_t value) {
  return app::StatColumn{1, static_cast<std::int32_t>(value)};
}

// Adds as the 32-bit counters of the statistics block do: wrapping, never undefined.
std::int32_t wrapping_add(std::int32_t counter, std::int32_t amount) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(amount));
}

// The slot's turn record as the report shows it. A turn is credited when the settlement closes it
// before the next turn; the turn that ends the match is never closed, so the shot that killed the
// last enemy would be missing from the shooter's Shots, Best kills and Best damage. When the match
// ended with a turn that fired an attack still open (its attack flag is cleared by every closing),
// its summary is credited here to the tumbet that owned it, as the closing would have done. The
// engine's block is left as it is: the report reads it only.
engine::StatisticsTurnRecord settled_turn_record(const engine::MatchEngine& engine, const Tumbet& t) {
  const engine::Statistics& s = engine.statistics;
  engine::StatisticsTurnRecord record = s.turn_records[t.slot];
  const sim::TurnRecord& turn = engine.turn;
  const bool open_attack =
      engine.turn_control.attack_commentary != 0 && turn.owner_team >= 1 && turn.owner_member >= 1 &&
      t.slot == std::size_t{turn.owner_team - 1u} * kMembersPerTeam + (turn.owner_member - 1u);
  if (!open_attack) return record;
  const engine::StatisticsTurnSummary& summary = s.summary;
  record.turns = wrapping_add(record.turns, 1);
  if (summary.damage == 0) record.turns_without_damage = wrapping_add(record.turns_without_damage, 1);
  record.most_kills = std::max(record.most_kills, summary.kills);
  record.most_damage = std::max(record.most_damage, summary.damage);
  return record;
}

app::RoundReportRow report_row(const engine::MatchEngine& engine, const Tumbet& t) {
  const engine::Statistics& s = engine.statistics;
  const engine::StatisticsTurnRecord turns = settled_turn_record(engine, t);
  const sim::MatchActorSlot& slot = engine.actors[t.slot];
  app::RoundReportRow row;
  row.name = base::escape_legacy_text(t.team->tumbet_names[t.member - 1u]);
  const auto set = [&row](ReportColumn column, std::int64_t value) {
    row.columns[static_cast<std::size_t>(column)] = known(value);
  };
  // A vacant slot, or one without a health record, shows no health and nothing unsettled.
  const bool health = slot.occupied() && slot.health.bound == 1;
  set(ReportColumn::Unsettled, health ? static_cast<std::int64_t>(slot.health.record.damage_total) : 0);
  set(ReportColumn::StartingHealth, s.starting[t.slot]);
  set(ReportColumn::Health, health ? slot.health.record.health : 0);
  set(ReportColumn::DamageReceived, s.counters[engine::kDamageReceivedCounter][t.slot]);
  set(ReportColumn::Kills, s.counters[engine::kKillsCounter][t.slot]);
  set(ReportColumn::Damage, s.counters[engine::kDamageDealtCounter][t.slot]);
  set(ReportColumn::OwnKills, s.counters[engine::kOwnKillsCounter][t.slot]);
  set(ReportColumn::OwnDamage, s.counters[engine::kOwnDamageCounter][t.slot]);
  // A tumbet still in its slot shows the slot's rope-contact count; one whose slot was vacated shows
  // the count the engine kept from the slot's last step.
  const std::uint32_t rope_contacts =
      slot.occupied() ? slot.context.statistics_copy_word : engine.actor_statistics.context_copy[t.slot];
  set(ReportColumn::RopeContacts, static_cast<std::int32_t>(rope_contacts));
  set(ReportColumn::Shots, turns.turns);
  set(ReportColumn::Missed, turns.turns_without_damage);
  set(ReportColumn::Pickups, engine.crates.collected[t.slot]);
  set(ReportColumn::ToolActions, engine.actor_statistics.tool_actions[t.slot]);
  set(ReportColumn::ToolUses,
      wrapping_add(engine.actor_statistics.tool_uses[t.slot], engine.actor_statistics.tools_started[t.slot]));
  set(ReportColumn::Time, engine.actor_statistics.survival_seconds[t.slot]);
  set(ReportColumn::BestKills, turns.most_kills);
  set(ReportColumn::BestDamage, turns.most_damage);
  // Columns 17 on follow from these.
  row.columns = series_results::derive_report_columns(
      std::span<const app::StatColumn, series_results::kRecordedColumns>(row.columns.data(),
                                                                         series_results::kRecordedColumns));
  row.team_id = app::TeamId{t.team->app_id};
  row.member = t.member;
  return row;
}

}  // namespace

std::optional<app::RoundReport> collect_round_report(const engine::MatchEngine& engine, bool runtime_failed) {
  app::RoundReport report;
  const bool collected = walk_tumbets(engine, runtime_failed,
                                      [&](const Tumbet& t) { report.rows.push_back(report_row(engine, t)); });
  if (!collected) return std::nullopt;
  report.time_known = 1;
  // Whole seconds of 20 ms ticks, truncated to 32 bits as the report keeps them.
  report.time_seconds = static_cast<std::int32_t>(static_cast<std::int64_t>(engine.trailer.tick_counter) *
                                                  kTickMilliseconds / 1000);
  return report;
}

std::optional<std::vector<app::TumbetStatisticsRow>> collect_tumbet_statistics(
    const engine::MatchEngine& engine, bool runtime_failed) {
  std::vector<app::TumbetStatisticsRow> rows;
  const engine::Statistics& s = engine.statistics;
  const bool collected = walk_tumbets(engine, runtime_failed, [&](const Tumbet& t) {
    rows.push_back(app::TumbetStatisticsRow{
        app::TeamId{t.team->app_id}, s.counters[engine::kDamageReceivedCounter][t.slot],
        s.counters[engine::kDamageDealtCounter][t.slot], s.counters[engine::kOwnDamageCounter][t.slot],
        s.counters[engine::kKillsCounter][t.slot], s.counters[engine::kOwnKillsCounter][t.slot], t.member});
  });
  if (!collected) return std::nullopt;
  return rows;
}

}  // namespace zk::round_statistics_results
