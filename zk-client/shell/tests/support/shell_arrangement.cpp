// The tests' direct arrangement of a desktop's records.
#include "shell_arrangement.h"

#include "zk/shell/audio_preview_record.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/last_battle_setup.h"
#include "zk/shell/preference_records.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"

namespace zk::shell::testing {

// Hands out mutable references to records inside a DesktopState, so that what a test writes is in
// the desktop at once, with no transition, job or save run for it. Nothing is checked or kept in
// step: a test that needs several records to agree must set each of them. A reference is good only
// while the desktop lives and keeps that record.
ShellState& arrange_shell(DesktopState& desktop) {
  return desktop.shell_;
}

frontend_languages::DesktopLanguage& arrange_language(DesktopState& desktop) {
  return desktop.folder_.language;
}

frontend_settings::ComfortDisplayState& arrange_comfort_display(DesktopState& desktop) {
  return desktop.records_->comfort_display;
}

setup_selectors::SetupSchemeFields& arrange_setup_schemes(DesktopState& desktop) {
  // This record is held through a pointer, which is followed without a check, so the desktop must
  // already have it. The reference belongs to the object of this moment; ask again after anything
  // that may replace it.
  return *desktop.documents_.setup_schemes;
}

setup_memory::SetupMemoryFields& arrange_setup_memory(DesktopState& desktop) {
  return *desktop.documents_.setup_memory;
}

scheme_editor::SchemeEditorDocuments& arrange_scheme_documents(DesktopState& desktop) {
  return *desktop.documents_.schemes;
}

MissionReturnState& arrange_mission_return(DesktopState& desktop) {
  return desktop.leave_.missions;
}

MatchPageFields& arrange_match_fields(DesktopState& desktop) {
  return desktop.match_.fields;
}

team_editor_storage::TeamEditorState& arrange_team_editor(DesktopState& desktop) {
  return *desktop.team_editor_;
}

team_editor_storage::TeamListFields& arrange_team_list_fields(DesktopState& desktop) {
  return *desktop.team_list_fields_;
}

LastBattleSetupState& arrange_last_battle_setup(DesktopState& desktop) {
  return desktop.records_->battle_setup;
}

scheme_editor_storage::SchemeEditorState& arrange_scheme_editor(DesktopState& desktop) {
  return *desktop.scheme_editor_;
}

terrain_editor::TerrainEditorState& arrange_terrain_editor(DesktopState& desktop) {
  return *desktop.terrain_editor_;
}

DesktopAudioRecords& arrange_audio_records(DesktopState& desktop) {
  return desktop.audio_->records;
}

}  // namespace zk::shell::testing
