// Report variables, template expansion, string lookup, the text block and the column table.
#include "zk/results_views/report_templates.h"

#include <fmt/format.h>
#include <algorithm>

#include "report_bounds.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/results_views/report_text.h"
#include "zk/ui/context.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::results_views {

namespace {

// Turns report templates into text and draws them. Variables are first computed from the match
// context; a template is then looked up in the string tables, with a built-in text as the
// fallback, and split into cells while its variables are filled in. The same splitting serves both
// plain expansion and drawing, where one cell becomes a label and several become a table. The
// table measures all its cells before placing any, and leaves its scroll offset to the sideways
// scroller.
constexpr std::string_view kSpecials = "#%^";
constexpr float kColumnExtra = 12.0F;
constexpr float kRowPitch = 20.0F;
constexpr float kCellHeight = 18.0F;
constexpr float kCellGap = 3.0F;
constexpr float kBarRoom = 8.0F;
constexpr float kMinViewportHeight = 16.0F;
constexpr std::string_view kColumnsDescription =
    "Original Results resource columns over frozen terminal observations.";

// Copies as much of `text` as the budget allows, never splitting a character.
void copy_budgeted(std::string& cell, std::string_view text, std::size_t& budget) {
  // Only what was really copied is charged: a budget of 1 before a two-byte character copies
  // nothing and stays 1.
  const std::string_view fitting = detail::cut_to_bytes(text, budget);
  cell += fitting;
  budget -= fitting.size();
}

std::string time_text(const ResultsPageContext& context, std::int32_t seconds) {
  if (context.statistics == nullptr) return std::string(kUnavailable);
  return context.statistics->format_hms(seconds);
}

}  // namespace

std::string team_display_name(const std::vector<ReportTeam>& teams, std::uint64_t team_id) {
  for (const ReportTeam& team : teams) {
    if (team.id == team_id) return detail::first_characters(team.name, kMaxTeamNameCharacters);
  }
  return fmt::format("Team {}", team_id);
}

// The first tally in list order that reaches the rule's number of wins decides: with FirstToTarget
// and a target of 3, tallies of 2 and 3 give the second team.
std::optional<std::uint64_t> series_winner_id(const app::RoundSeries& series) {
  for (const app::WinTally& tally : series.tallies) {
    switch (series.rule) {
      case app::SeriesRule::FirstToTwo:
        if (tally.wins >= 2) return tally.team_id.value;
        break;
      case app::SeriesRule::FirstToTarget:
        if (tally.wins >= static_cast<std::int32_t>(series.target)) return tally.team_id.value;
        break;
      case app::SeriesRule::OneWin:
        if (tally.wins >= 1) return tally.team_id.value;
        break;
      // Other rules have no winning count, so the search ends at the first tally.
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::vector<std::string> series_leader_names(const std::vector<ReportTeam>& teams,
                                             const app::RoundSeries* series) {
  std::vector<std::string> names;
  if (series == nullptr || series->rule == app::SeriesRule::NotSettled) return names;
  std::int32_t most = 0;
  // The highest count is found first and its holders are collected in a second pass, so ties
  // survive: tallies of 2, 1 and 2 name the first and third teams.
  for (const app::WinTally& tally : series->tallies) most = std::max(most, tally.wins);
  // Without this, a series in which nobody has won yet would list every team as a leader.
  if (most <= 0) return names;
  for (const app::WinTally& tally : series->tallies) {
    if (tally.wins == most) names.push_back(team_display_name(teams, tally.team_id.value));
  }
  return names;
}

ReportVariables report_template_variables(const ResultsPageContext& context) {
  // The number of retained rounds, 0 without a series; it fills both "Round" and "Rounds".
  const std::string rounds = fmt::format("{}", context.series == nullptr ? 0 : context.series->rounds.size());
  std::string winner = "Draw";
  // A decided series takes precedence over the winner given in the context, and "Draw" remains
  // only when there is neither.
  if (const std::optional<std::uint64_t> series_winner =
          context.series == nullptr ? std::nullopt : series_winner_id(*context.series)) {
    winner = team_display_name(context.teams, *series_winner);
  } else if (context.winner) {
    winner = team_display_name(context.teams, *context.winner);
  }
  const std::vector<std::string> leaders = series_leader_names(context.teams, context.series);
  // A tie and the absence of a leader give the same text.
  std::string leader = leaders.size() == 1 ? leaders.front() : std::string("No unique series leader");
  std::string round_time(kUnavailable);
  const app::RetainedRound* last = last_retained_round(context);
  // Rows being present proves that `last` is not null and holds a report, which makes both
  // dereferences valid.
  if (current_round_rows(context) != nullptr && last->report->time_known != 0) {
    round_time = time_text(context, last->report->time_seconds);
  }
  std::string game_time(kUnavailable);
  if (context.series != nullptr && context.statistics != nullptr) {
    if (const std::optional<SeriesReportSum> sum =
            context.statistics->sum_series_report_rows(*context.series);
        sum && sum->time_known) {
      game_time = time_text(context, sum->seconds);
    }
  }
  return ReportVariables{{{"Round", rounds},
                          {"Winner", std::move(winner)},
                          {"Leader", std::move(leader)},
                          {"Rounds", rounds},
                          {"RoundTime", std::move(round_time)},
                          {"GameTime", std::move(game_time)}}};
}

// Splits at '^', replaces %name% and drops text between two '#' together with its marks. If Winner
// is Red, "Won: %Winner%^#x#Rounds" gives the cells "Won: Red" and "Rounds".
std::vector<std::string> split_report_template(std::string_view text, const ReportVariables& variables) {
  // Starting with one cell means the result is never empty, which callers that read the first cell
  // rely on.
  std::vector<std::string> cells(1);
  // One budget for all cells together, counting the bytes of substituted values but not the
  // separators.
  std::size_t budget = kTemplateBudgetBytes;
  bool ended_after_separator = false;
  std::size_t pos = 0;
  while (true) {
    const std::size_t special = text.find_first_of(kSpecials, pos);
    copy_budgeted(cells.back(),
                  text.substr(pos, special == std::string_view::npos ? text.size() - pos : special - pos),
                  budget);
    if (special == std::string_view::npos || budget == 0) break;
    const char mark = text[special];
    if (mark == '^') {
      // A full row drops the rest of the text; the cells it has stay as they are.
      if (cells.size() == kMaxTemplateCells) return cells;
      cells.emplace_back();
      ended_after_separator = true;
      pos = special + 1;
      continue;
    }
    ended_after_separator = false;
    // A mark without a partner is ordinary text, and so is everything after it: "50% done^x" stays
    // a single cell, '^' included.
    const std::size_t close = text.find(mark, special + 1);
    if (close == std::string_view::npos) {
      copy_budgeted(cells.back(), text.substr(special), budget);
      return cells;
    }
    if (mark == '%') {
      const std::string_view name = text.substr(special + 1, close - special - 1);
      // A name that matches no variable shows this text instead of vanishing.
      std::string_view value = kUnavailable;
      for (const ReportVariable& variable : variables) {
        if (variable.name == name) {
          value = variable.value;
          break;
        }
      }
      copy_budgeted(cells.back(), value, budget);
    }
    pos = close + 1;
  }
  // A closing '^' does not add an empty column: "A^" gives one cell, and "A^^" gives "A" and one
  // empty cell. A last cell that is empty because its variable was blank is kept, as the flag was
  // cleared by the '%'.
  if (ended_after_separator && cells.size() > 1 && cells.back().empty()) cells.pop_back();
  return cells;
}

std::string expand_report_text(std::string_view text, const ReportVariables& variables) {
  const std::vector<std::string> cells = split_report_template(text, variables);
  std::string joined;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) joined += '^';
    joined += cells[i];
  }
  // The separators put back here were not charged to the budget, so the joined text can exceed it
  // and is cut once more.
  return std::string(detail::cut_to_bytes(joined, kTemplateBudgetBytes));
}

std::optional<std::string_view> find_report_string(const StringTables* tables, std::uint16_t id) {
  if (tables == nullptr) return std::nullopt;
  // An imported table replaces the base table completely. An id that is missing or empty in it is
  // reported as not found, without a look at the base, whereas an empty base text is returned as
  // it is.
  if (tables->imported) {
    const auto found = tables->imported->find(id);
    if (found == tables->imported->end() || found->second.empty()) return std::nullopt;
    return found->second;
  }
  const auto found = tables->base.find(id);
  if (found == tables->base.end()) return std::nullopt;
  return found->second;
}

std::string_view resolve_report_string(const StringTables* tables, std::uint16_t id,
                                       std::string_view built_in) {
  // The built-in text covers both absent tables and an id that was not found. The result is a
  // view, so its source must outlive its use.
  return find_report_string(tables, id).value_or(built_in);
}

std::string expand_report_string(const StringTables* tables, std::uint16_t id, std::string_view built_in,
                                 const ReportVariables& variables) {
  return expand_report_text(resolve_report_string(tables, id, built_in), variables);
}

void report_text_block(ui::Ui& ui, float max_width, const StringTables* tables, std::uint16_t id,
                       std::string_view built_in, const ReportVariables& variables) {
  std::vector<std::string> cells =
      split_report_template(resolve_report_string(tables, id, built_in), variables);
  // Several cells become a table with a single row, which can scroll sideways if it is too wide.
  if (cells.size() >= 2) {
    report_column_table(ui, max_width, {std::move(cells)});
    return;
  }
  (void)ui::ui_label(ui, ui::widget_text_from_string(cells.front()), 255);
}

void report_column_table(ui::Ui& ui, float max_width, const std::vector<std::vector<std::string>>& rows) {
  std::size_t columns = 0;
  // Rows may differ in length; the longest sets the number of columns, and shorter ones simply end
  // early.
  for (const std::vector<std::string>& row : rows) columns = std::max(columns, row.size());
  if (columns == 0) return;
  const ui::UiContext& context = ui.context();
  const ui::FontId font = font_roles::results_font_roles()[kRoleTable].font;
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(context);
  std::vector<float> widths(columns, 0.0F);
  for (const std::vector<std::string>& row : rows) {
    for (std::size_t j = 0; j < row.size(); ++j) {
      // Measured without wrapping, so each column is as wide as its longest text needs.
      widths[j] = std::max(widths[j], layout->layout_no_wrap(row[j], font, kReportBlack)->rect.width());
    }
  }
  float content_width = 0.0F;
  for (float& width : widths) {
    // A widest text of 60 makes a column of 72, of which the cell uses 69 and the last 3 are the
    // gap to its neighbour.
    width += kColumnExtra;
    content_width += width;
  }
  // The automatic id keeps apart the stored scroll offsets of several tables in the same parent.
  const ui::WidgetId table =
      ui::IdHasher{}.key("original-results-columns").id(ui::ui_take_auto_id(ui)).finish();
  const float view_width = std::max(std::min(max_width, ui.available_width()), 1.0F);
  const float available_height = std::max(ui.max_rect().max.y - ui.cursor().y, 1.0F);
  // Three rows ask for 8 + 3 * 20 = 68; if only 50 are available, the viewport gets 50. The room
  // for the bar is counted whether or not one appears.
  const float view_height =
      std::max(std::min(kBarRoom + kRowPitch * static_cast<float>(rows.size()), available_height),
               std::min(available_height, kMinViewportHeight));
  const ui::Rect viewport = ui::Rect::from_min_size(ui.cursor(), {view_width, view_height});
  detail::SidewaysScroll scroll(ui, table, viewport, content_width);
  {
    ui::Ui cells = scroll.content(ui, 2);
    // The region has already been moved by the scroll offset, so the cells are placed from its
    // corner without subtracting the offset again.
    const ui::Vec2 origin = cells.max_rect().min;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      float x = origin.x;
      for (std::size_t j = 0; j < rows[k].size(); ++j) {
        const float y = origin.y + kRowPitch * static_cast<float>(k);
        const ui::Rect cell{{x, y}, {x + widths[j] - kCellGap, y + kCellHeight}};
        (void)report_text_cell(cells, cell, rows[k][j], rows[k][j], kColumnsDescription, kRoleTable,
                               kReportBlack);
        x += widths[j];
      }
    }
  }
  (void)scroll.finish(ui);
  (void)ui::ui_allocate_space(ui, view_width, view_height);
}

// Gives the bracketed addition for the few columns that have one. If a value it needs is not
// known, there is no suffix at all rather than a partial one.
std::optional<std::string> statistic_detail_suffix(const StatColumns& columns, std::size_t column,
                                                   const StringTables* tables) {
  // Only 1 counts as known; any other flag value suppresses the suffix.
  const auto known = [&](std::size_t c) { return columns[c].known == 1; };
  const std::string_view kills = resolve_report_string(tables, 298, "Kills");
  const std::string_view damage = resolve_report_string(tables, 299, "Damage");
  const std::string_view shots = resolve_report_string(tables, 312, "Shots");
  switch (column) {
    case 5:
      if (known(5)) return fmt::format("({}: {})", damage, columns[5].value);
      break;
    case 15:
      if (known(15) && known(16)) {
        return fmt::format("({}: {}, {}: {})", kills, columns[15].value, damage, columns[16].value);
      }
      break;
    case 17:
      // The suffix draws on columns 4 and 5, so their flags decide and not that of column 17. With
      // the built-in names and values of 3 and 250 it reads "(Kills: 3, Damage: 250)".
      if (known(4) && known(5)) {
        return fmt::format("({}: {}, {}: {})", kills, columns[4].value, damage, columns[5].value);
      }
      break;
    case 24:
      if (known(5) && known(9)) {
        return fmt::format("({}: {}, {}: {})", damage, columns[5].value, shots, columns[9].value);
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace zk::results_views
