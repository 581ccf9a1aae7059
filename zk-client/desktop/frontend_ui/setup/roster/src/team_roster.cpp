// The create row and the team rows of the available team table, with their actions, hints,
// statistics cells and accessibility.
#include "zk/setup_roster/team_roster.h"

#include <fmt/format.h>

#include <numeric>
#include <utility>

#include "row_paint.h"
#include "zk/dialog_geometry/press_state.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/list_navigation.h"
#include "zk/lists/tab_list.h"
#include "zk/team_library/team_ranking_cells.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::setup_roster {

namespace {

// Draws the table of available teams: a create row, then one row for each entry of args.rows, with
// the name in the first column and the saved statistics in the others. setup_roster gets each
// row's area from row_box, paints it, fills its accessibility nodes and passes clicks to
// toggle_roster_team or request_team_editor. statistics_cells reads its numbers from the record
// bytes in args.pool, found by the team's pool index. The responses are collected in drawing
// order, create row first, because the key navigation and the accessible list at the end both
// depend on it.
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr std::uint16_t kCreateRowString = 41;
constexpr std::uint16_t kTeamRowString = 31;
constexpr std::string_view kCreateText = "Create new team";
constexpr std::string_view kCreateHint =
    "Create a team using the retained team editor. Cancel leaves the current setup intact.";
constexpr std::string_view kNegativeDescription =
    "Unsupported negative computer difficulty. No original controller icon is inferred; stored value is "
    "retained.";
constexpr std::string_view kComputerDescription =
    "Computer-controlled team. The original difficulty-band icon is shown when available.";
constexpr std::string_view kHumanDescription =
    "Human-controlled team. The original human controller icon is shown when available.";
constexpr std::string_view kCellDescription =
    "Read-only saved competition history. Credits remain owned by accepted result transactions.";

// The child spans all columns but the control just the first, so clicks, the selection fill and
// the focus cue belong to the name, and the statistics cells lie to its right.
struct RowBox {
  ui::Ui child;
  ui::Rect control{};
  // Some of the row lies inside the scroll area's viewport. A row scrolled out of view keeps its
  // interaction and its accessible nodes but paints nothing: the clip would drop every shape, and a
  // hundred rows of texts laid out for nothing would cost most of a frame.
  bool visible = true;
};

// A row of the full table width and 17 points, in a child that ignores input while a data
// operation runs; its control rectangle is the first column.
RowBox row_box(ui::Ui& ui, const std::array<float, kStatisticsColumns>& widths, bool busy) {
  const float width = std::accumulate(widths.begin(), widths.end(), 0.0F);
  const ui::Rect rect = ui::ui_allocate_space(ui, width, kRosterRowHeight);
  (void)ui::ui_interact(ui, rect, ui::ui_take_auto_id(ui), ui::kSenseNone);
  ui::UiBuilder builder;
  builder.max_rect = rect;
  builder.disabled = busy;
  RowBox box{ui::ui_new_child(ui, builder), {}};
  box.control = ui::Rect::from_min_size(rect.min, {widths[0], kRosterRowHeight});
  // A row that is only partly inside the clip still counts as visible. One that merely touches its
  // edge has no height left and does not.
  const ui::Rect shown = rect.intersect(box.child.clip_rect());
  box.visible = shown.width() > 0.0F && shown.height() > 0.0F;
  return box;
}

void describe_button(const ui::Response& response, std::string label) {
  ui::ControlInfo info;
  info.label = std::move(label);
  info.enabled = response.interactive;
  info.kind = ui::kKindButton;
  ui::describe_widget_node(response.context, response.id, response.rect, std::move(info));
}

// Changes the description alone and leaves the label as it is. Both uses come after
// describe_button has described the node.
void set_description(const ui::Response& response, std::string_view text) {
  ui::update_widget_node(response.context, response.id,
                         [&](ui::AccessNode& node) { node.description = std::string(text); });
}

bool held_or_hovered(const ui::Response& response) {
  return response.hovered || ui::response_has_focus(response);
}

// The seven cells of a team row: painted straight into the row (a hundred rows hold seven hundred
// of them) with a read-only label node each.
void statistics_cells(ui::Ui& row, const RosterArgs& args, const RosterRow& team, const ui::Rect& control,
                      bool visible) {
  // The division counts whole records, so a pool of ten accepts indexes 0 to 9 and the subspan
  // below cannot run past the end. Without a pool, or with an index beyond it, the row keeps its
  // name but gets no cells.
  if (!args.pool || team.pool_index >= args.pool->size() / formats::kTeamRecordBytes) return;
  const base::Bytes record = args.pool->subspan(
      static_cast<std::size_t>(team.pool_index) * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
  // Read once for the row, because the text of each cell is made from its own value together with
  // this one.
  const std::int32_t played = record_i32(record, kColumnOffsets[kPlayedColumn]);
  // Column 0 is the name, so the cells start after its width. With widths 120, 40, 40 they begin
  // at 120 and 160 from the row's left edge.
  float x = control.min.x + args.column_widths[0];
  for (std::size_t k = 1; k < kStatisticsColumns; ++k) {
    const ui::Rect cell =
        ui::Rect::from_min_size({x, control.min.y}, {args.column_widths[k], kRosterRowHeight});
    x += args.column_widths[k];
    std::string text = statistics_cell_text(record_i32(record, kColumnOffsets[k]), played);
    const ui::Response response =
        ui::ui_interact(row, cell, ui::widget_id_with_index(row.id(), k), ui::kSenseNone);
    // The paint has to come before the text is moved into the node's value below.
    if (visible) paint_cell_text(row, text, cell, kBlack);
    ui::ControlInfo info;
    info.value_text = std::move(text);
    info.enabled = response.interactive;
    ui::describe_widget_node(row.context(), response.id, cell, std::move(info));
    // The bare number says neither whose it is nor what it counts, so the label names the team and
    // the column.
    ui::update_widget_node(row.context(), response.id, [&](ui::AccessNode& node) {
      node.label = fmt::format("Saved team {}: {}", team.name, kColumnLabels[k]);
      node.description = std::string(kCellDescription);
    });
  }
}

}  // namespace

std::string statistics_cell_text(std::int32_t value, std::int32_t played) {
  return team_library::ranking_cell_text(value, played);
}

void setup_roster(RosterArgs args, ui::Ui& ui) {
  const bool busy = args.services.data_operation_busy();
  const bool contrast =
      frontend_controls::high_contrast_controls(frontend_controls::comfort_choice(ui.context()));
  const std::optional<ui::TextureId> strip = frontend_bitmap_texture(args.look, kControllerStripBitmap);
  const frontend_menu::FrontendStringTables* tables = args.look.texts.tables;
  std::vector<ui::Response> responses;
  // One more than the teams, for the create row.
  responses.reserve(args.rows.size() + 1);

  {
    RowBox box = row_box(ui, args.column_widths, busy);
    const ui::Response response =
        ui::ui_interact(box.child, box.control, ui::widget_id_with_key(box.child.id(), kCreateRowKey),
                        ui::kSenseClickFocusable);
    if (strip) paint_icon_cell(box.child, *strip, kCreateTeamCell, box.control);
    paint_row_text(box.child, std::string(kCreateText),
                   box.control.min.x + (strip ? kNameAfterIcon : kNameWithoutIcon), box.control, kBlack);
    frontend_controls::paint_focus_cue(box.child, response, kBlack, true);
    dialog_geometry::describe_on_hover(response, std::string(kCreateText));
    // The create row takes a claimed focus if no team is named; otherwise the row with that pool
    // index does. If the named team is not among the rows, neither branch asks for focus.
    if (args.claim_focus && !args.team_to_focus) {
      ui::request_focus_and_scroll(response);
      ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
    }
    describe_button(response, std::string(kCreateText));
    if (tables != nullptr) {
      if (const std::optional<std::string> text = hints::original_string(*tables, kCreateRowString)) {
        set_description(response, *text);
        hints::accessible_text_node(box.child, response, text);
      }
    }
    // A new team has no pool index yet, so the 0 just fills the argument.
    if (response.clicked) request_team_editor(args.state, args.services, EditorMode::NewTeam, 0);
    if (held_or_hovered(response)) args.page_hint = std::string(kCreateHint);
    responses.push_back(response);
  }

  for (const RosterRow& team : args.rows) {
    RowBox box = row_box(ui, args.column_widths, busy);
    const ui::Response response = ui::ui_interact(
        box.child, box.control, ui::widget_id_with_key_index(box.child.id(), kTeamRowKey, team.pool_index),
        ui::kSenseClickFocusable);
    // Only the fill, icon and name are skipped for a hidden row. The focus request and the actions
    // below still run, so a focused team can be scrolled into view from outside the viewport.
    if (box.visible) {
      if (team.selected)
        ui::painter_rect_filled(box.child.painter(), box.control,
                                contrast ? kSelectedFillContrast : kSelectedFill);
      const std::optional<std::uint8_t> cell = strip ? difficulty_cell(team.controller) : std::nullopt;
      if (cell) paint_icon_cell(box.child, *strip, *cell, box.control);
      const ui::Color32 text_colour =
          team.selected ? (contrast ? kSelectedTextContrast : kSelectedText) : kBlack;
      paint_row_text(box.child, team.name, box.control.min.x + (cell ? kNameAfterIcon : kNameWithoutIcon),
                     box.control, text_colour);
    }
    // White shows on the selection fill, black on an unselected row.
    frontend_controls::paint_focus_cue(box.child, response, team.selected ? kWhite : kBlack, true);
    // An empty team_to_focus equals no index, so it needs no test of its own.
    if (args.claim_focus && args.team_to_focus == team.pool_index) {
      ui::request_focus_and_scroll(response);
      ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
    }
    if (response.clicked) toggle_roster_team(args.state, args.services, team.pool_index);
    if (lists::context_menu_requested(box.child.context(), response))
      request_team_editor(args.state, args.services, EditorMode::EditPoolTeam, team.pool_index);

    // Looked up in the live slots after the click was handled. A team just added is therefore
    // labelled "Remove" in the same frame, although team.selected still holds the value its row
    // was built with.
    const bool member =
        std::ranges::find(args.state.team_slots, static_cast<std::int32_t>(team.pool_index)) !=
        args.state.team_slots.end();
    describe_button(response, fmt::format("{} team {}", member ? "Remove" : "Add", team.name));
    frontend_controls::accessible_toggled(box.child.context(), response.id, member, false);
    if (tables != nullptr) hints::original_string_hint(*tables, box.child, response, kTeamRowString);
    // The sign of the controller word decides: -1 gives the negative text, 0 the human one, 1 or
    // more the computer one.
    set_description(response, team.controller < 0   ? kNegativeDescription
                              : team.controller > 0 ? kComputerDescription
                                                    : kHumanDescription);
    if (held_or_hovered(response))
      args.page_hint = fmt::format(
          "Click {} to {} it. Right click or F2 edits it. Column headers sort the saved team history.",
          team.name, member ? "remove" : "add");
    statistics_cells(box.child, args, team, box.control, box.visible);
    responses.push_back(response);
  }

  (void)lists::list_key_navigation(ui, responses, false);
  // The create row is no team and is left out. It is pushed on each call, so the span has at least
  // one element and subspan(1) is valid, if empty, when there are no teams.
  frontend_controls::accessible_list_node(ui, "Available teams", std::span(responses).subspan(1), false);
}

}  // namespace zk::setup_roster
