// The team editor's side of the Setup: opening one of the setup's teams (or a new team) in the team
// editor, which first makes every record of the setup's pool a team of the working library and
// loads the saved library when it has not been loaded yet; and the match selections, the library's
// view of the setup's six selection slots, with the operations that translate between library
// identities and pool indexes in both directions.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/team_ai_games/quick_game.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/ui/status_line.h"

namespace zk::formats {
class TeamPool;
}

namespace zk::team_library {
struct TeamLibrary;
}

namespace zk::team_editor_storage {
struct TeamEditorState;
struct TeamPagesDesk;
}  // namespace zk::team_editor_storage

namespace zk::team_editor {

using team_ai_games::SelectionSlots;
using team_starters::MatchSlots;

inline constexpr std::uint8_t kSetupPage = 2;
inline constexpr std::string_view kFinishLoadingFirst = "Finish loading before editing a team from Setup.";
inline constexpr std::string_view kTeamLeftThePool = "This team is no longer in the setup pool.";
inline constexpr std::string_view kTeamNotReconciled = "Team details could not be reconciled.";
inline constexpr std::string_view kSelectedTeamDeleted =
    "A selected team was deleted. Choose its replacement.";
inline constexpr std::string_view kTeamsSelectedFromLibrary = "Teams selected from your library.";
inline constexpr std::string_view kLibraryTeamsSelected =
    "Library teams selected. Save the library separately to keep unsaved edits after restarting.";

// What the setup's team operations need of the desktop beside the team pages' state: the team
// pages' storage view (data job slot, user folder, the page showing), the setup's pool and its six
// selection slots, the two hand-overs of the shell, the desktop's status line and the sentence the
// setup's status line shows next.
struct SetupTeamDesk {
  team_editor_storage::TeamPagesDesk& pages;
  // None while the setup has no team pool.
  const formats::TeamPool* setup_pool = nullptr;
  SelectionSlots setup_slots{-1, -1, -1, -1, -1, -1};
  // The setup's tumbet counts of teams 1 and 2 and its starting team, shown read-only beside the
  // match selections.
  std::array<std::uint8_t, 2> setup_tumbets{};
  std::uint8_t starting_team = 0;
  // Opens the team editor from the Setup (shell page 10, sub-page 0); the refusal's text otherwise,
  // with the shell unchanged.
  std::function<std::expected<void, std::string>()> open_team_editor;
  // Gives the open Setup team editor the pool and the six indexes; on success the setup remembers the
  // selection and its "Teams" button takes the focus when the page is next drawn.
  std::function<std::expected<void, std::string>(const formats::TeamPool&, const SelectionSlots&)>
      apply_team_selection_to_setup;
  ui::StatusLine desktop_status;
  std::function<void(std::string)> show_setup_status;
};

// Opens the setup's pool record `pool_index` (none: a new team) in the team editor; a library that
// is still to be loaded is loaded first and the edit waits in `pending_setup_edit`. Any refusal
// leaves the shell, the library and the editor as they were.
[[nodiscard]] std::expected<void, std::string> edit_setup_team(SetupTeamDesk& desk,
                                                               team_editor_storage::TeamEditorState& state,
                                                               std::optional<std::uint32_t> pool_index);

// The Setup's "Teams" way into the team editor: as `edit_setup_team`, but no team is created and
// none of the pool is chosen; the editor opens on the team of the setup's first filled slot, else on
// the library's first team, else on none.
[[nodiscard]] std::expected<void, std::string> open_setup_team_editor(
    SetupTeamDesk& desk, team_editor_storage::TeamEditorState& state);

// The setup memory's turn once the data operation has ended: a waiting edit is carried out when the
// load left the library loaded, else the team status (the decoder's sentence, say) goes to the
// desktop status line and the edit is dropped. True when an edit was taken.
bool complete_pending_setup_edit(SetupTeamDesk& desk, team_editor_storage::TeamEditorState& state);

// The six match slots as indexes of a pool of every current library team in library order.
[[nodiscard]] std::expected<SelectionSlots, std::string> resolve_match_selections(
    const team_library::TeamLibrary& current, const MatchSlots& slots);

// Rebuilds the match slots from the setup's pool and indexes while the Setup team editor shows: a
// slot takes the one library team whose record equals its pool record, and stays empty when none or
// several do.
void reconcile_match_selections(const SetupTeamDesk& desk, team_editor_storage::TeamEditorState& state);

// "Use selected teams in setup": the open draft is kept, the slots resolved and handed to the Setup.
// Every refusal is the team status with the slots and the setup unchanged.
void use_selected_teams_in_setup(SetupTeamDesk& desk, team_editor_storage::TeamEditorState& state);

// The setup's team pool brought up to date after the team library changed, so that the setup
// offers what the library holds now. A pool record is a library team when it equals a team of
// `library` (each taken once), or else one of `before`, the library the pool last followed (an
// edited or a deleted team); other records (the game data's, say) stay as they are. Records keep
// their places, an edited team takes its new record, a deleted team leaves the pool (and the
// selection, where the teams after it move up with their tumbet counts), and the library's teams
// the pool lacks are added at the end in library order. None when the pool would stay as it is.
struct FollowedSetupPool {
  std::vector<std::uint8_t> records;
  SelectionSlots slots{-1, -1, -1, -1, -1, -1};
  std::array<std::uint8_t, 6> tumbet_counts{};
};
[[nodiscard]] std::optional<FollowedSetupPool> follow_team_library(
    base::Bytes pool, const SelectionSlots& slots, const std::array<std::uint8_t, 6>& tumbet_counts,
    const team_library::TeamLibrary& library, const team_library::TeamLibrary& before);

// The section's runtime lines: "Runtime team {}: {} (selection slot {})" for each filled slot.
[[nodiscard]] std::vector<std::string> runtime_team_lines(const team_library::TeamLibrary& current,
                                                          const MatchSlots& slots);

}  // namespace zk::team_editor
