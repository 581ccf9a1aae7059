// The team list and files view.
#include "zk/team_frontend_files/team_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zk/data_source/data_job.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/lists/focus_visible.h"
#include "zk/lists/list_navigation.h"
#include "zk/team_editor/legacy_team_files.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend_files/team_rankings.h"
#include "zk/team_frontend_files/team_statistics.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::team_frontend_files {
namespace {

using team_editor_storage::TeamEditorState;
using team_library::LibraryTeamId;

// Draws the team page in one pass per frame and applies clicks directly to the shared team state.
// Commands that add or switch teams commit the open field draft first and then load the new
// selection through select_team_for_editing. Saving and importing share one job slot, and while it
// is occupied the commands are disabled except for cancelling. The rows, each a team id with its
// label, are built after the commands that can add teams or undo changes, so the list and the slot
// popups show the library as it stands in this frame.
struct TeamRow {
  LibraryTeamId id = 0;
  std::string text;
};

// Keeps the library's order, so a row's index is also its team's index. Each label is worked out
// against the whole list, which is why the rows are rebuilt rather than kept.
std::vector<TeamRow> team_rows(const TeamEditorState& state) {
  const auto& teams = state.library_state.current.teams;
  std::vector<TeamRow> rows;
  rows.reserve(teams.size());
  for (const team_library::LibraryTeam& team : teams)
    rows.push_back({team.id, team_library::team_choice_label(teams, team.id)});
  return rows;
}

// Commands that switch or add teams first write the open field draft into the selected team; a
// refusal is the team status and cancels the command.
bool commit_field_draft(TeamEditorState& state) {
  // Without a selected team or an open draft there is nothing to write, and the command may go
  // ahead.
  if (!state.selected_team || !state.field_draft) return true;
  auto kept = team_library::commit_team_draft(state.library_state, *state.selected_team, *state.field_draft);
  if (kept) return true;
  state.team_status = std::move(kept).error();
  return false;
}

// The child region takes no room in its parent by itself: draw into it first, then pass it to
// take_region, or the next widgets are laid out over it.
ui::Ui row_region(ui::Ui& ui) {
  ui::UiBuilder builder;
  builder.layout = 0;
  return ui::ui_new_child(ui, builder);
}

// The extents are held at zero or above so that a negative size never reaches the parent's layout.
void take_region(ui::Ui& ui, const ui::Ui& child) {
  (void)ui::ui_allocate_space(ui, std::max(child.used_rect().width(), 0.0F),
                              std::max(child.used_rect().height(), 0.0F));
}

ui::Response command(ui::Ui& row, std::string_view text, bool enabled) {
  return lists::focus_visible_button_enabled(row, enabled, text);
}

// "Delete team…" and "Open saved team library…" take the focus back once their window is gone.
void return_focus(const TeamListDesk& desk, const ui::Response& response) {
  TeamEditorState& state = desk.teams;
  if (state.pending_delete || state.open_saved_confirm || !desk.pages.slot.empty()) return;
  if (state.focus_return != response.id.value) return;
  ui::request_focus_and_scroll(response);
  // Cleared after one use; otherwise the button would take the focus back in every later frame.
  state.focus_return.reset();
}

void first_commands(TeamListDesk& desk, ui::Ui& ui, bool idle) {
  TeamEditorState& state = desk.teams;
  ui::Ui row = row_region(ui);
  const bool selected = state.selected_team.has_value();
  // The draft is committed only after a click. If it is refused, no team is added and the
  // selection stays on the team whose fields need correcting.
  if (command(row, "New team", idle).clicked && commit_field_draft(state)) {
    if (auto added = team_library::upsert_team(state.library_state); added)
      team_editor_storage::select_team_for_editing(state, *added);
    else
      state.team_status = std::move(added).error();
  }
  // Committing first means the copy includes edits still open in the fields. Being enabled only
  // with a selection is what allows the dereference below.
  if (command(row, "Duplicate team", idle && selected).clicked && commit_field_draft(state)) {
    if (auto copy = team_library::duplicate_team(state.library_state, *state.selected_team); copy)
      team_editor_storage::select_team_for_editing(state, *copy);
    else
      state.team_status = std::move(copy).error();
  }
  const ui::Response remove = command(row, "Delete team…", idle && selected);
  if (remove.clicked && state.selected_team) {
    // Only records the request; the team stays in the library here, and from the next frame the
    // page is disabled while the question is open.
    state.pending_delete = state.selected_team;
    state.focus_return = remove.id.value;
  }
  return_focus(desk, remove);
  if (command(row, "Undo team change", idle && !state.library_state.undo.empty()).clicked &&
      team_library::undo_team_change(state.library_state)) {
    // Selecting the same team again reloads its fields, since the open draft may still show values
    // from before the undo.
    team_editor_storage::select_team_for_editing(state, state.selected_team);
  }
  take_region(ui, row);
}

void second_commands(TeamListDesk& desk, ui::Ui& ui, bool idle) {
  TeamEditorState& state = desk.teams;
  ui::Ui row = row_region(ui);
  if (command(row, "Save team library", idle).clicked)
    team_editor_storage::start_team_library_save(desk.pages, state);
  const ui::Response reopen = command(row, "Open saved team library…", idle);
  if (reopen.clicked) {
    state.open_saved_confirm = true;
    state.focus_return = reopen.id.value;
  }
  return_focus(desk, reopen);
  // Reselecting the current team replaces the draft with the stored fields. Calling
  // commit_field_draft here, as the other commands do, would keep the very edits to be dropped.
  if (command(row, "Revert field edits", idle && state.selected_team.has_value()).clicked)
    team_editor_storage::select_team_for_editing(state, state.selected_team);
  take_region(ui, row);
}

void team_list(TeamListDesk& desk, ui::Ui& ui, const std::vector<TeamRow>& rows, bool idle) {
  TeamEditorState& state = desk.teams;
  const float room = std::max(ui.max_rect().max.y - ui.cursor().y, 0.0F);
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(kTeamListKey).value;
  // With 300 points left the list stops at 110, with 80 left it takes 80, and with the cursor past
  // the bottom edge it gets 0.
  area.max_height = std::min(kTeamListMaxHeight, room);
  area.auto_shrink_x = false;
  // The choice is applied after the list is drawn, so every row in this frame is compared with the
  // same selection.
  std::optional<LibraryTeamId> chosen;
  const auto shown = ui::scroll_area_show(ui, area, [&](ui::Ui& list) {
    std::vector<ui::Response> responses;
    responses.reserve(rows.size());
    for (const TeamRow& row : rows) {
      const bool selected = state.selected_team == row.id;
      responses.push_back(frontend_controls::classic_selectable_row(list, row.text, selected, idle));
      ui::update_widget_node(list.context(), responses.back().id,
                             [selected](ui::AccessNode& node) { node.toggled = selected; });
      if (responses.back().clicked) chosen = row.id;
    }
    // The returned index refers to responses, so the loop above must add exactly one response per
    // row. A key move overrides a click made in the same frame.
    if (const std::optional<std::size_t> moved = lists::list_key_navigation(list, responses, false))
      chosen = rows[*moved].id;
    frontend_controls::accessible_list_node(list, "Team library", responses, false);
  });
  (void)shown;
  // A refused draft leaves the old team selected, with the reason in the team status.
  if (chosen && commit_field_draft(state)) team_editor_storage::select_team_for_editing(state, *chosen);
}

void legacy_import(TeamListDesk& desk, ui::Ui& ui, bool idle) {
  TeamEditorState& state = desk.teams;
  team_editor::LegacyTeamFilesState files{desk.legacy_team_file};
  team_editor::legacy_team_files_section(ui, files, team_editor::legacy_team_files(desk.store),
                                         desk.store != nullptr, idle);
  // The section edits a copy of the filename, so the text goes back on every frame, not only when
  // the import is started.
  desk.legacy_team_file = std::move(files.file_name);
  if (!command(ui, "Add legacy teams", idle && desk.store != nullptr).clicked || !desk.start_team_pool_import)
    return;
  if (auto started = desk.start_team_pool_import(desk.legacy_team_file); !started) {
    state.team_status = std::move(started).error();
    return;
  }
  // Recorded only once the job has started, so a refused start leaves the earlier origin and
  // fingerprint alone. cancel_button compares the origin with the page shown.
  desk.operation_fingerprint = desk.pages.setup_fingerprint;
  desk.operation_origin = TeamPageRef{desk.pages.shell_page, desk.pages.sub_page};
  state.team_status = std::string(kImportingLegacyTeams);
}

void match_slots(TeamListDesk& desk, ui::Ui& ui, const std::vector<TeamRow>& rows, bool idle) {
  TeamEditorState& state = desk.teams;
  (void)ui::ui_separator(ui);
  (void)ui::ui_label(ui, "Match team slots");
  for (std::size_t i = 0; i < state.match_slots.size(); ++i) {
    std::optional<LibraryTeamId>& slot = state.match_slots[i];
    // Slots hold ids, so they survive reordering. An id that no longer has a row reads "No team",
    // but the slot itself is not cleared here.
    const auto row = slot ? std::ranges::find(rows, *slot, &TeamRow::id) : rows.end();
    const std::string text = row != rows.end() ? row->text : std::string(kNoTeam);
    ui::UiBuilder builder;
    builder.disabled = !idle;
    ui::Ui region = ui::ui_new_child(ui, builder);
    // The index in the key gives each slot's popup its own open state.
    ui::ChoicePopup popup{ui::widget_id_from_key_index(kSlotKey, i), ui::widget_text_from_string(text)};
    const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
      if (ui::popup_row(list, !slot.has_value(), kNoTeam).clicked) slot.reset();
      // Teams used by other slots are not filtered out, so one team can be picked for several
      // slots.
      for (const TeamRow& team : rows)
        if (ui::popup_row(list, slot == team.id, team.text).clicked) slot = team.id;
    });
    take_region(ui, region);
    ui::ControlInfo info;
    info.kind = ui::kKindComboBox;
    info.label = fmt::format("Match team slot {}", i + 1);
    // The text was taken before the popup ran, so a new choice is announced from the next frame
    // on.
    info.value_text = text;
    info.enabled = response.anchor.interactive;
    ui::describe_widget_node(ui.context(), response.anchor.id, response.anchor.rect, std::move(info));
  }
}

void cancel_button(TeamListDesk& desk, ui::Ui& ui, bool idle) {
  TeamEditorState& state = desk.teams;
  const TeamPageRef here{desk.pages.shell_page, desk.pages.sub_page};
  const bool storage = !std::holds_alternative<team_editor_storage::NoStorage>(state.pending_storage);
  // A storage operation can be cancelled from whichever page shows this view, an import only from
  // the page that started it. An empty origin compares unequal to the page, so it offers no
  // button.
  if (idle || (!storage && desk.operation_origin != here)) return;
  if (!command(ui, "Cancel team operation", true).clicked) return;
  // Read again because idle dates from the start of the frame. With storage pending and a job
  // running, only the job is cancelled; otherwise a matching origin is cleared first, and a job
  // still in the slot is cancelled too.
  const bool running = !desk.pages.slot.empty();
  if (storage && running) {
    data_source::cancel_data_job(desk.pages.slot);
  } else if (desk.operation_origin == here) {
    desk.operation_origin.reset();
    if (running) data_source::cancel_data_job(desk.pages.slot);
  }
  state.save_follow_up = false;
}

}  // namespace

void team_list_and_files(TeamListDesk& desk, ui::Ui& ui) {
  TeamEditorState& state = desk.teams;
  ui::UiBuilder builder;
  builder.layout = 1;
  // A pending delete or reopen question blocks the whole page, so the library cannot be changed
  // from here before it is answered.
  builder.disabled = state.pending_delete.has_value() || state.open_saved_confirm;
  ui::Ui view = ui::ui_new_child(ui, builder);
  // Sampled once per frame: a job started by a click below disables the commands and brings up the
  // cancel button from the next frame.
  const bool idle = desk.pages.slot.empty();

  const auto& teams = state.library_state.current.teams;
  team_rankings_section(view, teams, desk.resources);
  if (state.selected_team) {
    // The selected id may no longer be in the library, in which case the statistics are left out.
    if (const team_library::LibraryTeam* team =
            team_library::find_library_team(state.library_state.current, *state.selected_team))
      team_statistics_panel(view, *team, desk.resources);
  }
  (void)ui::ui_label(view, "Teams");
  first_commands(desk, view, idle);
  // Looks at the library again after first_commands, so a click on "New team" removes this button
  // within the same frame.
  if (state.library_state.current.teams.empty() && command(view, "Create starter teams", idle).clicked) {
    if (auto made = team_starters::use_starter_teams_in_setup(team_editor_storage::starter_target(state));
        !made)
      state.team_status = std::move(made).error();
  }
  const std::vector<TeamRow> rows = team_rows(state);
  team_list(desk, view, rows, idle);
  second_commands(desk, view, idle);
  legacy_import(desk, view, idle);
  // The slots belong to the match being set up, so they appear only on the team page opened from
  // the Setup.
  if (desk.pages.shell_page == team_editor_storage::kSetupEditorPage &&
      desk.pages.sub_page == team_editor_storage::kTeamsSubPage)
    match_slots(desk, view, rows, idle);
  (void)ui::ui_label(view, state.team_status);
  (void)ui::ui_label(view, desk.desktop_status.text());
  cancel_button(desk, view, idle);
  take_region(ui, view);
}

}  // namespace zk::team_frontend_files
