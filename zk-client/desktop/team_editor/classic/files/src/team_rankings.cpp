// The team rankings table, its column choice and the collapsible section around them.
#include "zk/team_frontend_files/team_rankings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "zk/base/bytes.h"
#include "zk/base/windows_1252.h"
#include "zk/hints/accessible_text.h"
#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/team_library/team_ranking_cells.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::team_frontend_files {
namespace {

using team_library::LibraryTeam;
using team_library::RankingColumn;

// Only the closing note under the table uses this size; the cells keep the style's own text size.
constexpr float kNoteTextSize = 11.0F;
// Opaque white as the tint, so the strip's own colours are drawn.
constexpr ui::Color32 kUntinted = ui::Color32::rgba(255, 255, 255, 255);

// A horizontal row at the region's cursor; `take_row` moves the region past it.
ui::Ui begin_row(ui::Ui& region, std::optional<ui::WidgetId> id) {
  // The child is laid out apart from the region, so nothing after it moves down until take_row is
  // called. A given id names the row; std::nullopt leaves the row without an explicit one.
  ui::UiBuilder builder;
  builder.id = id;
  builder.layout = 0;
  return ui::ui_new_child(region, builder);
}

// Must come after the row's last cell, because the space claimed is what the row has used by then.
// The clamp turns a negative width or height, as an empty rectangle may report, into zero.
void take_row(ui::Ui& region, const ui::Ui& row) {
  (void)ui::ui_allocate_space(region, std::max(row.used_rect().width(), 0.0F),
                              std::max(row.used_rect().height(), 0.0F));
}

// The fixed size keeps the columns in line: a cell takes the given width whatever the length of
// its text. set_next_size has to come straight before the label it is meant for.
ui::Response cell_label(ui::Ui& row, std::string text, float width) {
  row.set_next_size({width, kRankingCellHeight});
  return ui::ui_label(row, std::move(text));
}

// The result points into the bitmap map, so it holds only while that map keeps the entry. Null
// covers both no map and no such bitmap, and team_row then leaves the icon cell blank.
const ui::TextureHandle* controller_strip(const TeamPageResources& resources) {
  if (resources.bitmaps == nullptr) return nullptr;
  const auto found = resources.bitmaps->find(kControllerStripBitmap);
  return found == resources.bitmaps->end() ? nullptr : &found->second;
}

// The first header is wider than the rest because it stands over two cells of a team row, the icon
// and the name. The other headers share kStatisticCellWidth with the cells under them, so a change
// of width has to reach both.
void header_row(ui::Ui& content, const TeamPageResources& resources) {
  ui::Ui row = begin_row(content, std::nullopt);
  const ui::Response name =
      cell_label(row, std::string(ranking_column_header(RankingColumn::TeamName)), kNameHeaderWidth);
  // The description is an extra for accessibility only: without a string table, or with a missing
  // or empty string, the header is drawn the same and its node is left alone.
  std::optional<std::string> description;
  if (resources.strings != nullptr)
    description = hints::original_string(*resources.strings, kTeamNameHeaderString);
  if (description && !description->empty()) {
    ui::update_widget_node(content.context(), name.id,
                           [&](ui::AccessNode& node) { node.description = std::move(*description); });
  }
  // Starts at 1 because column 0, the team name, has been drawn above at its own width.
  for (std::size_t c = 1; c < team_library::kRankingColumns; ++c)
    (void)cell_label(row, std::string(ranking_column_header(static_cast<RankingColumn>(c))),
                     kStatisticCellWidth);
  take_row(content, row);
}

// Cells are placed from left to right in the order of the headers: icon, name, then the
// statistics. The strip may be null.
void team_row(ui::Ui& content, const LibraryTeam& team, const ui::TextureHandle* strip) {
  // The row id comes from the team's id and not from its place in the table, so a row keeps its
  // identity when another column reorders the teams. Teams in one table therefore need distinct
  // ids.
  ui::Ui row = begin_row(content, ui::widget_id_with_index(content.id(), team.id));
  const std::int32_t controller = base::read_i32_le(team.record, team_library::kTeamControllerOffset);

  // The icon's space is taken before it is known whether there is an icon, so names line up in
  // rows with and without one.
  const auto [icon_id, icon_rect] = ui::ui_allocate_with_id(row, kIconCellWidth, kRankingCellHeight);
  (void)ui::ui_interact(row, icon_rect, icon_id, ui::kSenseNone);
  // A controller value without a frame gives no picture, and neither does a missing strip.
  if (const std::optional<std::uint8_t> frame = team_library::controller_icon_frame(controller);
      frame && strip != nullptr) {
    // The frames lie side by side, so a frame is a vertical slice of the texture. In a strip of 4
    // frames, frame 1 would run from 0.25 to 0.5 across and over the full height.
    const float f = static_cast<float>(*frame);
    const float frames = static_cast<float>(team_library::kControllerStripFrames);
    (void)ui::painter_image(row.painter(), strip->id(), icon_rect,
                            {{f / frames, 0.0F}, {(f + 1.0F) / frames, 1.0F}}, kUntinted);
  }

  const std::string name = base::escape_legacy_text(team_library::team_name_bytes(team.record));
  // The name gives up one item spacing of its span, to make up for the gap between the icon and
  // the name that the single header cell does not have. The floor of 1 keeps the width positive
  // under a style with very wide spacing.
  const float name_width = std::max(kNameCellSpan - row.style().item_spacing.x, 1.0F);
  const ui::Response name_cell = cell_label(row, name, name_width);
  ui::update_widget_node(row.context(), name_cell.id, [&](ui::AccessNode& node) {
    node.description = team_library::controller_description(controller);
  });

  std::array<std::string, team_library::kRankingStatisticColumns> cells =
      team_library::ranking_cells(team.record);
  // Each cell's accessible label is "Saved team {name}: {header}"; the prefix is made once a row.
  const std::string prefix = fmt::format("Saved team {}: ", name);
  // The cells hold the statistics only, so cell c belongs to column c + 1: cell 0 goes under the
  // header of column 1.
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const std::string_view header = ranking_column_header(static_cast<RankingColumn>(c + 1));
    // The text is copied into the label here because the node update below moves the same string
    // out. Swapping the two would leave the visible cell without its text.
    const ui::Response cell = cell_label(row, cells[c], kStatisticCellWidth);
    ui::update_widget_node(row.context(), cell.id, [&](ui::AccessNode& node) {
      std::string label;
      label.reserve(prefix.size() + header.size());
      label.append(prefix).append(header);
      node.label = std::move(label);
      node.value = std::move(cells[c]);
      node.description = std::string(kRankingCellDescription);
    });
  }
  take_row(content, row);
}

}  // namespace

// The column decides only the order of the rows; the same columns are drawn whichever is chosen.
// The ranking is worked out again on each call, and the icon strip is looked up once for all rows.
void draw_team_rankings_table(ui::Ui& content, std::span<const LibraryTeam> teams, RankingColumn column,
                              const TeamPageResources& resources) {
  header_row(content, resources);
  const ui::TextureHandle* strip = controller_strip(resources);
  for (const LibraryTeam* team : team_library::rank_library_teams(teams, column))
    team_row(content, *team, strip);
}

// The chosen column is read from widget memory, offered for change in the popup, written back and
// then used to rank the table, so a new choice sorts the rows in the same pass.
void show_team_rankings(ui::Ui& parent, const TeamPageResources& resources,
                        std::span<const LibraryTeam> teams) {
  const ui::WidgetId column_id = ui::widget_id_with_key(parent.id(), kRankingColumnKey);
  std::uint8_t stored = 0;
  {
    // The guard ends with this block, before the widgets below are run; the later write takes a
    // guard of its own.
    const ui::WidgetMemoryGuard guard(parent.context());
    stored = guard.memory().get<std::uint8_t>(column_id).value_or(0);
  }
  // Only this section writes the byte; anything beyond the columns reads as the first.
  auto column =
      stored < team_library::kRankingColumns ? static_cast<RankingColumn>(stored) : RankingColumn::TeamName;

  const ui::Response label = ui::ui_label(parent, std::string(kSortRankingsBy));
  // The button text is made before the list runs, so after a choice it names the new column from
  // the next pass on.
  ui::ChoicePopup popup{ui::widget_id_from_key(kRankingColumnChoiceKey),
                        ui::widget_text_from_str(ranking_column_header(column))};
  const ui::ChoicePopupResponse choice = ui::choice_popup(parent, std::move(popup), [&](ui::Ui& list) {
    for (std::size_t c = 0; c < team_library::kRankingColumns; ++c) {
      // Each row is given the shared column variable together with its own value, which is how a
      // pick gets back to this method.
      const auto value = static_cast<RankingColumn>(c);
      (void)ui::popup_value_row(list, column, value, ranking_column_header(value));
    }
  });
  (void)ui::set_widget_labelled_by(choice.anchor, label.id);
  {
    const ui::WidgetMemoryGuard guard(parent.context());
    guard.memory().put<std::uint8_t>(column_id, static_cast<std::uint8_t>(column));
  }

  // The table scrolls sideways only, so it takes its full height and leaves vertical scrolling to
  // whatever surrounds it.
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(kRankingScrollKey).value;
  area.scroll_x = true;
  area.scroll_y = false;
  area.auto_shrink_x = true;
  area.auto_shrink_y = true;
  area.min_scrolled_height = 16.0F;
  area.bar_thickness = 8.0F;
  area.bar_visibility = ui::ScrollBarVisibility::WhenNeeded;
  (void)ui::scroll_area_show(
      parent, area, [&](ui::Ui& content) { draw_team_rankings_table(content, teams, column, resources); });

  ui::WidgetText note = ui::widget_text_from_str(kRankingNote);
  note.size = kNoteTextSize;
  (void)ui::ui_label(parent, std::move(note), 255);
}

// Draws the clickable header and returns whether the body should be shown. The result includes a
// click made in this pass, so the body appears or goes at once. A section with no stored state
// starts closed.
bool team_section_header(ui::Ui& ui, ui::WidgetId header_id, std::string_view title) {
  const ui::WidgetId open_id = ui::widget_id_with_key(header_id, "open");
  bool open = false;
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    open = guard.memory().get<bool>(open_id).value_or(false);
  }
  ui::ButtonParams params;
  params.id = header_id;
  params.text = ui::widget_text_from_str(title);
  params.indicator = ui::ButtonIndicator::DropDownArrow;
  // This is the state before the click is known, so the arrow turns on the pass after it, while
  // the expanded flag below already has the new state.
  params.indicator_state = open;
  params.min_size = {std::max(ui.available_width(), 0.0F), 0.0F};
  const ui::Response header = ui::ui_button(ui, std::move(params));
  if (header.clicked) {
    // Memory is written only on a click; otherwise the stored value stands.
    open = !open;
    const ui::WidgetMemoryGuard guard(ui.context());
    guard.memory().put<bool>(open_id, open);
  }
  ui::update_widget_node(ui.context(), header.id, [&](ui::AccessNode& node) { node.expanded = open; });
  return open;
}

void team_rankings_section(ui::Ui& ui, std::span<const LibraryTeam> teams,
                           const TeamPageResources& resources) {
  const ui::WidgetId header_id = ui::widget_id_with_key(ui.id(), kRankingsKey);
  // While the section is closed nothing below runs. The stored sort column is not touched, since
  // its id hangs on the body's fixed id and is found again on reopening.
  if (!team_section_header(ui, header_id, kRankingsTitle)) return;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(header_id, "body");
  builder.layout = 1;
  ui::Ui body = ui::ui_new_child(ui, builder);
  show_team_rankings(body, resources, teams);
  // The body is a child with its own layout, so the parent has to be moved past it once its
  // content is complete.
  take_row(ui, body);
}

}  // namespace zk::team_frontend_files
