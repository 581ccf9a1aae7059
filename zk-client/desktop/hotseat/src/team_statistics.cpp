// The competition accounting of a series. The new state is worked out on a copy and stored only
// when every check passed, so a refusal leaves nothing half-recorded.
#include "zk/hotseat/team_statistics.h"

#include <algorithm>
#include <expected>

namespace zk::hotseat {
namespace {

using Refusal = std::string_view;

// Tumbet numbers are matched only together with their team, so the same number in two teams means
// two separate roster entries.
bool same_tumbet(const TumbetHealthRow& row, std::uint64_t team, std::uint8_t tumbet) {
  return row.team == team && row.tumbet == tumbet;
}

// The health rows against the round's accepted statistics rows and team observation: every accepted
// tumbet has its one row, and every row's team is an observed one whose health its rows make up.
std::expected<void, Refusal> check_round_rows(std::span<const TumbetHealthRow> rows,
                                              const app::RetainedRound& round) {
  // account_round has already refused a round without statistics, so this dereference relies on
  // being called after that check.
  const std::vector<app::TumbetStatisticsRow>& accepted = *round.statistics;
  // The counts are compared before the rows themselves. A round with no rows is refused even when
  // the accepted list is empty too.
  if (rows.empty() || rows.size() != accepted.size() || statistics_save::health_rows_mismatch(rows, accepted))
    return std::unexpected(kHealthRowsMismatchText);
  if (!round.health) return std::unexpected(kNoTeamObservationText);
  const std::vector<app::HealthObservation>& teams = *round.health;
  if (statistics_save::team_health_mismatch(teams, rows)) return std::unexpected(kTeamHealthDisagreesText);
  // This loop looks from the rows towards the observation: with rows for teams 11 and 12 but an
  // observation of 11 alone, the row of 12 refuses the round.
  for (const TumbetHealthRow& row : rows) {
    const bool known = std::ranges::any_of(
        teams, [&row](const app::HealthObservation& team) { return team.team_id.value == row.team; });
    if (!known) return std::unexpected(kTeamHealthDisagreesText);
  }
  return {};
}

// The first round founds the roster and the team list, and later rounds only add health to the
// entries found there. A refusal can come after some entries were already raised, so the caller
// must pass a copy it is ready to throw away.
std::expected<void, Refusal> add_to_roster(CompetitionAccounting& accounting,
                                           std::span<const TumbetHealthRow> rows) {
  // The number of entries tells the first round from later ones, so this has to run before
  // account_round appends the current round's entry.
  if (accounting.entries.empty()) {
    accounting.roster.assign(rows.begin(), rows.end());
    for (const TumbetHealthRow& row : rows) {
      // Each team is listed once, in the order its first row appears, with its counter at zero.
      const bool listed =
          std::ranges::any_of(accounting.teams, [&row](const TeamCounter& t) { return t.team == row.team; });
      if (!listed) accounting.teams.push_back({row.team, 0});
    }
    return {};
  }
  // The count catches added tumbets and the lookup below catches replaced ones: a roster of (11,0)
  // and (11,1) against rows (11,0) and (11,2) has equal counts but fails on the second entry. Row
  // order may differ between rounds.
  if (rows.size() != accounting.roster.size()) return std::unexpected(kRosterChangedText);
  for (TumbetHealthRow& entry : accounting.roster) {
    const auto row = std::ranges::find_if(
        rows, [&entry](const TumbetHealthRow& r) { return same_tumbet(r, entry.team, entry.tumbet); });
    if (row == rows.end()) return std::unexpected(kPhysicalRosterChangedText);
    // Health is a running sum over the series: 40 in one round and 0 in the next leaves 40, so
    // that entry is not counted as zero after the second round.
    entry.health += row->health;
  }
  return {};
}

// The accounting after the round, or why the round was refused; `repeated` tells a round that was
// delivered before, which changes nothing.
std::expected<CompetitionAccounting, Refusal> account_round(
    const CompetitionAccounting& before, const app::AppState& app,
    const std::optional<std::vector<TumbetHealthRow>>& health, const CompetitionSeries& series) {
  if (!health) return std::unexpected(kNoHealthObservationText);
  if (!app.series) return std::unexpected(kNoSeriesText);
  if (app.series->rounds.empty()) return std::unexpected(kNoRetainedRoundText);
  const app::RetainedRound& round = app.series->rounds.back();
  if (!round.statistics) return std::unexpected(kNoTumbetRowsText);

  // A repeat is known by its session id. This comes before the order check below, which would
  // otherwise refuse a repeat because no new round was added to the series.
  const auto earlier = std::ranges::find_if(
      before.entries, [&round](const AccountingEntry& e) { return e.session == round.session_id; });
  if (earlier != before.entries.end()) {
    if (earlier->health != *health || earlier->statistics != *round.statistics)
      return std::unexpected(kObservationChangedText);
    return before;
  }
  // With two entries recorded the series must hold exactly three rounds. Once an aggregate exists,
  // no further round is accepted.
  if (app.series->rounds.size() != before.entries.size() + 1 || before.aggregate)
    return std::unexpected(kRoundsOutOfOrderText);
  if (auto checked = check_round_rows(*health, round); !checked) return std::unexpected(checked.error());

  CompetitionAccounting after = before;
  if (auto added = add_to_roster(after, *health); !added) return std::unexpected(added.error());
  // The count runs on the summed roster after this round's health went in. A tumbet at 0 after
  // round one adds 1, and if its sum is still 0 after round two it adds another, making 2.
  for (TeamCounter& team : after.teams) team.counter += count_unsettled_entries(after.roster, team.team);
  after.entries.push_back({*health, round.session_id, *round.statistics});

  const SeriesOutcome outcome = series.series_outcome(*app.series);
  switch (outcome.kind) {
    case kSeriesWinner:
    case kSeriesRanked:
      // A ranked series that is not decided yet keeps the round without an aggregate.
      if (outcome.kind == kSeriesRanked && !outcome.decided) break;
      // If the sums cannot be made the whole round is refused, so its entry and the raised
      // counters are dropped with the copy.
      if (auto summed = series.sum_series_tumbet_statistics(*app.series)) {
        after.aggregate = CompetitionAggregate{std::move(*summed), after.teams, outcome.winner};
      } else {
        return std::unexpected(kNoAggregateText);
      }
      break;
    case kSeriesNoThreshold:
      return std::unexpected(kNoThresholdText);
    case kSeriesMissionTeams:
      return std::unexpected(kMissionTeamsText);
    default:
      break;
  }
  return after;
}

}  // namespace

// With the accounting gone, record_team_statistics does nothing until follow_captured_credit opens
// a new one. The notice is left as it was.
void begin_series_statistics(TeamStatisticsState& statistics) {
  statistics.accounting.reset();
  statistics.pending.reset();
  statistics.series_credit.reset();
  statistics.next_series_competition_id = 0;
}

// An accounting that is already open is kept, so calling this again in mid-series does not lose
// earlier rounds.
void follow_captured_credit(TeamStatisticsState& statistics) {
  if (statistics.series_credit && !statistics.accounting) statistics.accounting.emplace();
}

series_credit::DecidedCompetition decided_competition_of(const PendingStatistics& pending) {
  series_credit::DecidedCompetition decided{pending.winner, {}};
  for (const TeamCounter& team : pending.teams) {
    // The unsigned type makes the wrap well defined: kills of -1 and 3 add 4294967295 and 3, which
    // wraps to 2.
    std::uint32_t kills = 0;  // signed 32-bit sums that wrap
    for (const app::TumbetStatisticsRow& row : pending.rows)
      if (row.team_id.value == team.team) kills += static_cast<std::uint32_t>(row.kills);
    decided.observations.push_back(
        {app::TeamId{team.team}, static_cast<std::int32_t>(kills), static_cast<std::int32_t>(team.counter)});
  }
  return decided;
}

std::uint32_t count_unsettled_entries(std::span<const TumbetHealthRow> roster, std::uint64_t team) {
  return static_cast<std::uint32_t>(std::ranges::count_if(
      roster, [team](const TumbetHealthRow& e) { return e.team == team && e.health == 0; }));
}

void record_team_statistics(TeamStatisticsState& statistics, const app::AppState& app,
                            std::optional<std::vector<TumbetHealthRow>> health,
                            const CompetitionSeries& series, const std::function<void()>& save) {
  // Without an open accounting the round passes silently, with no notice either.
  if (!statistics.accounting) return;
  auto after = account_round(*statistics.accounting, app, health, series);
  if (!after) {
    statistics.notice = std::string(kStatisticsNotSavedText) + std::string(after.error());
    return;
  }
  statistics.accounting = std::move(*after);
  // The aggregate is also there when the deciding round is delivered again, so pending is refilled
  // and save runs once more. Pending is set before save is called.
  if (const auto& aggregate = statistics.accounting->aggregate) {
    statistics.pending = PendingStatistics{aggregate->rows, aggregate->teams, aggregate->winner};
    save();
  } else {
    statistics.notice = std::string(kStatisticsRetainedText);
  }
}

}  // namespace zk::hotseat
