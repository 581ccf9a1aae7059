// The match selections section.
#include "zk/team_editor/match_selections.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/formats/team_record.h"
#include "zk/lists/focus_visible.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::team_editor {
namespace {

namespace storage = team_editor_storage;
using team_library::LibraryTeam;
using team_library::LibraryTeamId;

// Draws the section that assigns library teams to the match slots and can copy the setup's pool
// teams into the library. Slots store library team ids, while the setup stores pool indexes, so
// add_current_setup_teams translates from one to the other. Choices stay in the editor's state
// until the button at the end applies them to the setup. The changing controls are held back while
// a data job occupies the slot.
constexpr float kHeadingPoints = 22.0F;
constexpr float kNotePoints = 11.0F;

void sized_label(ui::Ui& ui, std::string_view text, float points) {
  ui::WidgetText label = ui::widget_text_from_str(text);
  label.size = points;
  (void)ui::ui_label(ui, std::move(label), ui::kWrapAtWidth);
}

// Reserves the child's used size in the parent, counting a negative width or height as zero.
void take_region(ui::Ui& ui, const ui::Ui& child) {
  (void)ui::ui_allocate_space(ui, std::max(child.used_rect().width(), 0.0F),
                              std::max(child.used_rect().height(), 0.0F));
}

void match_slot(ui::Ui& ui, storage::TeamEditorState& state, std::size_t index, bool idle) {
  const std::vector<LibraryTeam>& teams = state.library_state.current.teams;
  std::optional<LibraryTeamId>& slot = state.match_slots[index];
  const std::string label = fmt::format("Match team slot {}", index + 1);
  (void)ui::ui_label(ui, label);
  // Taken before the popup runs, so a choice made in this frame shows in the box from the next
  // one.
  const std::string text =
      slot ? team_library::team_choice_label(teams, *slot) : std::string(kMatchSlotNoTeam);
  ui::UiBuilder builder;
  builder.disabled = !idle;
  ui::Ui region = ui::ui_new_child(ui, builder);
  ui::ChoicePopup popup{ui::widget_id_from_key_index(kMatchSlotKey, index), ui::widget_text_from_string(text)};
  // Two levels are needed: an empty outer value means that nothing was clicked, while a filled one
  // holding an empty id means that the no-team row was.
  std::optional<std::optional<LibraryTeamId>> chosen;
  const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    if (ui::popup_row(list, !slot.has_value(), kMatchSlotNoTeam).clicked) chosen.emplace(std::nullopt);
    for (const LibraryTeam& team : teams) {
      if (ui::popup_row(list, slot == team.id, team_library::team_choice_label(teams, team.id)).clicked)
        chosen.emplace(team.id);
    }
  });
  take_region(ui, region);
  // Assigned after the popup has closed its list, so the rows above all compare against the same
  // slot value.
  if (chosen) slot = *chosen;
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = label;
  info.value_text = text;
  info.enabled = response.anchor.interactive;
  ui::describe_widget_node(ui.context(), response.anchor.id, response.anchor.rect, std::move(info));
}

}  // namespace

void add_current_setup_teams(SetupTeamDesk& desk, storage::TeamEditorState& state) {
  if (desk.setup_pool == nullptr) return;
  const SelectionSlots indexes = desk.setup_slots;
  auto added = storage::add_pool_teams_to_library(state, desk.setup_pool->bytes());
  // On failure the reason becomes the status and the match slots keep their teams.
  if (!added) {
    state.team_status = std::move(added).error();
    return;
  }
  for (std::size_t i = 0; i < state.match_slots.size(); ++i) {
    // With two added ids, index 1 gives the second id, while -1 or 2 leaves the slot empty.
    const std::int32_t at = indexes[i];
    state.match_slots[i] = at >= 0 && static_cast<std::size_t>(at) < added->size()
                               ? std::optional<LibraryTeamId>((*added)[static_cast<std::size_t>(at)])
                               : std::nullopt;
  }
}

void draw_match_selections(SetupTeamDesk& desk, storage::TeamEditorState& state, ui::Ui& ui) {
  if (desk.pages.shell_page != storage::kSetupEditorPage || desk.pages.sub_page != storage::kTeamsSubPage)
    return;
  const bool idle = desk.pages.slot.empty();
  // Handled before the slots are drawn, so teams added by this click already show in them.
  if (lists::focus_visible_button_enabled(ui, idle && desk.setup_pool != nullptr, kAddSetupTeams).clicked)
    add_current_setup_teams(desk, state);
  sized_label(ui, kMatchSelectionsHeading, kHeadingPoints);
  sized_label(ui, kMatchSelectionsNote, kNotePoints);
  (void)ui::ui_label(ui, fmt::format("Setup: {} tumbets for team 1, {} for team 2; team {} starts.",
                                     desk.setup_tumbets[0], desk.setup_tumbets[1], desk.starting_team));
  for (std::size_t i = 0; i < state.match_slots.size(); ++i) match_slot(ui, state, i, idle);
  // Built after the slots, so these lines include a choice made in this same frame.
  for (const std::string& line : runtime_team_lines(state.library_state.current, state.match_slots))
    (void)ui::ui_label(ui, line);
  sized_label(ui, kRuntimeNumbersNote, kNotePoints);
  if (lists::focus_visible_button_enabled(ui, idle, kUseSelectedTeams).clicked)
    use_selected_teams_in_setup(desk, state);
}

}  // namespace zk::team_editor
