// The sentences of the action replay owner, its preparation and its pacing, in one place so that the
// owner, the worker and the tests agree on them, and the one helper they share.
#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>

#include "zk/replay/replay_verification.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::action_replay {

inline constexpr std::string_view kAlreadyOpenText = "Action replay is already open.";
inline constexpr std::string_view kNotOpenText = "Action replay is not open.";
inline constexpr std::string_view kBoundaryGoneText = "The original action boundary is no longer available.";
inline constexpr std::string_view kNotReplayableText =
    "Finish the live shot and release gameplay controls before opening action replay.";
inline constexpr std::string_view kNotLoadableText =
    "Finish the live shot and release gameplay controls before loading a replay.";
inline constexpr std::string_view kRetiredPreparationText =
    "Previous replay preparation is finishing cancellation; retry shortly.";
inline constexpr std::string_view kNoCompletedActionText = "No completed action is recorded yet.";
inline constexpr std::string_view kNoInitialPreparationText =
    "This runtime has no immutable initial replay preparation.";
inline constexpr std::string_view kBoundaryRequestedText =
    "Replay requested for this action's settled boundary.";
inline constexpr std::string_view kNoEligibleActionText =
    "No eligible current action is available under the selected replay rules.";
inline constexpr std::string_view kReturnedText = "Returned to live match.";
inline constexpr std::string_view kFinishedText = "Action replay finished; returned to live match.";
inline constexpr std::string_view kGraphicsLostText =
    "Action replay stopped because graphics became unavailable.";
inline constexpr std::string_view kNothingToSaveText = "No completed action replay is available to save.";
inline constexpr std::string_view kCloseFirstText = "Close the active replay before loading another replay.";
inline constexpr std::string_view kNoFinalSnapshotText = "Replay has no final snapshot.";
inline constexpr std::string_view kNoRecordedTicksText = "Replay has no recorded ticks to play.";
inline constexpr std::string_view kOpenedMessage = "Action replay · live match frozen";
inline constexpr std::string_view kLoadedMessage = "Saved action replay · live match frozen";
inline constexpr std::string_view kAnchorPrefixText = "Replay anchor has no matching accepted prefix.";
// The refusals of outside replays that would otherwise reach a broken invariant or never end.
inline constexpr std::string_view kReplayHostNotAtStartText =
    "The replay runtime does not stand at the match's first tick.";

[[nodiscard]] inline std::string stopped_match_text(std::string_view error) {
  return fmt::format("The match stopped with an error: {}", error);
}

// "Action replay differs at tick {tick} ({reason})." for a verification that diverged, the reason
// naming the first differing byte and the traced field that holds it.
[[nodiscard]] inline std::string replay_differs_text(const replay::ReplayVerification& verification) {
  const std::optional<replay::DivergenceReport>& report = verification.divergence();
  const std::uint64_t offset = report && report->offset ? *report->offset : 0;
  const std::string_view field =
      report && report->path ? std::string_view(*report->path) : "an unnamed field";
  return fmt::format("Action replay differs at tick {} (The replay snapshot differs at byte {} ({}).).",
                     verification.divergence_tick(), offset, field);
}

[[nodiscard]] inline std::string handoff_lost_text(std::string_view error) {
  return fmt::format("Action replay stopped: {}.", error);
}

// Fast and catch-up runs are silent: a replay's pending audio events are dropped as they come.
inline void drop_replay_pending_events(runtime::MatchRuntimeState& state) {
  state.cues.cue_events.clear();
  state.cues.environment.clear();
}

}  // namespace zk::action_replay
