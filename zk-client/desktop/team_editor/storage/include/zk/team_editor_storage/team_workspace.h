// What leaving the team pages does to their state: the working library goes back to the saved one
// and the open selection and windows close. The shell's leave protocol calls these when the user
// leaves the team editor; the team model owns what they change.
#pragma once

namespace zk::team_editor_storage {

struct TeamEditorState;

// The working library becomes the saved one again with empty histories; the match slots go and the
// remembered computer difficulty is the starting one.
void reset_team_workspace(TeamEditorState& state);

// The selection, its draft, the delete question, the saved-library question and the options window
// close, and no widget waits for the focus to come back.
void close_team_editor(TeamEditorState& state);

}  // namespace zk::team_editor_storage
