// The modern team editor: the team library's screen with its status line, the starter prompt of an
// empty library, the library commands (new, duplicate, delete, undo, save, reload), the summary of
// unsaved changes, the rankings, the choice of the team to edit with its fields form, statistics and
// imported history, the import of an earlier-game team file and, as the Setup's team editor, the
// match selections. While a data job runs it shows only its heading, the status and a progress line.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/ui/status_line.h"

namespace zk::ui {
class Ui;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
struct TeamPagesDesk;
}  // namespace zk::team_editor_storage
namespace zk::team_editor {
struct SetupTeamDesk;
}
namespace zk::team_library {
struct TeamLibraryDocument;
}

namespace zk::team_form {

inline constexpr std::string_view kTeamEditorHeading = "Team library";
inline constexpr std::string_view kTeamOperationRunning = "Team operation in progress\u2026";
inline constexpr std::string_view kEmptyLibraryPrompt =
    "Create human or computer teams with named tumbets to get started.";
inline constexpr std::string_view kCreateStarterTeamsButton = "Create starter teams";
inline constexpr std::string_view kNewTeamButton = "New team";
inline constexpr std::string_view kDuplicateTeamButton = "Duplicate team";
inline constexpr std::string_view kDeleteTeamButton = "Delete team";
inline constexpr std::string_view kUndoTeamChangeButton = "Undo team change";
inline constexpr std::string_view kSaveTeamLibraryButton = "Save team library";
inline constexpr std::string_view kReloadSavedTeamsButton = "Discard edits and reload saved teams";
inline constexpr std::string_view kTeamDeleted = "Team deleted. Undo restores it until the next save.";
inline constexpr std::string_view kFieldEditsPending =
    "Field edits are pending. Keep team edits or save the library to retain them.";
inline constexpr std::string_view kTeamToEditLabel = "Team to edit";
inline constexpr std::string_view kLibraryTeamKey = "library-team";
inline constexpr std::string_view kChooseATeam = "Choose a team";
inline constexpr std::string_view kLegacyTeamFileLabel =
    "Legacy ST1 filename in the selected game-data folder";
inline constexpr std::string_view kLegacyTeamFileKey = "legacy-team-file";
inline constexpr std::size_t kLegacyTeamFileChars = 4'096;
inline constexpr std::string_view kAddLegacyTeamsButton = "Add legacy teams";
inline constexpr std::string_view kImportingLegacyTeams = "Importing legacy teams\u2026";

// What the screen borrows of the desktop for one frame.
struct TeamEditorDesk {
  team_editor_storage::TeamPagesDesk& pages;
  team_editor_storage::TeamEditorState& state;
  // The shared data status line.
  ui::StatusLine data_status;
  // The legacy team file typed for the import.
  std::string& legacy_team_file;
  bool game_data_open = false;
  team_frontend_files::TeamPageResources resources{};
  // The speech bank section drawn after the fields form; none shows its stand-in.
  std::function<void(ui::Ui&)> speech_bank_section{};
  // Starts reading the named game-data team file as a pool on the data job slot.
  std::function<std::expected<void, std::string>(std::string)> start_legacy_team_import{};
  // The Setup's side of the match selections; none, or another page than the Setup team editor,
  // leaves the section out.
  team_editor::SetupTeamDesk* setup = nullptr;
};

// "{} of 100 teams · {}": the number of current teams and whether the library has unsaved changes.
[[nodiscard]] std::string team_library_summary(const team_library::TeamLibraryDocument& document);

// Whether the open draft differs from the selected team's record in its controller, name, speech
// bank or tumbet names.
[[nodiscard]] bool team_field_edits_pending(const team_editor_storage::TeamEditorState& state);

// Draws the screen for one frame and applies the actions activated in it.
void draw_team_editor(TeamEditorDesk& desk, ui::Ui& ui);

}  // namespace zk::team_form
