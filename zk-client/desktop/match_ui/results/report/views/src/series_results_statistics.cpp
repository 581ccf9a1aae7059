// The report's statistics interface answered by the series results: team numbers become team
// identities on the way in and back, and an award without a leader is the report's "none".
#include "zk/results_views/series_results_statistics.h"

#include <vector>

#include "zk/series_results/series_results.h"

namespace zk::results_views {
namespace {

// Wraps the plain numbers in the identity type that the series results expect, keeping their order
// and any duplicates.
std::vector<app::TeamId> team_ids(std::span<const std::uint64_t> teams) {
  std::vector<app::TeamId> ids;
  ids.reserve(teams.size());
  for (const std::uint64_t team : teams) ids.push_back(app::TeamId{team});
  return ids;
}

// Holds no data of its own: each method converts its arguments, calls the series results and
// converts the answer. That is why one constant instance can serve every caller.
class SeriesResultsStatistics final : public SeriesStatistics {
 public:
  [[nodiscard]] std::optional<StatColumns> team_totals(std::span<const app::RoundReportRow> rows,
                                                       std::uint64_t team_id) const override {
    return series_results::team_totals(rows, app::TeamId{team_id});
  }
  [[nodiscard]] std::optional<SeriesReportSum> sum_series_report_rows(
      const app::RoundSeries& series) const override {
    std::optional<app::RoundReport> sum = series_results::sum_series_report(series);
    if (!sum) return std::nullopt;
    // Only the rows are moved out of the sum; the time fields are plain values and can still be
    // read afterwards. The numeric known flag becomes a bool, with any value other than zero
    // counting as known.
    return SeriesReportSum{
        .rows = std::move(sum->rows), .time_known = sum->time_known != 0, .seconds = sum->time_seconds};
  }
  [[nodiscard]] std::optional<std::vector<StandingsRow>> series_standings_rows(
      std::span<const app::RoundReportRow> rows, std::span<const StandingsPair> pairs) const override {
    // The wins are passed in the order of the pairs. The order of the result is the one that the
    // standings come back in, and the loop below keeps it.
    std::vector<series_results::TeamWins> wins;
    wins.reserve(pairs.size());
    for (const StandingsPair& pair : pairs) wins.push_back({app::TeamId{pair.team_id}, pair.wins});
    const auto standings = series_results::series_standings_rows(rows, wins);
    if (!standings) return std::nullopt;
    std::vector<StandingsRow> result;
    result.reserve(standings->size());
    for (const series_results::TeamStanding& standing : *standings)
      result.push_back({standing.team_id.value, standing.totals});
    return result;
  }
  [[nodiscard]] std::optional<std::vector<app::RoundReportRow>> rank_members(
      std::span<const app::RoundReportRow> rows, std::span<const std::uint64_t> teams,
      bool by_kills) const override {
    // The temporary list of identities lives until the call has returned, so it can be passed
    // directly.
    return series_results::rank_members(rows, team_ids(teams), by_kills);
  }
  [[nodiscard]] std::optional<app::RoundReportRow> team_member_extreme(
      std::span<const app::RoundReportRow> rows, std::uint64_t team_id, std::size_t column,
      bool lowest) const override {
    // The result is a pointer that may be null. The row is copied before returning, so the
    // caller's value does not depend on the rows staying alive.
    const app::RoundReportRow* row =
        series_results::column_extreme_member(rows, app::TeamId{team_id}, column, lowest);
    if (row == nullptr) return std::nullopt;
    return *row;
  }
  [[nodiscard]] AwardLeader award_leader(std::span<const app::RoundReportRow> rows, std::size_t column,
                                         bool team_mode,
                                         std::span<const std::uint64_t> teams) const override {
    // Team mode compares the teams' totals; tumbet mode every tumbet of the teams, so that two
    // tumbets tied at the top give no unique leader even when they belong to one team.
    const std::vector<app::TeamId> ids = team_ids(teams);
    const auto leader = team_mode ? series_results::award_leader(rows, column, true, ids)
                                  : series_results::tumbet_award_leader(rows, column, ids);
    if (!leader) return {};
    // A tie still carries a team and a value and differs from a unique leader only in its status.
    // Callers that name a winner must therefore test the status, as the award line in the summary
    // does.
    return AwardLeader{.team_id = leader->team_id.value,
                       .value = leader->value,
                       .kind = leader->member_award != 0 ? kLeaderTumbet : kLeaderTeam,
                       .tumbet_index = leader->member,
                       .status = leader->unique != 0 ? kAwardUnique : kAwardTied};
  }
  [[nodiscard]] std::string format_hms(std::int32_t seconds) const override {
    return series_results::format_hms(seconds);
  }
};

}  // namespace

// The instance is built on the first call and lives until the program ends, so callers may keep a
// pointer to it. The language makes that first construction happen once even when threads race for
// it.
const SeriesStatistics& series_results_statistics() {
  static const SeriesResultsStatistics statistics;
  return statistics;
}

}  // namespace zk::results_views
