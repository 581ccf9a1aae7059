// The settlement of a finished mission round into a won or not-completed outcome, the in-order
// streak that tells a run through all 45 missions, and the mission fields of the desktop that the
// settlement, the save and the result dialog share.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "zk/mission_progress/mission_progress.h"

namespace zk::mission_progress {

inline constexpr std::string_view kOtherAttemptText =
    "The terminal result belongs to a different mission attempt.";
inline constexpr std::string_view kAnotherResultText = "The mission attempt already retained another result.";
inline constexpr std::string_view kMissingObservationText =
    "The mission result lacks its actual selected-team/health observation.";
inline constexpr std::string_view kReportOnlyText = "Report-only results cannot grant mission progress.";
inline constexpr std::string_view kGenerationExhaustedText =
    "Mission progress generation is exhausted; previous progress retained.";
inline constexpr std::string_view kResultUnavailableText = "The accepted mission result is unavailable.";

// The running mission attempt; created when a mission match starts.
struct MissionRun {
  bool result_retained = false;
  std::uint64_t retained_result_id = 0;
  MissionIdentity mission_identity{};
  std::uint64_t human_team_id = 0;
  std::uint64_t session_id = 0;
  OriginalMissionNumber mission;
  friend bool operator==(const MissionRun&, const MissionRun&) = default;
};

// What the settlement reads of the latest round of the round series.
struct MissionRound {
  enum class Outcome : std::uint8_t { Winner, NoWinner, ReportOnly };
  std::uint64_t session_id = 0;
  std::span<const std::uint64_t> team_ids;
  bool selected_team_observed = false;
  bool health_observed = false;
  Outcome outcome = Outcome::NoWinner;
  std::uint64_t winner_team_id = 0;  // with Outcome::Winner
  std::uint64_t result_id = 0;
};

struct MissionWon {
  MissionProgress previous;
  MissionProgress next;
  friend bool operator==(const MissionWon&, const MissionWon&) = default;
};
struct MissionNotCompleted {
  OriginalMissionNumber mission;
  std::uint64_t result_id = 0;
  friend bool operator==(const MissionNotCompleted&, const MissionNotCompleted&) = default;
};

struct MissionOutcome {
  std::variant<MissionWon, MissionNotCompleted> result;
  // The summary bytes; only a Won outcome gives them a meaning.
  bool has_next = false;
  std::uint8_t next_mission = 0;
  std::uint8_t played_mission = 0;
  [[nodiscard]] const MissionWon* won() const noexcept { return std::get_if<MissionWon>(&result); }
  friend bool operator==(const MissionOutcome&, const MissionOutcome&) = default;
};

// Nothing new (the round was settled before), a refusal, or the outcome; an outcome marks the run
// retained with the round's result id.
[[nodiscard]] std::expected<std::optional<MissionOutcome>, std::string> settle_mission_result(
    MissionRun& run, const MissionRound& round, const MissionProgress& current);

// Where the progress file lives: the user's content folder and the file's byte limit.
struct MissionProgressFile {
  std::string directory;
  std::uint64_t byte_limit = kMissionProgressBytes;
  friend bool operator==(const MissionProgressFile&, const MissionProgressFile&) = default;
};

// The mission fields of the desktop that settlement, save and result dialog share.
struct MissionState {
  MissionProgress mission_progress;
  std::optional<MissionRun> mission_run;
  std::optional<MissionOutcome> pending_mission_outcome;  // always Won
  std::optional<MissionOutcome> last_mission_outcome;
  bool mission_result_fresh = false;
  std::optional<bool> final_mission_result;
  std::optional<bool> all_missions_won;
  std::uint8_t mission_streak = 0;
  std::optional<MissionProgressFile> mission_progress_file;
  // The progress save occupies the background job slot.
  bool save_in_flight = false;
  std::string mission_status;
};

// The settlement of the latest round (none when the series has no round) into the state: the
// pending outcome, the streak, the result dialog's flags. True when the caller must now start the
// save (`save_won_mission_progress`).
[[nodiscard]] bool poll_mission_result(MissionState& state, const MissionRound* latest);

}  // namespace zk::mission_progress
