// The difficulty tracks, the unlock rule and the texts of the mission choices.
#include "zk/missions/mission_choices.h"

#include <bit>
#include <limits>

#include <fmt/format.h>

namespace zk::missions {
namespace {

// Turns a mission number into its track, range, availability and display texts, and applies the
// player's picks. All of it rests on one numbering: tracks are equal consecutive blocks of
// missions counted from 1, and mission n is bit n-1 of the completed mask. The two functions that
// change a selection check first and write last, so a refused pick leaves the selected mission as
// it was.
constexpr std::uint8_t kPerTrack = mission_progress::kMissionsPerTrack;

[[nodiscard]] std::uint8_t track_index(DifficultyTrack track) noexcept {
  return static_cast<std::uint8_t>(track);
}

}  // namespace

// Subtracting 1 first keeps a block's last mission in its own track: with 15 per track, 15 gives
// 14/15 = 0 and 16 gives 15/15 = 1. The cast relies on the enumerators counting from 0 in track
// order.
DifficultyTrack track_of(OriginalMissionNumber mission) noexcept {
  return static_cast<DifficultyTrack>((mission.value() - 1) / kPerTrack);
}

std::string_view track_name(DifficultyTrack track) noexcept {
  switch (track) {
    case DifficultyTrack::Beginner:
      return "Beginner";
    case DifficultyTrack::Medium:
      return "Medium";
    case DifficultyTrack::Expert:
      return "Expert";
  }
  return "Beginner";
}

OriginalMissionNumber first_mission(DifficultyTrack track) noexcept {
  // The dereference has no check because the three tracks yield 1, 16 and 31, all inside the 45
  // missions.
  return *mission_progress::original_mission_number(track_index(track) * kPerTrack + 1u);
}

std::uint8_t last_mission(DifficultyTrack track) noexcept {
  return static_cast<std::uint8_t>(track_index(track) * kPerTrack + kPerTrack);
}

std::string track_closed_text(DifficultyTrack track) {
  return fmt::format("{} \u00b7 missions{}\u2013{}", track_name(track), first_mission(track).value(),
                     last_mission(track));
}

std::string track_row_text(DifficultyTrack track, const MissionProgress& progress) {
  // A run of kPerTrack ones moved up to the track's block. For the second track that is 15 ones
  // shifted by 15, bits 15 to 29, which are missions 16 to 30.
  const std::uint64_t mask = ((std::uint64_t{1} << kPerTrack) - 1) << (track_index(track) * kPerTrack);
  return fmt::format("{} \u00b7 {}/15 completed", track_closed_text(track),
                     std::popcount(progress.completed & mask));
}

std::string track_selected_text(DifficultyTrack track) {
  return fmt::format("{} missions{}\u2013{} selected. Mission files retain their own opponents and rules.",
                     track_name(track), first_mission(track).value(), last_mission(track));
}

std::string completed_count_text(const MissionProgress& progress) {
  return fmt::format("{} of 45 missions completed", std::popcount(progress.completed));
}

// Each track's first mission is open from the start, so the tracks can be played in any order.
// Otherwise a mission opens when it is completed itself, when its predecessor is, or when the
// progress record names it as next. For mission 17 the predecessor is bit 15, mission 16.
bool mission_available(OriginalMissionNumber mission, const MissionProgress& progress) noexcept {
  const std::uint8_t n = mission.value();
  if (n % kPerTrack == 1) return true;
  if (progress.is_completed(mission)) return true;
  if (n >= 2 && (progress.completed & (std::uint64_t{1} << (n - 2))) != 0) return true;
  return progress.next == mission;
}

std::string mission_row_text(OriginalMissionNumber mission, const MissionProgress& progress) {
  std::string_view suffix;
  if (progress.is_completed(mission)) {
    suffix = " \u00b7 completed";
  } else if (!mission_available(mission, progress)) {
    suffix = " \u00b7 locked";
  }
  return fmt::format("Mission {}{}", mission.value(), suffix);
}

// True means the selection really changed; picking the current mission again or a locked one
// returns false and writes nothing.
bool pick_mission(OriginalMissionNumber& selected, OriginalMissionNumber picked,
                  const MissionProgress& progress) noexcept {
  if (picked == selected || !mission_available(picked, progress)) return false;
  selected = picked;
  return true;
}

std::expected<bool, std::string> choose_difficulty_track(DifficultyTrack chosen, const TrackChange& facts,
                                                         OriginalMissionNumber& selected,
                                                         std::uint64_t& request_counter,
                                                         std::string& status) {
  // Tested before the refusals, so choosing the current track is a quiet no-op even while a job
  // runs.
  if (chosen == track_of(selected)) return false;
  if (!facts.missions_open || !facts.library_loaded || !facts.job_idle || !facts.no_mission_job ||
      facts.outcome_pending || !facts.on_play_or_results) {
    status = std::string(kTrackRefusedText);
    return std::unexpected(status);
  }
  // Checked before the increment so that the counter cannot wrap to 0 and repeat earlier request
  // numbers.
  if (request_counter == std::numeric_limits<std::uint64_t>::max()) {
    status = std::string(kRequestsExhaustedText);
    return std::unexpected(status);
  }
  selected = first_mission(chosen);
  ++request_counter;
  status = track_selected_text(chosen);
  return true;
}

std::string mission_start_label(std::optional<std::string_view> original_string,
                                OriginalMissionNumber mission) {
  if (original_string && !original_string->empty()) {
    // The text up to the first '#' is kept and the number replaces the rest: "Go #" with mission 7
    // gives "Go 7". A string without '#' falls through to the built-in label, which does show the
    // number.
    if (const std::size_t hash = original_string->find('#'); hash != std::string_view::npos)
      return fmt::format("{}{}", original_string->substr(0, hash), mission.value());
  }
  return fmt::format("Start mission {}", mission.value());
}

}  // namespace zk::missions
