// Settling a mission round and keeping the in-order streak.
#include "zk/mission_progress/mission_settlement.h"

#include <algorithm>
#include <limits>

namespace zk::mission_progress {

// Decides what a finished round means for the running attempt and carries the decision into the
// shared desktop state. Settling checks session, earlier retention, observations and report-only
// rounds in that order, and touches the run only once an outcome exists. Polling settles against
// the progress held in the state, which it leaves unchanged; a win is only parked as the pending
// outcome, together with the record it was computed from. The streak advances solely on wins that
// arrive in mission order.
std::expected<std::optional<MissionOutcome>, std::string> settle_mission_result(
    MissionRun& run, const MissionRound& round, const MissionProgress& current) {
  if (round.session_id != run.session_id) return std::unexpected(std::string(kOtherAttemptText));
  if (run.result_retained) {
    if (run.retained_result_id == round.result_id) return std::optional<MissionOutcome>{};
    return std::unexpected(std::string(kAnotherResultText));
  }
  const bool human_in_round =
      std::find(round.team_ids.begin(), round.team_ids.end(), run.human_team_id) != round.team_ids.end();
  if (!human_in_round || !round.selected_team_observed || !round.health_observed) {
    return std::unexpected(std::string(kMissingObservationText));
  }
  if (round.outcome == MissionRound::Outcome::ReportOnly)
    return std::unexpected(std::string(kReportOnlyText));

  const std::uint8_t n = run.mission.value();
  MissionOutcome outcome;
  outcome.played_mission = n;
  if (round.outcome == MissionRound::Outcome::Winner && round.winner_team_id == run.human_team_id) {
    OriginalMissionNumber next;  // mission 1 follows mission 45
    // Mission 45 skips this step and keeps the default next mission 1, because 46 would be
    // refused.
    if (n < kMissionCount) next = bounded_next_mission(original_mission_number(n + 1u));
    // One more step would wrap the generation to 0, which the decoder refuses beside a receipt.
    if (current.generation == std::numeric_limits<std::uint64_t>::max()) {
      return std::unexpected(std::string(kGenerationExhaustedText));
    }
    MissionProgress won;
    won.receipt = MissionReceipt{run.mission_identity, round.session_id, round.result_id, run.mission};
    won.completed = current.completed | run.mission.bit();
    won.generation = current.generation + 1;
    won.next = next;
    outcome.result = MissionWon{current, won};
    outcome.has_next = n < kMissionCount;
    outcome.next_mission = next.value();
  } else {
    outcome.result = MissionNotCompleted{run.mission, round.result_id};
  }
  // Refusals return before this point and leave the run open, so a later call can still settle it.
  run.result_retained = true;
  run.retained_result_id = round.result_id;
  return std::optional<MissionOutcome>{std::move(outcome)};
}

bool poll_mission_result(MissionState& state, const MissionRound* latest) {
  if (!state.mission_run) return false;
  if (latest == nullptr) {
    state.mission_status = std::string(kResultUnavailableText);
    return false;
  }
  auto settled = settle_mission_result(*state.mission_run, *latest, state.mission_progress);
  if (!settled) {
    state.mission_status = std::move(settled).error();
    return false;
  }
  // The same result id was settled by an earlier poll; returning here keeps the streak from being
  // counted twice.
  if (!settled->has_value()) return false;
  MissionOutcome& outcome = **settled;
  if (outcome.won() != nullptr) {
    state.pending_mission_outcome = outcome;
    const std::uint8_t n = outcome.played_mission;
    const unsigned s = std::min<unsigned>(state.mission_streak + 1u, 255u);
    // With a streak of 4, winning mission 5 gives s = 5 and a streak of 5; winning mission 7
    // instead drops it to 0.
    state.mission_streak = n == s ? n : 0;
    if (!outcome.has_next) {
      // The comparison must precede the reset in the next line.
      state.all_missions_won = state.mission_streak == kMissionCount;
      state.mission_streak = 0;
      state.final_mission_result = true;
    } else {
      state.final_mission_result = false;
    }
  } else {
    state.final_mission_result = false;
  }
  state.mission_result_fresh = true;
  // Moved last, since outcome refers into settled and is read above; the pending copy was taken
  // earlier.
  state.last_mission_outcome = std::move(outcome);
  return true;
}

}  // namespace zk::mission_progress
