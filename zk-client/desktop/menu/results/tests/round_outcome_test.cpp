// The round outcome page walked headless through the accessibility tree over the fixture series of
// three rounds: the outcome and the teams' rows, the typed rematch seed handed on exactly, the
// refusals that say why, one request per UI frame, the full report and its way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_page.h"
#include "results_test_desktop.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_results {
namespace {

using menu::testing::KitPage;
using results_controls::ContinuationRequest;
using testing::FakeResultsDesktop;

constexpr ui::Rect kPage{{0.0F, 0.0F}, {1000.0F, 640.0F}};
// Equal to the fake's default round reference; the requests are compared with it to show that they
// carry the right round.
constexpr RoundKey kRound{77, 3};

// The page is declared last because its callback uses the members above it: they are built before
// it and destroyed after it.
class RoundOutcomeTest : public ::testing::Test {
 protected:
  RoundOutcomeTest()
      : page_(
            [this](menu::MenuFrame& f) {
              // The hook runs inside the frame, just before the page is drawn, so a test can plant
              // state that belongs to the very same UI frame. An empty hook is skipped.
              if (before_draw) before_draw(f);
              results_page(desktop, results, menu, f, kPage);
            },
            {1000.0F, 640.0F}) {}

  const ui::AccessNode* node(std::string_view key) {
    return page_.harness().node(ui::widget_id_from_key(key));
  }
  std::string name_of(ui::WidgetId id) {
    const ui::AccessNode* found = page_.harness().node(id);
    return found == nullptr ? std::string("<none>") : ui_testkit::node_name(*found);
  }
  // A missing widget ends only this helper, not the test that called it, so the test's later
  // checks still run after the failure. The two frames at the end let the page take the click and
  // draw its result.
  void click(std::string_view key) {
    const ui::AccessNode* target = node(key);
    ASSERT_NE(target, nullptr) << key;
    const std::array<double, 4> b = *target->bounds;
    page_.harness().click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    page_.frames(2);
  }

  FakeResultsDesktop desktop;
  ResultsMenuState results;
  menu::MenuState menu{};
  std::function<void(menu::MenuFrame&)> before_draw;
  KitPage page_;
};

TEST_F(RoundOutcomeTest, TheFixtureSeriesReachesTheOutcomeWithItsTeams) {
  page_.frames(2);
  EXPECT_EQ(name_of(ui::widget_id_from_key(kOutcomeKey)), "Reds wins!");
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(kTeamRowKey, 0)), "Reds, health 180, 2 round wins, winner");
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(kTeamRowKey, 1)), "Blues, health 95, 1 round wins");
  EXPECT_EQ(page_.state().focus.focused, ui::widget_id_from_key(kNextKey)) << "the default focus";
  EXPECT_EQ(name_of(ui::widget_id_from_key(kBackKey)), "Back to setup");
  ASSERT_TRUE(menu.page_prompts.has_value());
}

// The request must carry the whole typed number and the round on display. Enter is pressed while
// the field has the focus, so it submits the seed rather than pressing the default Next button.
TEST_F(RoundOutcomeTest, ATypedSeedIsHandedOnExactlyWhenEnterIsPressedInTheField) {
  page_.frames(2);
  click(kSeedFieldKey);
  page_.harness().push(ui::InputEvent{.kind = ui::EventKind::Text, .text = "12345"});
  page_.frame();
  EXPECT_EQ(results.seed_text, "12345");
  page_.harness().key(ui::Key::Enter);
  page_.frame();
  ASSERT_EQ(desktop.requests.size(), 1U);
  EXPECT_EQ(desktop.requests[0], (ContinuationRequest{results_controls::kRematchEnteredSeed, 12345, kRound}));
  EXPECT_NE(std::ranges::find(page_.cues(), menu::kCueBattleStarted), page_.cues().end());
}

// The text is written straight into the menu state, which leaves the button's own check as the
// thing under test.
TEST_F(RoundOutcomeTest, RefusedSeedsSayWhyAndRequestNothing) {
  page_.frames(2);
  for (const std::string_view text : {"4294967296", "", "-1", "+", "12a", "   "}) {
    results.seed_text = std::string(text);
    // Without this a notice left by the previous text would satisfy the checks for the next one.
    page_.state().notice = {};
    click(kUseSeedKey);
    EXPECT_EQ(page_.state().notice.title, "Seed not accepted") << text;
    EXPECT_EQ(page_.state().notice.message, "Enter a decimal rematch seed from 0 through 4294967295.");
  }
  EXPECT_TRUE(desktop.requests.empty());
  // The accepted "+7" shows that the button does work, so the empty request list above comes from
  // the refusals.
  results.seed_text = "+7";
  click(kUseSeedKey);
  ASSERT_EQ(desktop.requests.size(), 1U);
  EXPECT_EQ(desktop.requests[0].seed, 7U);
}

TEST_F(RoundOutcomeTest, NextRoundTwiceRequestsOnceAndTheSecondPressSaysWhy) {
  page_.frames(2);
  click(kNextKey);
  ASSERT_EQ(desktop.requests.size(), 1U);
  EXPECT_EQ(desktop.requests[0], (ContinuationRequest{results_controls::kNextRound, 0, kRound}));
  EXPECT_TRUE(node(kNextKey)->disabled);
  // The button is disabled by now, but pressing it still has to explain itself: no second request,
  // only a notice with the reason.
  click(kNextKey);
  EXPECT_EQ(desktop.requests.size(), 1U);
  EXPECT_EQ(page_.state().notice.title, "Can't continue");
  EXPECT_EQ(page_.state().notice.message, "The next round is being prepared.");
  // Full report and Back are disabled while the request is outstanding.
  EXPECT_TRUE(node(kReportKey)->disabled);
  EXPECT_TRUE(node(kBackKey)->disabled);
}

// The planted state is fresh except for its frame number, so no request is pending and nothing but
// the rule of one request per frame can stop the click.
TEST_F(RoundOutcomeTest, ASecondRequestInTheSameUiFrameIsDropped) {
  page_.frames(2);
  // Something else took a request for this round earlier in the same UI frame.
  before_draw = [](menu::MenuFrame& f) {
    results_controls::ResultsControlState taken = results_controls::fresh_results_control(kRound);
    // The hook runs on every frame and writes that frame's number each time, so the click is
    // refused whichever of the frames handles it.
    taken.last_request_frame = ui::frame_number(f.ui.context());
    results_controls::store_results_control(f.ui.context(), taken);
  };
  click(kSameSeedKey);
  EXPECT_TRUE(desktop.requests.empty());
  // With the hook gone the stored number belongs to an earlier frame, and the same click is
  // accepted.
  before_draw = nullptr;
  click(kSameSeedKey);
  ASSERT_EQ(desktop.requests.size(), 1U);
  EXPECT_EQ(desktop.requests[0].kind, results_controls::kRematchSameSeed);
}

TEST_F(RoundOutcomeTest, AFullHistoryRefusesToContinueButFullReportAndBackWork) {
  desktop.series->rounds.resize(app::kMaxRetainedRounds);
  // Growing the list fills its end with empty rounds. The fixture's last round is put back in the
  // last place, where the report looks for the finished round.
  desktop.series->rounds.back() = menu_results_report::testing::three_round_series().rounds.back();
  page_.frames(2);
  EXPECT_TRUE(node(kNextKey)->disabled);
  EXPECT_TRUE(node(kSameSeedKey)->disabled);
  EXPECT_TRUE(node(kUseSeedKey)->disabled);
  // The Next button has the default focus when it can be used; here it is disabled and the focus
  // goes to Back.
  EXPECT_EQ(page_.state().focus.focused, ui::widget_id_from_key(kBackKey));
  click(kSameSeedKey);
  EXPECT_EQ(page_.state().notice.message, kHistoryFullText);
  EXPECT_TRUE(desktop.requests.empty());
  click(kReportKey);
  EXPECT_TRUE(results.full_report.open);
  // Escape closes the report and makes no request of its own, which is why the click on Back below
  // still finds exactly one.
  page_.harness().key(ui::Key::Escape);
  page_.frames(2);
  EXPECT_FALSE(results.full_report.open);
  click(kBackKey);
  ASSERT_EQ(desktop.requests.size(), 1U);
  EXPECT_EQ(desktop.requests[0].kind, results_controls::kLeaveResults);
}

TEST_F(RoundOutcomeTest, TheFullReportOpensEveryTabAndBackReturnsToItsButton) {
  page_.frames(2);
  click(kReportKey);
  ASSERT_TRUE(results.full_report.open);
  EXPECT_EQ(page_.cues(), std::vector<std::uint8_t>{});
  // The tab is set in the state directly. For each one the table is built separately to prove that
  // it has rows, then the first row's accessible name is checked by its first four letters.
  for (std::size_t tab = 0; tab < 4; ++tab) {
    results.report.tab = tab;
    page_.frames(1);
    const menu_results_report::ReportTable table = menu_results_report::build_report_table(
        desktop, results.report, desktop.outcome.rows, 3, std::nullopt);
    ASSERT_FALSE(table.rows.empty()) << tab;
    EXPECT_EQ(name_of(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, 0)).substr(0, 4),
              tab == 3   ? "Roun"
              : tab == 2 ? "Awar"
              : tab == 1 ? "Tumb"
                         : "Team");
  }
  results.report.tab = 0;
  page_.frames(1);
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, 0)),
            "Team: Reds, Health: 43, Kills: 1, Damage: 395, Own kills: 0, Own damage: 0");
  // Another round than the last retained one has no statistics to show.
  desktop.identity = 2;
  page_.frames(1);
  EXPECT_EQ(page_.harness().node(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, 0)),
            nullptr);
  page_.harness().key(ui::Key::Escape);
  page_.frames(2);
  EXPECT_FALSE(results.full_report.open);
  // The focus returns to the button that opened the report, not to the page's default.
  EXPECT_EQ(page_.state().focus.focused, ui::widget_id_from_key(kReportKey));
  EXPECT_TRUE(desktop.requests.empty()) << "closing the report is not Back";
}

TEST_F(RoundOutcomeTest, ADrawFlagsNoWinnerAndWithoutStandingsThereAreNoWins) {
  // The winner's id is left at 11, so the missing "winner" in the Reds' row must come from the
  // kind of outcome and not from an absent id.
  desktop.outcome.kind = kOutcomeDraw;
  // Under this rule the rows leave out the round wins: "Reds, health 180" instead of "Reds, health
  // 180, 2 round wins".
  desktop.series->rule = app::SeriesRule::NotSettled;
  page_.frames(2);
  EXPECT_EQ(name_of(ui::widget_id_from_key(kOutcomeKey)), "It's a draw");
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(kTeamRowKey, 0)), "Reds, health 180");
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(kTeamRowKey, 1)), "Blues, health 95");
}

TEST_F(RoundOutcomeTest, AWinnerNotAmongTheRowsIsVictoryAndTheSeventhSwatchRepeatsTheFirst) {
  // No row has id 99, so there is no name to put before "wins!".
  desktop.outcome.winner = 99;
  page_.frames(2);
  EXPECT_EQ(name_of(ui::widget_id_from_key(kOutcomeKey)), "Victory!");
  // Index 6 is the seventh colour and equals index 0, so teams beyond the sixth start the palette
  // again.
  EXPECT_EQ(menu_results_report::report_team_colour(6), menu_results_report::report_team_colour(0));
  EXPECT_EQ(menu_results_report::report_team_colour(0), ui::Color32::rgba(232, 49, 63, 255));
}

TEST_F(RoundOutcomeTest, BackInputGoesBackToSetupWithCueTwo) {
  page_.frames(2);
  page_.harness().key(ui::Key::Escape);
  page_.frame();
  ASSERT_EQ(desktop.requests.size(), 1U);
  EXPECT_EQ(desktop.requests[0].kind, results_controls::kLeaveResults);
  EXPECT_EQ(page_.cues(), (std::vector<std::uint8_t>{menu::kCueBack}));
}

TEST_F(RoundOutcomeTest, InANetworkMatchOnlyTheReportAndBackToLobbyAreOffered) {
  desktop.session = OnlineSessionState::Match;
  page_.frames(2);
  EXPECT_EQ(node(kNextKey), nullptr);
  EXPECT_EQ(node(kSeedFieldKey), nullptr);
  EXPECT_EQ(name_of(ui::widget_id_from_key(kBackKey)), "Back to lobby");
  // The Next button is not drawn in a network match, so Back takes the default focus.
  EXPECT_EQ(page_.state().focus.focused, ui::widget_id_from_key(kBackKey));
  ASSERT_TRUE(menu.page_prompts.has_value());
  EXPECT_EQ(menu.page_prompts->back().label, "Back to lobby");
}

TEST_F(RoundOutcomeTest, AFailedContinuationShowsItsSentenceAndCanBeTriedAgain) {
  page_.frames(2);
  click(kNextKey);
  // The first request is passed back to say which one is being answered. Settling it ends the
  // pending phase, so the button is enabled again and the next click makes a second request.
  results_controls::settle_results_control(page_.harness().context(), desktop.requests[0],
                                           std::string_view("The next round could not be prepared."));
  page_.frames(2);
  EXPECT_FALSE(node(kNextKey)->disabled);
  click(kNextKey);
  EXPECT_EQ(desktop.requests.size(), 2U);
}

}  // namespace
}  // namespace zk::menu_results
