// One frame of the results report's views over a series of six teams of eight tumbets and 128
// retained rounds, counted over the whole series (every row summed again each frame): the tumbet
// table and the individual awards, each rebuilt from the rows in every frame. The goal is at most
// 1.5 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../zk-client/desktop/match_ui/results/report/views/tests/series_statistics_double.h"
#include "zk/results_views/report_context.h"
#include "zk/results_views/summary_view.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_results_views {
namespace {

using namespace zk;

// Times single report views, without the menu or the page around them. SeriesFixture builds the
// rows once and links them, with the statistics, into a page context; run_view then has the
// harness call results_summary_view on that context in every frame. The two benchmarks differ only
// in the view they ask for. The fixture and the view state are captured by reference, so both must
// outlive the harness.
constexpr std::uint64_t kTeams = 6;
constexpr std::uint8_t kTumbets = 8;
constexpr std::size_t kRounds = 128;

struct SeriesFixture {
  SeriesFixture() {
    for (std::uint64_t team = 1; team <= kTeams; ++team) {
      context.teams.push_back({"Team " + std::to_string(team), team, 100});
      // Team ids give tallies of 1, 2, 0, 1, 2 and 0, so each tally is shared by two teams.
      series.tallies.push_back({app::TeamId{team}, static_cast<std::int32_t>(team % 3)});
    }
    series.rule = app::SeriesRule::FirstToTarget;
    series.target = 200;
    for (std::size_t round = 0; round < kRounds; ++round) {
      std::vector<app::RoundReportRow> rows;
      for (std::uint64_t team = 1; team <= kTeams; ++team) {
        for (std::uint8_t member = 1; member <= kTumbets; ++member) {
          // Every column value of a row derives from this one number between 0 and 96. Team 1,
          // member 1 in round 0 gives 38, so column 5 holds 190, column 9 holds 5, column 17 holds
          // 12 and column 26 holds 114. The different factors and remainders keep the columns from
          // all ranking the tumbets alike.
          const auto salt = static_cast<std::int32_t>((team * 31 + member * 7 + round) % 97);
          rows.push_back(results_views::testing::full_row("Tumbet " + std::to_string(member), team, member,
                                                          {{2, salt},
                                                           {4, salt % 3},
                                                           {5, salt * 5},
                                                           {9, salt % 11},
                                                           {15, salt % 4},
                                                           {16, salt * 2},
                                                           {17, salt % 13},
                                                           {21, salt % 9},
                                                           {22, salt % 17},
                                                           {26, salt * 3}}));
        }
      }
      series.rounds.push_back(results_views::testing::retained_round(round + 1, std::move(rows), 90));
    }
    // These are addresses of the fixture's own members, so the fixture must stay where it was
    // built: a copy's context would still refer to the first object.
    context.series = &series;
    context.statistics = &statistics;
    // The retained rounds are numbered from 1 to 128, so this names the newest one.
    context.current_round = kRounds;
    context.round = {1, kRounds};
  }
  results_views::testing::SeriesStatisticsDouble statistics;
  app::RoundSeries series;
  results_views::ResultsPageContext context;
};

void run_view(benchmark::State& state, results_views::ReportView view) {
  SeriesFixture fixture;
  results_views::ReportViewState view_state;
  view_state.view = view;
  // Set for both benchmarks, so that the view counts all 128 rounds and not just one.
  view_state.series = true;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        results_views::results_summary_view(ui, fixture.context, 20.0F, 20.0F, 638.0F, view_state, nullptr);
      },
      ui::Vec2{1000.0F, 800.0F});
  (void)harness.frame();
  // The frame drawn before the loop keeps first-time setup out of the measured passes.
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    benchmark::DoNotOptimize(output.shapes.size());
    // The harness lives through all passes, so its collected updates are dropped after each frame
    // instead of growing with the number of passes.
    harness.adapter().updates.clear();
  }
}

void BM_ResultsTumbetsView(benchmark::State& state) {
  run_view(state, results_views::ReportView::Tumbets);
}
void BM_ResultsAwardsView(benchmark::State& state) {
  run_view(state, results_views::ReportView::IndividualAwards);
}

}  // namespace

BENCHMARK(BM_ResultsTumbetsView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResultsAwardsView)->Unit(benchmark::kMicrosecond);

}  // namespace bench_results_views
