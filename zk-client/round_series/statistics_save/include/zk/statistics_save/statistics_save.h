// The team statistics of a decided hotseat series, credited into the team pages' working library and
// into the saved "teams-v1.zklib". The file is rewritten only when it does not hold the credit yet,
// through the temporary slots with a gate that reads the file again before the temporary file is
// written and before the replace; a file another program changed meanwhile is kept. Any refusal
// leaves the decided competition, the working library and the file as they were, ready for a retry.
// Also the two checks that the series code runs on a round's per-tumbet health rows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/round_series.h"
#include "zk/series_credit/series_credit.h"
#include "zk/team_library/team_library.h"

namespace zk::profile_content {
struct ProfileContentFile;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::statistics_save {

inline constexpr std::string_view kNotSavedPrefix = "Team statistics were not saved: ";
inline constexpr std::string_view kFinishStorageText =
    "Finish the active storage operation, then retry saving team statistics.";
inline constexpr std::string_view kLibraryAbsentText =
    "The saved team library is absent. Competition statistics were not written.";
inline constexpr std::string_view kChangedDuringSaveText =
    "The team library changed during competition save. Existing file retained.";
inline constexpr std::string_view kSavedWithLibraryText =
    "Competition statistics saved with the team library.";
inline constexpr std::string_view kStatisticsSavedText = "Team competition statistics saved.";

// One tumbet's health at the end of a round, as the runtime observed it.
struct TumbetHealthRow {
  std::uint64_t team = 0;
  std::int32_t health = 0;
  std::uint8_t tumbet = 0;  // 1 to 8 within the team
  friend bool operator==(const TumbetHealthRow&, const TumbetHealthRow&) = default;
};

// What the save works on.
struct StatisticsSave {
  const std::optional<series_credit::SeriesCredit>& series_credit;
  // Cleared by a successful save.
  std::optional<series_credit::DecidedCompetition>& decided_competition;
  std::string& competition_status;
  team_editor_storage::TeamEditorState& team_pages;
  bool data_job_running = false;
  std::optional<std::string> user_folder;
  std::vector<std::string> game_data_roots;
  // Runs just before the gate's last read of the file, before the replace (tests change the file
  // there as another program would).
  std::function<void()> before_replace{};
};

// Saves the decided competition; the outcome is on the competition status (and the team status on
// success). Without a credit or a decided competition nothing happens.
void save_team_statistics(const StatisticsSave& save);

// Nothing when the file holds exactly `expected`; the read's sentence, or the changed-file sentence
// for an absent or different file.
[[nodiscard]] std::optional<std::string> check_team_library_unchanged(
    const profile_content::ProfileContentFile& file, const team_library::TeamLibrary& expected);

// True at the first row whose tumbet number is not 1 to 8, that repeats an earlier row's team and
// tumbet, or that no accepted statistics row has.
[[nodiscard]] bool health_rows_mismatch(std::span<const TumbetHealthRow> rows,
                                        std::span<const app::TumbetStatisticsRow> accepted);
// True when a team has no health row or its rows' healths (each negative one counting as 0) do not
// add up to its observed health.
[[nodiscard]] bool team_health_mismatch(std::span<const app::HealthObservation> teams,
                                        std::span<const TumbetHealthRow> rows);

}  // namespace zk::statistics_save
