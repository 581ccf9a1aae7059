// One frame of the modern menu's full results report on the Tumbets tab over a series of six teams
// of eight tumbets and 128 retained rounds: the scope sums every retained round again and the
// table is ranked and built afresh, then drawn with its focusable rows. The goal is at most 1 ms
// per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../zk-client/desktop/match_ui/results/report/views/tests/series_statistics_double.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace bench_results_report {
namespace {

using namespace zk;

// Times the menu's report page against a desktop that answers from memory. SeriesDesktop builds
// the series and the team list in its constructor; its overrides then hand out those members or
// give fixed, empty answers, so no replay, saving or music work enters the measurement. In every
// frame the harness callback prepares the menu's input and calls the report with that desktop. The
// callback captures the desktop, the menu and the page state by reference, so they are declared
// before the harness and outlive it.
constexpr std::uint64_t kTeams = 6;
// Must stay below 255: the member loop counts in this same 8-bit type and compares with <=, so at
// 255 the counter would wrap to 0 and the loop would not end.
constexpr std::uint8_t kTumbets = 8;
constexpr std::size_t kRounds = 128;

class SeriesDesktop final : public menu_results_report::ReportDesktop {
 public:
  SeriesDesktop() {
    series_.rule = app::SeriesRule::FirstToTarget;
    series_.target = 200;
    for (std::uint64_t team = 1; team <= kTeams; ++team) {
      teams.push_back({"Team " + std::to_string(team), team, 100});
      // The tallies come out as 1, 2, 0, 1, 2, 0, so the teams are tied in pairs and stay far
      // below the target.
      series_.tallies.push_back({app::TeamId{team}, static_cast<std::int32_t>(team % 3)});
    }
    for (std::size_t round = 0; round < kRounds; ++round) {
      std::vector<app::RoundReportRow> rows;
      for (std::uint64_t team = 1; team <= kTeams; ++team) {
        for (std::uint8_t member = 1; member <= kTumbets; ++member) {
          // Gives a repeatable number from 0 to 96. Team 1, member 1 in round 0 gives 31 + 7 + 0 =
          // 38, so the values below become 38, 2, 190, 0 and 3. A tumbet's values start over after
          // 97 rounds.
          const auto salt = static_cast<std::int32_t>((team * 31 + member * 7 + round) % 97);
          rows.push_back(results_views::testing::full_row(
              "Tumbet " + std::to_string(member), team, member,
              {{2, salt}, {4, salt % 3}, {5, salt * 5}, {6, salt % 2}, {7, salt % 5}}));
        }
      }
      // Rounds are numbered from 1, so the last one carries the number kRounds that the benchmark
      // passes to the report.
      series_.rounds.push_back(results_views::testing::retained_round(round + 1, std::move(rows), 90));
    }
  }
  [[nodiscard]] const app::RoundSeries* round_series() const override { return &series_; }
  [[nodiscard]] const menu_results_report::SeriesStatistics& statistics() const override {
    return statistics_;
  }
  [[nodiscard]] std::optional<menu_results_report::SupplyPreview> stockpile_supply_preview() const override {
    return std::nullopt;
  }
  [[nodiscard]] bool shell_on_results() const override { return true; }
  [[nodiscard]] bool match_running() const override { return true; }
  [[nodiscard]] bool last_action_replayable() const override { return false; }
  [[nodiscard]] bool action_replay_playing() const override { return false; }
  void clear_action_replay_message() override {}
  [[nodiscard]] std::string request_action_replay(std::uint8_t) override { return {}; }
  void set_replay_status(std::string) override {}
  [[nodiscard]] std::string_view replay_status_text() const override { return {}; }
  void refresh_gameplay_input() override {}
  void step_music_playlist() override {}
  [[nodiscard]] bool statistics_waiting() const override { return false; }
  [[nodiscard]] bool background_job_running() const override { return false; }
  void save_team_statistics() override {}
  [[nodiscard]] std::string_view team_statistics_notice() const override { return {}; }

  // Public because the benchmark passes the list to the report itself. The ids 1 to 6 must match
  // the team ids in the rows and the tallies.
  std::vector<menu_results_report::ReportTeam> teams;

 private:
  results_views::testing::SeriesStatisticsDouble statistics_;
  app::RoundSeries series_;
};

void BM_ResultsReportTumbetsFrame(benchmark::State& state) {
  SeriesDesktop desktop;
  menu::MenuState menu{};
  menu_results_report::ReportPageState page;
  page.tab = static_cast<std::size_t>(menu_results_report::ReportTab::Tumbets);
  page.whole_game = true;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        // The menu state lives through the whole run, so cues left from the previous frame are
        // dropped before the new frame adds its own.
        menu.ui.cues.clear();
        menu::begin_menu_input_frame(menu.ui, ui.context());
        menu::MenuFrame frame{ui, menu.ui.focus, menu.ui.motion, menu.ui.cues, menu.ui.notice, 16.0F};
        (void)menu_results_report::menu_results_report(desktop, menu, page, frame, {{0, 0}, {1280, 720}},
                                                       desktop.teams, kRounds, std::nullopt);
      },
      ui::Vec2{1280.0F, 800.0F});
  (void)harness.frame();
  // Checked after the first frame, when the report has had the chance to change the page state. If
  // the whole-game scope is gone, the run would measure something else; the error makes the loop
  // below end without a pass.
  if (!page.whole_game) state.SkipWithError("the series offers no whole-game scope");
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    benchmark::DoNotOptimize(output.shapes.size());
    // Emptied in every pass so that updates from earlier frames do not pile up over a long run.
    harness.adapter().updates.clear();
  }
}

}  // namespace

BENCHMARK(BM_ResultsReportTumbetsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace bench_results_report
