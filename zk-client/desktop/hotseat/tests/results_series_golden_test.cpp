// A first-to-two series of two teams on the fixture game folder, each round played headless by a
// committed script of gameplay actions on a fake 60 Hz clock until the runtime reports its winner,
// then recorded with report rows written for the fixture and shown through the series round-end
// flow: the heading, the team and tumbet tables and the awards after each round match tables
// written here from those rows. "Rematch with this seed" with 12345 starts a rematch whose
// played-out digest is the committed one, whether it was prepared on the UI thread or the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "hotseat_fixture.h"
#include "series_statistics_double.h"
#include "shell_arrangement.h"
#include "zk/base/sha256.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/preparation_poll.h"
#include "zk/hotseat/round_end_flow.h"
#include "zk/match_results/report_page.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/app_model.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat {
namespace {

using results_views::testing::full_row;
using ui::Role;

// The digest of the rematch with seed 12345 (the second team beginning, as the series rotates it)
// played by the script below to its end.
constexpr std::string_view kRematch12345Digest =
    "83cbb379e600b681ecef473914ed2a0b88db3904399ff5bd2b6fd08e5ea6b43b";
// The end digests of the two rounds of the first-to-two series, the second started from the
// between-rounds page, which keeps the series' seed.
constexpr std::string_view kSeriesRound1Digest =
    "46cf7f24003af75ff8e7aa2146831a8f2b27dda1a35341764c5f48d7789ff1c8";
constexpr std::string_view kSeriesRound2Digest =
    "1a8677e36022d0da38b2ff3a01f9f80fd945029c5b9de28c67869d76fdfa0603";
constexpr int kFrameLimit = 20'000;

constexpr std::size_t kHealth = 2;
constexpr std::size_t kDamageReceived = 3;
constexpr std::size_t kKills = 4;
constexpr std::size_t kDamage = 5;
constexpr std::size_t kShots = 9;

struct ScriptedAction {
  int frame = 0;
  runtime::GameplayAction action;
};
// Aim, pass the turn, aim again, pass it back, then the team in turn gives up.
const std::vector<ScriptedAction>& round_script() {
  static const std::vector<ScriptedAction> script{
      {240, {runtime::GameplayKind::kAimUp, 0, 0, {}}},
      {260, {runtime::GameplayKind::kAimUp, 0, 0, {}}},
      {300, {runtime::GameplayKind::kSkipTurn, 0, 0, {}}},
      {900, {runtime::GameplayKind::kAimDown, 0, 0, {}}},
      {960, {runtime::GameplayKind::kSkipTurn, 0, 0, {}}},
      {1500, {runtime::GameplayKind::kSurrender, 0, 0, {}}},
  };
  return script;
}

struct PlayedRound {
  std::optional<runtime::RoundOutcome> outcome;
  std::string digest;
  int frames = 0;
};

// Plays the desktop's running match by the script until it reports its outcome.
PlayedRound play_round(test::HotseatDesktop& d, test::FakeClock& clock) {
  PlayedRound played;
  auto* match = dynamic_cast<runtime::LocalMatchRuntime*>(d.desktop->match_runtime());
  EXPECT_NE(match, nullptr);
  if (match == nullptr) return played;
  runtime::RepaintDeadline deadline;
  std::size_t next = 0;
  const auto& script = round_script();
  for (; played.frames < kFrameLimit; ++played.frames) {
    // A refused action is part of the script's outcome like an accepted one.
    while (next < script.size() && script[next].frame == played.frames)
      (void)match->submit_gameplay_action(script[next++].action);
    clock.advance_frame();
    match->advance(deadline);
    match->drain_cue_events([](const runtime::CueRecord&) {});
    if (const auto outcome = match->winning_team();
        outcome && outcome->kind != runtime::OutcomeKind::kNotSettled) {
      played.outcome = *outcome;
      break;
    }
  }
  auto projected = replay::project_runtime_state(match->state(), nullptr);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  if (projected) played.digest = base::lower_hex_digest(replay::projection_digest(projected->buffer));
  return played;
}

// The fixture's report rows of one round: one tumbet per team, in the session's team order.
struct FixtureRow {
  std::int32_t health = 0;
  std::int32_t damage_received = 0;
  std::int32_t kills = 0;
  std::int32_t damage = 0;
  std::int32_t shots = 0;
};

struct SeriesDesktop : test::HotseatDesktop {
  SeriesDesktop() : HotseatDesktop(2, 1) {
    services.clock = &clock;
    services.report_statistics = &statistics;
    store_seed(0);
  }

  [[nodiscard]] app::TeamId team(std::size_t index) const { return session.setup.teams[index].team_id; }

  // Records the played round as the match host does, with the fixture's rows and statistics, and
  // shows its results.
  void record(const PlayedRound& played, const std::vector<FixtureRow>& fixture) {
    ASSERT_TRUE(played.outcome.has_value()) << "no outcome after " << played.frames << " frames";
    ASSERT_TRUE(played.outcome->winning_team.has_value());
    ASSERT_TRUE(services.installed_session.has_value());
    session = *services.installed_session;
    const app::TeamId winner{*played.outcome->winning_team};
    std::vector<app::HealthObservation> health;
    std::vector<app::TumbetStatisticsRow> statistics_rows;
    app::RoundReport report;
    report.time_known = 1;
    report.time_seconds = played.frames / 60;
    for (std::size_t t = 0; t < fixture.size(); ++t) {
      const FixtureRow& row = fixture[t];
      health.push_back({team(t), team(t) == winner ? 100 : 0});
      statistics_rows.push_back({team(t), row.damage_received, row.damage, 0, row.kills, 0, 1});
      report.rows.push_back(full_row(fmt::format("T{}-1", t + 1), team(t).value, 1,
                                     {{kHealth, row.health},
                                      {kDamageReceived, row.damage_received},
                                      {kKills, row.kills},
                                      {kDamage, row.damage},
                                      {kShots, row.shots}}));
    }
    app::RoundObservations seen;
    seen.health = health;
    seen.statistics = statistics_rows;
    seen.rule = app::SeriesRule::FirstToTwo;
    const auto finished = shell::testing::arrange_shell(*desktop).app->finish_match(
        session.id, played.outcome->next_tick, app::kOutcomeWinner, winner, seen, report);
    ASSERT_TRUE(finished.has_value()) << shell::app_error_text(finished.error());
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Results;
    shell::RunningMatchRecord& running = *shell::testing::arrange_match_fields(*desktop).running_match;
    running.round_outcome = *played.outcome;
    running.match_finished = true;
    shell::testing::arrange_match_fields(*desktop).results_ready = true;
    services.installed_session.reset();
    args.hud = desktop->match_runtime()->hud_snapshot();
    args.outcome_text = played.outcome->sentence;
  }

  // The text of a node: a described one's value under its label, a plain label's value.
  [[nodiscard]] std::optional<std::string> value_of(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return node.value;
    return std::nullopt;
  }
  [[nodiscard]] bool shown(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.value == text) return true;
    return false;
  }
  // The first cells of the shown table, from the top down.
  [[nodiscard]] std::vector<std::string> ranked_rows() const {
    std::vector<std::pair<double, std::string>> found;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label && node.label->starts_with("Rank ") && node.bounds)
        found.emplace_back((*node.bounds)[1], node.value.value_or(""));
    std::ranges::sort(found);
    std::vector<std::string> names;
    for (auto& [y, name] : found) names.push_back(std::move(name));
    return names;
  }
  // The series scope, through the strip's "Series" tab: at this size the tab lies beyond the
  // strip's visible width, so the wheel over the strip brings it in, and takes the strip back to its
  // start afterwards for the tabs on the left.
  void series_scope(bool on) {
    const ui::AccessNode* teams = harness.find_node(Role::Button, "Teams");
    ASSERT_TRUE(teams != nullptr && teams->bounds.has_value());
    const auto& b = *teams->bounds;
    const ui::Vec2 over_strip{static_cast<float>((b[0] + b[2]) * 0.5),
                              static_cast<float>((b[1] + b[3]) * 0.5)};
    harness.move_to(over_strip);
    harness.wheel({-1000.0F, 0.0F});
    (void)harness.frame();
    (void)harness.frame();
    ASSERT_TRUE(harness.click_node(Role::Button, "Series"));
    (void)harness.frame();
    const std::optional<match_results::ReportViewState> record =
        match_results::stored_report_view(harness.context());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->series, on);
    harness.move_to(over_strip);
    harness.wheel({1000.0F, 0.0F});
    (void)harness.frame();
    (void)harness.frame();
  }
  void show(std::string_view tab) {
    ASSERT_TRUE(harness.click_node(Role::Button, tab)) << tab;
    (void)harness.frame();
  }

  test::FakeClock clock;
  results_views::testing::SeriesStatisticsDouble statistics;
  app::MatchSession session;
  RoundEndArgs args;
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { series_round_end(*desktop, hotseat, services, ui, args); }, {1000.0F, 800.0F}};
};

// Polls the preparation on the worker until its round is installed or it ends.
void wait_for_preparation(SeriesDesktop& d) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (d.hotseat.preparation && std::chrono::steady_clock::now() < deadline) {
    poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
    if (d.hotseat.preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(ResultsSeriesGolden, AFirstToTwoSeriesShowsItsTablesAfterEachRound) {
  SeriesDesktop d;
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  d.session = *d.services.installed_session;
  const PlayedRound first = play_round(d, d.clock);
  d.record(first, {{0, 90, 0, 40, 2}, {100, 40, 1, 90, 3}});
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(first.outcome->winning_team, d.team(1).value);
  EXPECT_EQ(first.digest, kSeriesRound1Digest) << " after " << first.frames << " frames";
  (void)d.harness.frame();
  (void)d.harness.frame();

  // Between the rounds: the roster with the victories, then the report behind it.
  ASSERT_NE(d.harness.find_node(Role::ListBox, "Between-round teams"), nullptr);
  EXPECT_EQ(d.value_of("Team 2").value_or(""), "Round victories: 1");
  EXPECT_EQ(d.value_of("Team 1").value_or(""), "Round victories: 0");
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Statistics and rematch options"));
  (void)d.harness.frame();
  (void)d.harness.frame();
  EXPECT_EQ(d.value_of("Match results").value_or(""), "End of round 1.");
  EXPECT_EQ(d.value_of("Winner: Team 2").value_or(""), "Team 2 is currently in the lead.");
  d.show("Teams");
  EXPECT_EQ(d.ranked_rows(), (std::vector<std::string>{"Team 2", "Team 1"}));
  EXPECT_EQ(d.value_of("Team 2: Kills"), "1");
  EXPECT_EQ(d.value_of("Team 2: Damage"), "90 (Damage: 90)");
  EXPECT_EQ(d.value_of("Team 1: Damage"), "40 (Damage: 40)");
  EXPECT_EQ(d.value_of("Team 1: Health"), "0");
  d.show("Tumbets");
  EXPECT_EQ(d.ranked_rows(), (std::vector<std::string>{"Team 2 \u00B7 T2-1", "Team 1 \u00B7 T1-1"}));
  EXPECT_EQ(d.value_of("Team 2 \u00B7 T2-1: Health"), "100");
  EXPECT_EQ(d.value_of("Team 1 \u00B7 T1-1: Kills"), "0");
  // No damage above 300 and one kill: the individual awards name no damage leader.
  d.show("Individual Awards");
  EXPECT_FALSE(d.shown("Damage: Team 2 (T2-1) \u00B7 90 (Damage: 90)"));

  d.show("Report");
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Between-round roster"));
  (void)d.harness.frame();
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Start next round"));
  ASSERT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->page_fields().status_line;
  const PlayedRound second = play_round(d, d.clock);
  d.record(second, {{0, 100, 0, 320, 4}, {60, 330, 1, 100, 5}});
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(second.outcome->winning_team, d.team(1).value);
  EXPECT_EQ(second.digest, kSeriesRound2Digest) << " after " << second.frames << " frames";
  (void)d.harness.frame();
  (void)d.harness.frame();

  EXPECT_EQ(d.value_of("Match results").value_or(""), "Game Over.");
  EXPECT_EQ(d.value_of("Winner: Team 2").value_or(""), "Team 2 wins the game.");
  EXPECT_EQ(d.value_of("Next round unavailable").value_or(""),
            "The series winner is decided. Return to setup to start a new series.");
  d.show("Teams");
  // The round: Team 2 leads on wins although Team 1 did more damage.
  EXPECT_EQ(d.ranked_rows(), (std::vector<std::string>{"Team 2", "Team 1"}));
  EXPECT_EQ(d.value_of("Team 1: Damage"), "320 (Damage: 320)");
  d.series_scope(true);
  EXPECT_EQ(d.value_of("Team 1: Damage"), "360 (Damage: 360)");
  EXPECT_EQ(d.value_of("Team 2: Damage"), "190 (Damage: 190)");
  EXPECT_EQ(d.value_of("Team 2: Kills"), "2");
  d.series_scope(false);
  // The round's damage of 320 is above the award's 300.
  d.show("Individual Awards");
  EXPECT_TRUE(d.shown("Damage: Team 1 (T1-1) \u00B7 320 (Damage: 320)"));
}

// The first round played, then "Rematch with this seed" with 12345 typed into the entry; the
// rematch is prepared on the UI thread or, with background preparation, on the worker and collected
// by the poll.
PlayedRound rematch_with_12345(SeriesDesktop& d, bool on_worker) {
  d.hotseat.background_preparation = on_worker;
  EXPECT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  if (on_worker) wait_for_preparation(d);
  d.session = *d.services.installed_session;
  const PlayedRound first = play_round(d, d.clock);
  d.record(first, {{0, 90, 0, 40, 2}, {100, 40, 1, 90, 3}});
  if (::testing::Test::HasFatalFailure()) return {};
  (void)d.harness.frame();
  EXPECT_TRUE(d.harness.click_node(Role::Button, "Statistics and rematch options"));
  (void)d.harness.frame();
  (void)d.harness.frame();
  d.desktop->enter_round_seed_text("12345");
  EXPECT_TRUE(d.harness.click_node(Role::Button, "Rematch with this seed"));
  if (on_worker) wait_for_preparation(d);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->page_fields().status_line;
  if (!d.services.installed_session) return {};
  EXPECT_EQ(d.services.installed_session->resolved_seed, 12345U);
  return play_round(d, d.clock);
}

TEST(ResultsSeriesGolden, RematchWithSeed12345ReachesItsCommittedDigest) {
  SeriesDesktop d;
  const PlayedRound rematch = rematch_with_12345(d, false);
  ASSERT_TRUE(rematch.outcome.has_value());
  EXPECT_EQ(rematch.digest, kRematch12345Digest) << " after " << rematch.frames << " frames";
}

TEST(ResultsSeriesGolden, TheSameRematchPreparedOnTheWorker) {
  SeriesDesktop d;
  const PlayedRound rematch = rematch_with_12345(d, true);
  ASSERT_TRUE(rematch.outcome.has_value());
  EXPECT_EQ(rematch.digest, kRematch12345Digest) << " after " << rematch.frames << " frames";
}

}  // namespace
}  // namespace zk::hotseat
