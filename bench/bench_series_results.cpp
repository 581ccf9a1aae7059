// The series results a results page rebuilds every frame after the last round of a long series: six
// teams of eight tumbets over 128 retained rounds, summed into one report, then the standings, both
// member rankings and the leader of every column as a team award and as a member award.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zk/app/round_series.h"
#include "zk/series_results/series_results.h"

namespace bench_series_results {
namespace {

using namespace zk;

// Shared by the loops that build the rounds and by the numbering of the names: 6 teams of 8 give
// 48 rows in each report.
constexpr std::size_t kTeams = 6;
constexpr std::size_t kTumbets = 8;

// Every value comes from the loop indexes, with no random source, so each run measures the same
// series.
app::RoundSeries long_series() {
  app::RoundSeries series;
  series.rule = app::SeriesRule::FirstToTarget;
  // The target lies above the 128 retained rounds and far above the tallies below, which are 0 to
  // 2, so no team has reached it.
  series.target = 200;
  // Team ids start at 1, while t % 3 gives the wins 0, 1, 2, 0, 1, 2, so the standings have to
  // order teams with equal wins.
  for (std::size_t t = 0; t < kTeams; ++t)
    series.tallies.push_back({app::TeamId{t + 1}, static_cast<std::int32_t>(t % 3)});
  for (std::size_t r = 0; r < app::kMaxRetainedRounds; ++r) {
    app::RetainedRound round;
    round.session_id = app::SessionId{r + 1};
    app::RoundReport report{.rows = {}, .time_known = 1, .time_seconds = static_cast<std::int32_t>(100 + r)};
    for (std::size_t t = 0; t < kTeams; ++t) {
      for (std::size_t m = 0; m < kTumbets; ++m) {
        std::array<app::StatColumn, series_results::kRecordedColumns> recorded{};
        // Values stay within 0 to 96. For r = 20, t = 5, m = 7 and c = 0 the sum is 140 + 25 + 21
        // = 186, which leaves 89.
        for (std::size_t c = 0; c < recorded.size(); ++c)
          recorded[c] = {.known = 1, .value = static_cast<std::int32_t>((r * 7 + t * 5 + m * 3 + c) % 97)};
        app::RoundReportRow row;
        // Numbers run from 1 to 48 across the teams: t = 1, m = 0 gives "Tumbet 9". Name, team and
        // member number repeat in every round, so the same member can be followed through the
        // series.
        row.name = "Tumbet " + std::to_string(t * kTumbets + m + 1);
        row.columns = series_results::derive_report_columns(recorded);
        row.team_id = app::TeamId{t + 1};
        row.member = static_cast<std::uint8_t>(m + 1);
        report.rows.push_back(std::move(row));
      }
    }
    round.report = std::move(report);
    series.rounds.push_back(std::move(round));
  }
  return series;
}

void BM_SeriesResultsFrame(benchmark::State& state) {
  const app::RoundSeries series = long_series();
  std::vector<app::TeamId> teams;
  std::vector<series_results::TeamWins> wins;
  // Both lists are copied from the tallies before timing starts and keep their order.
  for (const app::WinTally& tally : series.tallies) {
    teams.push_back(tally.team_id);
    wins.push_back({tally.team_id, tally.wins});
  }
  for (auto _ : state) {
    const auto sum = series_results::sum_series_report(series);
    benchmark::DoNotOptimize(sum);
    // The check comes before the first use of sum->rows, so a failed sum ends the benchmark with
    // an error instead of reading an empty result.
    if (!sum) {
      state.SkipWithError("the series does not sum");
      return;
    }
    benchmark::DoNotOptimize(series_results::series_standings_rows(sum->rows, wins));
    benchmark::DoNotOptimize(series_results::rank_members(sum->rows, teams, true));
    benchmark::DoNotOptimize(series_results::rank_members(sum->rows, teams, false));
    for (std::size_t column = 0; column < app::kStatColumns; ++column) {
      benchmark::DoNotOptimize(series_results::award_leader(sum->rows, column, true, teams));
      benchmark::DoNotOptimize(series_results::award_leader(sum->rows, column, false, teams));
    }
    benchmark::DoNotOptimize(series_results::format_hms(sum->time_seconds));
  }
}
BENCHMARK(BM_SeriesResultsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_series_results
