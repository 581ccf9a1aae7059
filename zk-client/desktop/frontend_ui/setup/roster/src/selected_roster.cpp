// The selected team roster box of the setup page.
#include "zk/setup_roster/selected_roster.h"

#include <fmt/format.h>

#include <vector>

#include "row_paint.h"
#include "zk/dialog_geometry/press_state.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/list_navigation.h"
#include "zk/lists/tab_list.h"
#include "zk/setup_roster/team_roster.h"
#include "zk/setup_roster/team_rows.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"

namespace zk::setup_roster {

namespace {

// Draws the box of teams that hold the setup page's slots, one row for each slot that names a pool
// team, in slot order. selected_team_roster paints the frame, then runs draw_rows inside a scroll
// area with a RowsContext as the link to the page's state. A row takes its name and controller
// from pool_roster_rows and changes the setup through toggle_roster_team and request_team_editor.
// The widget ids are copied before the rows exist and the tab stops registered after them, so that
// order has to stay.
constexpr float kInnerInset = 2.0F;
constexpr std::uint16_t kRosterBoxString = 120;
constexpr std::uint16_t kRosterRowString = 46;
constexpr std::uint16_t kRosterListString = 39;
constexpr std::string_view kRosterListLabel = "Player roster";

// The scroll area takes a plain function and one void pointer, so what the rows need travels
// through here. The pointers refer to arguments of selected_team_roster and are meant to last just
// for its call.
struct RowsContext {
  SetupTeamsState* state;
  SetupTeamServices* services;
  const SetupPageLook* look;
  std::optional<std::string>* page_hint;
  bool busy;
};

void draw_rows(ui::Ui& content, RowsContext& rows) {
  ui::ui_spacing_mut(content).y = 0.0F;
  const bool contrast =
      frontend_controls::high_contrast_controls(frontend_controls::comfort_choice(content.context()));
  const std::optional<ui::TextureId> strip = frontend_bitmap_texture(*rows.look, kControllerStripBitmap);
  // Record i sits at position i, so a slot value indexes this vector directly.
  const std::vector<RosterRow> pool_rows = pool_roster_rows(*rows.state);
  // The slots may change while the rows are drawn; the rows follow the slots of the frame's start.
  const TeamSlots slots = rows.state->team_slots;
  std::vector<ui::Response> responses;
  for (const std::int32_t slot : slots) {
    // Slots {4, 7, -1, -1, -1, -1} with ten pool rows give two rows. A slot of 10 would be skipped
    // like an empty one, which keeps the index below in range.
    if (slot < 0 || static_cast<std::size_t>(slot) >= pool_rows.size()) continue;
    const RosterRow& team = pool_rows[static_cast<std::size_t>(slot)];
    const ui::Rect rect = ui::ui_allocate_space(content, content.max_rect().width(), kRosterRowHeight);
    ui::UiBuilder builder;
    builder.max_rect = rect;
    builder.disabled = rows.busy;
    ui::Ui row = ui::ui_new_child(content, builder);
    const ui::Response response =
        ui::ui_interact(row, rect, ui::widget_id_with_key_index(row.id(), kSelectedRowKey, team.pool_index),
                        ui::kSenseClickFocusable);
    ui::painter_rect_filled(row.painter(), rect, contrast ? kSelectedFillContrast : kSelectedFill);
    // Without the strip, or without a cell for the controller, the name starts 4 points in. With
    // an icon it starts at 36: the inset of 2, the width of 32 and a gap of 2.
    const std::optional<std::uint8_t> cell = strip ? difficulty_cell(team.controller) : std::nullopt;
    if (cell) paint_icon_cell(row, *strip, *cell, rect);
    paint_row_text(row, team.name, rect.min.x + (cell ? kNameAfterIcon : kNameWithoutIcon), rect,
                   contrast ? kSelectedTextContrast : kSelectedText);
    frontend_controls::paint_focus_cue(row, response, kBlack, true);
    dialog_geometry::describe_on_hover(response, team.name);
    ui::ControlInfo info;
    info.label = fmt::format("Remove team {}", team.name);
    info.enabled = response.interactive;
    info.kind = ui::kKindButton;
    ui::describe_widget_node(row.context(), response.id, rect, std::move(info));
    frontend_controls::accessible_toggled(row.context(), response.id, true, false);
    hints::accessible_text_node(row, response, frontend_text(rows.look->texts, kRosterRowString));
    // A team drawn here held a slot when the frame began, so the toggle removes it. Taking 1 out
    // of {1, 2, 3} leaves {2, 3} in the state at once, while the loop goes on to 2 and 3 from its
    // copy.
    if (response.clicked) toggle_roster_team(*rows.state, *rows.services, team.pool_index);
    if (lists::context_menu_requested(row.context(), response))
      request_team_editor(*rows.state, *rows.services, EditorMode::EditPoolTeam, team.pool_index);
    // Focus counts as well as hover; if two rows qualify, the one drawn last leaves its hint.
    if (response.hovered || ui::response_has_focus(response))
      *rows.page_hint =
          fmt::format("Click {} to remove it. Right click, F2 or Shift+F10 edits its details.", team.name);
    responses.push_back(response);
  }
  (void)lists::list_key_navigation(content, responses, false);
  // The built-in label makes frontend_text return a text in any case, so value_or just unwraps it.
  frontend_controls::accessible_list_node(
      content, frontend_text(rows.look->texts, kRosterListString, kRosterListLabel).value_or(""), responses,
      false);
}

}  // namespace

void selected_team_roster(ui::Ui& ui, SetupPageLayout& layout, SetupTeamsState& state,
                          SetupTeamServices& services, const SetupPageLook& look,
                          std::optional<std::string>& page_hint) {
  const ui::Rect box = setup_control_rect(layout, kSelectedRosterControl);
  const ui::Rect bevel = layout.template_present ? box
                                                 : ui::Rect{{box.min.x - 1.0F, box.min.y - 1.0F},
                                                            {box.max.x + 1.0F, box.max.y + 1.0F}};
  frontend_controls::paint_bevel(ui.painter(), bevel, true, frontend_controls::kWhite);

  const ui::Response region =
      ui::ui_interact(ui, box, ui::widget_id_with_key(ui.id(), "selected-team-roster-help"), ui::kSenseNone);
  ui::ControlInfo info;
  info.value_text = "Selected team roster";
  info.kind = ui::kKindLabel;
  ui::describe_widget_node(ui.context(), region.id, box, std::move(info));
  hints::accessible_text_node(ui, region, frontend_text(look.texts, kRosterBoxString));

  const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(ui.context());
  // Read once, so the box and its rows agree for the whole frame even if a click in one row starts
  // a data operation.
  const bool busy = services.data_operation_busy();
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "selected-team-roster");
  builder.max_rect = ui::Rect{{box.min.x + kInnerInset, box.min.y + kInnerInset},
                              {box.max.x - kInnerInset, box.max.y - kInnerInset}}
                         .intersect(ui.clip_rect());
  builder.disabled = busy;
  ui::Ui inner = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(inner);

  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key("roster-scroll").value;
  // Taken from the clipped rectangle, so the scroll area is no taller than the part of the box
  // that can be seen.
  area.max_height = builder.max_rect->height();
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = ui::kClassicScrollBarThickness;
  RowsContext rows{&state, &services, &look, &page_hint, busy};
  (void)ui::scroll_area_show_with(
      inner, area, [](ui::Ui& content, void* user) { draw_rows(content, *static_cast<RowsContext*>(user)); },
      &rows);
  dialog_geometry::register_added_tab_stops(layout.geometry, ui.context(), kSelectedRosterControl, earlier);
}

}  // namespace zk::setup_roster
