// The decoded working team and the dirty rule of an open draft.
#include "zk/team_editor_storage/team_draft.h"

namespace zk::team_editor_storage {

std::optional<team_library::TeamFields> library_team_fields(const team_library::TeamLibrary& working,
                                                            std::optional<team_library::LibraryTeamId> id) {
  const team_library::LibraryTeam* team = id ? team_library::find_library_team(working, *id) : nullptr;
  if (team == nullptr) return std::nullopt;
  return team_library::decode_team_fields(team->record);
}

bool team_draft_differs(const team_library::TeamLibrary& working,
                        std::optional<team_library::LibraryTeamId> id,
                        const std::optional<team_library::TeamFields>& draft) {
  if (!draft) return false;
  const std::optional<team_library::TeamFields> stored = library_team_fields(working, id);
  return stored && *stored != *draft;
}

}  // namespace zk::team_editor_storage
