/*
 * Plays matches through start_match, finish_match and continue_round and checks what a finish
 * retains or refuses. A Series object holds a state with two teams and a running match; finish
 * ends that match and next_round starts another, so the two calls alternate. The data of a finish
 * must agree with itself and with earlier rounds: outcome with health or eligibility, rows with
 * the roster, statistics with the report, rule and target with the series. Accepted lists are
 * stored in the session's order, whatever order they arrive in.
 */
#include <gtest/gtest.h>

#include "zk/app/app_state.h"

namespace zk::app {
namespace {

// Red comes first in the session and Blue second, so tallies[0] belongs to Red and stored lists
// are expected with Red in front.
constexpr TeamId kRed{1};
constexpr TeamId kBlue{2};

// A series of two teams with its first match running.
struct Series {
  // Checks with EXPECT, as ASSERT macros cannot be used in a constructor. The draft requests no
  // seed, so the match starts with 9; next_round repeats this seed and the token, which keeps the
  // series profile unchanged.
  Series() {
    SetupDraft draft;
    draft.teams = {{.origin_ref = std::nullopt, .team_id = kRed},
                   {.origin_ref = std::nullopt, .team_id = kBlue}};
    state = *new_app_state(draft);
    EXPECT_TRUE(home_action(state, false));
    EXPECT_TRUE(start_match(state, {.token = 5, .seed = 9, .start_flag = 0}));
  }
  // Reads through state.session, so a session must be present when this is called.
  [[nodiscard]] SessionId current() const { return state.session->id; }
  // Finishes the running match with the health values, under `rule`.
  std::expected<void, AppError> finish(std::uint64_t outcome, TeamId winner,
                                       std::vector<HealthObservation> health,
                                       SeriesRule rule = SeriesRule::FirstToTwo, std::uint8_t target = 0) {
    health_ = std::move(health);
    // Eligibility, inventory and statistics are left out, so the outcome is judged on health
    // alone. Tests that need those lists call finish_match themselves. The tick count of 100 is
    // the same for each finish made here.
    RoundObservations observations{.health = health_, .rule = rule, .target = target};
    return finish_match(state, current(), 100, outcome, winner, observations, std::nullopt);
  }
  // The next round, keeping the seed.
  void next_round() {
    // Needs a finished match on the Results screen. A failing ASSERT leaves just this helper, and
    // the calling test carries on.
    ASSERT_TRUE(continue_round(state, std::nullopt, {.token = 5, .seed = 9, .start_flag = 0}));
  }

  AppState state;
  std::vector<HealthObservation> health_;
};

// Listed in another order than the session's teams.
std::vector<HealthObservation> red_wins() {
  return {{kBlue, 0}, {kRed, 30}};
}

// Blue is the one team with health left. Paired with Red as the winner, this list gives the
// contradiction that the first test needs.
std::vector<HealthObservation> blue_wins() {
  return {{kBlue, 12}, {kRed, 0}};
}

TEST(FinishMatch, RetainsTheRoundAndShowsResults) {
  Series s;
  const SessionId id = s.current();
  // Health that contradicts the winner is refused and changes nothing.
  const AppState before = s.state;
  // Red is named as winner while its health is 0. The refusal leaves the match running, so the
  // same session can be finished correctly a few lines below.
  EXPECT_EQ(s.finish(kOutcomeWinner, kRed, blue_wins()).error().series.kind,
            RoundSeriesError::Kind::SeriesOutcomeMismatch);
  EXPECT_EQ(s.state, before);
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins()));
  EXPECT_EQ(s.state.screen, AppScreen::results(id));
  EXPECT_EQ(s.state.focus, AppField::Results);
  EXPECT_EQ(s.state.last_match_ticks, 100u);
  ASSERT_EQ(s.state.series->rounds.size(), 1u);
  const RetainedRound& round = s.state.series->rounds[0];
  EXPECT_EQ(round.session_id, id);
  // Kept in the session's team order, whatever order the match gave.
  EXPECT_EQ(round.health, (std::vector<HealthObservation>{{kRed, 30}, {kBlue, 0}}));
  EXPECT_EQ(s.state.series->tallies[0].wins, 1);
  // A new series starts out as NotSettled; the first accepted finish gives it its rule.
  EXPECT_EQ(s.state.series->rule, SeriesRule::FirstToTwo);
  // Finishing the same session again meets the Results screen.
  EXPECT_EQ(s.finish(kOutcomeWinner, kRed, red_wins()).error().operation, "finish match");
}

// The wins go 1:0, 1:1 and 2:1. The tie in the middle must let the series go on, and Red's second
// win must end it.
TEST(FinishMatch, FirstToTwoIsDecidedAtTwoWins) {
  Series s;
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins()));
  s.next_round();
  ASSERT_TRUE(s.finish(kOutcomeWinner, kBlue, blue_wins()));
  EXPECT_FALSE(series_winner(*s.state.series)) << "[1, 1] is not decided";
  s.next_round();
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins()));
  EXPECT_EQ(series_winner(*s.state.series), kRed);
  // Calls continue_round directly, since next_round asserts success. Token and seed match the
  // profile, which leaves the decided series as the reason to refuse, and the error names its
  // winner.
  const auto refused = continue_round(s.state, std::nullopt, {.token = 5, .seed = 9, .start_flag = 0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().series,
            (RoundSeriesError{.kind = RoundSeriesError::Kind::SeriesComplete, .session = {}, .team = kRed}));
}

// The rule and target of the first finish bind the later ones. The third finish first claims a
// target of 2 and is refused, then succeeds with 3, so the refusal left the match open and Red
// gets its deciding win.
TEST(FinishMatch, FirstToTargetKeepsItsTarget) {
  Series s;
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTarget, 3));
  s.next_round();
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTarget, 3));
  EXPECT_FALSE(series_winner(*s.state.series)) << "2 wins of 3";
  s.next_round();
  EXPECT_EQ(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTarget, 2).error().series.kind,
            RoundSeriesError::Kind::SeriesProfileChanged);
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTarget, 3));
  EXPECT_EQ(series_winner(*s.state.series), kRed);
}

TEST(FinishMatch, OutcomesMustAgreeWithHealthAndEligibility) {
  // With 30 and 4 both teams still have health, so naming a winner contradicts the list.
  Series winner_alive;
  const auto both_alive = winner_alive.finish(kOutcomeWinner, kRed, {{kRed, 30}, {kBlue, 4}});
  ASSERT_FALSE(both_alive);
  EXPECT_EQ(app_error_to_string(AppError(both_alive.error())),
            "The completed outcome and health do not match the supported settled series profile.");

  Series eligible;
  // The same health as above is accepted here, because the eligibility list sets Blue to 0 and
  // leaves Red as the only team that counts.
  const std::vector<HealthObservation> health{{kRed, 30}, {kBlue, 4}};
  const std::vector<EligibilityEntry> zero_for_blue{{kRed, 30}, {kBlue, 0}};
  RoundObservations observations{
      .health = health, .eligibility = zero_for_blue, .rule = SeriesRule::FirstToTwo};
  EXPECT_TRUE(
      finish_match(eligible.state, eligible.current(), 1, kOutcomeWinner, kRed, observations, std::nullopt));

  Series wrong;
  const std::vector<HealthObservation> red_thirty{{kRed, 30}, {kBlue, 0}};
  // An eligibility entry is either the team's health or 0. Red has 30, so 12 fits neither, even
  // though Red would still come out as the winner.
  const std::vector<EligibilityEntry> twelve{{kRed, 12}, {kBlue, 0}};
  observations = {.health = red_thirty, .eligibility = twelve, .rule = SeriesRule::FirstToTwo};
  EXPECT_EQ(finish_match(wrong.state, wrong.current(), 1, kOutcomeWinner, kRed, observations, std::nullopt)
                .error()
                .series.kind,
            RoundSeriesError::Kind::SeriesOutcomeMismatch);

  // The health list itself is valid. The error is UnknownWinner and not a mismatch of outcome and
  // health, so a team without a place in the series is reported as such.
  Series unknown;
  EXPECT_EQ(
      unknown.finish(kOutcomeWinner, TeamId{9}, red_wins()).error().series,
      (RoundSeriesError{.kind = RoundSeriesError::Kind::UnknownWinner, .session = {}, .team = TeamId{9}}));
  // Blue has no health entry. The outcome is a draw without a winner, which leaves the incomplete
  // list as the reason for the refusal.
  Series missing_team;
  EXPECT_EQ(missing_team.finish(kOutcomeDraw, {}, {{kRed, 0}}).error().series.kind,
            RoundSeriesError::Kind::HealthRosterMismatch);
}

// Columns keep their defaults; the statistics test fills in the ones it needs. name_bytes exists
// for the two names on either side of the length limit.
RoundReportRow report_row(TeamId team, std::uint8_t member, std::size_t name_bytes = 4) {
  RoundReportRow row;
  row.name = std::string(name_bytes, 'n');
  row.team_id = team;
  row.member = member;
  return row;
}

// A row needs a member from 1 to 8, a team of this session and a name of at most 1024 bytes, and a
// team can have no more than eight rows.
TEST(FinishMatch, ReportRowsNeedAKnownTumbet) {
  struct Case {
    const char* what;
    std::vector<RoundReportRow> rows;
  };
  // Member 9 does not exist, so the ninth row has to repeat a member. Two teams have room for 16
  // rows in total, which means that nine are refused because of the single team and not the sum.
  std::vector<RoundReportRow> nine;
  for (std::uint8_t m = 1; m <= 8; ++m) nine.push_back(report_row(kRed, m));
  nine.push_back(report_row(kRed, 1));
  const Case cases[] = {
      {"member 0", {report_row(kRed, 0)}},
      {"member 9", {report_row(kRed, 9)}},
      {"name of 1,025 bytes", {report_row(kRed, 1, 1025)}},
      {"a team of another setup", {report_row(TeamId{7}, 1)}},
      {"nine rows for one team", nine},
  };
  for (const Case& c : cases) {
    Series s;
    const RoundReport report{.rows = c.rows, .time_known = 0, .time_seconds = 0};
    EXPECT_EQ(
        finish_match(s.state, s.current(), 1, kOutcomeDraw, {}, std::nullopt, report).error().series.kind,
        RoundSeriesError::Kind::StatisticsRosterMismatch)
        << c.what;
  }
  // Nine rows of distinct members exceed the eight tumbets of a one-team session.
  {
    SetupDraft lone;
    lone.teams = {{.origin_ref = std::nullopt, .team_id = kRed}};
    AppState state = *new_app_state(lone);
    ASSERT_TRUE(home_action(state, false));
    ASSERT_TRUE(start_match(state, {.token = 5, .seed = 9, .start_flag = 0}));
    std::vector<RoundReportRow> rows;
    for (std::uint8_t m = 1; m <= 8; ++m) rows.push_back(report_row(kRed, m));
    const RoundReport eight{.rows = rows, .time_known = 0, .time_seconds = 0};
    // The eight rows are accepted on a copy, so the original still has its match running for the
    // attempt with nine.
    AppState accepted = state;
    EXPECT_TRUE(finish_match(accepted, accepted.session->id, 1, kOutcomeDraw, {}, std::nullopt, eight));
    // Members end at 8, so this row repeats the last one. One team of eight gives room for eight
    // rows, and this is the ninth.
    rows.push_back(report_row(kRed, 8));
    const RoundReport nine_rows{.rows = rows, .time_known = 0, .time_seconds = 0};
    const AppState before = state;
    EXPECT_EQ(finish_match(state, state.session->id, 1, kOutcomeDraw, {}, std::nullopt, nine_rows)
                  .error()
                  .series.kind,
              RoundSeriesError::Kind::StatisticsRosterMismatch);
    EXPECT_EQ(state, before);
  }
  Series s;
  // Given as Blue 2, Red 3, Red 1 and stored as Red 1, Red 3, Blue 2: by team order first, then by
  // member. The name of 1024 bytes is the longest one accepted.
  const RoundReport sorted{.rows = {report_row(kBlue, 2), report_row(kRed, 3), report_row(kRed, 1, 1024)},
                           .time_known = 1,
                           .time_seconds = 60};
  ASSERT_TRUE(finish_match(s.state, s.current(), 1, kOutcomeDraw, {}, std::nullopt, sorted));
  const auto& rows = s.state.series->rounds[0].report->rows;
  EXPECT_EQ(rows[0].member, 1);
  EXPECT_EQ(rows[1].member, 3);
  EXPECT_EQ(rows[2].team_id, kBlue);
}

TEST(FinishMatch, StatisticsMustRepeatTheReport) {
  RoundReportRow row = report_row(kRed, 1);
  // Columns 3 to 7 get the value 2, the same value the statistics row repeats five times. The two
  // sources describe one match and have to agree.
  for (const std::size_t column : {3, 4, 5, 6, 7}) row.columns[column] = {.known = 1, .value = 2};
  const RoundReport report{.rows = {row}, .time_known = 0, .time_seconds = 0};
  const std::vector<HealthObservation> health{{kRed, 0}, {kBlue, 0}};
  std::vector<TumbetStatisticsRow> statistics{{kRed, 2, 2, 2, 2, 2, 1}};
  Series agreeing;
  RoundObservations observations{.health = health, .statistics = statistics};
  EXPECT_TRUE(finish_match(agreeing.state, agreeing.current(), 1, kOutcomeDraw, {}, observations, report));

  // The statistics now say 3 where the report's column 5 still says 2. This single difference is
  // enough to refuse the finish.
  statistics[0].damage_dealt = 3;  // column 5
  Series differing;
  observations.statistics = statistics;
  EXPECT_EQ(finish_match(differing.state, differing.current(), 1, kOutcomeDraw, {}, observations, report)
                .error()
                .series.kind,
            RoundSeriesError::Kind::StatisticsRosterMismatch);
}

// Each round is a draw under NotSettled, so no win can end the series before the history is full.
TEST(FinishMatch, TheHistoryHoldsOneHundredAndTwentyEightRounds) {
  Series s;
  for (std::size_t round = 1; round <= kMaxRetainedRounds; ++round) {
    ASSERT_TRUE(s.finish(kOutcomeDraw, {}, {{kRed, 0}, {kBlue, 0}}, SeriesRule::NotSettled)) << round;
    // After the last finish there is no room for another round, and the assertion inside
    // next_round would fail. The refusal is checked separately after the loop.
    if (round < kMaxRetainedRounds) s.next_round();
  }
  EXPECT_EQ(s.state.series->rounds.size(), kMaxRetainedRounds);
  EXPECT_EQ(
      continue_round(s.state, std::nullopt, {.token = 5, .seed = 9, .start_flag = 0}).error().series.kind,
      RoundSeriesError::Kind::HistoryFull);
  // A 129th finish: the series is put back on a running round whose id it has not retained.
  s.state.session->id = SessionId{s.state.next_session_id};
  // The session, the series and the screen must all name the same id. Otherwise the finish could
  // be refused for a reason other than the full history.
  s.state.series->current_session = s.state.session->id;
  s.state.screen = AppScreen::match(s.state.session->id);
  EXPECT_EQ(s.finish(kOutcomeDraw, {}, {{kRed, 0}, {kBlue, 0}}, SeriesRule::NotSettled).error().series.kind,
            RoundSeriesError::Kind::HistoryFull);
}

// An accepted finish moves the screen to Results, and finish_match needs a running match. This
// keeps a round from being retained twice or its winner credited twice, as the whole-state
// comparison shows.
TEST(FinishMatch, ASecondFinishMeetsTheResultsScreen) {
  Series s;
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins()));
  const AppState before = s.state;
  const auto again = s.finish(kOutcomeWinner, kRed, red_wins());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, AppError::Kind::InvalidTransition);
  EXPECT_EQ(again.error().operation, "finish match");
  EXPECT_EQ(s.state, before);
}

TEST(FinishMatch, AZeroEligibilityLeavesATeamUncounted) {
  // A team with health 30 that is not eligible: the draw is judged on eligibility, where nobody is left.
  Series zero;
  const std::vector<HealthObservation> health{{kRed, 30}, {kBlue, 0}};
  // By health alone Red would be left standing. With both entries at 0 nobody is, so the draw is
  // accepted, the list is kept with the round and no win is credited.
  const std::vector<EligibilityEntry> nobody{{kRed, 0}, {kBlue, 0}};
  RoundObservations observations{.health = health, .eligibility = nobody, .rule = SeriesRule::FirstToTwo};
  ASSERT_TRUE(finish_match(zero.state, zero.current(), 1, kOutcomeDraw, {}, observations, std::nullopt));
  EXPECT_EQ(zero.state.series->rounds[0].eligibility, nobody);
  EXPECT_EQ(zero.state.series->tallies[0].wins, 0);

  Series twelve;
  // Again 12 is neither Red's health of 30 nor 0. A draw is held to the same rule as a win, and
  // the refusal changes nothing.
  const std::vector<EligibilityEntry> wrong{{kRed, 12}, {kBlue, 0}};
  observations.eligibility = wrong;
  const AppState before = twelve.state;
  EXPECT_EQ(finish_match(twelve.state, twelve.current(), 1, kOutcomeDraw, {}, observations, std::nullopt)
                .error()
                .series.kind,
            RoundSeriesError::Kind::SeriesOutcomeMismatch);
  EXPECT_EQ(twelve.state, before);
}

// After a first finish with a target of 2, a target of 3 is refused and so is another rule. Both
// attempts leave the state alone, so the third call can still finish the match and bring Red to 2
// of 2 wins.
TEST(FinishMatch, ALaterRoundMustRepeatTheTarget) {
  Series s;
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTarget, 2));
  s.next_round();
  const AppState before = s.state;
  EXPECT_EQ(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTarget, 3).error().series.kind,
            RoundSeriesError::Kind::SeriesProfileChanged);
  EXPECT_EQ(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTwo).error().series.kind,
            RoundSeriesError::Kind::SeriesProfileChanged);
  EXPECT_EQ(s.state, before);
  ASSERT_TRUE(s.finish(kOutcomeWinner, kRed, red_wins(), SeriesRule::FirstToTarget, 2));
  EXPECT_EQ(series_outcome(*s.state.series),
            (SeriesOutcome{
                .kind = SeriesOutcome::Kind::FirstToTarget, .decided = true, .winner = kRed, .target = 2}));
}

TEST(FinishMatch, TheInventoryIsKeptInTeamOrder) {
  InventoryEntry red{.team_id = kRed, .stock = {}};
  // Different fill values, 2 and 5, let the final comparison notice a stock that ended up with the
  // wrong team.
  red.stock.fill(2);
  InventoryEntry blue{.team_id = kBlue, .stock = {}};
  blue.stock.fill(5);
  const std::vector<HealthObservation> health{{kRed, 0}, {kBlue, 0}};
  struct Case {
    const char* what;
    std::vector<InventoryEntry> inventory;
  };
  // The inventory must hold one entry for each team of the session. The last two cases have the
  // right count of two, so they fail because of the teams they name.
  const Case refused[] = {
      {"three entries for two teams", {red, blue, red}},
      {"one team twice", {red, red}},
      {"a team of another setup", {red, InventoryEntry{.team_id = TeamId{7}, .stock = {}}}},
  };
  for (const Case& c : refused) {
    Series s;
    const AppState before = s.state;
    RoundObservations observations{.health = health, .inventory = c.inventory};
    EXPECT_EQ(finish_match(s.state, s.current(), 1, kOutcomeDraw, {}, observations, std::nullopt)
                  .error()
                  .series.kind,
              RoundSeriesError::Kind::InventoryRosterMismatch)
        << c.what;
    EXPECT_EQ(s.state, before) << c.what;
  }
  Series s;
  // Blue first is a valid inventory in another order. It is accepted and stored with Red first.
  const std::vector<InventoryEntry> reversed{blue, red};
  RoundObservations observations{.health = health, .inventory = reversed};
  ASSERT_TRUE(finish_match(s.state, s.current(), 1, kOutcomeDraw, {}, observations, std::nullopt));
  EXPECT_EQ(s.state.series->rounds[0].inventory, (std::vector<InventoryEntry>{red, blue}));
}

// With settled_profile set, even a plausible win for Red, 30 against 0, is refused. The same
// observations pass as a draw although Red still has health, and the round is marked as settled.
TEST(FinishMatch, ASettledProfileMustEndInADraw) {
  Series s;
  const std::vector<HealthObservation> health{{kRed, 30}, {kBlue, 0}};
  RoundObservations observations{.health = health, .rule = SeriesRule::OneWin, .settled_profile = 1};
  EXPECT_EQ(finish_match(s.state, s.current(), 1, kOutcomeWinner, kRed, observations, std::nullopt)
                .error()
                .series.kind,
            RoundSeriesError::Kind::SeriesOutcomeMismatch);
  ASSERT_TRUE(finish_match(s.state, s.current(), 1, kOutcomeDraw, {}, observations, std::nullopt));
  EXPECT_TRUE(s.state.series->rounds[0].settled);
  // The rule is OneWin, so a credited win would have decided the series at once.
  EXPECT_EQ(s.state.series->tallies[0].wins, 0) << "a settled round credits nobody";
}

}  // namespace
}  // namespace zk::app
