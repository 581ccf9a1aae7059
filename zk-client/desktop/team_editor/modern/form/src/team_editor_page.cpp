// The modern team editor's screen.
#include "zk/team_form/team_editor_page.h"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/team_editor/match_selections.h"
#include "zk/team_editor/setup_teams.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_draft.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_fields_form.h"
#include "zk/team_form/team_history.h"
#include "zk/team_frontend_files/team_rankings.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::team_form {
namespace {

namespace storage = team_editor_storage;
using team_library::LibraryTeamId;

constexpr float kHeadingPoints = 22.0F;
// Only the summary text uses this number. Nothing here compares the team count with it; a refusal
// to add a team comes from the library calls and is shown as the status.
constexpr std::size_t kMaxLibraryTeams = 100;
// The progress line is kept alive while no input arrives.
constexpr ui::RepaintDelay kProgressRepaint{0, 100'000'000};

using ui::enabled_button;

// Keeps the open draft of the selected team; the refusal is the status line.
bool keep_draft(storage::TeamEditorState& state) {
  // With no selected team or no open draft there is nothing to keep, and true lets the caller go
  // on.
  if (!state.selected_team || !state.field_draft) return true;
  if (auto kept =
          team_library::commit_team_draft(state.library_state, *state.selected_team, *state.field_draft);
      !kept) {
    // Callers stop on false without changing the selection, so the typed fields stay open for
    // correction while the status gives the reason.
    state.team_status = std::move(kept.error());
    return false;
  }
  return true;
}

// The clicks are only noted while the row is drawn and are applied after it, at most one action
// per frame, so all four buttons are drawn from the same state.
void first_row(ui::Ui& ui, storage::TeamEditorState& state) {
  bool create = false;
  bool duplicate = false;
  bool remove = false;
  bool undo = false;
  const bool selected = state.selected_team.has_value();
  ui::left_to_right_row(ui, [&](ui::Ui& row) {
    create = enabled_button(row, true, kNewTeamButton).clicked;
    duplicate = enabled_button(row, selected, kDuplicateTeamButton).clicked;
    remove = enabled_button(row, selected, kDeleteTeamButton).clicked;
    // Depends on the undo list and not on the selection, because a delete leaves no team selected
    // and must still be undoable.
    undo = enabled_button(row, !state.library_state.undo.empty(), kUndoTeamChangeButton).clicked;
  });
  // Selecting the new team replaces the open draft, so the draft is committed first; if that is
  // refused, no team is created.
  if (create && keep_draft(state)) {
    if (auto id = team_library::upsert_team(state.library_state); !id) {
      state.team_status = std::move(id.error());
    } else {
      storage::select_team_for_editing(state, *id);
    }
  } else if (duplicate && selected && keep_draft(state)) {
    // The copy is made from the library's record, not from the draft. Keeping the draft first is
    // what brings a name typed a moment ago into the duplicate.
    if (auto id = team_library::duplicate_team(state.library_state, *state.selected_team); !id) {
      state.team_status = std::move(id.error());
    } else {
      storage::select_team_for_editing(state, *id);
    }
  } else if (remove && selected) {
    // The draft is not kept here: its edits go away with the team, and a draft that the library
    // would refuse cannot block the delete.
    if (auto removed = team_library::delete_library_team(state.library_state, *state.selected_team);
        !removed) {
      state.team_status = std::move(removed.error());
    } else {
      storage::select_team_for_editing(state, std::nullopt);
      state.last_computer_difficulty = team_starters::kStarterComputerDifficulty;
      state.team_status = std::string(kTeamDeleted);
    }
  } else if (undo && team_library::undo_team_change(state.library_state)) {
    // The restored library decides: a team that is gone is unselected, else its draft is reloaded.
    storage::select_team_for_editing(state, state.selected_team);
  }
}

void team_choice(ui::Ui& ui, storage::TeamEditorState& state) {
  const ui::Response caption = ui::ui_label(ui, std::string(kTeamToEditLabel));
  const auto& teams = state.library_state.current.teams;
  const std::string shown = state.selected_team ? team_library::team_choice_label(teams, *state.selected_team)
                                                : std::string(kChooseATeam);
  // The choice is applied only after the popup has finished. Keeping the draft changes the library
  // that `teams` refers to, which must not happen while the loop walks it.
  std::optional<LibraryTeamId> chosen;
  // The id comes from a fixed key, so it stays the same when the shown text changes with the
  // selection or a rename.
  ui::ChoicePopup popup{ui::widget_id_from_key(kLibraryTeamKey), ui::widget_text_from_string(shown)};
  const ui::ChoicePopupResponse dropdown = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (const team_library::LibraryTeam& team : teams) {
      const bool selected = state.selected_team == team.id;
      if (ui::popup_row(list, selected, team_library::team_choice_label(teams, team.id)).clicked)
        chosen = team.id;
    }
  });
  // The anchor itself shows only the current value, so the accessibility node is given the caption
  // as its label and the shown team as its value.
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = std::string(kTeamToEditLabel);
  info.value_text = shown;
  info.enabled = dropdown.anchor.interactive;
  ui::describe_widget_node(ui.context(), dropdown.anchor.id, dropdown.anchor.rect, std::move(info));
  (void)ui::set_widget_labelled_by(dropdown.anchor, caption.id);
  // Picking the team that is already selected does nothing, so its pending edits survive. For
  // another team the draft is kept first, and a refusal leaves the old team selected.
  if (chosen && chosen != state.selected_team && keep_draft(state))
    storage::select_team_for_editing(state, chosen);
}

void legacy_import(TeamEditorDesk& desk, ui::Ui& ui) {
  (void)ui::ui_separator(ui);
  const ui::Response caption = ui::ui_label(ui, std::string(kLegacyTeamFileLabel));
  // The buffer writes straight into the desktop's string, which is why the typed name outlives
  // this frame.
  ui::StringTextBuffer buffer(desk.legacy_team_file);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_from_key(kLegacyTeamFileKey);
  options.char_limit = kLegacyTeamFileChars;
  const ui::Response field = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(field, caption.id);
  ui::scroll_focus_arrival_into_view(ui, field);
  // The button needs an open game-data folder. Without an installed callback a click is ignored
  // and the status stays as it was.
  if (enabled_button(ui, desk.game_data_open, kAddLegacyTeamsButton).clicked &&
      desk.start_legacy_team_import) {
    // The callback gets its own copy of the file name, so typing on does not affect an import
    // under way. Success means only that the job has started, hence the "importing" status.
    if (auto started = desk.start_legacy_team_import(desk.legacy_team_file); !started) {
      desk.state.team_status = std::move(started.error());
    } else {
      desk.state.team_status = std::string(kImportingLegacyTeams);
    }
  }
}

}  // namespace

std::string team_library_summary(const team_library::TeamLibraryDocument& document) {
  // With three teams and a change not yet saved this gives "3 of 100 teams · unsaved library
  // changes".
  return fmt::format("{} of {} teams \u00b7 {}", document.current.teams.size(), kMaxLibraryTeams,
                     team_library::has_unsaved_team_changes(document) ? "unsaved library changes"
                                                                      : "no unsaved library changes");
}

bool team_field_edits_pending(const storage::TeamEditorState& state) {
  // The draft is compared with the working library, not with the saved one, so this is separate
  // from the unsaved changes that the summary reports.
  return storage::team_draft_differs(state.library_state.current, state.selected_team, state.field_draft);
}

void draw_team_editor(TeamEditorDesk& desk, ui::Ui& ui) {
  storage::TeamEditorState& state = desk.state;
  ui::WidgetText heading = ui::widget_text_from_str(kTeamEditorHeading);
  heading.size = kHeadingPoints;
  (void)ui::ui_label(ui, std::move(heading), ui::kWrapAtWidth);

  // Runs before the status is drawn and the slot is tested, so anything it changes in them counts
  // in this same frame.
  storage::note_lost_team_library_job(desk.pages, state, desk.data_status.text());
  // The first load waits for a free job slot: while another job holds it the flag stays false and
  // a later frame tries again.
  if (!state.library_load_requested && desk.pages.slot.empty()) {
    // Set when the load is started, not when it succeeds, so a failing load is not started again
    // in every frame.
    state.library_load_requested = true;
    storage::start_team_library_load(desk.pages, state);
  }
  (void)ui::ui_label(ui, state.team_status);
  // The slot is tested again because the load started above may have filled it. Returning here
  // keeps every library control off the screen, so the user cannot edit the library while the job
  // runs.
  if (!desk.pages.slot.empty()) {
    (void)ui::ui_label(ui, std::string(kTeamOperationRunning));
    ui::request_repaint_after(ui.context(), kProgressRepaint);
    return;
  }

  if (state.library_state.current.teams.empty()) {
    (void)ui::ui_label(ui, std::string(kEmptyLibraryPrompt));
    // The starter teams are made before the rest is drawn, so the row, summary and choice below
    // already see them.
    if (enabled_button(ui, true, kCreateStarterTeamsButton).clicked) {
      if (auto made = team_starters::use_starter_teams_in_setup(storage::starter_target(state)); !made)
        state.team_status = std::move(made).error();
    }
  }
  first_row(ui, state);
  bool save = false;
  bool reload = false;
  ui::left_to_right_row(ui, [&](ui::Ui& row) {
    save = enabled_button(row, true, kSaveTeamLibraryButton).clicked;
    reload = enabled_button(row, true, kReloadSavedTeamsButton).clicked;
  });
  // Save wins if both were clicked. Neither branch returns, so the rest of the screen is still
  // drawn in this frame. Reload does not call `keep_draft`, as it is meant to discard edits.
  if (save) {
    storage::start_team_library_save(desk.pages, state);
  } else if (reload) {
    storage::start_team_library_load(desk.pages, state);
  }
  (void)ui::ui_label(ui, team_library_summary(state.library_state));
  // The line is there with or without pending edits, so the first keystroke in a field does not move
  // the fields below it under the pointer.
  (void)ui::ui_label(ui, team_field_edits_pending(state) ? std::string(kFieldEditsPending) : std::string());

  team_frontend_files::team_rankings_section(ui, state.library_state.current.teams, desk.resources);
  // Comes before the form, so a newly chosen team's fields appear in the same frame.
  team_choice(ui, state);

  TeamFieldsDesk fields{state, desk.speech_bank_section};
  draw_team_fields(fields, ui);

  if (state.selected_team) {
    // Looked up only now, because the buttons above and the form may have changed the library or
    // the selection; a pointer taken earlier could refer to a record that has moved or gone.
    if (const team_library::LibraryTeam* team =
            team_library::find_library_team(state.library_state.current, *state.selected_team)) {
      draw_team_history(ui, *team, desk.resources);
    }
  }
  legacy_import(desk, ui);
  (void)ui::ui_label(ui, desk.data_status.text());
  // The same screen also serves pages other than the Setup's, so a desk with `setup` set is not
  // enough: page and sub-page must match too.
  if (desk.setup != nullptr && desk.pages.shell_page == storage::kSetupEditorPage &&
      desk.pages.sub_page == storage::kTeamsSubPage)
    team_editor::draw_match_selections(*desk.setup, state, ui);
}

}  // namespace zk::team_form
