// The two starter teams, "Player 1" with the tumbets "P1 Tumbet 1" to "P1 Tumbet 8" and "Player 2"
// with "P2 Tumbet 1" to "P2 Tumbet 8", human, speech bank "Default", made in an empty library through
// the ordinary team operations so that they obey every team field rule. Every part of the program
// that needs ready teams takes them from here: the first load of a user without a saved library,
// the "Create starter teams" command, the quick-start presets and the setup's empty roster.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::terrain {
struct FrontendRandom;
}

namespace zk::team_starters {

inline constexpr std::size_t kStarterTeams = 2;
inline constexpr std::int32_t kStarterComputerDifficulty = 50;
inline constexpr std::string_view kStarterTeamsReady =
    "Player 1 and Player 2 are ready to play. Choose a team to rename it.";
inline constexpr std::string_view kStarterTeamsAdded =
    "Player 1 and Player 2 are ready. Save the library to keep them.";
inline constexpr std::string_view kRandomNamesRefused =
    "Finish the current operation and select a team before choosing random names.";
inline constexpr std::string_view kRandomNamesChosen =
    "Random names chosen. Keep or save the team edits to accept them.";

using MatchSlots = std::array<std::optional<team_library::LibraryTeamId>, team_library::kSelectionSlots>;

// The team pages' fields that the starter teams set: the library with its histories, the six match
// slots, the selected team with its open field draft, the remembered computer difficulty and the
// status line.
struct StarterTeamsTarget {
  team_library::TeamLibraryDocument& library_state;
  MatchSlots& match_slots;
  std::optional<team_library::LibraryTeamId>& selected_team;
  std::optional<team_library::TeamFields>& field_draft;
  std::int32_t& last_computer_difficulty;
  std::string& team_status;
};

// The starter library: the two teams under the identities 1 and 2, `next_team_id` 3, the other
// counters those of a new library. Cannot fail.
[[nodiscard]] team_library::TeamLibrary build_starter_teams();
// The two starter records in order, 824 bytes.
[[nodiscard]] std::vector<std::uint8_t> starter_team_records();

// Installs the starter library as both the saved and the working library when both are empty and
// agree on their counters (nothing was made and deleted since the last save); true when installed.
bool install_starter_teams_if_empty(StarterTeamsTarget target);

// Adds the two starter teams to the working library as one change (the open field draft is kept
// first) under new identities, and points match slots 1 and 2 at them; or the refusal's sentence,
// with nothing changed but the draft kept.
[[nodiscard]] std::expected<void, std::string> use_starter_teams_in_setup(StarterTeamsTarget target);

// Draws random names from the imported list into the draft: the team name and the eight tumbet names,
// or with `member` the one tumbet name (0 to 7). A refusal (no list) leaves the draft and the stream.
[[nodiscard]] std::expected<void, std::string> draw_random_team_names(
    const std::optional<std::vector<std::string>>& names, terrain::FrontendRandom& random,
    team_library::TeamFields& draft, std::optional<std::size_t> member);

// What the random-names command needs of the desktop: whether the data job slot is idle, the page
// showing, the imported name list and the desktop's cosmetic random stream.
struct RandomNamesDesk {
  bool data_job_idle = false;
  std::uint8_t shell_page = 0;
  std::uint8_t sub_page = 0;
  const std::optional<std::vector<std::string>>& names;
  terrain::FrontendRandom& random;
};

// The team form's random names: refused while a data operation runs, off the team pages or with no
// team selected; the names stay in the draft until the team edits are kept or saved.
[[nodiscard]] std::expected<void, std::string> choose_random_team_names(const RandomNamesDesk& desk,
                                                                        StarterTeamsTarget target,
                                                                        team_library::TeamFields& draft,
                                                                        std::optional<std::size_t> member);

}  // namespace zk::team_starters
