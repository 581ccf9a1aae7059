// The two questions of the team library page, asked in modal windows at the end of its frame:
// whether to delete the selected team from the working library, and whether to replace the working
// library with the saved one. The list and the team editor only raise a question (the state's
// `pending_delete` or `open_saved_confirm`); the answer is carried out here, and any answer or
// dismissal closes the window.
#pragma once

#include <string_view>

namespace zk::ui {
class UiContext;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
struct TeamPagesDesk;
}  // namespace zk::team_editor_storage

namespace zk::team_frontend {

inline constexpr std::string_view kDeleteWindowKey = "original-team-delete";
inline constexpr std::string_view kReloadWindowKey = "original-team-reload";
inline constexpr std::string_view kDeleteSelectedTeam = "Delete selected team";
inline constexpr std::string_view kKeepSelectedTeam = "Keep selected team";
inline constexpr std::string_view kOpenSavedTeams = "Open saved teams";
inline constexpr std::string_view kKeepCurrentTeams = "Keep current teams";
inline constexpr std::string_view kOpenSavedQuestion =
    "Open the saved team library? Unsaved working and field edits will be replaced only after a valid "
    "load.";

// Draws the delete window while a delete is pending, then the open-saved window while it is asked
// for (both may show in one frame), and carries out the answer. The confirming buttons are enabled
// only while no data job runs; the keeping buttons, Escape and a press outside the window (after
// the frame in which it opened) always close it.
void draw_team_library_confirmations(team_editor_storage::TeamPagesDesk& desk,
                                     team_editor_storage::TeamEditorState& state,
                                     const ui::UiContext& context);

}  // namespace zk::team_frontend
