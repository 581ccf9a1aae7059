// Settling mission rounds: the won and not-completed outcomes, the refusals in their order, the
// in-order streak through all 45 missions and the result dialog's flags.
#include "zk/mission_progress/mission_settlement.h"

#include <array>
#include <limits>

#include <gtest/gtest.h>

#include "mission_test_support.h"

namespace zk::mission_progress {
namespace {

// The two ids only have to differ. run_of names kHuman as the human team, so a round won by kHuman
// settles as a win and one won by kComputer as not completed.
constexpr std::uint64_t kHuman = 11;
constexpr std::uint64_t kComputer = 12;
constexpr std::array<std::uint64_t, 2> kTeams{kHuman, kComputer};

// The mission number fills every identity byte, so runs of different missions also differ in
// identity, while two runs of one mission differ by session alone. n must be 1 to 45, since
// mission() dereferences its result unchecked.
MissionRun run_of(std::uint64_t n, std::uint64_t session = 100) {
  MissionRun run;
  run.mission_identity.fill(static_cast<std::uint8_t>(n));
  run.human_team_id = kHuman;
  run.session_id = session;
  run.mission = mission(n);
  return run;
}

// Every observation is present and the default session matches the one in run_of, so a test
// reaches a given refusal by spoiling a single field.
MissionRound round_won_by(std::uint64_t winner, std::uint64_t result = 5, std::uint64_t session = 100) {
  MissionRound round;
  round.session_id = session;
  round.team_ids = kTeams;
  round.selected_team_observed = true;
  round.health_observed = true;
  round.outcome = MissionRound::Outcome::Winner;
  round.winner_team_id = winner;
  round.result_id = result;
  return round;
}

TEST(MissionSettlement, FirstWinOfMissionOneUnlocksMissionTwo) {
  MissionRun run = run_of(1);
  const auto outcome = settle_mission_result(run, round_won_by(kHuman), MissionProgress{});
  // There are two layers to check before the outcome is read: the outer one is empty on a refusal,
  // the inner one when the round was already settled.
  ASSERT_TRUE(outcome.has_value() && outcome->has_value());
  const MissionWon* won = (*outcome)->won();
  ASSERT_NE(won, nullptr);
  EXPECT_EQ(won->previous, MissionProgress{});
  EXPECT_EQ(won->next.completed, 1u);
  EXPECT_EQ(won->next.generation, 1u);
  EXPECT_EQ(won->next.next, mission(2));
  ASSERT_TRUE(won->next.receipt.has_value());
  // The receipt names the exact round that earned the win: identity, session 100, result 5 and
  // mission 1.
  EXPECT_EQ(*won->next.receipt, (MissionReceipt{run.mission_identity, 100, 5, mission(1)}));
  EXPECT_TRUE((*outcome)->has_next);
  EXPECT_EQ((*outcome)->next_mission, 2);
  EXPECT_EQ((*outcome)->played_mission, 1);
  EXPECT_TRUE(run.result_retained);
  EXPECT_EQ(run.retained_result_id, 5u);
}

TEST(MissionSettlement, WinningMissionFortyFiveWrapsToMissionOne) {
  MissionRun run = run_of(45);
  const auto outcome = settle_mission_result(run, round_won_by(kHuman), MissionProgress{});
  const MissionWon* won = (*outcome)->won();
  // Mission n owns bit n - 1, so mission 45 sets bit 44. The shifted 1 has to be 64 bits wide, as
  // a 32-bit int has no such bit.
  EXPECT_EQ(won->next.completed, std::uint64_t{1} << 44);
  EXPECT_EQ(won->next.next, mission(1));
  EXPECT_FALSE((*outcome)->has_next);
}

TEST(MissionSettlement, AnotherWinnerOrNoWinnerIsNotCompleted) {
  for (const bool draw : {false, true}) {
    MissionRun run = run_of(7);
    MissionRound round = round_won_by(kComputer, 8);
    // winner_team_id still holds kComputer in the draw; only the outcome kind changes, and both
    // rounds must give the same result.
    if (draw) round.outcome = MissionRound::Outcome::NoWinner;
    const auto outcome = settle_mission_result(run, round, MissionProgress{});
    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    EXPECT_EQ((*outcome)->result, (decltype(MissionOutcome::result){MissionNotCompleted{mission(7), 8}}));
    // A lost or drawn round uses up the run just as a win does.
    EXPECT_TRUE(run.result_retained);
  }
}

TEST(MissionSettlement, TheSameRoundIsSettledOnce) {
  MissionRun run = run_of(3);
  ASSERT_TRUE(settle_mission_result(run, round_won_by(kHuman, 5), MissionProgress{})->has_value());
  // The progress passed in is still the default one, so the repeat can only be recognised by the
  // result id kept in the run. The same id 5 gives an empty outcome without an error, while id 6
  // in the same session is an error.
  const auto again = settle_mission_result(run, round_won_by(kHuman, 5), MissionProgress{});
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->has_value());
  EXPECT_EQ(settle_mission_result(run, round_won_by(kHuman, 6), MissionProgress{}).error(),
            kAnotherResultText);
}

TEST(MissionSettlement, RefusalsInTheirOrderLeaveTheRunUnretained) {
  struct Case {
    const char* name;
    MissionRound round;
    MissionProgress current;
    std::string_view text;
  };
  MissionRound other_session = round_won_by(kHuman, 5, 101);
  // This round is wrong twice, by session and by outcome. Expecting the other-attempt text proves
  // that the session is checked first.
  other_session.outcome = MissionRound::Outcome::ReportOnly;
  MissionRound no_human = round_won_by(kHuman);
  static constexpr std::array<std::uint64_t, 1> kComputerOnly{kComputer};
  // The winner is still kHuman, but the team list no longer contains it.
  no_human.team_ids = kComputerOnly;
  MissionRound no_health = round_won_by(kHuman);
  no_health.health_observed = false;
  MissionRound no_selection = round_won_by(kHuman);
  no_selection.selected_team_observed = false;
  MissionRound report_only = round_won_by(kHuman);
  report_only.outcome = MissionRound::Outcome::ReportOnly;
  MissionProgress exhausted;
  // A win raises the generation by one; from the largest value it would wrap to 0, so the win is
  // refused.
  exhausted.generation = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"other session", other_session, {}, kOtherAttemptText},
      {"human team missing", no_human, {}, kMissingObservationText},
      {"health missing", no_health, {}, kMissingObservationText},
      {"selection missing", no_selection, {}, kMissingObservationText},
      {"report only", report_only, {}, kReportOnlyText},
      {"generation exhausted", round_won_by(kHuman), exhausted, kGenerationExhaustedText},
  };
  for (const Case& c : cases) {
    // A fresh run for each case keeps a retained flag from leaking into the next one.
    MissionRun run = run_of(2);
    EXPECT_EQ(settle_mission_result(run, c.round, c.current).error(), c.text) << c.name;
    EXPECT_FALSE(run.result_retained) << c.name;
  }
}

// Plays mission n in a fresh attempt and applies the settlement, as a saved win would.
void play(MissionState& state, std::uint64_t n, bool win, std::uint64_t& session) {
  // A new session for each attempt keeps a replay of the same mission from being taken for the
  // round already settled. The result id follows from it: session 3 gives result 30.
  ++session;
  state.mission_run = run_of(n, session);
  const MissionRound round = round_won_by(win ? kHuman : kComputer, session * 10, session);
  // A failed ASSERT returns from play only; the calling test goes on.
  ASSERT_TRUE(poll_mission_result(state, &round));
  // won() is null after a loss, so progress then stays as it was.
  if (const MissionWon* won = state.last_mission_outcome->won()) {
    state.mission_progress = won->next;
    state.pending_mission_outcome.reset();
  }
}

TEST(MissionStreak, AllFortyFiveInOrderWinsTheRun) {
  MissionState state;
  std::uint64_t session = 0;
  for (std::uint64_t n = 1; n <= kMissionCount; ++n) {
    play(state, n, true, session);
    if (n < kMissionCount) {
      EXPECT_EQ(state.final_mission_result, false) << n;
      EXPECT_EQ(state.mission_streak, n);
      EXPECT_FALSE(state.all_missions_won.has_value());
    }
    // The loss of mission 21 falls between the wins of 20 and 21, so the next pass must still find
    // a streak of 21.
    if (n == 20) play(state, 21, false, session);  // a loss in between keeps the run
  }
  EXPECT_EQ(state.final_mission_result, true);
  EXPECT_EQ(state.all_missions_won, true);
  EXPECT_EQ(state.mission_streak, 0);
  // Bits 0 to 44 are all set. The generation below is 45 and not 46, as the loss did not raise it.
  EXPECT_EQ(state.mission_progress.completed, (std::uint64_t{1} << 45) - 1);
  EXPECT_EQ(state.mission_progress.next, mission(1));
  EXPECT_EQ(state.mission_progress.generation, 45u);
}

TEST(MissionStreak, AGapOrAnOutOfOrderWinBreaksTheRun) {
  // The gaps lie at the start, in the middle and just before the end. Mission 45 is not skipped,
  // because its win is what brings the verdict.
  for (const std::uint64_t skipped : {std::uint64_t{1}, std::uint64_t{17}, std::uint64_t{44}}) {
    MissionState state;
    std::uint64_t session = 0;
    for (std::uint64_t n = 1; n <= kMissionCount; ++n)
      if (n != skipped) play(state, n, true, session);
    EXPECT_EQ(state.all_missions_won, false) << skipped;
    EXPECT_EQ(state.final_mission_result, true);
  }
  MissionState state;
  std::uint64_t session = 0;
  for (std::uint64_t n = 1; n <= kMissionCount; ++n) play(state, n, true, session);
  // The second pass plays 1, 2, 4, 4, 5 and so on. Every completed bit is already set by the first
  // pass, so the verdict must come from the order of the wins and not from the bits.
  for (std::uint64_t n = 1; n <= kMissionCount; ++n) play(state, n == 3 ? 4 : n, true, session);
  EXPECT_EQ(state.all_missions_won, false);
}

TEST(MissionPoll, ALostMissionOpensTheOrdinaryDialogAndSavesNothing) {
  MissionState state;
  state.mission_run = run_of(4);
  const MissionRound lost = round_won_by(kComputer);
  // The poll returns true because a round was settled, even though a loss leaves nothing pending
  // to save.
  EXPECT_TRUE(poll_mission_result(state, &lost));
  EXPECT_EQ(state.final_mission_result, false);
  EXPECT_TRUE(state.mission_result_fresh);
  EXPECT_FALSE(state.pending_mission_outcome.has_value());
  EXPECT_EQ(state.mission_progress, MissionProgress{});
  // The same round again: nothing new, nothing to save.
  state.mission_result_fresh = false;
  // The flag was cleared by hand above, so a repeat that opened the dialog again would show.
  EXPECT_FALSE(poll_mission_result(state, &lost));
  EXPECT_FALSE(state.mission_result_fresh);
}

TEST(MissionPoll, AMissingRoundOrARefusalGoesToTheStatusLine) {
  MissionState state;
  state.mission_run = run_of(4);
  EXPECT_FALSE(poll_mission_result(state, nullptr));
  EXPECT_EQ(state.mission_status, kResultUnavailableText);
  const MissionRound other = round_won_by(kHuman, 5, 999);
  EXPECT_FALSE(poll_mission_result(state, &other));
  EXPECT_EQ(state.mission_status, kOtherAttemptText);
  // Neither poll settled anything, so there is no result for a dialog to show.
  EXPECT_FALSE(state.final_mission_result.has_value());
}

}  // namespace
}  // namespace zk::mission_progress
