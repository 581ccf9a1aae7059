// The open draft of a team against its record in the working library: the one place where both team
// editors decode the team they start editing and decide whether its typed fields are still unsaved.
// The classic form's "edits pending" line and the Teams page's guarded leave ask the same question.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"

namespace zk::team_editor_storage {

struct TeamEditorState;

// The record of team `id` of `working` decoded into its editable fields; none without an id, or
// when the library no longer holds that team.
[[nodiscard]] std::optional<team_library::TeamFields> library_team_fields(
    const team_library::TeamLibrary& working, std::optional<team_library::LibraryTeamId> id);

// The draft of team `id` differs from that team's record in `working`: keeping the draft would
// change the team. False without an id or a draft, and when the library no longer holds the team
// (there is nothing left that the draft could change).
[[nodiscard]] bool team_draft_differs(const team_library::TeamLibrary& working,
                                      std::optional<team_library::LibraryTeamId> id,
                                      const std::optional<team_library::TeamFields>& draft);

// Checks on a copy of the working library that the open draft of the selected team may take `bank`
// as its speech bank: the team field rules' sentence when it may not. Both the form's bank chooser
// and a bank brought back from the bank editor go through this rule. The callers word the missing
// selection or draft themselves; without them the sentence asks to choose a team first.
[[nodiscard]] std::expected<void, std::string> check_draft_speech_bank(const TeamEditorState& state,
                                                                       std::string_view bank);

// Gives the open draft of the selected team `bank` as its speech bank: the draft is written into the
// working library by the team field rules and stays open with the new bank. A refusal (as
// `check_draft_speech_bank`) changes nothing.
[[nodiscard]] std::expected<void, std::string> assign_draft_speech_bank(TeamEditorState& state,
                                                                        std::string_view bank);

}  // namespace zk::team_editor_storage
