// The decoded working team and the dirty rule of an open draft.
#include "zk/team_editor_storage/team_draft.h"

#include <utility>

#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"

namespace zk::team_editor_storage {
namespace {

// The open draft of the selected team with `bank` as its speech bank.
std::expected<team_library::TeamFields, std::string> draft_with_bank(const TeamEditorState& state,
                                                                     std::string_view bank) {
  // Both must be present; the callers dereference selected_team after a success without testing it
  // again.
  if (!state.selected_team || !state.field_draft)
    return std::unexpected(std::string(team_library::kChooseTeamFirst));
  // A copy is changed, so the open draft keeps its bank until the library has accepted the new
  // one.
  team_library::TeamFields fields = *state.field_draft;
  fields.speech_bank = std::string(bank);
  return fields;
}

}  // namespace

std::optional<team_library::TeamFields> library_team_fields(const team_library::TeamLibrary& working,
                                                            std::optional<team_library::LibraryTeamId> id) {
  // A missing id and an id no longer in the library end alike, as a null team and then an empty
  // result.
  const team_library::LibraryTeam* team = id ? team_library::find_library_team(working, *id) : nullptr;
  if (team == nullptr) return std::nullopt;
  return team_library::decode_team_fields(team->record);
}

bool team_draft_differs(const team_library::TeamLibrary& working,
                        std::optional<team_library::LibraryTeamId> id,
                        const std::optional<team_library::TeamFields>& draft) {
  if (!draft) return false;
  // Without a stored record there is nothing to compare with, so the draft of a deleted team
  // counts as unchanged.
  const std::optional<team_library::TeamFields> stored = library_team_fields(working, id);
  return stored && *stored != *draft;
}

std::expected<void, std::string> check_draft_speech_bank(const TeamEditorState& state,
                                                         std::string_view bank) {
  auto fields = draft_with_bank(state, bank);
  if (!fields) return std::unexpected(std::move(fields).error());
  // validate_team_fields writes the fields it accepts into the document it is given. The trial
  // copy takes that write and is dropped, which leaves the working library and its undo history
  // alone.
  team_library::TeamLibraryDocument trial = state.library_state;
  return team_library::validate_team_fields(trial, *state.selected_team, *fields);
}

std::expected<void, std::string> assign_draft_speech_bank(TeamEditorState& state, std::string_view bank) {
  auto fields = draft_with_bank(state, bank);
  if (!fields) return std::unexpected(std::move(fields).error());
  // Here the working library itself is passed, so an accepted bank is stored at once, together
  // with the draft's other fields. The draft follows after that, and a refusal leaves both
  // unchanged.
  if (auto kept = team_library::validate_team_fields(state.library_state, *state.selected_team, *fields);
      !kept)
    return kept;
  state.field_draft = std::move(*fields);
  return {};
}

}  // namespace zk::team_editor_storage
