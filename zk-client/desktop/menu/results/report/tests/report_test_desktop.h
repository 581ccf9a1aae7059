// A desktop for the report's tests: a round series and the statistics stand-in, with the action
// replay, the supplies and the statistics save recorded rather than carried out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "series_statistics_double.h"
#include "zk/menu_results_report/results_report.h"

namespace zk::menu_results_report::testing {

// `Base` is the report's desktop or one that extends it.
template <typename Base = ReportDesktop>
class FakeReportDesktopOf : public Base {
 public:
  // Points into the `series` member, so the pointer is good until a test replaces or clears it. An
  // unset series gives null, the case in which report_scope returns no rows.
  [[nodiscard]] const app::RoundSeries* round_series() const override { return series ? &*series : nullptr; }
  [[nodiscard]] const SeriesStatistics& statistics() const override { return statistics_; }
  [[nodiscard]] std::optional<SupplyPreview> stockpile_supply_preview() const override { return supplies; }
  [[nodiscard]] bool shell_on_results() const override { return on_results; }
  [[nodiscard]] bool match_running() const override { return running; }
  [[nodiscard]] bool last_action_replayable() const override { return replayable; }
  [[nodiscard]] bool action_replay_playing() const override { return playing; }
  void clear_action_replay_message() override { calls.emplace_back("clear message"); }
  // Sets `playing` as if the replay had started, because watch_action_replay asks for it straight
  // after the request. With `running` set, command 0 leaves "clear message", "replay 0", "refresh
  // input" and "step music" in `calls`, in that order.
  [[nodiscard]] std::string request_action_replay(std::uint8_t command) override {
    calls.push_back("replay " + std::to_string(command));
    playing = true;
    return "Replaying the last action.";
  }
  // The text is kept instead of being added to `calls`, so the footer can read it back through
  // replay_status_text.
  void set_replay_status(std::string text) override { replay_status = std::move(text); }
  [[nodiscard]] std::string_view replay_status_text() const override { return replay_status; }
  void refresh_gameplay_input() override { calls.emplace_back("refresh input"); }
  void step_music_playlist() override { calls.emplace_back("step music"); }
  [[nodiscard]] bool statistics_waiting() const override { return waiting; }
  [[nodiscard]] bool background_job_running() const override { return job_running; }
  // Leaves `waiting` as it was, so the retry button stays until the test clears the flag.
  void save_team_statistics() override { calls.emplace_back("save statistics"); }
  [[nodiscard]] std::string_view team_statistics_notice() const override { return notice; }

  std::optional<app::RoundSeries> series{};
  std::optional<SupplyPreview> supplies{};
  // With this default the supplies table has no next-round column; a test sets it to false to get
  // one.
  bool on_results = true;
  bool running = false;
  bool replayable = false;
  bool playing = false;
  bool waiting = false;
  bool job_running = false;
  std::string replay_status{};
  std::string notice{};
  std::vector<std::string> calls{};

 private:
  results_views::testing::SeriesStatisticsDouble statistics_;
};
using FakeReportDesktop = FakeReportDesktopOf<>;

// Three rounds of a series of Reds (id 11) and Blues (id 22), two tumbets each, the last round with
// identity 3; every column known.
inline app::RoundSeries three_round_series() {
  using results_views::testing::full_row;
  using results_views::testing::retained_round;
  app::RoundSeries series;
  series.rule = app::SeriesRule::FirstToTarget;
  series.target = 3;
  // The tallies agree with the winners set below: Reds take rounds 1 and 3, Blues round 2. With a
  // target of 3 the series is still open.
  series.tallies = {{app::TeamId{11}, 2}, {app::TeamId{22}, 1}};
  for (std::uint64_t r = 1; r <= 3; ++r) {
    const auto k = static_cast<std::int32_t>(r);
    // Some values grow with the round, so a single round and the sum can be told apart. Ann's
    // damage is 120, 240 and 360, which is 360 for the last round and 720 for the whole game.
    app::RetainedRound round =
        retained_round(r,
                       {full_row("Ann", 11, 1, {{2, 40 + k}, {4, 1}, {5, 120 * k}, {14, 600}, {17, 3}}),
                        full_row("Al", 11, 2, {{2, 0}, {4, 0}, {5, 35}, {14, 600}}),
                        full_row("Bo", 22, 1, {{2, 75}, {4, 2}, {5, 150}, {14, 600}, {22, 40}}),
                        full_row("Bea", 22, 2, {{2, 10}, {4, 0}, {5, 310 + k}, {14, 600}})},
                       1200 + k);
    round.outcome = app::kOutcomeWinner;
    round.winner = app::TeamId{r == 2 ? 22U : 11U};
    round.resolved_seed = 1000 + static_cast<std::uint32_t>(r);
    series.rounds.push_back(std::move(round));
  }
  return series;
}

// The ids match three_round_series, so names are found for its rows. The list is built once and
// shared by reference.
inline const std::vector<ReportTeam>& fixture_teams() {
  static const std::vector<ReportTeam> teams{{"Reds", 11, 180}, {"Blues", 22, 95}};
  return teams;
}

}  // namespace zk::menu_results_report::testing
