// The competition credit of a hotseat match, captured before it starts: the saved team library must
// be the team pages' working library, and every selected pool team must be one library team, found
// by its record apart from the statistics a series credits. A refusal leaves the match playable
// without a credit and says why on the competition status.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/series_credit/series_credit.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::formats {
class TeamPool;
}

namespace zk::team_editor_competition {

inline constexpr std::string_view kCompetitionStatusPrefix = "Team statistics: ";
inline constexpr std::string_view kDemonstrationText =
    "Automatic demonstration games do not change saved team statistics.";
inline constexpr std::string_view kSaveLibraryFirstText =
    "Save your team library before starting to retain competition statistics.";
inline constexpr std::string_view kNoCheckedPoolText =
    "Competition statistics require a checked selected team pool.";
inline constexpr std::string_view kIdentitiesDisagreeText = "Competition setup identities disagree.";
inline constexpr std::string_view kNoLibraryIdentityText =
    "A selected team has no saved native library identity. Add and save it before starting to retain "
    "statistics.";
inline constexpr std::string_view kSeveralLibraryIdentitiesText =
    "The selected team matches multiple saved library identities; statistics were not assigned by name.";

// What the capture reads: the match's kind, the user storage, the team pages' working library and
// the setup's pool, slots and app team identities (in the setup's order).
struct MatchTeams {
  bool demonstration = false;
  std::optional<std::string> user_folder;
  std::vector<std::string> game_data_roots;
  const team_library::TeamLibrary* working = nullptr;
  const formats::TeamPool* pool = nullptr;
  std::array<std::int32_t, team_library::kSelectionSlots> slots{-1, -1, -1, -1, -1, -1};
  std::vector<app::TeamId> app_teams;
};

// The desktop's credit of the running series.
struct CreditSlots {
  std::optional<series_credit::SeriesCredit>& series_credit;
  std::string& competition_status;
  // The next competition identity a match of this series takes; 0 when a new series starts.
  std::uint64_t& next_series_competition_id;
};

// Captures the match's credit: `series_credit` becomes the new credit and the status is emptied, or
// the credit is none and the status holds the refusal after its prefix. The observations of the
// series' earlier rounds are the caller's and stay as they are.
void load_team_library_for_match(const MatchTeams& match, const CreditSlots& slots);

// What the setup knows before a series starts: the team pages' library (saved and working) and
// the setup's pool and slots.
struct SetupCreditView {
  const team_library::TeamLibraryDocument* library = nullptr;
  const formats::TeamPool* pool = nullptr;
  std::array<std::int32_t, team_library::kSelectionSlots> slots{-1, -1, -1, -1, -1, -1};
};

// The sentence a setup shows before its series starts when the series will credit no team, or not
// every team: the library has unsaved edits, a selected team is no saved library team (a team of
// the game folder's team file, say), or a library team's record takes no credit. Empty when every
// selected team will be credited, and with fewer than two teams selected.
[[nodiscard]] std::string setup_credit_notice(const SetupCreditView& setup);

// Whether the records are equal in every byte apart from the credited statistics words.
[[nodiscard]] bool same_team_apart_from_statistics(std::span<const std::uint8_t> a,
                                                   std::span<const std::uint8_t> b);

}  // namespace zk::team_editor_competition
