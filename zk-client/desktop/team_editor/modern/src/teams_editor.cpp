// The edited team and its form rules. The working team is decoded from its record when a team is
// chosen and encoded back only when it is saved or kept; every other change stays in the draft.
#include "zk/menu_teams/teams_editor.h"

#include <fmt/format.h>
#include <algorithm>

#include "zk/base/ascii.h"
#include "zk/base/sentence.h"
#include "zk/team_editor_storage/team_draft.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_starters/starter_teams.h"

namespace zk::menu_teams {
namespace {

// Rotation used by voice_sample_for, so the order here is the order in which samples are heard
// while stepping through voices.
constexpr std::array<std::string_view, 4> kVoiceSamples = {"Hello.wav", "Laugh.wav", "Watchthis.wav",
                                                           "victory.wav"};

}  // namespace

// A control word of 0 gives "Human"; other values are printed as the skill. A word of 50 with no
// extra text gives "Computer · skill 50", and a non-empty extra is appended after another dot.
std::string team_kind_label(std::int64_t control_word, std::string_view extra) {
  std::string kind =
      control_word == 0 ? std::string("Human") : fmt::format("Computer · skill {}", control_word);
  if (extra.empty()) return kind;
  return fmt::format("{} · {}", kind, extra);
}

// A job that belongs to another owner counts as Idle here, so callers that must not overlap with
// it also ask the desktop whether its data job is idle.
TeamStorageOperation teams_storage_operation(const team_editor_storage::TeamEditorState& pages) noexcept {
  namespace storage = team_editor_storage;
  if (storage::storage_owner(pages) != storage::StorageOwner::TeamsPage) return TeamStorageOperation::Idle;
  return std::holds_alternative<storage::SavePending>(pages.pending_storage) ? TeamStorageOperation::Saving
                                                                             : TeamStorageOperation::Loading;
}

void mark_teams_load(team_editor_storage::TeamEditorState& pages) {
  pages.pending_storage = team_editor_storage::LoadPending{team_editor_storage::StorageOwner::TeamsPage};
}

// Records the library as it stands at this moment together with the owner. The page calls this
// after the desktop has accepted the job, so a refused start leaves no pending save behind.
void mark_teams_save(team_editor_storage::TeamEditorState& pages) {
  pages.pending_storage = team_editor_storage::SavePending{pages.library_state.current,
                                                           team_editor_storage::StorageOwner::TeamsPage};
}

// Keeps selected_team and field_draft together: both are set or both are empty. An id the library
// does not know ends in the same cleared state as select == false. The draft is rebuilt from the
// library, so form edits not yet written there are lost.
void select_team_for_editing(team_editor_storage::TeamEditorState& pages, bool select,
                             std::uint64_t team_id) {
  pages.field_draft =
      select ? team_editor_storage::library_team_fields(pages.library_state.current, team_id) : std::nullopt;
  if (!pages.field_draft) {
    pages.selected_team.reset();
    pages.last_computer_difficulty = kDefaultComputerSkill;
    return;
  }
  pages.selected_team = team_id;
  const std::int32_t control = pages.field_draft->controller;
  // A human team has no skill of its own, so the value offered when it is switched to Computer
  // starts at the default. A computer team with skill 50 starts at 50.
  pages.last_computer_difficulty = control != 0 ? control : kDefaultComputerSkill;
}

// Drops unsaved work, then selects again. With user storage the whole library is reverted; without
// it just the selected team is deleted, and then only if it is still new. During a save nothing
// changes at all.
void reselect_team(const TeamsEditorState& state, team_editor_storage::TeamEditorState& pages, bool prefer,
                   std::uint64_t team_id) {
  if (teams_storage_operation(pages) == TeamStorageOperation::Saving) return;
  TeamLibraryDocument& library = pages.library_state;
  if (state.user_storage) {
    if (team_library::has_unsaved_team_changes(library)) team_library::revert_team_library(library);
  } else if (pages.selected_team && team_library::is_new_team(library, *pages.selected_team)) {
    static_cast<void>(team_library::delete_library_team(library, *pages.selected_team));
  }
  // Looked up after the clean-up above, because that may have removed the preferred team. The
  // fallback is the first team, then no selection.
  if (prefer && team_library::find_library_team(library.current, team_id) != nullptr) {
    select_team_for_editing(pages, true, team_id);
  } else if (!library.current.teams.empty()) {
    select_team_for_editing(pages, true, library.current.teams.front().id);
  } else {
    select_team_for_editing(pages, false, 0);
  }
}

void replace_working_team(team_editor_storage::TeamEditorState& pages, TeamFields team) {
  if (pages.selected_team) pages.field_draft = std::move(team);
}

// Unsaved work can sit in two places: in the library, as a change not yet saved or a team still
// new, and in the draft, as form fields that differ from the library. Before the library is ready
// there is nothing to lose.
bool teams_have_unsaved_edits(const TeamsEditorState& state,
                              const team_editor_storage::TeamEditorState& pages) {
  if (!state.ready) return false;
  const TeamLibraryDocument& library = pages.library_state;
  if (state.user_storage && team_library::has_unsaved_team_changes(library)) return true;
  if (!state.user_storage && pages.selected_team && team_library::is_new_team(library, *pages.selected_team))
    return true;
  return team_editor_storage::team_draft_differs(library.current, pages.selected_team, pages.field_draft);
}

// Going to Human stores the skill first, so a team at 50 that is switched to Human and back
// returns to 50. The clamp keeps a remembered value outside the permitted range from reaching the
// team.
void switch_team_controller(team_editor_storage::TeamEditorState& pages, TeamFields& copy) {
  if (copy.controller != 0) {
    pages.last_computer_difficulty = copy.controller;
    copy.controller = 0;
  } else {
    copy.controller = std::clamp(pages.last_computer_difficulty, kMinComputerSkill, kMaxComputerSkill);
  }
}

// Returns a cue only when the limit leaves the skill unchanged. A step that overshoots but still
// moves the value is accepted and lands on the limit.
std::optional<std::uint8_t> step_computer_skill(TeamFields& copy, std::int32_t step) {
  const std::int32_t next = std::clamp(copy.controller + step, kMinComputerSkill, kMaxComputerSkill);
  if (next == copy.controller) return kCueRefusal;
  copy.controller = next;
  return std::nullopt;
}

// Steps through the voices with wrap-around, matching the current one without regard to ASCII
// case. An empty list gives nullopt, which the form answers with a refusal cue.
std::optional<std::string> step_team_voice(std::span<const std::string> choices, std::string_view current,
                                           std::int32_t step) {
  if (choices.empty()) return std::nullopt;
  const auto found = std::ranges::find_if(
      choices, [&](const std::string& choice) { return base::ascii_equal_ignoring_case(choice, current); });
  // Signed on purpose: with an unsigned count a negative step would be converted to a huge number
  // before the remainder is taken.
  const auto count = static_cast<std::int64_t>(choices.size());
  // A voice that is not in the list, such as an empty one, enters at an end: stepping forward
  // gives the first choice, stepping back the last.
  if (found == choices.end()) return step < 1 ? choices.back() : choices.front();
  // The remainder of a negative step is negative, so count is added before the second remainder.
  // With 3 choices, index 0 and step -1 this is (0 - 1 + 3) % 3 = 2, the last choice.
  const std::int64_t index = ((found - choices.begin()) + step % count + count) % count;
  return choices[static_cast<std::size_t>(index)];
}

// The counter may grow without limit, since the remainder picks the entry: 5 % 4 = 1 gives
// "Laugh.wav".
std::string_view voice_sample_for(std::uint64_t counter) noexcept {
  return kVoiceSamples[counter % kVoiceSamples.size()];
}

// Checks that a team is chosen and that its draft name is acceptable, without changing anything.
// The other fields are left to validate_team_fields.
std::expected<void, std::string> check_team_save(const team_editor_storage::TeamEditorState& pages) {
  if (!pages.selected_team || !pages.field_draft)
    return std::unexpected(std::string(team_library::kChooseTeamFirst));
  return team_library::check_team_name(pages.library_state.current, *pages.selected_team,
                                       pages.field_draft->name);
}

void trim_working_team_name(team_editor_storage::TeamEditorState& pages) {
  if (pages.field_draft)
    pages.field_draft->name = std::string(base::trim_ascii_space(pages.field_draft->name));
}

// The library is passed as mutable, and the save path counts success as the draft having been
// written into it. A caller that may have to back out needs its own copy from before the call.
std::expected<void, std::string> validate_team_fields(team_editor_storage::TeamEditorState& pages) {
  if (!pages.selected_team || !pages.field_draft)
    return std::unexpected(std::string(team_library::kChooseTeamFirst));
  return team_library::validate_team_fields(pages.library_state, *pages.selected_team, *pages.field_draft);
}

std::expected<std::array<std::uint64_t, 2>, std::string> add_starter_teams(TeamLibraryDocument& library) {
  const std::vector<std::uint8_t> records = team_starters::starter_team_records();
  auto added = team_library::import_team_records(library, base::Bytes(records));
  if (!added) return std::unexpected(std::move(added).error());
  // Reads the first two ids of the import, so the starter set has to hold at least two records.
  return std::array<std::uint64_t, 2>{(*added)[0], (*added)[1]};
}

// A running save is tested first, because its result decides whether the edits still count as
// unsaved.
TeamsLeave request_teams_leave(const TeamsEditorState& state,
                               const team_editor_storage::TeamEditorState& pages) {
  if (teams_storage_operation(pages) == TeamStorageOperation::Saving) return TeamsLeave::WaitForSave;
  return teams_have_unsaved_edits(state, pages) ? TeamsLeave::Ask : TeamsLeave::Leave;
}

void confirm_teams_discard(TeamsEditorState& state, team_editor_storage::TeamEditorState& pages) {
  // Copied before the call, since reselect_team rewrites the selection. Choosing the same team
  // again rebuilds its draft from the library.
  const std::optional<std::uint64_t> selected = pages.selected_team;
  reselect_team(state, pages, selected.has_value(), selected.value_or(0));
  // Makes the next visit discard too, whatever unsaved state it finds.
  state.discard_on_visit = true;
}

// Unsaved edits survive into the new visit unless a discard was confirmed. With nothing to keep,
// the draft is rebuilt from the library. While a save runs the discard flag stays set for a later
// call.
void start_teams_visit(TeamsEditorState& state, team_editor_storage::TeamEditorState& pages) {
  if (teams_storage_operation(pages) == TeamStorageOperation::Saving) return;
  if (state.discard_on_visit || !teams_have_unsaved_edits(state, pages)) {
    const std::optional<std::uint64_t> selected = pages.selected_team;
    reselect_team(state, pages, selected.has_value(), selected.value_or(0));
  }
  state.discard_on_visit = false;
}

TeamSaveNotice finish_team_save(team_editor_storage::TeamEditorState& pages, std::string_view pending_title,
                                const std::expected<TeamLibrary, std::string>& result) {
  // The job is over whatever its result, so the pending mark goes first; otherwise the page would
  // go on treating the save as running.
  pages.pending_storage = team_editor_storage::NoStorage{};
  if (result) {
    // The saved copy is the one written; edits made since the job started stay in the working copy.
    team_library::note_library_saved(pages.library_state, *result);
    pages.team_status = std::string(kTeamLibrarySavedText);
  } else {
    pages.team_status = base::end_sentence(result.error()) + std::string(kRetainedSuffix);
  }
  // The notice depends on whether the library still holds unsaved changes, not on the result
  // alone. The last member of the returned notice is true for the not-saved case.
  if (!team_library::has_unsaved_team_changes(pages.library_state)) return {pending_title, {}, false};
  return {kNotSaved, pages.team_status, true};
}

void note_lost_team_job(team_editor_storage::TeamEditorState& pages, std::string_view status_line) {
  // Leaves the state alone when no job of this page is pending, so a job of another owner keeps
  // its mark.
  if (teams_storage_operation(pages) == TeamStorageOperation::Idle) return;
  pages.team_status = fmt::format("{}{}", status_line, kRetainedSuffix);
  pages.pending_storage = team_editor_storage::NoStorage{};
}

// Must agree with the layout in roster: 4.5u for each team, 0.5u of padding at both ends, two
// cards of 2.8u and the 0.6u between them. Ten teams at u = 16 give 720 + 115.2 = 835.2.
float roster_content_height(std::size_t rows, float u) noexcept {
  return static_cast<float>(rows) * 4.5F * u + 2.0F * 0.5F * u + 2.0F * 2.8F * u + 0.6F * u;
}

// Moves the scroll by the least amount that shows the item. With u = 16, an item at 720 of height
// 62.4 ends at 798.4 with its padding, so a column 600 high at offset 0 scrolls to 198.4.
float follow_roster_focus(RosterScroll scroll, std::optional<float> item_top, float item_height,
                          float u) noexcept {
  float offset = scroll.offset;
  if (item_top) {
    const float bottom = *item_top + 0.5F * u + item_height + 0.5F * u;
    if (offset > *item_top) {
      offset = *item_top;
    } else if (bottom > scroll.visible_height + offset) {
      offset = bottom - scroll.visible_height;
    }
  }
  // Content shorter than the column makes the difference negative; the inner max turns that into
  // 0, which keeps the clamp bounds in order and the list at its top.
  return std::clamp(offset, 0.0F, std::max(0.0F, scroll.content_height - scroll.visible_height));
}

}  // namespace zk::menu_teams
