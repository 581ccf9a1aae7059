// The match selections section of the team editor run from the Setup: the setup's teams added to
// the library, the six match slots chosen from the library in match order, their runtime team
// numbers, and the hand-over of the chosen teams to the Setup.
#pragma once

#include <string_view>

#include "zk/team_editor/setup_teams.h"

namespace zk::ui {
class Ui;
}

namespace zk::team_editor {

inline constexpr std::string_view kMatchSlotKey = "library-match-slot";
inline constexpr std::string_view kMatchSlotNoTeam = "No team";
inline constexpr std::string_view kAddSetupTeams = "Add current setup teams";
inline constexpr std::string_view kUseSelectedTeams = "Use selected teams in setup";
inline constexpr std::string_view kMatchSelectionsHeading = "Match selections";
inline constexpr std::string_view kMatchSelectionsNote =
    "Choose teams in match slot order. Tumbet counts and starting team remain the choices in Setup.";
inline constexpr std::string_view kRuntimeNumbersNote =
    "Empty selection slots are skipped. Runtime team numbers follow the selected order; they are "
    "separate from saved library IDs and legacy file indices.";

// "Add current setup teams": the setup's pool joins the working library as one undo step and each
// match slot takes the added team at the setup's index for it (empty for an empty index or one
// beyond the added teams). A refusal is the team status with the slots unchanged; without a setup
// pool nothing happens.
void add_current_setup_teams(SetupTeamDesk& desk, team_editor_storage::TeamEditorState& state);

// Draws the section for one frame and carries out what was activated in it; nothing shows unless the
// Setup team editor (shell page 10, sub-page 0) is open. While a data job runs every control is
// shown disabled.
void draw_match_selections(SetupTeamDesk& desk, team_editor_storage::TeamEditorState& state, ui::Ui& ui);

}  // namespace zk::team_editor
