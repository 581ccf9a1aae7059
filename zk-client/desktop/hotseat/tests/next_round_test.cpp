// The next round of a local series from the results page, on the fixture game folder: the seed it
// must use (typed, replayed or planned), and the refusals that keep the results page as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/preparation_poll.h"
#include "zk/round_series/rematch.h"

namespace zk::hotseat {
namespace {

using test::HotseatDesktop;

// A desktop on the results page after one round started from the stored seed 0 and won by the
// first team.
struct ResultsDesktop : HotseatDesktop {
  ResultsDesktop() {
    store_seed(0);
    const auto started = begin_hotseat_match(*desktop, hotseat, services);
    EXPECT_TRUE(started.has_value()) << started.error();
    const app::MatchSession session = *services.installed_session;
    const auto finished = shell::testing::arrange_shell(*desktop).app->finish_match(
        session.id, 100, app::kOutcomeWinner, session.setup.teams[0].team_id, std::nullopt, std::nullopt);
    EXPECT_TRUE(finished.has_value());
    desktop->end_match();
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Results;
    services.installed_session.reset();
  }
};

TEST(NextRound, ATypedSeedIsTheSeedTheRoundMustUse) {
  ResultsDesktop d;
  d.desktop->enter_round_seed_text(" 42 ");
  const auto started = start_next_local_round(*d.desktop, d.hotseat, d.services, false);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  ASSERT_TRUE(d.services.installed_session.has_value());
  EXPECT_EQ(d.services.installed_session->resolved_seed, 42u);
  EXPECT_EQ(d.desktop->shell().seed_text, "42");
  // A required seed makes no plan: the stored seed stays where the first round left it.
  EXPECT_EQ(d.stored_seed(), 1413532480u);
  // Only a new match loads the team library for its teams.
  EXPECT_EQ(d.services.library_loads, 1);
}

// Without an entered seed the next round keeps the seed of the round before, as every round after
// it does; it plans no seed, so the stored seed stays where the first round left it.
TEST(NextRound, ABlankSeedTextKeepsTheSeriesSeed) {
  ResultsDesktop d;
  const std::uint32_t first = d.desktop->shell().app->state().session->resolved_seed;
  ASSERT_EQ(first, 1013904223u);
  for (int round = 2; round <= 3; ++round) {
    SCOPED_TRACE(round);
    d.desktop->enter_round_seed_text("");
    const auto started = start_next_local_round(*d.desktop, d.hotseat, d.services, false);
    ASSERT_TRUE(started.has_value()) << started.error();
    ASSERT_TRUE(d.services.installed_session.has_value());
    const app::MatchSession session = *d.services.installed_session;
    EXPECT_EQ(session.resolved_seed, first);
    EXPECT_EQ(d.stored_seed(), 1413532480u);
    const app::AppState& app = d.desktop->shell().app->state();
    ASSERT_TRUE(app.series.has_value());
    EXPECT_EQ(app.series->seed_choice.kind, app::SeedChoice::Kind::KeepSeed);
    // Finish the round, so that the next one may follow.
    const auto finished = shell::testing::arrange_shell(*d.desktop)
                              .app->finish_match(session.id, 100, app::kOutcomeWinner,
                                                 session.setup.teams[0].team_id, std::nullopt, std::nullopt);
    ASSERT_TRUE(finished.has_value());
    d.desktop->end_match();
    shell::testing::arrange_shell(*d.desktop).page = shell::ShellPage::Results;
    d.services.installed_session.reset();
  }
}

TEST(NextRound, TheSameSeedReplaysThePreviousMatchsSeed) {
  ResultsDesktop d;
  d.desktop->enter_round_seed_text("9");
  const auto started = start_next_local_round(*d.desktop, d.hotseat, d.services, true);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(d.services.installed_session->resolved_seed, 1013904223u);
}

// Polls once per 5 ms until the worker's answer is collected (at most a minute).
void collect_next_round(ResultsDesktop& d) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (d.hotseat.preparation && std::chrono::steady_clock::now() < deadline) {
    poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
    if (d.hotseat.preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(d.hotseat.preparation.has_value()) << "the worker did not answer";
}

TEST(NextRound, ARoundPreparedWithAnotherSeedThanTheRequiredOneIsRefused) {
  ResultsDesktop d;
  d.hotseat.background_preparation = true;
  d.services.worker_fixed_seed = 43;
  d.desktop->enter_round_seed_text("42");
  const auto started = start_next_local_round(*d.desktop, d.hotseat, d.services, false);
  ASSERT_TRUE(started.has_value()) << started.error();
  collect_next_round(d);
  EXPECT_EQ(d.desktop->page_fields().status_line, kRematchSeedChangedText);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results);
  EXPECT_EQ(d.services.installs, 1) << "only the first round was installed";
  EXPECT_EQ(d.stored_seed(), 1413532480u);

  // The same round with the seed it asked for starts.
  d.services.worker_fixed_seed.reset();
  ASSERT_TRUE(start_next_local_round(*d.desktop, d.hotseat, d.services, false).has_value());
  collect_next_round(d);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  ASSERT_TRUE(d.services.installed_session.has_value());
  EXPECT_EQ(d.services.installed_session->resolved_seed, 42u);
}

TEST(NextRound, ASeedTextThatIsNoDecimalSeedIsRefused) {
  for (const std::string text : {"-1", "4294967296", "4a"}) {
    ResultsDesktop d;
    d.desktop->enter_round_seed_text(text);
    const auto started = start_next_local_round(*d.desktop, d.hotseat, d.services, false);
    ASSERT_FALSE(started.has_value()) << text;
    EXPECT_EQ(started.error(), round_series::rematch_seed_format_text()) << text;
    EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results);
  }
}

TEST(NextRound, OnlyALocalSeriesOnTheResultsPageContinues) {
  ResultsDesktop d;
  d.services.network = true;
  EXPECT_EQ(start_next_local_round(*d.desktop, d.hotseat, d.services, false).error(), kNetworkNextRoundText);
  d.services.network = false;
  d.services.mission = true;
  EXPECT_EQ(start_next_local_round(*d.desktop, d.hotseat, d.services, false).error(), kMissionNextRoundText);
  d.services.mission = false;
  shell::testing::arrange_shell(*d.desktop).page = shell::ShellPage::Setup;
  EXPECT_EQ(start_next_local_round(*d.desktop, d.hotseat, d.services, false).error(),
            kNextRoundOffResultsText);
  EXPECT_EQ(d.services.installs, 1);
}

TEST(NextRound, TheNextRoundStartsWhereTheSeriesRotationSays) {
  app::RoundSeries series;
  series.profile.setup.teams = {
      {std::nullopt, app::TeamId{1}}, {std::nullopt, app::TeamId{2}}, {std::nullopt, app::TeamId{3}}};
  series.seed_choice.seed = 77;
  app::RetainedRound counted;
  counted.settled = true;
  series.rounds = {counted, counted, app::RetainedRound{}};
  EXPECT_EQ(next_round_start_position(series, false).team, 0u);
  EXPECT_EQ(next_round_start_position(series, true).team, 2u);
  EXPECT_EQ(next_round_start_position(series, true).position, 77u);
}

}  // namespace
}  // namespace zk::hotseat
