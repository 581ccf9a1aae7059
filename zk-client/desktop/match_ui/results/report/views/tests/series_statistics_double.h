// A stand-in for the round series' statistics operations, written from their contract: sums with
// the known flags combined, the best-shot pair, the rankings with their refusals and the award
// leader. Tests and benchmarks also build retained rounds and report rows with it. Header-only so
// that a benchmark can use it without linking the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <algorithm>
#include <set>

#include "zk/results_views/report_context.h"

namespace zk::results_views::testing {

// Computes totals, rankings and awards from report rows whose columns each pair a value with a
// known flag. The accumulate function is the common step: team_totals folds one team's rows with
// it and sum_series_report_rows folds matching rows of successive rounds. Standings and team
// awards then build on team_totals. Data that is missing or unknown where a result depends on it
// leads to an empty optional or a default AwardLeader, not to a partial ranking. The class holds
// no state, so calls may come in any order.
class SeriesStatisticsDouble final : public SeriesStatistics {
 public:
  [[nodiscard]] std::optional<StatColumns> team_totals(std::span<const app::RoundReportRow> rows,
                                                       std::uint64_t team_id) const override;
  [[nodiscard]] std::optional<SeriesReportSum> sum_series_report_rows(
      const app::RoundSeries& series) const override;
  [[nodiscard]] std::optional<std::vector<StandingsRow>> series_standings_rows(
      std::span<const app::RoundReportRow> rows, std::span<const StandingsPair> pairs) const override;
  [[nodiscard]] std::optional<std::vector<app::RoundReportRow>> rank_members(
      std::span<const app::RoundReportRow> rows, std::span<const std::uint64_t> teams,
      bool by_kills) const override;
  [[nodiscard]] std::optional<app::RoundReportRow> team_member_extreme(
      std::span<const app::RoundReportRow> rows, std::uint64_t team_id, std::size_t column,
      bool lowest) const override;
  [[nodiscard]] AwardLeader award_leader(std::span<const app::RoundReportRow> rows, std::size_t column,
                                         bool team_mode, std::span<const std::uint64_t> teams) const override;
  [[nodiscard]] std::string format_hms(std::int32_t seconds) const override;
};

// A row whose listed columns are known with the given values; every other column unknown.
[[nodiscard]] app::RoundReportRow report_row(
    std::string name, std::uint64_t team, std::uint8_t member,
    std::initializer_list<std::pair<std::size_t, std::int32_t>> known);
// A row whose columns are all known: the listed ones with their values, the others 0.
[[nodiscard]] app::RoundReportRow full_row(
    std::string name, std::uint64_t team, std::uint8_t member,
    std::initializer_list<std::pair<std::size_t, std::int32_t>> values);
// A retained round with its identity, report rows and time.
[[nodiscard]] app::RetainedRound retained_round(std::uint64_t identity, std::vector<app::RoundReportRow> rows,
                                                std::optional<std::int32_t> seconds);

// These constants index a row's columns directly, so each must stay below app::kStatColumns and
// match the order the rows are filled in.
inline constexpr std::size_t kKills = 4;
inline constexpr std::size_t kDamage = 5;
inline constexpr std::size_t kHealth = 2;
// This column and the next describe one shot together, so they are replaced or marked unknown as a
// pair, never added.
inline constexpr std::size_t kBestKills = 15;
inline constexpr std::size_t kBestDamage = 16;
inline constexpr std::size_t kMaxRankedTeams = 6;

// Adds as unsigned numbers because signed overflow is undefined behaviour. The sum wraps instead:
// 2147483647 + 1 gives -2147483648.
inline std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline bool both_known(const StatColumns& c) {
  return c[kBestKills].known == 1 && c[kBestDamage].known == 1;
}

// Adds `row` into `sum`: every column added with the flags combined, the best-shot pair replaced
// only by a pair greater in both.
inline void accumulate(StatColumns& sum, const StatColumns& row, bool first) {
  // The first row is copied whole. Folding it into an empty sum would combine its flags with unset
  // ones and leave every column unknown.
  if (first) {
    sum = row;
    return;
  }
  for (std::size_t c = 0; c < app::kStatColumns; ++c) {
    if (c == kBestKills || c == kBestDamage) continue;
    // A total is known only while every row added so far was known: 1 & 0 gives 0, and no later
    // row can raise it again. The value is still added either way.
    sum[c].known = sum[c].known & row[c].known;
    sum[c].value = wrapping_add(sum[c].value, row[c].value);
  }
  // One unknown pair makes the total's pair unknown for good, since the cleared flags fail this
  // same test for each later row.
  if (!both_known(row) || !both_known(sum)) {
    sum[kBestKills].known = 0;
    sum[kBestDamage].known = 0;
    return;
  }
  // Both numbers must be strictly greater. Against a pair of 3 kills and 150 damage, 4 and 140
  // changes nothing while 4 and 160 replaces it; equal values keep the earlier pair.
  if (row[kBestDamage].value > sum[kBestDamage].value && row[kBestKills].value > sum[kBestKills].value) {
    sum[kBestKills] = row[kBestKills];
    sum[kBestDamage] = row[kBestDamage];
  }
}

// Checks the input of the rankings: at most six teams, none listed twice, each with at least one
// row and with distinct member numbers from 1 to 8. Rows of teams that are not listed are ignored,
// and an empty team list passes.
inline bool teams_valid(std::span<const app::RoundReportRow> rows, std::span<const std::uint64_t> teams) {
  if (teams.size() > kMaxRankedTeams) return false;
  std::set<std::uint64_t> seen;
  for (const std::uint64_t team : teams) {
    if (!seen.insert(team).second) return false;
    std::set<std::uint8_t> members;
    bool any = false;
    for (const app::RoundReportRow& row : rows) {
      if (row.team_id.value != team) continue;
      any = true;
      if (row.member < 1 || row.member > 8 || !members.insert(row.member).second) return false;
    }
    if (!any) return false;
  }
  return true;
}

// Folds the team's rows in their given order. The empty optional doubles as the marker for the
// first row, so a team without rows yields no value rather than a row of zeros.
inline std::optional<StatColumns> SeriesStatisticsDouble::team_totals(
    std::span<const app::RoundReportRow> rows, std::uint64_t team_id) const {
  std::optional<StatColumns> sum;
  for (const app::RoundReportRow& row : rows) {
    if (row.team_id.value != team_id) continue;
    if (!sum) {
      sum.emplace();
      accumulate(*sum, row.columns, true);
    } else {
      accumulate(*sum, row.columns, false);
    }
  }
  return sum;
}

// Adds rounds position by position, so each round needs a report with the same teams and members
// in the same order as the first. A missing report, another row count or a swapped row refuses the
// whole sum, as does a series without rounds.
inline std::optional<SeriesReportSum> SeriesStatisticsDouble::sum_series_report_rows(
    const app::RoundSeries& series) const {
  if (series.rounds.empty()) return std::nullopt;
  SeriesReportSum sum;
  // Starts as true so that the first round's flag decides; from then on a single unknown time
  // makes the total unknown.
  sum.time_known = true;
  bool first = true;
  for (const app::RetainedRound& round : series.rounds) {
    if (!round.report) return std::nullopt;
    const std::vector<app::RoundReportRow>& rows = round.report->rows;
    if (first) {
      // The first round supplies the names and order of the result as well as its starting values.
      sum.rows = rows;
    } else {
      if (rows.size() != sum.rows.size()) return std::nullopt;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].team_id != sum.rows[i].team_id || rows[i].member != sum.rows[i].member)
          return std::nullopt;
        accumulate(sum.rows[i].columns, rows[i].columns, false);
      }
    }
    sum.time_known = sum.time_known && round.report->time_known != 0;
    // Seconds are added even when a time is unknown. Rounds of 12 seconds and an unknown time
    // stored as 0 give 12 with the time marked unknown.
    sum.seconds = wrapping_add(sum.seconds, round.report->time_seconds);
    first = false;
  }
  return sum;
}

// Sorts teams by wins, then kills, then damage, all descending, so 2 wins with 3 kills comes
// before 1 win with 9. The ranking is refused if any team's kill or damage total is unknown.
inline std::optional<std::vector<StandingsRow>> SeriesStatisticsDouble::series_standings_rows(
    std::span<const app::RoundReportRow> rows, std::span<const StandingsPair> pairs) const {
  std::vector<std::uint64_t> teams;
  for (const StandingsPair& pair : pairs) teams.push_back(pair.team_id);
  if (!teams_valid(rows, teams)) return std::nullopt;
  std::vector<std::pair<std::int32_t, StandingsRow>> ranked;
  for (const StandingsPair& pair : pairs) {
    const std::optional<StatColumns> totals = team_totals(rows, pair.team_id);
    if (!totals || (*totals)[kKills].known != 1 || (*totals)[kDamage].known != 1) return std::nullopt;
    // The wins travel beside the row because they are needed only as a sort key and are dropped
    // when the result is built.
    ranked.push_back({pair.wins, StandingsRow{pair.team_id, *totals}});
  }
  // The stable sort keeps teams that tie on all three keys in the order of the incoming pairs.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    if (a.second.columns[kKills].value != b.second.columns[kKills].value) {
      return a.second.columns[kKills].value > b.second.columns[kKills].value;
    }
    return a.second.columns[kDamage].value > b.second.columns[kDamage].value;
  });
  std::vector<StandingsRow> result;
  for (auto& entry : ranked) result.push_back(entry.second);
  return result;
}

// Ranks the members of all listed teams together, by kills and then damage, or by health alone.
// Ties keep the order of the team list and then of the rows. An empty team list gives an empty
// ranking, not a refusal.
inline std::optional<std::vector<app::RoundReportRow>> SeriesStatisticsDouble::rank_members(
    std::span<const app::RoundReportRow> rows, std::span<const std::uint64_t> teams, bool by_kills) const {
  if (!teams_valid(rows, teams)) return std::nullopt;
  std::vector<app::RoundReportRow> members;
  for (const std::uint64_t team : teams) {
    for (const app::RoundReportRow& row : rows) {
      if (row.team_id.value != team) continue;
      // Only the columns used for sorting have to be known, so unknown health does not prevent a
      // ranking by kills.
      if (by_kills ? (row.columns[kKills].known != 1 || row.columns[kDamage].known != 1)
                   : row.columns[kHealth].known != 1) {
        return std::nullopt;
      }
      members.push_back(row);
    }
  }
  std::stable_sort(members.begin(), members.end(),
                   [&](const app::RoundReportRow& a, const app::RoundReportRow& b) {
                     if (!by_kills) return a.columns[kHealth].value > b.columns[kHealth].value;
                     if (a.columns[kKills].value != b.columns[kKills].value)
                       return a.columns[kKills].value > b.columns[kKills].value;
                     return a.columns[kDamage].value > b.columns[kDamage].value;
                   });
  return members;
}

inline std::optional<app::RoundReportRow> SeriesStatisticsDouble::team_member_extreme(
    std::span<const app::RoundReportRow> rows, std::uint64_t team_id, std::size_t column, bool lowest) const {
  // This check has to come before the loop, which indexes the columns without a further test.
  if (column >= app::kStatColumns) return std::nullopt;
  const app::RoundReportRow* best = nullptr;
  for (const app::RoundReportRow& row : rows) {
    if (row.team_id.value != team_id) continue;
    // One unknown value refuses the whole search, since that member might hold the extreme.
    if (row.columns[column].known != 1) return std::nullopt;
    const std::int32_t value = row.columns[column].value;
    // The comparison is strict, so the first of several equal rows wins: for 5, 9, 9 the highest
    // is the second row.
    if (best == nullptr ||
        (lowest ? value < best->columns[column].value : value > best->columns[column].value)) {
      best = &row;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

// Gathers one candidate per team in team mode, otherwise one per member, then finds the highest
// value and counts its holders. An unknown value or a listed team without rows ends the search
// with the default leader.
inline AwardLeader SeriesStatisticsDouble::award_leader(std::span<const app::RoundReportRow> rows,
                                                        std::size_t column, bool team_mode,
                                                        std::span<const std::uint64_t> teams) const {
  AwardLeader none;
  if (column >= app::kStatColumns || teams.empty()) return none;
  struct Candidate {
    std::uint64_t team;
    std::uint8_t member;
    std::int32_t value;
  };
  std::vector<Candidate> candidates;
  for (const std::uint64_t team : teams) {
    if (team_mode) {
      const std::optional<StatColumns> totals = team_totals(rows, team);
      if (!totals || (*totals)[column].known != 1) return none;
      // Member 0 marks a team total; the tumbet index of a team leader is therefore 0.
      candidates.push_back({team, 0, (*totals)[column].value});
      continue;
    }
    bool any = false;
    for (const app::RoundReportRow& row : rows) {
      if (row.team_id.value != team) continue;
      any = true;
      if (row.columns[column].known != 1) return none;
      candidates.push_back({team, row.member, row.columns[column].value});
    }
    if (!any) return none;
  }
  // The pointer refers into the candidate list, which is complete by now; adding to it later could
  // move the elements.
  const Candidate* best = nullptr;
  std::size_t holders = 0;
  for (const Candidate& candidate : candidates) {
    // A new highest value restarts the count. For 4, 7, 7 the second candidate leads with two
    // holders, so the award is tied.
    if (best == nullptr || candidate.value > best->value) {
      best = &candidate;
      holders = 1;
    } else if (candidate.value == best->value) {
      ++holders;
    }
  }
  // A highest value below zero gives no leader at all.
  if (best == nullptr || best->value < 0) return none;
  AwardLeader leader;
  leader.team_id = best->team;
  leader.value = best->value;
  leader.kind = team_mode ? kLeaderTeam : kLeaderTumbet;
  leader.tumbet_index = best->member;
  // A value of 0 counts as tied even with a single holder; a unique award needs one holder and a
  // value above 0.
  leader.status = holders == 1 && best->value > 0 ? kAwardUnique : kAwardTied;
  return leader;
}

// Hours are padded with a space and the rest with zeros: 3725 seconds gives " 1:02:05". From 100
// hours on the text grows wider.
inline std::string SeriesStatisticsDouble::format_hms(std::int32_t seconds) const {
  return fmt::format("{:>2}:{:02}:{:02}", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

inline app::RoundReportRow report_row(std::string name, std::uint64_t team, std::uint8_t member,
                                      std::initializer_list<std::pair<std::size_t, std::int32_t>> known) {
  app::RoundReportRow row;
  row.name = std::move(name);
  row.team_id = app::TeamId{team};
  row.member = member;
  // Columns are indexed without a range check, so callers must pass numbers below
  // app::kStatColumns. If a column is listed twice, the last value stays.
  for (const auto& [column, value] : known) row.columns[column] = app::StatColumn{1, value};
  return row;
}

inline app::RoundReportRow full_row(std::string name, std::uint64_t team, std::uint8_t member,
                                    std::initializer_list<std::pair<std::size_t, std::int32_t>> values) {
  app::RoundReportRow row = report_row(std::move(name), team, member, {});
  // Marks every column as known with 0. This must come before the listed values, which it would
  // otherwise wipe out.
  for (app::StatColumn& column : row.columns) column = app::StatColumn{1, 0};
  for (const auto& [column, value] : values) row.columns[column].value = value;
  return row;
}

// The report is always set, so a round built here is not refused for a missing report when a
// series is summed. Without seconds the time is stored as 0 and marked unknown.
inline app::RetainedRound retained_round(std::uint64_t identity, std::vector<app::RoundReportRow> rows,
                                         std::optional<std::int32_t> seconds) {
  app::RetainedRound round;
  round.session_id = app::SessionId{identity};
  app::RoundReport report;
  report.rows = std::move(rows);
  report.time_known = seconds ? 1 : 0;
  report.time_seconds = seconds.value_or(0);
  round.report = std::move(report);
  return round;
}

}  // namespace zk::results_views::testing
