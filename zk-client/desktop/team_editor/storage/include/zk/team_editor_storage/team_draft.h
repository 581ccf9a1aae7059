// The open draft of a team against its record in the working library: the one place where both team
// editors decode the team they start editing and decide whether its typed fields are still unsaved.
// The classic form's "edits pending" line and the Teams page's guarded leave ask the same question.
#pragma once

#include <optional>

#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"

namespace zk::team_editor_storage {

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

}  // namespace zk::team_editor_storage
