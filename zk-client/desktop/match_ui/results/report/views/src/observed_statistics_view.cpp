// The observed health accounting of the tumbets, one heading and one two-column grid per row.
#include "zk/results_views/observed_statistics_view.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <utility>

#include "report_bounds.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::results_views {

namespace {

// Draws each statistics row as a heading and a grid of name and value cells, with the table of
// counters deciding what the grid lists. The view opens one region, opens a child region for each
// row inside it, and hands that child to the grid function, which computes the cell positions
// itself. Widget ids build on one another, from region to row to grid, so a difference high up
// carries through to everything below. Each child region is closed into the region it was opened
// from, innermost first.
struct Counter {
  std::string_view name;
  // A pointer to a member, so the one table can be applied to whichever row is being drawn; the
  // type admits only 32-bit counters.
  std::int32_t app::TumbetStatisticsRow::*field;
};

// The counters in the order the grid lists them.
constexpr std::array<Counter, 5> kCounters{{
    {"Health removed from other teams", &app::TumbetStatisticsRow::damage_dealt},
    {"Health removed from the same team", &app::TumbetStatisticsRow::own_damage},
    {"Health removed from this tumbet", &app::TumbetStatisticsRow::damage_received},
    {"Other-team zero-health outcomes", &app::TumbetStatisticsRow::kills},
    {"Same-team zero-health outcomes", &app::TumbetStatisticsRow::own_kills},
}};

std::string os_scope_text(ObservedScope scope) {
  return scope.accumulated ? std::string("Accumulated rounds") : fmt::format("Round {}", scope.round);
}

// One label laid out in a cell of the grid, whose width the column fixes.
ui::Response os_grid_cell(ui::Ui& grid, float left, float top, float width, std::string text) {
  ui::UiBuilder builder;
  // The cell may reach down to the bottom of the grid, so its height is not fixed here; the caller
  // learns the height actually used from the returned response.
  builder.max_rect = ui::Rect{{left, top}, {left + width, grid.max_rect().max.y}};
  builder.layout = 1;
  ui::Ui cell = ui::ui_new_child(grid, builder);
  return ui::ui_label(cell, ui::widget_text_from_string(text), 255);
}

void os_values_grid(ui::Ui& row_region, ObservedScope scope, const app::TumbetStatisticsRow& row,
                    const std::string& team) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(row_region.id(), kObservedValuesKey);
  builder.layout = 1;
  ui::Ui grid = ui::ui_new_child(row_region, builder);
  const float spacing = grid.style().item_spacing.x;
  // Half of what is left after the gap: with 400 available and a spacing of 8, each column gets
  // 196. In a narrow region the minimum wins, and the grid may then be wider than the space
  // available.
  const float column = std::max(kObservedColumnMinimum, (grid.available_width() - spacing) * 0.5F);
  const float left = grid.cursor().x;
  float top = grid.cursor().y;
  const std::string scope_label = os_scope_text(scope);
  for (const Counter& counter : kCounters) {
    const std::string value = fmt::format("{}", row.*counter.field);
    const ui::Response name = os_grid_cell(grid, left, top, column, std::string(counter.name));
    const ui::Response shown = os_grid_cell(grid, left + column + spacing, top, column, value);
    // The visible cell holds just a number, so the accessible node repeats the scope, team, tumbet
    // and counter that give it a meaning.
    ui::update_widget_node(grid.context(), shown.id, [&](ui::AccessNode& node) {
      node.label = fmt::format("{}: {}; tumbet {}: {}", scope_label, team, row.member, counter.name);
      node.value = value;
      node.description = std::string(kObservedValueDescription);
    });
    // The taller of the two labels sets the height of the line. Both cells are then allocated as
    // one block, and the next top is read back from the cursor that this allocation moved.
    const float bottom = std::max(name.rect.max.y, shown.rect.max.y);
    const ui::Rect cells{{left, top}, {left + 2.0F * column + spacing, bottom}};
    (void)ui::ui_allocate_space(grid, cells.width(), cells.height());
    top = grid.cursor().y;
  }
  ui::close_child_region(row_region, grid);
}

}  // namespace

// The first entry with the id wins if there are duplicates, and an empty name in it is returned as
// it is. Without an entry, id 7 gives "Team 7".
std::string observed_team_name(std::uint64_t team_id, std::span<const ObservedTeamName> names) {
  for (const ObservedTeamName& pair : names) {
    if (pair.team_id == team_id) return detail::first_characters(pair.name, kObservedTeamNameCharacters);
  }
  return fmt::format("Team {}", team_id);
}

void observed_statistics_view(ui::Ui& parent, ObservedScope scope,
                              std::span<const app::TumbetStatisticsRow> rows,
                              std::span<const ObservedTeamName> names) {
  // The scope is part of the region's id, so that the round's view and the accumulated view drawn
  // in one frame keep apart every widget id below them.
  ui::UiBuilder builder;
  // The accumulated view ignores the round number, while a round's view mixes it in, so the views
  // of two different rounds get different ids as well.
  builder.id = scope.accumulated
                   ? ui::widget_id_with_key_index(parent.id(), kObservedStatisticsKey, 0)
                   : ui::widget_id_with_key_index_b(parent.id(), kObservedStatisticsKey, 1, scope.round);
  builder.layout = parent.vertical() ? 1 : 0;
  ui::Ui region = ui::ui_new_child(parent, builder);
  for (const app::TumbetStatisticsRow& row : rows) {
    const std::string team = observed_team_name(row.team_id.value, names);
    ui::UiBuilder row_builder;
    // Both the team and the member go into the id, because members of two teams can carry the same
    // number. Two rows with the same pair would share their ids.
    row_builder.id =
        ui::widget_id_with_index(ui::widget_id_with_index(region.id(), row.team_id.value), row.member);
    row_builder.layout = 1;
    ui::Ui row_region = ui::ui_new_child(region, row_builder);
    (void)ui::ui_label(
        row_region, ui::widget_text_from_string(fmt::format("{} \u00B7 Tumbet {}", team, row.member)), 255);
    os_values_grid(row_region, scope, row, team);
    ui::close_child_region(region, row_region);
  }
  ui::close_child_region(parent, region);
}

}  // namespace zk::results_views
