// The series round-end flow on the fixture game folder: a finished round of a real local match opens
// the results report, whose requests continue the series through the local next round; the focus
// rules, Escape, a finished request reset by a new outcome, and a refused rematch whose sentence
// stays on the results.
#include "zk/hotseat/round_end_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/preparation_poll.h"
#include "zk/hotseat/setup_services.h"
#include "zk/match_results/report_page.h"
#include "zk/preparation/match_preparation.h"
#include "zk/shell/app_model.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat {
namespace {

using results_controls::load_results_control;
using ui::Role;
namespace phases = results_controls::phases;

// Tests make a second round by using a different stamp with the same session, such as 501 in place
// of 500, because the stamp is the second half of the key that owner() builds.
constexpr std::uint64_t kOutcomeStamp = 500;

// A desktop on the results of a first round, won by the first team, of a local series under `rule`.
struct RoundEndDesktop : test::HotseatDesktop {
  // The first round is begun, finished and recorded here, so each test starts on ready results
  // before any frame has run. Failures to begin use EXPECT because ASSERT macros return from the
  // enclosing function and do not compile in a constructor.
  explicit RoundEndDesktop(app::SeriesRule rule = app::SeriesRule::FirstToTarget, std::uint8_t target = 3) {
    store_seed(0);
    const auto started = begin_hotseat_match(*desktop, hotseat, services);
    EXPECT_TRUE(started.has_value()) << started.error();
    finish_installed_round(rule, target, kOutcomeStamp);
    // An ASSERT inside finish_installed_round leaves only that function, so the constructor has to
    // ask for the failure itself. Going on would index the teams of a session that was never
    // copied.
    if (::testing::Test::HasFatalFailure()) return;
    auto hud = std::make_shared<runtime::TurnHud>();
    // The team ids come from `session`, which finish_installed_round has just filled, so the HUD
    // rows cannot be built earlier. Their health values, 80 and 0, match the observations recorded
    // for the round.
    hud->team_rows = {{"Team 1", session.setup.teams[0].team_id.value, 80},
                      {"Team 2", session.setup.teams[1].team_id.value, 0}};
    args.hud = hud;
    args.outcome_text = "Team 1 wins the round.";
  }
  // Ends the installed session's round with the first team the winner, as the match host records
  // it, and shows its results.
  void finish_installed_round(app::SeriesRule rule, std::uint8_t target, std::uint64_t stamp) {
    ASSERT_TRUE(services.installed_session.has_value());
    // The copy is taken before the installed session is reset below. It keeps the finished round's
    // id, teams and seed at hand after another round has been installed.
    session = *services.installed_session;
    const std::vector<app::HealthObservation> health{{session.setup.teams[0].team_id, 80},
                                                     {session.setup.teams[1].team_id, 0}};
    app::RoundObservations seen;
    seen.health = health;
    seen.rule = rule;
    seen.target = target;
    const auto finished = shell::testing::arrange_shell(*desktop).app->finish_match(
        session.id, 100, app::kOutcomeWinner, session.setup.teams[0].team_id, seen, std::nullopt);
    // Checked before the page and match fields are touched, so a refused finish never leaves the
    // desktop on a results page without a recorded round.
    ASSERT_TRUE(finished.has_value());
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Results;
    // Emptying the slot lets a test read a later has_value() as proof that a new round was
    // installed, and not as a leftover of the finished one.
    services.installed_session.reset();
    shell::RunningMatchRecord record;
    // The session id here and the stamp in the outcome below are the same two values that owner()
    // returns. If they differ, record() looks up the control state of some other round.
    record.match_session_id = session.id.value;
    record.round_outcome = runtime::RoundOutcome{
        runtime::OutcomeKind::kWin, session.setup.teams[0].team_id.value, "Team 1 wins the round.", stamp};
    shell::testing::arrange_match_fields(*desktop).running_match = std::move(record);
    shell::testing::arrange_match_fields(*desktop).results_ready = true;
    // Must follow the stamp written into the outcome. After a second round finished with 507, a
    // stamp_ still at 500 would make owner() name a round that is not shown.
    stamp_ = stamp;
  }
  // The key is the pair of session id and stamp, so two outcomes of one session count as different
  // rounds when their stamps differ.
  [[nodiscard]] results_controls::RoundKey owner() const { return {session.id.value, stamp_}; }
  std::uint64_t stamp_ = kOutcomeStamp;
  // Loads the control state afresh from the harness context on each call, so the result reflects
  // the latest frame or request. A test that edits the returned copy has to store it back.
  [[nodiscard]] results_controls::ResultsControlState record() const {
    return load_results_control(harness.context(), owner());
  }
  // Gives the value of the first node with this label. An empty result means either that no node
  // has the label or that the node has no value, which is why callers compare through value_or.
  [[nodiscard]] std::optional<std::string> value_of(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return node.value;
    return std::nullopt;
  }
  // A plain label's text is its node's value.
  [[nodiscard]] bool shown(std::string_view text) const {
    // Nodes with a label are skipped, so text that is the value of a described control does not
    // count as shown here; any_text is the wider search.
    for (const auto& [id, node] : harness.tree().nodes)
      if (!node.label && node.value == text) return true;
    return false;
  }
  [[nodiscard]] ui::WidgetId focus() const { return harness.tree().focus; }
  // Some node shows the text as its label or its value.
  [[nodiscard]] bool any_text(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == text || node.value == text) return true;
    return false;
  }
  // The pointer leads into the harness's current tree. Look the node up again after another frame
  // instead of keeping the pointer, as the scrolling test does.
  [[nodiscard]] const ui::AccessNode* labelled(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return &node;
    return nullptr;
  }
  [[nodiscard]] bool on_between_rounds_page() const {
    return harness.find_node(Role::ListBox, "Between-round teams") != nullptr;
  }
  // From the between-rounds page to the round's results report.
  void report() {
    (void)harness.frame();
    // These ASSERTs end only report(), so a test that calls it checks HasFatalFailure before using
    // the page. The second check makes sure the click really left the roster.
    ASSERT_TRUE(on_between_rounds_page());
    ASSERT_TRUE(harness.click_node(Role::Button, "Statistics and rematch options"));
    (void)harness.frame();
    ASSERT_FALSE(on_between_rounds_page());
  }
  // A button that is not found gives a default WidgetId instead of failing, so a focus comparison
  // reports the mismatch in the calling test.
  [[nodiscard]] ui::WidgetId button(std::string_view label) const {
    return harness.find_node_id(Role::Button, label).value_or(ui::WidgetId{});
  }
  // Replaces the series with one the test changes, keeping the rest of the application state.
  template <class F>
  void change_series(F&& change) {
    // Works on a copy of the whole state and then builds a new application model from it, so the
    // session and setup survive the change. The state must already hold a series, since it is
    // dereferenced without a check.
    app::AppState state = desktop->shell().app->state();
    change(*state.series);
    shell::testing::arrange_shell(*desktop).app =
        shell::AppModelHandle(shell::new_app_model(std::move(state)));
  }

  app::MatchSession session;
  RoundEndArgs args;
  // The page function captures `this` and reads `args` on every frame, so a test may change
  // services or arguments between frames. The harness is declared last and is therefore destroyed
  // first, while the members its page uses still exist.
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { series_round_end(*desktop, hotseat, services, ui, args); }, {1000.0F, 800.0F}};
};

TEST(SeriesRoundEnd, AnUndecidedRoundOpensTheBetweenRoundsPageWithTheStartFocused) {
  RoundEndDesktop d;
  (void)d.harness.frame();
  EXPECT_TRUE(d.on_between_rounds_page());
  // The first frame uses up the results_ready flag. Setting it again is how a test announces
  // another outcome.
  EXPECT_FALSE(d.desktop->match_fields().results_ready);
  EXPECT_EQ(d.value_of("Team 1").value_or(""), "Round victories: 1");
  EXPECT_EQ(d.value_of("Team 2").value_or(""), "Round victories: 0");
  (void)d.harness.frame();
  EXPECT_FALSE(d.harness.find_node(Role::Button, "Start next round")->disabled);
  // The focus is checked one frame after the page opened. By then the stored focus target is back
  // to none, so the request for focus is spent and does not pull the focus back on later frames.
  EXPECT_EQ(d.focus(), d.button("Start next round"));
  EXPECT_EQ(d.record().focus_target, results_controls::kFocusNone);
}

TEST(SeriesRoundEnd, TheControllerSlotsComeFromTheSelectedTeamRecords) {
  RoundEndDesktop d;
  const auto slots = controller_slots(*d.desktop, d.services);
  ASSERT_TRUE(slots.has_value());
  const app::SetupDraft& draft = d.desktop->shell().app->setup_draft();
  ASSERT_GE(draft.teams.size(), 2U);
  for (std::size_t i = 0; i < draft.teams.size(); ++i) {
    ASSERT_TRUE((*slots)[i].has_value()) << i;
    EXPECT_EQ((*slots)[i]->team, draft.teams[i].team_id.value);
  }
  // The slots follow the order of the draft's teams, and the first one past the last team stays
  // empty.
  EXPECT_FALSE((*slots)[draft.teams.size()].has_value());
  d.services.network = true;
  // A network session gives no slot list at all, which differs from a list whose entries are
  // empty.
  EXPECT_FALSE(controller_slots(*d.desktop, d.services).has_value());
}

TEST(SeriesRoundEnd, TheSelectedSetupTeamsAreThePoolRecordsOfTheSelectionSlotsOrNone) {
  RoundEndDesktop d;
  const formats::TeamPool& pool = *d.desktop->shell().team_pool;
  const auto teams = selected_setup_teams(*d.desktop, pool);
  ASSERT_TRUE(teams.has_value());
  std::array<std::int32_t, configuration::kMaxTeams> slots{};
  // The selection is copied into a fixed array whose remaining entries stay zero, the form
  // select_pool_records takes. The expected records thus come from the pool directly and not from
  // the function under test. The selection must not be longer than kMaxTeams.
  std::copy(d.desktop->shell().pool_slots.begin(), d.desktop->shell().pool_slots.end(), slots.begin());
  const auto expected = select_pool_records(pool, slots);
  ASSERT_TRUE(expected.has_value());
  ASSERT_EQ(teams->size(), expected->size());
  for (std::size_t i = 0; i < teams->size(); ++i) {
    EXPECT_EQ((*teams)[i].slot, (*expected)[i].slot) << i;
    EXPECT_EQ((*teams)[i].pool_index, (*expected)[i].pool_index) << i;
  }
  // A slot past the pool refuses the selection, and the flow then knows no controller slots.
  shell::testing::arrange_shell(*d.desktop).pool_slots[0] = 99;
  EXPECT_FALSE(selected_setup_teams(*d.desktop, pool).has_value());
  EXPECT_FALSE(controller_slots(*d.desktop, d.services).has_value());
}

TEST(SeriesRoundEnd, StatisticsAndRematchOptionsShowTheReportAndItsRosterButtonComesBack) {
  RoundEndDesktop d;
  d.report();
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(d.value_of("Match results").value_or(""), "End of round 1.");
  EXPECT_EQ(d.value_of("Results summary").value_or(""), "Team 1 wins the round.");
  (void)d.harness.frame();
  // On the report the focus goes to the rematch button, unlike the roster page, where the start
  // button gets it.
  EXPECT_EQ(d.focus(), d.button("Rematch with same seed"));
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Between-round roster"));
  (void)d.harness.frame();
  EXPECT_TRUE(d.on_between_rounds_page());
}

TEST(SeriesRoundEnd, TheBetweenRoundsPageScrollsBothWaysInASmallRegion) {
  RoundEndDesktop d;
  d.harness.set_page([&](ui::Ui& ui) {
    ui::UiBuilder builder;
    // The flow gets a child region of 400 by 300 inside the 1000 by 800 harness, clipped to that
    // rectangle, so the page has to scroll instead of using the full window.
    builder.max_rect = ui::Rect{{0.0F, 0.0F}, {400.0F, 300.0F}};
    ui::Ui small = ui::ui_new_child(ui, builder);
    ui::ui_set_clip_rect(small, *builder.max_rect);
    series_round_end(*d.desktop, d.hotseat, d.services, small, d.args);
  });
  (void)d.harness.frame();
  const ui::AccessNode* page = d.labelled("Between-round page");
  ASSERT_TRUE(page != nullptr && page->bounds.has_value());
  const auto before = *page->bounds;
  // The page keeps a width of 636 in a region 400 wide, which leaves 236 to scroll sideways.
  // Without that overflow the horizontal check below could not succeed.
  EXPECT_EQ(before[2] - before[0], 636.0);
  // The pointer is placed at the middle of the small region first, because the wheel acts on the
  // area under the pointer. Negative deltas move the content left and up, so both of the page's
  // minimum coordinates must fall.
  d.harness.move_to({200.0F, 150.0F});
  d.harness.wheel({-100.0F, -100.0F});
  (void)d.harness.frame();
  (void)d.harness.frame();
  page = d.labelled("Between-round page");
  ASSERT_TRUE(page != nullptr && page->bounds.has_value());
  EXPECT_LT((*page->bounds)[0], before[0]);
  EXPECT_LT((*page->bounds)[1], before[1]);
}

TEST(SeriesRoundEnd, ATeamAtTheWinsTargetGetsGameOverAndBackToSetupTakesTheFocus) {
  // With one win enough, the round recorded by the constructor already decides the series, so the
  // first frame opens the report directly and report() is not called.
  RoundEndDesktop d(app::SeriesRule::OneWin, 1);
  (void)d.harness.frame();
  EXPECT_EQ(d.value_of("Match results").value_or(""), "Game Over.");
  EXPECT_EQ(d.value_of("Winner: Team 1").value_or(""), "Team 1 wins the game.");
  EXPECT_EQ(d.value_of("Next round unavailable").value_or(""),
            "The series winner is decided. Return to setup to start a new series.");
  (void)d.harness.frame();
  EXPECT_EQ(d.focus(), d.button("Back to setup"));
  EXPECT_EQ(d.record().focus_target, results_controls::kFocusNone);
}

TEST(SeriesRoundEnd, AFullHistoryDisablesTheNextRound) {
  RoundEndDesktop d;
  d.change_series([](app::RoundSeries& series) {
    // Copies of the first round are put in at the front until the limit is reached, so the round
    // just finished stays the last one. The loop needs at least one recorded round, which the
    // constructor supplies.
    while (series.rounds.size() < app::kMaxRetainedRounds)
      series.rounds.insert(series.rounds.begin(), series.rounds[0]);
  });
  (void)d.harness.frame();
  EXPECT_TRUE(d.on_between_rounds_page());
  EXPECT_TRUE(d.any_text("The retained round history is full. Return to setup to start another series."));
  EXPECT_TRUE(d.harness.find_node(Role::Button, "Start next round")->disabled);
  EXPECT_FALSE(d.harness.find_node(Role::Button, "Back to setup")->disabled);
}

TEST(SeriesRoundEnd, AFirstToTwoSeriesReachesTheReportAfterEachRoundUntilItIsDecided) {
  // The target is passed as 0 while one victory still leaves the series open and the second
  // decides it, so the two wins come from the rule and not from the target.
  RoundEndDesktop d(app::SeriesRule::FirstToTwo, 0);
  (void)d.harness.frame();
  EXPECT_TRUE(d.on_between_rounds_page());
  EXPECT_EQ(d.value_of("Team 1").value_or(""), "Round victories: 1");
  // Saved now because finish_installed_round overwrites `session` with the second round's.
  const std::uint64_t first_session = d.session.id.value;
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Start next round"));
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  ASSERT_TRUE(d.services.installed_session.has_value());
  EXPECT_NE(d.services.installed_session->id.value, first_session);

  // The second round gets stamp 507 and its own session id, so both halves of its key differ from
  // the first round's.
  d.finish_installed_round(app::SeriesRule::FirstToTwo, 0, kOutcomeStamp + 7);
  (void)d.harness.frame();
  // The second round's record is fresh, and a decided series opens on game over.
  EXPECT_EQ(d.value_of("Match results").value_or(""), "Game Over.");
  EXPECT_EQ(d.value_of("Winner: Team 1").value_or(""), "Team 1 wins the game.");
  EXPECT_EQ(d.value_of("Next round unavailable").value_or(""),
            "The series winner is decided. Return to setup to start a new series.");
  EXPECT_TRUE(d.harness.find_node(Role::Button, "Next round with original seed")->disabled);
  EXPECT_TRUE(std::holds_alternative<phases::Idle>(d.record().phase));
  (void)d.harness.frame();
  EXPECT_EQ(d.focus(), d.button("Back to setup"));
}

TEST(SeriesRoundEnd, ANetworkSessionLeavesNoEngineForTheNextRound) {
  RoundEndDesktop d;
  d.services.network = true;
  (void)d.harness.frame();
  // The flow looks at the network flag on each frame, so setting it after the round has ended is
  // enough. The rematch controls are on the first frame's page already, without a visit to the
  // roster.
  EXPECT_EQ(d.value_of("Next round unavailable").value_or(""),
            "The normal match engine is unavailable. Results are retained.");
  EXPECT_TRUE(d.harness.find_node(Role::Button, "Rematch with same seed")->disabled);
}

TEST(SeriesRoundEnd, RematchWithThisSeedStartsTheRoundWithThatSeed) {
  RoundEndDesktop d;
  d.report();
  if (::testing::Test::HasFatalFailure()) return;
  d.desktop->enter_round_seed_text("12345");
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Rematch with this seed"));
  ASSERT_TRUE(d.services.installed_session.has_value());
  EXPECT_EQ(d.services.installed_session->resolved_seed, 12345U);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  // `session` and stamp_ still name the finished round here, so this reads the old round's request
  // and shows that it was completed by the start of the new one.
  EXPECT_TRUE(std::holds_alternative<phases::Completed>(d.record().phase));
}

TEST(SeriesRoundEnd, NextRoundWithOriginalSeedKeepsTheSeed) {
  RoundEndDesktop d;
  d.report();
  if (::testing::Test::HasFatalFailure()) return;
  // Read before the click, since starting the next round replaces the session in the application
  // state.
  const std::uint32_t first = d.desktop->shell().app->state().session->resolved_seed;
  d.desktop->enter_round_seed_text("777");
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Next round with original seed"));
  ASSERT_TRUE(d.services.installed_session.has_value());
  // The seed typed for a rematch is no override of the next round: it plays the round's seed again.
  EXPECT_EQ(d.services.installed_session->resolved_seed, first);
  // Comparing with the first round alone would still pass if both rounds resolved the seed wrongly
  // in the same way; the fixed number pins the value itself.
  EXPECT_EQ(d.services.installed_session->resolved_seed, 1013904223U);
  EXPECT_EQ(d.desktop->shell().app->state().series->seed_choice.kind, app::SeedChoice::Kind::KeepSeed);
}

TEST(SeriesRoundEnd, ARefusedRematchLeavesItsSentenceOnTheResultsAndTheRetryThenSucceeds) {
  RoundEndDesktop d;
  d.report();
  if (::testing::Test::HasFatalFailure()) return;
  d.services.refuse_install = "The match could not be shown.";
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Rematch with same seed"));
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results);
  (void)d.harness.frame();
  EXPECT_EQ(d.value_of("Next round was not started").value_or(""), "The match could not be shown.");
  (void)d.harness.frame();
  // The refusal's sentence appears on the first frame after the click, and the focus on the retry
  // button is checked a frame later. The refusal is then lifted, so the retry runs the same
  // request to success.
  EXPECT_EQ(d.focus(), d.button("Retry next round"));
  d.services.refuse_install.reset();
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Retry next round"));
  ASSERT_TRUE(d.services.installed_session.has_value());
  EXPECT_EQ(d.services.installed_session->resolved_seed, d.session.resolved_seed);
}

TEST(SeriesRoundEnd, ARefusedRematchWhoseRoundIsNoLongerShownLeavesItsSentenceOnTheStatusLine) {
  RoundEndDesktop d;
  (void)d.harness.frame();
  const results_controls::RoundKey old_round = d.owner();
  d.services.refuse_install = "The match could not be shown.";
  // The refusal arrives for a round whose results another round's results have replaced.
  shell::testing::arrange_match_fields(*d.desktop).running_match->round_outcome->next_tick =
      kOutcomeStamp + 1;
  // The key is changed together with the outcome's stamp so that owner() names the round now on
  // show. The request then goes out before any frame has been drawn for that round.
  d.stamp_ = kOutcomeStamp + 1;
  continue_network_series(*d.desktop, d.hotseat, d.services, d.harness.context(),
                          {results_controls::kRematchSameSeed, 0, d.owner()});
  (void)d.harness.frame();
  // The new round opens on the between-rounds page, whose footer shows the status line.
  EXPECT_TRUE(d.on_between_rounds_page());
  EXPECT_TRUE(d.any_text("The match could not be shown."));
  EXPECT_NE(d.owner(), old_round);
}

TEST(SeriesRoundEnd, ARoundPreparedOnTheWorkerThatFailsIsSettledWithItsSentence) {
  RoundEndDesktop d;
  // Switched on only now, because the constructor needs its round installed as soon as
  // begin_hotseat_match returns.
  d.hotseat.background_preparation = true;
  // The test keeps a share of the script the worker reads from. As long as no result is written,
  // the preparation stays pending, and the test decides when the worker answers.
  d.services.script = std::make_shared<test::ScriptedJob::Script>();
  d.report();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Next round with original seed"));
  EXPECT_EQ(d.services.workers_started, 1);
  (void)d.harness.frame();
  EXPECT_TRUE(std::holds_alternative<phases::NextRoundPending>(d.record().phase));
  EXPECT_EQ(d.value_of("Next round unavailable").value_or(""), "The next round is being prepared.");
  d.services.script->result = std::unexpected(std::string("Match resource x changed during preparation."));
  // The harness context is passed so that the poll can reach the stored control state of the
  // results.
  poll_match_preparation(*d.desktop, d.hotseat, d.services, &d.harness.context());
  ASSERT_EQ(d.desktop->page(), shell::ShellPage::Results);
  // The poll settled the request it carried, before any frame of the results.
  EXPECT_EQ(d.record().phase, results_controls::ResultsControlPhase(
                                  phases::NextRoundFailed{"Match resource x changed during preparation."}));
  (void)d.harness.frame();
  (void)d.harness.frame();
  EXPECT_EQ(d.value_of("Next round was not started").value_or(""),
            "Match resource x changed during preparation.");
  EXPECT_EQ(d.focus(), d.button("Retry next round"));
}

TEST(SeriesRoundEnd, CancellingTheWorkersRoundGivesTheResultsTheirControlsBackAtOnce) {
  RoundEndDesktop d;
  d.hotseat.background_preparation = true;
  d.services.script = std::make_shared<test::ScriptedJob::Script>();
  d.report();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Next round with original seed"));
  ASSERT_TRUE(d.hotseat.preparation.has_value());
  // The preparation carries the request that started it, which lets the poll settle the right
  // round's controls.
  ASSERT_TRUE(d.hotseat.preparation->results_request.has_value());
  // The waiting overlay's cancel: the worker has not answered yet.
  d.desktop->request_preparation_cancel();
  poll_match_preparation(*d.desktop, d.hotseat, d.services, &d.harness.context());
  EXPECT_TRUE(d.services.script->cancel_requested);
  // The first poll asks the worker to cancel and settles the request, but the preparation stays
  // until the worker has answered. Only the second poll, with the result in place, removes it and
  // writes the status line.
  ASSERT_TRUE(d.hotseat.preparation.has_value());
  EXPECT_EQ(d.record().phase, results_controls::ResultsControlPhase(
                                  phases::NextRoundFailed{std::string(kPreparationCancelledText)}));
  // The worker's late answer leaves the settled request as it is.
  d.services.script->result = std::unexpected(std::string(preparation::kCancelledText));
  poll_match_preparation(*d.desktop, d.hotseat, d.services, &d.harness.context());
  EXPECT_FALSE(d.hotseat.preparation.has_value());
  EXPECT_EQ(d.desktop->page_fields().status_line, kPreparationCancelledText);
  EXPECT_EQ(d.record().phase, results_controls::ResultsControlPhase(
                                  phases::NextRoundFailed{std::string(kPreparationCancelledText)}));
}

TEST(SeriesRoundEnd, EscapeFirstRestoresAnEditedSeedAndThenLeavesTheResults) {
  RoundEndDesktop d;
  (void)d.harness.frame();
  d.desktop->enter_round_seed_text("99");
  d.harness.key(ui::Key::Escape);
  (void)d.harness.frame();
  // The first Escape is spent on the seed text: 99 gives way to the session's resolved seed and
  // the page stays. With nothing left to restore, the second one leaves the results.
  EXPECT_EQ(d.desktop->match_fields().last_seed_text, std::to_string(d.session.resolved_seed));
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results);
  d.harness.key(ui::Key::Escape);
  (void)d.harness.frame();
  EXPECT_NE(d.desktop->page(), shell::ShellPage::Results);
}

TEST(SeriesRoundEnd, EscapeWhileTheNextRoundIsPreparedDoesNothing) {
  RoundEndDesktop d;
  (void)d.harness.frame();
  results_controls::ResultsControlState pending = d.record();
  // The pending phase is stored by hand and no worker is started, so no poll can settle it and the
  // test sees only how the page treats Escape.
  pending.phase = phases::NextRoundPending{};
  results_controls::store_results_control(d.harness.context(), pending);
  d.harness.key(ui::Key::Escape);
  (void)d.harness.frame();
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results);
  EXPECT_TRUE(std::holds_alternative<phases::NextRoundPending>(d.record().phase));
  EXPECT_TRUE(d.harness.find_node(Role::Button, "Back to setup")->disabled);
}

TEST(SeriesRoundEnd, ASecondOutcomeForTheSameOwnerResetsAFinishedRequest) {
  RoundEndDesktop d;
  (void)d.harness.frame();
  results_controls::ResultsControlState finished = d.record();
  finished.phase = phases::Completed{};
  finished.focus_target = results_controls::kFocusNone;
  results_controls::store_results_control(d.harness.context(), finished);
  // Session id and stamp are unchanged, so the key alone cannot reveal the new outcome; the raised
  // flag is what returns the completed request to idle and gives the start button the focus again.
  shell::testing::arrange_match_fields(*d.desktop).results_ready = true;
  (void)d.harness.frame();
  EXPECT_TRUE(std::holds_alternative<phases::Idle>(d.record().phase));
  (void)d.harness.frame();
  EXPECT_EQ(d.focus(), d.button("Start next round"));
}

TEST(SeriesRoundEnd, BackToSetupLeavesTheResultsOnceAndARequestOfAnotherRoundDoesNothing) {
  RoundEndDesktop d;
  (void)d.harness.frame();
  // The request names stamp 501 while the round on show has 500, so it is dropped and the page
  // stays on the results.
  continue_network_series(*d.desktop, d.hotseat, d.services, d.harness.context(),
                          {results_controls::kLeaveResults, 0, {d.session.id.value, kOutcomeStamp + 1}});
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results);
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Back to setup"));
  EXPECT_NE(d.desktop->page(), shell::ShellPage::Results);
  EXPECT_TRUE(std::holds_alternative<phases::Completed>(d.record().phase));
}

// Leaving the results of a finished network round goes back to that game's lobby instead of leaving
// the page here; without one the page is left as for a local round.
TEST(SeriesRoundEnd, LeavingTheResultsOfANetworkRoundGoesBackToItsLobby) {
  RoundEndDesktop d;
  (void)d.harness.frame();
  d.services.network_round = true;
  continue_network_series(*d.desktop, d.hotseat, d.services, d.harness.context(),
                          {results_controls::kLeaveResults, 0, d.owner()});
  EXPECT_EQ(d.services.network_rounds_continued, 1);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results);
  d.services.network_round = false;
  continue_network_series(*d.desktop, d.hotseat, d.services, d.harness.context(),
                          {results_controls::kLeaveResults, 0, d.owner()});
  // The count staying at 1 shows that the second request took the local way out and did not go
  // through the network round again.
  EXPECT_EQ(d.services.network_rounds_continued, 1);
  EXPECT_NE(d.desktop->page(), shell::ShellPage::Results);
}

TEST(SeriesRoundEnd, RoundDetailsOpenTheSeriesPanelInTheAreaTheReportKeeps) {
  RoundEndDesktop d;
  d.report();
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_FALSE(d.shown("Completed rounds: 1"));
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Round details"));
  (void)d.harness.frame();
  EXPECT_TRUE(d.shown("Series: first to 3 wins"));
  EXPECT_TRUE(d.shown("Team 1 \u00B7 Series wins: 1"));
  EXPECT_TRUE(d.shown("Completed rounds: 1"));
  // The 80 is the health observation recorded for the first team by finish_installed_round.
  EXPECT_TRUE(d.shown("Team 1 \u00B7 Remaining health: 80"));
  // A record of another round is ignored.
  std::optional<match_results::ReportViewState> record =
      match_results::stored_report_view(d.harness.context());
  ASSERT_TRUE(record && record->round_details && record->details_area);
  // Raising the second element of the stored round key turns 500 into 501. The panel disappears
  // although its details flag is still set in the record.
  record->round[1] += 1;
  match_results::store_report_view(d.harness.context(), *record);
  (void)d.harness.frame();
  EXPECT_FALSE(d.shown("Completed rounds: 1"));
}

TEST(SeriesRoundEnd, AControlCueOfTheRoundPlaysOnceAndACueOfAnotherRoundIsDropped) {
  RoundEndDesktop d;
  const ui::WidgetId cue_id = ui::widget_id_from_key(kControlCueKey);
  // Puts a cue into widget memory as a control would. The memory guard ends with the lambda, so it
  // is no longer held when the next frame runs.
  const auto put_cue = [&](const results_controls::RoundKey& owner, std::uint8_t sound) {
    const ui::WidgetMemoryGuard guard(d.harness.context());
    guard.memory().put(cue_id, ControlCue{owner, sound});
  };
  put_cue(d.owner(), 16);
  (void)d.harness.frame();
  (void)d.harness.frame();
  // Two frames have run and the sound was played once, so the first frame removed the cue as it
  // played it.
  EXPECT_EQ(d.services.sounds, std::vector<std::uint8_t>{16});
  put_cue({d.owner()[0], d.owner()[1] + 1}, 17);
  (void)d.harness.frame();
  EXPECT_EQ(d.services.sounds, std::vector<std::uint8_t>{16});
  const ui::WidgetMemoryGuard guard(d.harness.context());
  // The other round's cue was taken out as well as left unplayed, so it cannot sound on a later
  // frame.
  EXPECT_FALSE(guard.memory().take_value<ControlCue>(cue_id).has_value());
}

TEST(SeriesRoundEnd, TheStatusPageHandsAFinishedRoundToTheFlowThroughItsPages) {
  RoundEndDesktop d;
  RoundEndMatchPages pages(d.hotseat, d.services);
  // Replaces the fixture's page function, so the flow is now reached through the status page and
  // the `pages` object instead of a direct call to series_round_end.
  d.harness.set_page([&](ui::Ui& ui) {
    match_hosting::StatusPageArgs args;
    args.results_present = true;
    args.hud = d.args.hud;
    args.outcome_text = d.args.outcome_text;
    args.content_key = "hotseat-results-content";
    hotseat_status_page(*d.desktop, ui, args, pages);
  });
  (void)d.harness.frame();
  EXPECT_TRUE(d.on_between_rounds_page());
}

}  // namespace
}  // namespace zk::hotseat
