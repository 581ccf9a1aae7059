// What the missions pages show and decide about the 45 missions: the three difficulty tracks with
// their texts, which missions may be chosen, the rows of the mission-number choice, the start
// control's label and the progress count.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/mission_progress/mission_progress.h"

namespace zk::missions {

using mission_progress::MissionProgress;
using mission_progress::OriginalMissionNumber;

// Missions 1 to 15, 16 to 30 and 31 to 45.
enum class DifficultyTrack : std::uint8_t { Beginner = 0, Medium = 1, Expert = 2 };

inline constexpr std::string_view kTrackRefusedText =
    "Return to the idle mission menu before choosing a difficulty track.";
inline constexpr std::string_view kRequestsExhaustedText =
    "Mission request identity is exhausted; previous selection retained.";

[[nodiscard]] DifficultyTrack track_of(OriginalMissionNumber mission) noexcept;
[[nodiscard]] std::string_view track_name(DifficultyTrack track) noexcept;
[[nodiscard]] OriginalMissionNumber first_mission(DifficultyTrack track) noexcept;
[[nodiscard]] std::uint8_t last_mission(DifficultyTrack track) noexcept;
// "{name} · missions{first}–{last}"
[[nodiscard]] std::string track_closed_text(DifficultyTrack track);
// "{name} · missions{first}–{last} · {completed}/15 completed"
[[nodiscard]] std::string track_row_text(DifficultyTrack track, const MissionProgress& progress);
// "{name} missions{first}–{last} selected. Mission files retain their own opponents and rules."
[[nodiscard]] std::string track_selected_text(DifficultyTrack track);
// "{n} of 45 missions completed"
[[nodiscard]] std::string completed_count_text(const MissionProgress& progress);

// A mission is available when it opens a track, is completed, follows a completed mission or is
// the progress's next mission; every other mission is locked.
[[nodiscard]] bool mission_available(OriginalMissionNumber mission, const MissionProgress& progress) noexcept;
// "Mission {n}", then " · completed", " · locked" or nothing.
[[nodiscard]] std::string mission_row_text(OriginalMissionNumber mission, const MissionProgress& progress);
// A picked row changes the selection only when it is available and differs from it.
[[nodiscard]] bool pick_mission(OriginalMissionNumber& selected, OriginalMissionNumber picked,
                                const MissionProgress& progress) noexcept;

// What a track change may touch, and whether the idle mission menu allows it.
struct TrackChange {
  bool missions_open = false;
  bool library_loaded = false;
  bool job_idle = false;
  bool no_mission_job = false;
  bool outcome_pending = false;
  bool on_play_or_results = false;
};

// Chooses the track: nothing for the current track; else, in the idle mission menu, the track's
// first mission, a new request id and the status line. The refusal's sentence otherwise, and
// nothing changes. True when the selection changed (the caller drops the prepared mission).
[[nodiscard]] std::expected<bool, std::string> choose_difficulty_track(DifficultyTrack chosen,
                                                                       const TrackChange& facts,
                                                                       OriginalMissionNumber& selected,
                                                                       std::uint64_t& request_counter,
                                                                       std::string& status);

// The start control's label: the text of the earlier game's string before its first '#' followed
// by the mission number, or "Start mission {n}" without a usable string.
[[nodiscard]] std::string mission_start_label(std::optional<std::string_view> original_string,
                                              OriginalMissionNumber mission);

}  // namespace zk::missions
