// The desktop's records for a test or a benchmark to arrange directly: the shell state, the accepted
// language, the display and comfort choices, the local setup's records, the missions' return, the
// match pages' fields, the team pages' records, the last battle setup, the scheme editor's state
// and the terrain editor's block, put in place where the scenario starts without the walk through
// the pages that would lead there. The program has no such way: its pages change them only through
// the desktop's named transitions.
#pragma once

#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::shell::testing {

[[nodiscard]] ShellState& arrange_shell(DesktopState& desktop);
// The accepted front-end language, put in place or dropped without a language job.
[[nodiscard]] frontend_languages::DesktopLanguage& arrange_language(DesktopState& desktop);
// The display and comfort choices in force, put in place without a save.
[[nodiscard]] frontend_settings::ComfortDisplayState& arrange_comfort_display(DesktopState& desktop);
[[nodiscard]] setup_selectors::SetupSchemeFields& arrange_setup_schemes(DesktopState& desktop);
[[nodiscard]] setup_memory::SetupMemoryFields& arrange_setup_memory(DesktopState& desktop);
[[nodiscard]] scheme_editor::SchemeEditorDocuments& arrange_scheme_documents(DesktopState& desktop);
// The missions page's return state, set without opening the page or starting a mission.
[[nodiscard]] MissionReturnState& arrange_mission_return(DesktopState& desktop);
// The match and results pages' fields, put in place where a scenario needs them without the match
// that would have left them so.
[[nodiscard]] MatchPageFields& arrange_match_fields(DesktopState& desktop);
// The team pages' state with the working team library, and the team list page's fields, put in
// place without the library job, the page visit or the team operation that would have left them so.
[[nodiscard]] team_editor_storage::TeamEditorState& arrange_team_editor(DesktopState& desktop);
[[nodiscard]] team_editor_storage::TeamListFields& arrange_team_list_fields(DesktopState& desktop);
// The last battle setup with its storage, working copy and status line, put in place without the
// record read at start or a save.
[[nodiscard]] LastBattleSetupState& arrange_last_battle_setup(DesktopState& desktop);
// The scheme editor's state (its saved schemes, typed name, windows and questions, pending storage),
// set without the pages or storage jobs that would have left it so.
[[nodiscard]] scheme_editor_storage::SchemeEditorState& arrange_scheme_editor(DesktopState& desktop);
// The terrain editor's block (its document, drafts, family, job and library), set without the pages,
// jobs or walks that would have left it so.
[[nodiscard]] terrain_editor::TerrainEditorState& arrange_terrain_editor(DesktopState& desktop);

// The audio records (levels, music files, CD order, frontend random state, audio preview), set
// without the settings pages, the record reads at start or the draws that would have left them so.
[[nodiscard]] DesktopAudioRecords& arrange_audio_records(DesktopState& desktop);

}  // namespace zk::shell::testing
