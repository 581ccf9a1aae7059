// The round details panel over a desktop whose round series the tests write: the series heading and
// winner under each rule, the standings, the accumulated and per-round health accounting, the round
// lines, long team names, the statistics notice and its retry, and the supplies section.
#include "zk/hotseat/series_score_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/font_roles/font_roles.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/app_model.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat {
namespace {

using ui::Role;

constexpr std::uint64_t kFirst = 11;
constexpr std::uint64_t kSecond = 22;

app::RetainedRound retained(std::uint64_t outcome, std::uint64_t winner, std::uint32_t seed) {
  app::RetainedRound round;
  round.outcome = outcome;
  round.winner = app::TeamId{winner};
  round.resolved_seed = seed;
  return round;
}

app::RoundSeries series_of(app::SeriesRule rule, std::uint8_t target, std::int32_t first_wins,
                           std::int32_t second_wins) {
  app::RoundSeries series;
  series.rule = rule;
  series.target = target;
  series.tallies = {{app::TeamId{kFirst}, first_wins}, {app::TeamId{kSecond}, second_wins}};
  return series;
}

struct PanelDesktop : test::HotseatDesktop {
  PanelDesktop() {
    hud.team_rows = {{"Red", kFirst, 80}, {"Blue", kSecond, 0}};
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Results;
  }
  void set_series(std::optional<app::RoundSeries> series) {
    app::AppState state = desktop->shell().app->state();
    state.series = std::move(series);
    shell::testing::arrange_shell(*desktop).app =
        shell::AppModelHandle(shell::new_app_model(std::move(state)));
  }
  // A plain label's text is its node's value; a described one carries its own label.
  [[nodiscard]] const ui::AccessNode* node(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == text || (!node.label && node.value == text)) return &node;
    return nullptr;
  }
  [[nodiscard]] bool shown(std::string_view text) const { return node(text) != nullptr; }
  // The plain labels from the top of the panel down.
  [[nodiscard]] std::vector<std::string> labels() const {
    std::vector<std::pair<double, std::string>> placed;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::Label && !node.label && node.value && node.bounds)
        placed.emplace_back((*node.bounds)[1], *node.value);
    std::ranges::stable_sort(placed, {}, &std::pair<double, std::string>::first);
    std::vector<std::string> out;
    for (auto& [top, text] : placed) out.push_back(std::move(text));
    return out;
  }

  runtime::TurnHud hud;
  SeriesScoreArgs args{true, &hud, {}};
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { series_score_panel(*desktop, hotseat, services, ui, args); }, {640.0F, 2000.0F}};
};

TEST(SeriesScorePanel, TheHeadingFollowsTheRuleAndTheTarget) {
  struct Case {
    app::SeriesRule rule;
    std::uint8_t target;
    std::optional<std::string> heading;
  };
  const std::vector<Case> cases{
      {app::SeriesRule::FirstToTarget, 1, "Series: first to 1 win"},
      {app::SeriesRule::FirstToTarget, 3, "Series: first to 3 wins"},
      {app::SeriesRule::FirstToTwo, 0, "Series: first to 2 wins"},
      {app::SeriesRule::OneWin, 0, "Mission: one completed win"},
      {app::SeriesRule::NotSettled, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(series_scoring_heading(series_of(c.rule, c.target, 0, 0)), c.heading)
        << c.heading.value_or("none");
}

TEST(SeriesScorePanel, TheWinnerIsTheFirstTeamToReachTheTarget) {
  EXPECT_EQ(series_score_winner(series_of(app::SeriesRule::FirstToTwo, 0, 1, 2)), app::TeamId{kSecond});
  EXPECT_EQ(series_score_winner(series_of(app::SeriesRule::FirstToTwo, 0, 1, 1)), std::nullopt);
  EXPECT_EQ(series_score_winner(series_of(app::SeriesRule::FirstToTarget, 3, 3, 3)), app::TeamId{kFirst});
  EXPECT_EQ(series_score_winner(series_of(app::SeriesRule::OneWin, 0, 0, 1)), app::TeamId{kSecond});
  EXPECT_EQ(series_score_winner(series_of(app::SeriesRule::NotSettled, 0, 9, 9)), std::nullopt);
}

TEST(SeriesScorePanel, RoundLinesNameTheWinnerADrawOrAnUnavailableOutcome) {
  app::RoundSeries series = series_of(app::SeriesRule::FirstToTwo, 0, 1, 0);
  series.rounds = {retained(app::kOutcomeWinner, kFirst, 7), retained(app::kOutcomeDraw, 0, 8),
                   retained(app::kOutcomeWinner, 42, 9), retained(5, 0, 4294967295U)};
  const std::vector<results_views::ObservedTeamName> names{{kFirst, "Red"}};
  const std::vector<RoundSummaryLine> lines = round_summary_lines(series, names);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0].round, 1U);
  EXPECT_EQ(lines[0].summary, "Winner: Red");
  EXPECT_EQ(lines[1].summary, "Draw");
  EXPECT_EQ(lines[2].summary, "Winner: 42");
  EXPECT_EQ(lines[3].summary, "Round complete \u00B7 outcome unavailable");
  EXPECT_EQ(lines[3].seed, 4294967295U);
}

TEST(SeriesScorePanel, ADecidedSeriesListsItsStandingsWinnerAccountingAndRounds) {
  PanelDesktop d;
  app::RoundSeries series = series_of(app::SeriesRule::FirstToTwo, 0, 2, 0);
  app::RetainedRound first = retained(app::kOutcomeWinner, kFirst, 7);
  first.health = std::vector<app::HealthObservation>{{app::TeamId{kFirst}, 80}, {app::TeamId{kSecond}, 0}};
  first.statistics = std::vector<app::TumbetStatisticsRow>{{app::TeamId{kFirst}, 5, 100, 0, 1, 0, 1}};
  series.rounds = {first, retained(app::kOutcomeWinner, kFirst, 8)};
  d.set_series(series);
  d.services.series.summed =
      std::vector<app::TumbetStatisticsRow>{{app::TeamId{kFirst}, 10, 200, -5, 2, 0, 1}};
  (void)d.harness.frame();

  const std::vector<std::string> expected{
      "Series: first to 2 wins",
      "Red \u00B7 Series wins: 2",
      "Blue \u00B7 Series wins: 0",
      "Series winner: Red",
      "Accumulated observed health accounting",
      "Completed rounds: 2",
      "Round 1: Winner: Red \u00B7 Seed 7",
      "Red \u00B7 Remaining health: 80",
      "Blue \u00B7 Remaining health: 0",
      "Round 2: Winner: Red \u00B7 Seed 8",
  };
  std::vector<std::string> seen;
  for (const std::string& text : d.labels())
    if (std::ranges::find(expected, text) != expected.end()) seen.push_back(text);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(d.node("Series winner: Red")->live, ui::LiveRegion::Polite);
  // The accumulated view and the first round's view keep apart.
  const ui::AccessNode* summed =
      d.node("Accumulated rounds: Red; tumbet 1: Health removed from the same team");
  ASSERT_NE(summed, nullptr);
  EXPECT_EQ(summed->value, "-5");
  const ui::AccessNode* round = d.node("Round 1: Red; tumbet 1: Health removed from other teams");
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->value, "100");
}

TEST(SeriesScorePanel, WithOneWinEachThereIsNoWinnerAndUnsummableRoundsSaySo) {
  PanelDesktop d;
  app::RoundSeries series = series_of(app::SeriesRule::FirstToTwo, 0, 1, 1);
  series.rounds = {retained(app::kOutcomeWinner, kFirst, 1), retained(app::kOutcomeWinner, kSecond, 2)};
  d.set_series(series);
  (void)d.harness.frame();
  EXPECT_TRUE(d.shown("Red \u00B7 Series wins: 1"));
  for (const std::string& text : d.labels()) EXPECT_FALSE(text.starts_with("Series winner")) << text;
  EXPECT_TRUE(d.shown("Accumulated observed health accounting is unavailable for this history."));
}

TEST(SeriesScorePanel, ASeriesWithoutRoundsShowsZeroRoundsAndNoAccountingSentence) {
  PanelDesktop d;
  d.set_series(series_of(app::SeriesRule::FirstToTarget, 3, 0, 0));
  (void)d.harness.frame();
  EXPECT_TRUE(d.shown("Completed rounds: 0"));
  EXPECT_FALSE(d.shown("Accumulated observed health accounting is unavailable for this history."));
  for (const std::string& text : d.labels()) EXPECT_FALSE(text.starts_with("Round ")) << text;
}

TEST(SeriesScorePanel, AModeWithoutScoringKeepsTheAccountingAndTheRoundLines) {
  PanelDesktop d;
  app::RoundSeries series = series_of(app::SeriesRule::NotSettled, 0, 3, 0);
  series.rounds = {retained(app::kOutcomeDraw, 0, 3)};
  d.set_series(series);
  (void)d.harness.frame();
  EXPECT_TRUE(d.shown("Round history is retained. Series scoring is unavailable for this profile."));
  EXPECT_FALSE(d.shown("Red \u00B7 Series wins: 3"));
  EXPECT_TRUE(d.shown("Accumulated observed health accounting is unavailable for this history."));
  EXPECT_TRUE(d.shown("Round 1: Draw \u00B7 Seed 3"));
}

TEST(SeriesScorePanel, LongTeamNamesAreCutTo128CharactersAndUnlistedTeamsNamedByTheirId) {
  PanelDesktop d;
  const std::string long_name(200, 'x');
  d.hud.team_rows = {{long_name, kFirst, 80}};
  app::RoundSeries series = series_of(app::SeriesRule::FirstToTwo, 0, 2, 0);
  app::RetainedRound round = retained(app::kOutcomeWinner, kFirst, 7);
  round.health = std::vector<app::HealthObservation>{{app::TeamId{kFirst}, 80}};
  series.rounds = {round};
  d.set_series(series);
  (void)d.harness.frame();
  const std::string cut(128, 'x');
  EXPECT_TRUE(d.shown(cut + " \u00B7 Series wins: 2"));
  EXPECT_TRUE(d.shown("Series winner: " + cut));
  EXPECT_TRUE(d.shown(cut + " \u00B7 Remaining health: 80"));
  EXPECT_TRUE(d.shown("Team 22 \u00B7 Series wins: 0"));
}

TEST(SeriesScorePanel, NoSeriesShowsTheNoticesTheRetryAndTheSupplies) {
  PanelDesktop d;
  d.set_series(std::nullopt);
  d.hotseat.statistics.notice = "Team statistics were not saved: disk full";
  d.hotseat.statistics.pending = PendingStatistics{{{app::TeamId{kFirst}, 0, 0, 0, 0, 0, 1}}, {}, {}};
  results_views::SupplyFigures figures;
  figures.teams.push_back({"Red", kFirst, std::nullopt, {}});
  d.services.supplies = figures;
  (void)d.harness.frame();
  const ui::AccessNode* notice = d.node("Team statistics were not saved: disk full");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->live, ui::LiveRegion::Polite);
  const ui::AccessNode* retry = d.harness.find_node(Role::Button, "Retry saving team statistics");
  ASSERT_NE(retry, nullptr);
  EXPECT_FALSE(retry->disabled);
  // The results page after a decided series: nothing follows this round.
  EXPECT_NE(d.harness.find_node(Role::Button, "Remaining round supplies"), nullptr);
  EXPECT_FALSE(d.shown("Completed rounds: 0"));
  ASSERT_TRUE(d.harness.click_node(Role::Button, "Retry saving team statistics"));
  EXPECT_EQ(d.services.statistics_saves, 1);
}

TEST(SeriesScorePanel, ASupplyPreviewErrorIsTheWholeSupplySection) {
  PanelDesktop d;
  d.services.supplies =
      results_views::SupplyPreviewError{"The supply preview does not match the selected team slots."};
  (void)d.harness.frame();
  EXPECT_TRUE(d.shown("The supply preview does not match the selected team slots."));
}

TEST(SeriesScorePanel, FallenBackResultsFontsAreNamedInOneStatusLineEachSentenceOnce) {
  PanelDesktop d;
  std::vector<std::string> sentences;
  for (const font_roles::ResolvedFrontendFont& role : font_roles::results_font_roles()) {
    if (role.diagnostic) sentences.push_back(*role.diagnostic);
  }
  (void)d.harness.frame();
  const ui::AccessNode* status = d.node("Results typography status");
  if (sentences.empty()) {
    EXPECT_EQ(status, nullptr);
    return;
  }
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(status->value.has_value());
  const std::string& value = *status->value;
  for (const std::string& sentence : sentences) {
    const std::size_t first = value.find(sentence);
    ASSERT_NE(first, std::string::npos) << sentence;
    EXPECT_EQ(value.find(sentence, first + 1), std::string::npos) << sentence << " is repeated";
  }
}

TEST(SeriesScorePanel, TypographySentencesJoinWithASpaceAndALongNoticeIsCut) {
  const std::vector<std::optional<std::string>> two{std::string("Title font fell back."), std::nullopt,
                                                    std::string("Body font fell back."), std::nullopt};
  EXPECT_EQ(typography_notice_text(two), "Title font fell back. Body font fell back.");
  const std::vector<std::optional<std::string>> none(4);
  EXPECT_FALSE(typography_notice_text(none).has_value());
  // 600 bytes: the first 509 and "..."; a two-byte character across byte 509 is not split.
  const std::vector<std::optional<std::string>> long_one{std::string(300, 'a'), std::string(299, 'b')};
  EXPECT_EQ(typography_notice_text(long_one), std::string(300, 'a') + " " + std::string(208, 'b') + "...");
  std::string accented = std::string(508, 'c') + "\u00E9" + std::string(90, 'd');
  const std::vector<std::optional<std::string>> split{accented};
  EXPECT_EQ(typography_notice_text(split), std::string(508, 'c') + "...");
}

TEST(SeriesScorePanel, TheReplayControlsShowOnlyWhileTheMatchIsNotFinished) {
  PanelDesktop d;
  int replays = 0;
  d.args.action_replays = [&](ui::Ui&) { ++replays; };
  (void)d.harness.frame();
  EXPECT_EQ(replays, 0);
  d.args.match_finished = false;
  (void)d.harness.frame();
  EXPECT_EQ(replays, 1);
}

}  // namespace
}  // namespace zk::hotseat
