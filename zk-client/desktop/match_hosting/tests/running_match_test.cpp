// The running match over a real prepared match: what the installation sets and clears, the data
// operation it cancels and the save it lets finish, the series flags, the frame drive that runs only
// on the Match page, a device reset that holds the match, the announced turn team, a snapshot that stops
// fitting the session, the round recorded once for a win and for a draw, and the teardown.
#include "zk/match_hosting/running_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "hosted_match_fixture.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/runtime/match_step.h"

namespace zk::match_hosting {
namespace {

using test::HostedMatchTest;

// The end-of-match services the running match calls: a snapshot check that can refuse, and counters of the
// statistics and mission settlements asked for.
class RecordingEndServices final : public MatchEndServices {
 public:
  [[nodiscard]] std::expected<void, std::string> check_match_snapshot(const app::MatchSession&,
                                                                      const runtime::TurnHud&) override {
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  void record_team_statistics(shell::DesktopState&, const runtime::SurvivingHealth* health) override {
    ++statistics;
    last_health_entries = health != nullptr ? health->entries.size() : 0;
  }
  std::optional<shell::EndMusicRequest> settle_mission_result(shell::DesktopState&) override {
    ++settlements;
    return shell::EndMusicRequest{0, 12, false};
  }
  [[nodiscard]] bool mission_running(const shell::DesktopState&) const override { return mission; }

  std::optional<std::string> refusal{};
  bool mission = false;
  int statistics = 0;
  std::size_t last_health_entries = 0;
  int settlements = 0;
};

class RunningMatchTest : public HostedMatchTest {
 protected:
  void page(ui::Ui& ui) override {
    if (drive_pending_) {
      drive_pending_ = false;
      drive_running_match(*desktop_, ui.context(), services_);
    }
    host_match_frame(*desktop_, ui, pages_, *replays_);
  }
  [[nodiscard]] std::uint64_t tick() { return runtime::engine_next_tick(engine()); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }

  RecordingEndServices services_;
};

// A data job that runs until it is released or cancelled, then answers `message`.
struct HeldJob {
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);

  void start(data_source::DataSourceState& data, data_source::DataJobMessage message) {
    auto release_flag = release;
    const auto started = data_source::data_inspection_job_start(
        data.slot, [release_flag, message](const data_source::DataJobContext& context) {
          while (!release_flag->load() && !context.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return message;
        });
    ASSERT_TRUE(started.has_value()) << started.error();
  }
};

TEST_F(RunningMatchTest, InstallingSetsTheRecordAndClearsTheLastMatchsNotes) {
  desktop_->show_status_line("An older sentence.");
  shell::testing::arrange_match_fields(*desktop_).results_ready = true;
  shell::testing::arrange_match_fields(*desktop_).replay_flag = true;
  shell::testing::arrange_match_fields(*desktop_).round_record_failed = true;
  start_match();
  const shell::MatchPageFields& fields = desktop_->match_fields();
  ASSERT_TRUE(fields.running_match.has_value());
  EXPECT_EQ(fields.last_seed_text, std::to_string(session_.resolved_seed));
  EXPECT_TRUE(desktop_->page_fields().status_line.empty());
  EXPECT_FALSE(fields.results_ready);
  EXPECT_FALSE(fields.replay_flag);
  EXPECT_FALSE(fields.round_record_failed);
  EXPECT_EQ(fields.running_match->match_session_id, session_.id.value);
  EXPECT_EQ(fields.running_match->caption_log.session_id, session_.id.value);
  EXPECT_FALSE(fields.running_match->round_outcome.has_value());
  EXPECT_FALSE(fields.running_match->match_finished);
  ASSERT_NE(fields.running_match->last_hud_snapshot, nullptr);
  EXPECT_EQ(fields.running_match->last_hud_snapshot->team_rows.size(), 2U);
  EXPECT_EQ(desktop_->current_match(), session_.id.value);
  EXPECT_NE(dynamic_cast<action_replay::ActionReplayOwner*>(desktop_->match_runtime()), nullptr);
}

TEST_F(RunningMatchTest, ANullRuntimeLeavesTheRunningMatchAsItIs) {
  start_match();
  runtime::MatchRuntime* running = desktop_->match_runtime();
  install_match_runtime(*desktop_, session_, nullptr);
  EXPECT_EQ(desktop_->match_runtime(), running);
  EXPECT_TRUE(desktop_->match_fields().running_match.has_value());
}

TEST_F(RunningMatchTest, TheSeriesFlagsFollowWhereTheMatchComesFrom) {
  struct Case {
    MatchInstallContext context;
    bool counts;
    std::uint8_t target;
  };
  const std::vector<Case> cases = {
      {{}, true, 2},
      {{.victories_required = 3}, true, 3},
      {{.demonstration = true, .victories_required = 3}, false, 2},
      {{.mission = true}, false, 252},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    start_match(c.context);
    ASSERT_TRUE(desktop_->match_fields().running_match.has_value());
    EXPECT_EQ(desktop_->match_fields().running_match->series_counts, c.counts);
    EXPECT_EQ(desktop_->match_fields().running_match->series_wins_target, c.target);
  }
}

TEST_F(RunningMatchTest, InstallingCancelsALoadButLetsASaveFinish) {
  {
    HeldJob load;
    desktop_->note_mission_job(data_source::MissionJob{.kind = data_source::MissionJob::Kind::ProgressLoad});
    load.start(desktop_->edit_data_source(), data_source::MissionProgressLoaded{});
    EXPECT_FALSE(data_job_is_save(desktop_->data()));
    start_match();
    EXPECT_TRUE(desktop_->cancel_requested());
    for (int i = 0; i < 2'000 && desktop_->data_job_running(); ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(desktop_->data_job_running());
  }
  TearDown();
  SetUp();
  HeldJob save;
  desktop_->note_mission_job(
      data_source::MissionJob{.kind = data_source::MissionJob::Kind::ProgressSave, .record_identity = 5});
  save.start(desktop_->edit_data_source(), data_source::MissionProgressSaved{{}, 5});
  EXPECT_TRUE(data_job_is_save(desktop_->data()));
  start_match();
  EXPECT_FALSE(desktop_->cancel_requested());
  EXPECT_TRUE(desktop_->data_job_running());
  save.release->store(true);
  for (int i = 0; i < 2'000 && desktop_->data_job_running(); ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(desktop_->data_job_running());
  // The save's result was applied, as it is on any page.
  EXPECT_EQ(desktop_->data().mission_status(), "Mission progress saved.");
}

TEST_F(RunningMatchTest, TheMatchAdvancesOnlyOnTheMatchPage) {
  start_match();
  frames(30);
  // Without an audio output the match's sounds are let go unheard, so the match never waits on them.
  const std::uint64_t on_match = tick();
  EXPECT_GT(on_match, 20U);
  shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Setup;
  frames(30);
  EXPECT_EQ(tick(), on_match);
  shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Match;
  frames(30);
  EXPECT_GT(tick(), on_match);
}

TEST_F(RunningMatchTest, ADeviceResetHoldsTheMatchOnceItsPageShowsItAgain) {
  start_match();
  frames(30);
  ASSERT_EQ(desktop_->match_runtime()->audio_pause_state(), 0);
  desktop_->device_lost_handler(harness_->context());
  // Off the Match page the match does not advance, so the reset waits for its next advance.
  shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Setup;
  frames(3);
  EXPECT_TRUE(desktop_->device_reset_pending());
  EXPECT_EQ(desktop_->match_runtime()->audio_pause_state(), 0);
  shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Match;
  frame();
  EXPECT_FALSE(desktop_->device_reset_pending());
  // The stalled match holds its clock and its sounds.
  EXPECT_EQ(desktop_->match_runtime()->audio_pause_state(), 1);
  const std::uint64_t held = tick();
  frames(30);
  EXPECT_EQ(tick(), held);
  // The front end's notice takes its own flag, which the match left set.
  EXPECT_TRUE(desktop_->take_graphics_device_lost());
}

TEST_F(RunningMatchTest, TheTurnTeamIsAnnouncedOnce) {
  start_match();
  frames(240);
  const shell::MatchPageFields& fields = desktop_->match_fields();
  const std::shared_ptr<const runtime::TurnHud> hud = fields.running_match->last_hud_snapshot;
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(hud->active_tumbet.has_value()) << hud->headline;
  EXPECT_EQ(fields.announced_turn_team, hud->active_tumbet->team);
  const auto row = std::ranges::find(hud->team_rows, hud->active_tumbet->team, &runtime::HudTeamRow::team);
  ASSERT_NE(row, hud->team_rows.end());
  EXPECT_EQ(fields.turn_team_name, row->name);
}

TEST_F(RunningMatchTest, ASnapshotThatStopsFittingTheSessionStopsTheDrive) {
  start_match();
  frames(5);
  services_.refusal = "A match needs 2 to 6 teams.";
  frame();
  const std::uint64_t stopped = tick();
  frames(10);
  EXPECT_EQ(tick(), stopped);
  EXPECT_TRUE(desktop_->match_fields().running_match->match_finished);
  EXPECT_EQ(desktop_->page_fields().status_line, "A match needs 2 to 6 teams.");
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Match);
}

TEST_F(RunningMatchTest, AWinIsRecordedOnceAndMovesTheShellToResults) {
  start_match();
  frames(3);
  engine().turn.phase = sim::TurnPhase::MatchOver;
  engine().turn.outcome_team = 1;
  frame();
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Results);
  const app::AppState& app = desktop_->shell().app->state();
  EXPECT_EQ(app.screen, app::AppScreen::results(session_.id));
  ASSERT_TRUE(app.series.has_value());
  ASSERT_EQ(app.series->rounds.size(), 1U);
  EXPECT_EQ(app.series->rounds[0].outcome, app::kOutcomeWinner);
  EXPECT_EQ(app.series->rounds[0].winner, app::TeamId{test::kFirstTeamId});
  // The round counts towards the series: the setup's two victories settle the rule, the winner is
  // credited, and the teams' weapons for the next round are kept.
  EXPECT_EQ(app.series->rule, app::SeriesRule::FirstToTwo);
  EXPECT_EQ(app.series->target, 2U);
  ASSERT_EQ(app.series->tallies.size(), 2U);
  EXPECT_EQ(app.series->tallies[0].wins, 1);
  EXPECT_EQ(app.series->tallies[1].wins, 0);
  EXPECT_FALSE(app::series_winner(*app.series).has_value());
  ASSERT_TRUE(app.series->rounds[0].inventory.has_value());
  EXPECT_EQ(app.series->rounds[0].inventory->size(), 2U);
  ASSERT_TRUE(app.series->rounds[0].eligibility.has_value());
  EXPECT_EQ((*app.series->rounds[0].eligibility)[1].value, 0);
  const shell::RunningMatchRecord& record = *desktop_->match_fields().running_match;
  ASSERT_TRUE(record.round_outcome.has_value());
  EXPECT_EQ(record.round_outcome->winning_team, test::kFirstTeamId);
  // Only a refused end marks the match finished; a recorded one leaves its replays usable.
  EXPECT_FALSE(record.match_finished);
  EXPECT_TRUE(desktop_->match_fields().results_ready);
  EXPECT_EQ(services_.statistics, 1);
  EXPECT_EQ(services_.last_health_entries, 6U);
  EXPECT_EQ(desktop_->match_fields().end_music_request,
            (shell::EndMusicRequest{session_.id.value, kVictoryTrack, true}));
  // The round is delivered again in later frames: nothing more is recorded, and the match stays
  // installed for the results pages.
  frames(5);
  EXPECT_EQ(desktop_->shell().app->state().series->rounds.size(), 1U);
  EXPECT_EQ(services_.statistics, 1);
  EXPECT_NE(desktop_->match_runtime(), nullptr);
  // Nor when its match shows on the Match page again.
  shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Match;
  frames(3);
  EXPECT_EQ(desktop_->shell().app->state().series->rounds.size(), 1U);
  EXPECT_EQ(services_.statistics, 1);
}

TEST(SeriesClaim, FollowsTheOutcomeByteAndTheSeriesFlags) {
  struct Case {
    std::uint8_t outcome;
    bool counts;
    std::uint8_t target;
    SeriesClaim claim;
  };
  const Case cases[] = {
      {0, true, 2, {app::SeriesRule::FirstToTwo, 2}},
      {0, true, 3, {app::SeriesRule::FirstToTarget, 3}},
      {0, true, 1, {app::SeriesRule::FirstToTarget, 1}},
      {2, true, 2, {app::SeriesRule::OneWin, 0}},
      {255, true, 2, {}},
      {0, false, 252, {}},
      {0, false, 2, {}},
      {2, false, 2, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(series_claim(c.outcome, c.counts, c.target), c.claim)
        << int{c.outcome} << " " << c.counts << " " << int{c.target};
  }
}

// A win where the losing team still has tumbets standing (as after a surrender) is credited to the
// winner, and with one victory required it decides the series.
TEST_F(RunningMatchTest, AWinWithTheLosersStandingIsCreditedAndCanDecideTheSeries) {
  start_match({.victories_required = 1});
  frames(3);
  engine().turn.phase = sim::TurnPhase::MatchOver;
  engine().turn.outcome_team = 2;
  frame();
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Results);
  const app::AppState& app = desktop_->shell().app->state();
  ASSERT_TRUE(app.series.has_value());
  ASSERT_EQ(app.series->rounds.size(), 1U);
  ASSERT_TRUE(app.series->rounds[0].health.has_value());
  EXPECT_GT((*app.series->rounds[0].health)[0].health, 0);
  EXPECT_EQ(app.series->rule, app::SeriesRule::FirstToTarget);
  EXPECT_EQ(app.series->target, 1U);
  EXPECT_EQ(app::series_winner(*app.series), app::TeamId{test::kFirstTeamId + 1});
  EXPECT_FALSE(desktop_->match_fields().round_record_failed);
}

TEST_F(RunningMatchTest, ADrawIsRecordedWithoutTheTeamCheck) {
  start_match();
  frames(3);
  ASSERT_TRUE(desktop_->match_runtime()->submit_gameplay_action(
      runtime::GameplayAction{runtime::GameplayKind::kDraw}));
  frame();
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Results);
  const app::AppState& app = desktop_->shell().app->state();
  ASSERT_EQ(app.series->rounds.size(), 1U);
  EXPECT_EQ(app.series->rounds[0].outcome, app::kOutcomeDraw);
  EXPECT_EQ(desktop_->match_fields().running_match->round_outcome->sentence, "The match is a draw.");
  // A declared draw leaves tumbets standing; it counts for nobody.
  EXPECT_EQ(app.series->rule, app::SeriesRule::FirstToTwo);
  EXPECT_EQ(app.series->tallies[0].wins, 0);
  EXPECT_EQ(app.series->tallies[1].wins, 0);
}

TEST_F(RunningMatchTest, AMissionsRoundIsSettledAsTheMissionsResult) {
  services_.mission = true;
  start_match({.mission = true});
  engine().turn.phase = sim::TurnPhase::MatchOver;
  engine().turn.outcome_team = 2;
  frame();
  EXPECT_EQ(services_.settlements, 1);
  EXPECT_EQ(services_.statistics, 0);
  // A mission round claims no series rule.
  EXPECT_EQ(desktop_->shell().app->state().series->rule, app::SeriesRule::NotSettled);
  EXPECT_EQ(desktop_->match_fields().end_music_request, (shell::EndMusicRequest{0, 12, false}));
}

TEST_F(RunningMatchTest, ARefusedRecordStopsTheDriveWithTheSentence) {
  start_match();
  // The session left the match screen behind the shell's back: the finish-match transition refuses.
  ASSERT_TRUE(shell::testing::arrange_shell(*desktop_).app->app_back().has_value());
  engine().turn.phase = sim::TurnPhase::MatchOver;
  engine().turn.outcome_team = 1;
  frame();
  const shell::MatchPageFields& fields = desktop_->match_fields();
  EXPECT_TRUE(fields.running_match->match_finished);
  EXPECT_TRUE(fields.round_record_failed);
  EXPECT_FALSE(fields.running_match->round_outcome.has_value());
  EXPECT_FALSE(desktop_->page_fields().status_line.empty());
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Match);
  EXPECT_EQ(services_.statistics, 0);
}

TEST_F(RunningMatchTest, TheTeardownEndsTheMatchAndSaysSoToTheSetup) {
  start_match();
  frames(3);
  desktop_->show_status_line("Replay saved.");
  cancel_running_match(*desktop_);
  EXPECT_EQ(desktop_->match_runtime(), nullptr);
  EXPECT_FALSE(desktop_->match_fields().running_match.has_value());
  EXPECT_TRUE(desktop_->match_fields().preparation_cancel_notice);
  EXPECT_TRUE(desktop_->page_fields().status_line.empty());
  EXPECT_FALSE(desktop_->match_fields().announced_turn_team.has_value());
  // A teardown without a match leaves the status line alone.
  desktop_->show_status_line("Kept.");
  cancel_running_match(*desktop_);
  EXPECT_EQ(desktop_->page_fields().status_line, "Kept.");
}

}  // namespace
}  // namespace zk::match_hosting
