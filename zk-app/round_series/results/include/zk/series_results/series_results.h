// The results of a round and of a whole series, computed from report rows: the derived report
// columns, team totals, the sums over the retained rounds, standings, member rankings, column
// extremes and award leaders, and the round time as text. Every function is pure: it reads a report
// or a series and returns new values, and none changes the series.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/app/round_series.h"

namespace zk::series_results {

using StatColumns = std::array<app::StatColumn, app::kStatColumns>;

// Columns 0 to 16 are recorded by the match; 17 to 27 are derived from them.
inline constexpr std::size_t kRecordedColumns = 17;
inline constexpr std::size_t kMaxSeriesTeams = 6;

// Column numbers the rules below name.
inline constexpr std::size_t kHealthColumn = 2;
inline constexpr std::size_t kKillsColumn = 4;
inline constexpr std::size_t kDamageColumn = 5;
inline constexpr std::size_t kBestKillsColumn = 15;
inline constexpr std::size_t kBestDamageColumn = 16;

struct TeamWins {
  app::TeamId team_id;
  std::int32_t wins = 0;
  friend bool operator==(const TeamWins&, const TeamWins&) = default;
};

struct TeamStanding {
  app::TeamId team_id;
  StatColumns totals{};
  friend bool operator==(const TeamStanding&, const TeamStanding&) = default;
};

struct AwardLeader {
  app::TeamId team_id;
  std::int32_t value = 0;
  // 0 a team award, 1 a member award.
  std::uint8_t member_award = 0;
  // The leading member's index, for member awards.
  std::uint8_t member = 0;
  // 1 when the leader's value is above every earlier candidate's and above 0.
  std::uint8_t unique = 0;
  friend bool operator==(const AwardLeader&, const AwardLeader&) = default;
};

// The 28 columns of a row from its 17 recorded ones.
[[nodiscard]] StatColumns derive_report_columns(std::span<const app::StatColumn, kRecordedColumns> recorded);

// `row` added into `total`: every column's flag is the AND of both and its value the wrapping sum,
// except the best turn (columns 15 and 16), which the row replaces only when both of its values are
// strictly greater, and which is unknown once either side does not know it. A total starts with
// every column known and 0.
void add_report_columns(StatColumns& total, const StatColumns& row);
[[nodiscard]] StatColumns empty_total();

// The team's rows in report order; none without rows, with more than eight, with a member index
// outside 1 to 8 or with a member index twice. The pointers point into `rows`.
[[nodiscard]] std::optional<std::vector<const app::RoundReportRow*>> team_member_rows(
    std::span<const app::RoundReportRow> rows, app::TeamId team);

// The total of the team's rows; none when it has none.
[[nodiscard]] std::optional<StatColumns> team_totals(std::span<const app::RoundReportRow> rows,
                                                     app::TeamId team);

// The first round's rows with every column summed over the retained rounds and the summed round time;
// none without rounds, with a round without its report, or when a round lists other tumbets (count,
// team or member at a position) than the first.
[[nodiscard]] std::optional<app::RoundReport> sum_series_report(const app::RoundSeries& series);

// The first round's statistics with the five counters of every later round added; none without
// rounds, when a round has no statistics or lists other tumbets than the first.
[[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
    const app::RoundSeries& series);

// The teams ordered by wins, then opposing kills, then damage, all descending; equal teams keep the
// given order. None for more than six teams, a team twice, a team without valid member rows or one
// whose kills or damage total is unknown.
[[nodiscard]] std::optional<std::vector<TeamStanding>> series_standings_rows(
    std::span<const app::RoundReportRow> rows, std::span<const TeamWins> teams);

// The member rows of the teams (teams in the given order, members in report order), ordered by kills
// then damage (`by_kills`) or by remaining health, descending and stable. None for more than six
// teams, a team twice, a team without valid member rows or an unknown column of the order.
[[nodiscard]] std::optional<std::vector<app::RoundReportRow>> rank_members(
    std::span<const app::RoundReportRow> rows, std::span<const app::TeamId> teams, bool by_kills);

// The team's first member row with the highest (or, with `lowest`, the lowest) value of the column;
// null for a column above 27, a team without valid member rows or a member whose column is unknown.
// The pointer points into `rows`.
[[nodiscard]] const app::RoundReportRow* column_extreme_member(std::span<const app::RoundReportRow> rows,
                                                               app::TeamId team, std::size_t column,
                                                               bool lowest);

// The team (its total, or its best member's value) that leads the column: teams are walked in order
// and one whose value is at least the best so far (starting at 0) leads, uniquely when it is strictly
// greater. None for a column above 27, no teams, an unknown value or no value of at least 0.
[[nodiscard]] std::optional<AwardLeader> award_leader(std::span<const app::RoundReportRow> rows,
                                                      std::size_t column, bool per_team,
                                                      std::span<const app::TeamId> teams);

// The tumbet that leads the column among every tumbet of the teams (teams in the given order,
// members in report order): the largest value leads, uniquely when exactly one tumbet holds it and it
// is above 0, so that two tumbets tied at the top give no unique leader whether they belong to one
// team or to two. Of tied tumbets the first leads. None for a column above 27, no teams, a team
// without valid member rows, a tumbet whose column is unknown, or no value of at least 0.
[[nodiscard]] std::optional<AwardLeader> tumbet_award_leader(std::span<const app::RoundReportRow> rows,
                                                             std::size_t column,
                                                             std::span<const app::TeamId> teams);

// Hours right-aligned in two characters, minutes and seconds in two digits: " 1:02:05".
[[nodiscard]] std::string format_hms(std::int32_t seconds);

}  // namespace zk::series_results
