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

constexpr std::array<std::string_view, 4> kVoiceSamples = {"Hello.wav", "Laugh.wav", "Watchthis.wav",
                                                           "victory.wav"};

}  // namespace

std::string team_kind_label(std::int64_t control_word, std::string_view extra) {
  std::string kind =
      control_word == 0 ? std::string("Human") : fmt::format("Computer · skill {}", control_word);
  if (extra.empty()) return kind;
  return fmt::format("{} · {}", kind, extra);
}

TeamsEditorState::TeamsEditorState()
    : own_(std::make_unique<team_editor_storage::TeamEditorState>()),
      shared(*own_),
      selection(shared.selected_team),
      library(shared.library_state),
      status(shared.team_status),
      working_team(shared.field_draft),
      remembered_skill(shared.last_computer_difficulty) {}

TeamsEditorState::TeamsEditorState(team_editor_storage::TeamEditorState& pages)
    : shared(pages),
      selection(pages.selected_team),
      library(pages.library_state),
      status(pages.team_status),
      working_team(pages.field_draft),
      remembered_skill(pages.last_computer_difficulty) {}

TeamsEditorState::~TeamsEditorState() = default;

TeamStorageOperation teams_storage_operation(const TeamsEditorState& state) noexcept {
  namespace storage = team_editor_storage;
  if (storage::storage_owner(state.shared) != storage::StorageOwner::TeamsPage)
    return TeamStorageOperation::Idle;
  return std::holds_alternative<storage::SavePending>(state.shared.pending_storage)
             ? TeamStorageOperation::Saving
             : TeamStorageOperation::Loading;
}

void mark_teams_load(TeamsEditorState& state) {
  state.shared.pending_storage =
      team_editor_storage::LoadPending{team_editor_storage::StorageOwner::TeamsPage};
}

void mark_teams_save(TeamsEditorState& state) {
  state.shared.pending_storage =
      team_editor_storage::SavePending{state.library.current, team_editor_storage::StorageOwner::TeamsPage};
}

void select_team_for_editing(TeamsEditorState& state, bool select, std::uint64_t team_id) {
  state.working_team =
      select ? team_editor_storage::library_team_fields(state.library.current, team_id) : std::nullopt;
  if (!state.working_team) {
    state.selection.reset();
    state.remembered_skill = kDefaultComputerSkill;
    return;
  }
  state.selection = team_id;
  const std::int32_t control = state.working_team->controller;
  state.remembered_skill = control != 0 ? control : kDefaultComputerSkill;
}

void reselect_team(TeamsEditorState& state, bool prefer, std::uint64_t team_id) {
  if (teams_storage_operation(state) == TeamStorageOperation::Saving) return;
  if (state.user_storage) {
    if (team_library::has_unsaved_team_changes(state.library))
      team_library::revert_team_library(state.library);
  } else if (state.selection && team_library::is_new_team(state.library, *state.selection)) {
    static_cast<void>(team_library::delete_library_team(state.library, *state.selection));
  }
  if (prefer && team_library::find_library_team(state.library.current, team_id) != nullptr) {
    select_team_for_editing(state, true, team_id);
  } else if (!state.library.current.teams.empty()) {
    select_team_for_editing(state, true, state.library.current.teams.front().id);
  } else {
    select_team_for_editing(state, false, 0);
  }
}

void replace_working_team(TeamsEditorState& state, TeamFields team) {
  if (state.selection) state.working_team = std::move(team);
}

bool teams_have_unsaved_edits(const TeamsEditorState& state) {
  if (!state.ready) return false;
  if (state.user_storage && team_library::has_unsaved_team_changes(state.library)) return true;
  if (!state.user_storage && state.selection && team_library::is_new_team(state.library, *state.selection))
    return true;
  return team_editor_storage::team_draft_differs(state.library.current, state.selection, state.working_team);
}

void switch_team_controller(TeamsEditorState& state, TeamFields& copy) {
  if (copy.controller != 0) {
    state.remembered_skill = copy.controller;
    copy.controller = 0;
  } else {
    copy.controller = std::clamp(state.remembered_skill, kMinComputerSkill, kMaxComputerSkill);
  }
}

std::optional<std::uint8_t> step_computer_skill(TeamFields& copy, std::int32_t step) {
  const std::int32_t next = std::clamp(copy.controller + step, kMinComputerSkill, kMaxComputerSkill);
  if (next == copy.controller) return kCueRefusal;
  copy.controller = next;
  return std::nullopt;
}

std::optional<std::string> step_team_voice(std::span<const std::string> choices, std::string_view current,
                                           std::int32_t step) {
  if (choices.empty()) return std::nullopt;
  const auto found = std::ranges::find_if(
      choices, [&](const std::string& choice) { return base::ascii_equal_ignoring_case(choice, current); });
  const auto count = static_cast<std::int64_t>(choices.size());
  if (found == choices.end()) return step < 1 ? choices.back() : choices.front();
  const std::int64_t index = ((found - choices.begin()) + step % count + count) % count;
  return choices[static_cast<std::size_t>(index)];
}

std::string_view voice_sample_for(std::uint64_t counter) noexcept {
  return kVoiceSamples[counter % kVoiceSamples.size()];
}

std::expected<void, std::string> check_team_save(const TeamsEditorState& state) {
  if (!state.selection || !state.working_team)
    return std::unexpected(std::string(team_library::kChooseTeamFirst));
  return team_library::check_team_name(state.library.current, *state.selection, state.working_team->name);
}

void trim_working_team_name(TeamsEditorState& state) {
  if (state.working_team)
    state.working_team->name = std::string(base::trim_ascii_space(state.working_team->name));
}

std::expected<void, std::string> validate_team_fields(TeamsEditorState& state) {
  if (!state.selection || !state.working_team)
    return std::unexpected(std::string(team_library::kChooseTeamFirst));
  return team_library::validate_team_fields(state.library, *state.selection, *state.working_team);
}

std::expected<std::array<std::uint64_t, 2>, std::string> add_starter_teams(TeamLibraryDocument& library) {
  const std::vector<std::uint8_t> records = team_starters::starter_team_records();
  auto added = team_library::import_team_records(library, base::Bytes(records));
  if (!added) return std::unexpected(std::move(added).error());
  return std::array<std::uint64_t, 2>{(*added)[0], (*added)[1]};
}

TeamsLeave request_teams_leave(const TeamsEditorState& state) {
  if (teams_storage_operation(state) == TeamStorageOperation::Saving) return TeamsLeave::WaitForSave;
  return teams_have_unsaved_edits(state) ? TeamsLeave::Ask : TeamsLeave::Leave;
}

void confirm_teams_discard(TeamsEditorState& state) {
  const std::optional<std::uint64_t> selected = state.selection;
  reselect_team(state, selected.has_value(), selected.value_or(0));
  state.discard_on_visit = true;
}

void start_teams_visit(TeamsEditorState& state) {
  if (teams_storage_operation(state) == TeamStorageOperation::Saving) return;
  if (state.discard_on_visit || !teams_have_unsaved_edits(state)) {
    const std::optional<std::uint64_t> selected = state.selection;
    reselect_team(state, selected.has_value(), selected.value_or(0));
  }
  state.discard_on_visit = false;
}

TeamSaveNotice finish_team_save(TeamsEditorState& state, std::string_view pending_title,
                                const std::expected<TeamLibrary, std::string>& result) {
  state.shared.pending_storage = team_editor_storage::NoStorage{};
  if (result) {
    // The saved copy is the one written; edits made since the job started stay in the working copy.
    team_library::note_library_saved(state.library, *result);
    state.status = std::string(kTeamLibrarySavedText);
  } else {
    state.status = base::end_sentence(result.error()) + std::string(kRetainedSuffix);
  }
  if (!team_library::has_unsaved_team_changes(state.library)) return {pending_title, {}, false};
  return {kNotSaved, state.status, true};
}

void note_lost_team_job(TeamsEditorState& state, std::string_view status_line) {
  if (teams_storage_operation(state) == TeamStorageOperation::Idle) return;
  state.status = fmt::format("{}{}", status_line, kRetainedSuffix);
  state.shared.pending_storage = team_editor_storage::NoStorage{};
}

float roster_content_height(std::size_t rows, float u) noexcept {
  return static_cast<float>(rows) * 4.5F * u + 2.0F * 0.5F * u + 2.0F * 2.8F * u + 0.6F * u;
}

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
  return std::clamp(offset, 0.0F, std::max(0.0F, scroll.content_height - scroll.visible_height));
}

}  // namespace zk::menu_teams
