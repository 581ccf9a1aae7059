// One UI frame of the results report frame after the last round of a long series: six teams of eight
// tumbets, 128 retained rounds each with its report rows, drawn at 1000 x 800 on the Tumbets view and
// on the team awards view, with nothing cached between frames (the report rebuilds everything each
// frame), run as the native window runs it with the accessibility tree on. The series' sums,
// rankings and awards come from the views' stand-in for the round series' statistics.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "../zk-client/desktop/match_ui/results/report/views/tests/series_statistics_double.h"
#include "zk/app/round_series.h"
#include "zk/match_results/report_frame.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_results_frame {
namespace {

using namespace zk;

// Draws the results report again and again over a series that is built once per benchmark.
// long_series fills the round history, BenchApp owns it together with the page context that points
// at it, and run_frames drives the app through a FrameRunner. In each frame draw takes the view
// record and the control state from the UI context, forces the view under test, draws the report
// and stores the control state again, so that it carries over to the next frame. The key's first
// number, 900, is also the current session and the newest retained round.
constexpr results_controls::RoundKey kRound{900, 1};
constexpr std::size_t kTeams = 6;
constexpr std::size_t kTumbets = 8;

app::RoundSeries long_series() {
  app::RoundSeries series;
  series.rule = app::SeriesRule::FirstToTarget;
  series.target = 200;
  // The tallies come out as 0, 3, 6, 9, 12 and 15, all below the target of 200, so no team has
  // reached it.
  for (std::size_t t = 0; t < kTeams; ++t)
    series.tallies.push_back({app::TeamId{t + 1}, static_cast<std::int32_t>(t * 3)});
  for (std::size_t r = 0; r < app::kMaxRetainedRounds; ++r) {
    app::RetainedRound round;
    // Numbers the rounds so that the newest one is the current session: with 128 retained rounds
    // they run from 900 - 128 + 1 = 773 up to 900.
    round.session_id = app::SessionId{kRound[0] - app::kMaxRetainedRounds + 1 + r};
    app::RoundReport report;
    for (std::size_t t = 0; t < kTeams; ++t) {
      for (std::size_t m = 0; m < kTumbets; ++m) {
        app::RoundReportRow row;
        row.name = "Tumbet " + std::to_string(t + 1) + "-" + std::to_string(m + 1);
        row.team_id = app::TeamId{t + 1};
        row.member = static_cast<std::uint8_t>(m + 1);
        // The values lie between 0 and 399 and are the same in every run. Round index 127, team
        // index 5, tumbet index 7 and column 0 give 889 + 65 + 35 = 989, which leaves 189.
        for (std::size_t c = 0; c < app::kStatColumns; ++c)
          row.columns[c] = {1, static_cast<std::int32_t>((r * 7 + t * 13 + m * 5 + c) % 400)};
        report.rows.push_back(std::move(row));
      }
    }
    report.time_known = 1;
    report.time_seconds = 300;
    round.report = std::move(report);
    series.rounds.push_back(std::move(round));
  }
  series.current_session = app::SessionId{kRound[0]};
  return series;
}

class BenchApp final : public ui::DesktopApp {
 public:
  explicit BenchApp(results_views::ReportView view) : view_(view) {
    for (std::size_t t = 0; t < kTeams; ++t)
      context_.teams.push_back({"Team " + std::to_string(t + 1), t + 1, static_cast<std::int32_t>(100 * t)});
    // Team ids start at 1, so the team count is also the last team's id, the one the text passed
    // in draw names as the winner.
    context_.winner = kTeams;
    context_.current_round = kRound[0];
    context_.round = kRound;
    // The context keeps the addresses of this object's own members, so a copied BenchApp would
    // still point into the one it was copied from.
    context_.series = &series_;
    context_.statistics = &statistics_;
    context_.runtime_present = true;
    context_.completed_seed = 1013904223;
    context_.engine_available = true;
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    match_results::ReportViewState record = match_results::report_view_for(root.context(), context_);
    record.view = view_;
    record.kind = view_ == results_views::ReportView::TeamAwards ? results_views::ReportKind::TeamAwards
                                                                 : results_views::ReportKind::EndOfRound;
    match_results::store_report_view(root.context(), record);
    results_controls::ResultsControlState control =
        results_controls::load_results_control(root.context(), kRound);
    results_controls::ContinuationRequest request;
    benchmark::DoNotOptimize(match_results::results_report_frame(
        root, {nullptr, true, false, "Team 6 won the round.", true, context_, control, request, false,
               seed_text_, ui::frame_number(root.context()), false}));
    // Stored only after the report call, because the move gives away the state that call works
    // with.
    results_controls::store_results_control(root.context(), std::move(control));
  }

 private:
  results_views::ReportView view_;
  app::RoundSeries series_ = long_series();
  results_views::testing::SeriesStatisticsDouble statistics_;
  match_results::ResultsPageContext context_;
  std::string seed_text_ = "1013904223";
};

void run_frames(benchmark::State& state, results_views::ReportView view) {
  BenchApp app(view);
  bench_frames::FrameRunner frames(app, {1000.0F, 800.0F});
  (void)frames.run();
  std::size_t shapes = 0;
  // One frame has already run by now, so the work of the very first frame stays out of the timing.
  for (auto _ : state) {
    const ui::FrameOutput output = frames.run();
    shapes = output.shapes.size();
    benchmark::DoNotOptimize(shapes);
  }
  // Reports the shapes of the last frame, not a sum over the frames, since each pass overwrites
  // the count.
  state.counters["shapes"] = static_cast<double>(shapes);
}

void BM_ResultsFrameTumbets(benchmark::State& state) {
  run_frames(state, results_views::ReportView::Tumbets);
}
void BM_ResultsFrameAwards(benchmark::State& state) {
  run_frames(state, results_views::ReportView::TeamAwards);
}
BENCHMARK(BM_ResultsFrameTumbets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResultsFrameAwards)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_results_frame
