// The team and tumbet tables, their choices and the award lines.
#include "zk/results_views/numeric_view.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <memory>

#include "report_bounds.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/results_views/report_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::results_views {

namespace {

// The numeric region starts 88 units below the report's top and is 1200 high. Whatever is drawn
// above the table uses up part of that height, and the table's viewport is capped at what is left.
constexpr float kNumericRegionOffset = 88.0F;
constexpr float kNumericRegionHeight = 1200.0F;
constexpr float kNumericColumnExtra = 8.0F;
constexpr float kHeaderPitch = 20.0F;
constexpr float kHeaderHeight = 16.0F;
// A pitch of 18 with cells 17 high leaves one unit between rows. Changing the height without the
// pitch closes that gap or makes rows overlap.
constexpr float kNumericRowPitch = 18.0F;
constexpr float kNumericRowHeight = 17.0F;
// Taken off the right edge of each cell. With the 8 extra units every column gets, a cell stays at
// least 5 units wider than its column's widest text.
constexpr float kNumericCellGap = 3.0F;
constexpr float kNumericBarRoom = 8.0F;
constexpr float kNumericMinHeight = 16.0F;
// The table's time column. Its value is a number of seconds and goes through hms, while the other
// columns print as plain numbers. The awards use a different time column, 26.
constexpr std::size_t kTimeColumn = 14;
constexpr std::size_t kAwardTimeColumn = 26;
constexpr std::string_view kAwardDescription =
    "Recorded unique award leader. Tied or below-threshold categories are omitted.";
constexpr std::string_view kCellDescription =
    "Accepted terminal statistics. Drawing changes no match or round history.";
constexpr std::string_view kTeamOrdering =
    "Ranked by recorded series wins, opposing kills, then damage; equal rows retain team order.";
constexpr std::string_view kHealthOrdering =
    "Ranked by recorded signed remaining health; equal rows retain physical tumbet order.";
constexpr std::string_view kKillsOrdering =
    "Ranked by recorded opposing kills then damage; equal rows retain physical tumbet order.";

// The numbers index StatColumns. The first entry of a page has a second role: it is the statistic
// that "Lowest statistic per team" compares, so reordering a page changes which tumbets that
// choice lists.
constexpr std::array<StatisticLabel, 5> kPage0{
    {{2, "Health"}, {4, "Kills"}, {5, "Damage"}, {6, "Own kills"}, {7, "Own damage"}}};
constexpr std::array<StatisticLabel, 4> kPage1{
    {{9, "Shots"}, {10, "Missed"}, {8, "Rope contacts"}, {11, "Pickups"}}};
constexpr std::array<StatisticLabel, 5> kPage2{
    {{15, "Best kills"}, {16, "Best damage"}, {14, "Time"}, {12, "Tool actions"}, {13, "Tool uses"}}};
constexpr std::array<StatisticLabel, 5> kPage3{{{17, "Performance"},
                                                {18, "Best shot"},
                                                {20, "Damage score"},
                                                {24, "Damage / shot"},
                                                {27, "Entertainment score"}}};

// Each entry holds the column, threshold, built-in label and string id, and the order here is the
// order of the lines on screen. The threshold is exclusive: 300 damage earns no line, 301 does.
constexpr std::array<AwardDefinition, 7> kIndividualAwards{{{17, 1, "Performance", 313},
                                                            {5, 300, "Damage", 309},
                                                            {15, 1, "Best shot", 306},
                                                            {19, 150, "Missed shots and tool uses", 310},
                                                            {21, 5, "Pickups", 314},
                                                            {22, 30, "Tool actions", 315},
                                                            {26, 0, "Time", 321}}};
constexpr std::array<AwardDefinition, 2> kTeamAwards{
    {{22, 50, "Tool actions", 329}, {21, 6, "Pickups", 328}}};

// Formatting belongs to the series' statistics, so without them even a known number of seconds
// reads as unavailable.
std::string hms(const ResultsPageContext& context, std::int32_t seconds) {
  return context.statistics == nullptr ? std::string(kUnavailable) : context.statistics->format_hms(seconds);
}

// Keeps the order of the context's teams, which is the team order handed to the ranking, standings
// and award calls.
std::vector<std::uint64_t> team_ids(const ResultsPageContext& context) {
  std::vector<std::uint64_t> ids;
  ids.reserve(context.teams.size());
  for (const ReportTeam& team : context.teams) ids.push_back(team.id);
  return ids;
}

// Gives 0 when there is no series, its rule is not settled or the team has no tally, so the
// standings call gets a pair for every team rather than a gap. The first matching tally counts.
std::int32_t standing_wins(const app::RoundSeries* series, std::uint64_t team) {
  if (series == nullptr || series->rule == app::SeriesRule::NotSettled) return 0;
  for (const app::WinTally& tally : series->tallies) {
    if (tally.team_id.value == team) return tally.wins;
  }
  return 0;
}

// The label is added first because its response carries the id under which the accessibility node
// is found.
void described_label(ui::Ui& ui, std::string text, std::string_view description) {
  const ui::Response response = ui::ui_label(ui, ui::widget_text_from_string(text), 255);
  ui::update_widget_node(ui.context(), response.id,
                         [&](ui::AccessNode& node) { node.description = std::string(description); });
}

// The common form of a team row and a tumbet row, which lets numeric_table draw both without
// knowing which it has.
struct NamedRow {
  std::string name;
  StatColumns columns;
};

std::string cell_value(const ResultsPageContext& context, const StatColumns& columns, std::size_t column,
                       const StringTables* tables) {
  // Tested before the number is read, so a column that was not recorded never shows as a plausible
  // 0.
  if (columns[column].known != 1) return std::string(kUnavailable);
  std::string value =
      column == kTimeColumn ? hms(context, columns[column].value) : fmt::format("{}", columns[column].value);
  if (const std::optional<std::string> suffix = statistic_detail_suffix(columns, column, tables)) {
    value += ' ';
    value += *suffix;
  }
  return value;
}

// Works in two passes: it formats every cell and measures the texts to settle the column widths,
// then draws headings and rows at those widths. The rows must arrive already ranked, since nothing
// is sorted here.
void numeric_table(ui::Ui& region, const ResultsPageContext& context, const ReportViewState& state,
                   float width, std::string_view first_heading, std::string_view ordering,
                   const std::vector<NamedRow>& rows, const StringTables* tables) {
  const std::span<const StatisticLabel> group = statistic_group(state.column_page);
  std::vector<std::vector<std::string>> cells;
  cells.reserve(rows.size());
  for (const NamedRow& row : rows) {
    std::vector<std::string>& line = cells.emplace_back();
    line.push_back(row.name);
    for (const StatisticLabel& statistic : group)
      line.push_back(cell_value(context, row.columns, statistic.column, tables));
  }
  // One more than the statistics, for the name column, so column j shows group[j - 1]. Page 1 has
  // four statistics and therefore five columns.
  const std::size_t columns = group.size() + 1;
  const ui::FontId font = font_roles::results_font_roles()[kRoleTable].font;
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(region.context());
  // Measures unwrapped with the font of the role the cells are drawn in. If the two differed, the
  // widths would no longer fit the text and cells would be cut off at their edges.
  const auto measure = [&](std::string_view text) {
    return layout->layout_no_wrap(std::string(text), font, kReportBlack)->rect.width();
  };
  std::vector<float> widths(columns, 0.0F);
  widths[0] = measure(first_heading);
  for (std::size_t j = 1; j < columns; ++j) widths[j] = measure(group[j - 1].label);
  // Every line holds a name plus one cell per statistic, so its size equals the number of widths
  // and j stays in range.
  for (const std::vector<std::string>& line : cells) {
    for (std::size_t j = 0; j < line.size(); ++j) widths[j] = std::max(widths[j], measure(line[j]));
  }
  float total = 0.0F;
  for (float& w : widths) {
    w += kNumericColumnExtra;
    total += w;
  }
  // A table narrower than the report shares the spare room equally: a total of 400 in a width of
  // 500 with five columns adds 20 to each. A wider table keeps its measured widths and scrolls
  // sideways.
  if (total < width) {
    const float extra = (width - total) / static_cast<float>(columns);
    for (float& w : widths) w += extra;
    total = width;
  }

  // The view, the series flag and the column page are part of the id, so each combination has its
  // own scroll area. The rows are not, so the id holds while the ranking changes.
  const ui::WidgetId table = ui::IdHasher{}
                                 .id(region.id())
                                 .key("results67-numeric-table")
                                 .u8(static_cast<std::uint8_t>(state.view))
                                 .u8(state.series ? 1 : 0)
                                 .u64(state.column_page)
                                 .finish();
  // Four rows give 20 + 4 * 18 = 92 units, and the viewport below adds 8 for the scroll bar,
  // making 100 if the region has that much left.
  const float content_height = kHeaderPitch + kNumericRowPitch * static_cast<float>(rows.size());
  const float view_width = std::max(std::min(width, region.available_width()), 1.0F);
  const float available_height = std::max(region.max_rect().max.y - region.cursor().y, 1.0F);
  // The lower bound is itself capped by the available height, so the 16-unit minimum cannot push
  // the viewport past the region's end.
  const float view_height = std::max(std::min(content_height + kNumericBarRoom, available_height),
                                     std::min(available_height, kNumericMinHeight));
  const ui::Rect viewport = ui::Rect::from_min_size(region.cursor(), {view_width, view_height});
  detail::SidewaysScroll scroll(region, table, viewport, total);
  {
    // Lives only in this block, so the content is finished before scroll.finish runs on the
    // region.
    ui::Ui content = scroll.content(region, 2);
    const ui::Vec2 origin = content.max_rect().min;
    float x = origin.x;
    for (std::size_t j = 0; j < columns; ++j) {
      const std::string_view heading = j == 0 ? first_heading : group[j - 1].label;
      (void)report_text_cell(content,
                             {{x, origin.y}, {x + widths[j] - kNumericCellGap, origin.y + kHeaderHeight}},
                             heading, heading, ordering, kRoleTable, kReportBlack);
      x += widths[j];
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const float y = origin.y + kHeaderPitch + kNumericRowPitch * static_cast<float>(i);
      x = origin.x;
      for (std::size_t j = 0; j < columns; ++j) {
        // The rank is the position in the list as shown. Rows the ranking treats as equal still
        // get different numbers, and a filtered list counts from 1 again: the second and fourth of
        // four ranked tumbets read "Rank 1" and "Rank 2".
        const std::string label = j == 0 ? fmt::format("Rank {}: {}", i + 1, rows[i].name)
                                         : fmt::format("{}: {}", rows[i].name, group[j - 1].label);
        (void)report_text_cell(content, {{x, y}, {x + widths[j] - kNumericCellGap, y + kNumericRowHeight}},
                               cells[i][j], label, kCellDescription, kRoleTable, kReportRed);
        x += widths[j];
      }
    }
  }
  (void)scroll.finish(region);
  (void)ui::ui_allocate_space(region, view_width, view_height);
}

// The two selectable rows of the tumbet table; a click flips its choice at once.
void choice_toggles(ui::Ui& region, StatisticChoiceState& choice, std::string_view first_statistic) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(region.id(), "results-statistic-choices");
  ui::Ui toggles = ui::ui_new_child(region, builder);
  // Takes the flag by reference, so a click changes the caller's choice directly. Storing it is
  // left to the caller.
  const auto row = [&](std::string_view label, bool& flag) {
    ui::ButtonParams params;
    params.text = ui::widget_text_from_str(label);
    params.selected = flag;
    params.describe_as_toggle = true;
    const ui::Response response = ui::ui_button(toggles, std::move(params));
    frontend_controls::paint_focus_cue(toggles, response, kReportBlack, true);
    // Flipped after the button was given its selected state. In the pass of the click the button
    // was still passed the old state, while the table below already follows the new one.
    if (response.clicked) flag = !flag;
    return response;
  };
  (void)row("Health order", choice.health_order);
  // Only this row's response is kept, because its description names the page's first statistic and
  // has to be rewritten when the column page changes.
  const ui::Response lowest = row("Lowest statistic per team", choice.lowest_per_team);
  std::string description = fmt::format(
      "Show the first tumbet with the lowest recorded {} for each team. Columns changes the selected "
      "statistic. "
      "This changes no match data.",
      first_statistic);
  ui::update_widget_node(region.context(), lowest.id,
                         [&](ui::AccessNode& node) { node.description = std::move(description); });
  // The rows were laid out in a child, so their used size is reserved in the region here to place
  // the table after them.
  const ui::Rect used = toggles.used_rect();
  (void)ui::ui_allocate_space(region, used.width(), used.height());
}

}  // namespace

// No page is empty and the arrays live as long as the program, so callers may read the first entry
// and keep the span.
std::span<const StatisticLabel> statistic_group(std::uint64_t column_page) {
  switch (column_page) {
    case 0:
      return kPage0;
    case 1:
      return kPage1;
    case 2:
      return kPage2;
    default:
      return kPage3;
  }
}

std::span<const AwardDefinition> individual_awards() {
  return kIndividualAwards;
}

std::span<const AwardDefinition> team_awards() {
  return kTeamAwards;
}

// Both halves of the round key are hashed in, so a new round finds nothing stored and starts with
// both choices off.
ui::WidgetId statistic_choice_id(ui::WidgetId view_region, const RoundKey& round) {
  return ui::IdHasher{}.id(view_region).key("results-statistic-choice").u64(round[0]).u64(round[1]).finish();
}

StatisticChoiceState load_statistic_choice(const ui::UiContext& context, ui::WidgetId id) {
  const ui::WidgetMemoryGuard guard(context);
  const std::uint16_t stored = ui::widget_state_get_u16(guard.memory(), id).value_or(0);
  // A stored 0x0100 means lowest per team without health order, and 0x0101 means both. Any nonzero
  // byte counts as set. results_numeric_view packs the value the same way, so the two must change
  // together.
  return StatisticChoiceState{(stored & 0xFFU) != 0, (stored >> 8U) != 0};
}

ui::WidgetId numeric_view_region_id(ui::WidgetId parent) {
  return ui::widget_id_with_key(parent, "results67-numeric-view");
}

// The series scope needs both the series and its statistics, the round scope only the series. The
// result is owned by the caller: the retained round's rows are copied, not borrowed.
std::optional<std::vector<app::RoundReportRow>> numeric_view_rows(const ResultsPageContext& context,
                                                                  bool series_scope) {
  if (context.series == nullptr) return std::nullopt;
  if (series_scope) {
    if (context.statistics == nullptr) return std::nullopt;
    std::optional<SeriesReportSum> sum = context.statistics->sum_series_report_rows(*context.series);
    if (!sum) return std::nullopt;
    // The rows are a member of the sum, not a local variable of their own, so without the move
    // they would be copied.
    return std::move(sum->rows);
  }
  if (const std::vector<app::RoundReportRow>* rows = current_round_rows(context)) return *rows;
  return std::nullopt;
}

std::vector<std::string> award_lines(const ResultsPageContext& context,
                                     std::span<const app::RoundReportRow> rows, bool team_mode,
                                     const StringTables* tables, const ReportVariables& variables) {
  std::vector<std::string> lines;
  if (context.statistics == nullptr) return lines;
  const std::vector<std::uint64_t> teams = team_ids(context);
  for (const AwardDefinition& award : team_mode ? team_awards() : individual_awards()) {
    const AwardLeader leader = context.statistics->award_leader(rows, award.column, team_mode, teams);
    // A tie, a category without a leader and a value equal to the threshold all drop the line: a
    // team needs 7 pickups, not 6.
    if (leader.status != kAwardUnique || leader.value <= award.threshold) continue;
    // Stays null for a team leader, or when the leading tumbet has no row here. The line then
    // names the team alone and carries no detail suffix.
    const app::RoundReportRow* row = nullptr;
    if (leader.kind == kLeaderTumbet) {
      const auto found = std::find_if(rows.begin(), rows.end(), [&](const app::RoundReportRow& r) {
        return r.team_id.value == leader.team_id && r.member == leader.tumbet_index;
      });
      if (found != rows.end()) row = &*found;
    }
    const std::string team = team_display_name(context.teams, leader.team_id);
    const std::string name = row == nullptr ? team : fmt::format("{} ({})", team, row->name);
    const std::string label = expand_report_string(tables, award.string_id, award.label, variables);
    const std::string value =
        award.column == kAwardTimeColumn ? hms(context, leader.value) : fmt::format("{}", leader.value);
    std::string line = fmt::format("{}: {} \u00B7 {}", label, name, value);
    if (row != nullptr) {
      if (const std::optional<std::string> suffix =
              statistic_detail_suffix(row->columns, award.column, tables)) {
        line += ' ';
        line += *suffix;
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<RankedTumbetRow> next_ranked_tumbet_row(std::span<const app::RoundReportRow> ranked,
                                                      std::size_t& position,
                                                      const std::vector<ReportTeam>& teams,
                                                      const TumbetFilter* filter) {
  while (position < ranked.size()) {
    // Moves on before the filter is tested, so a skipped row is not looked at again and repeated
    // calls reach the end. With only the third of three rows in the filter, the first call returns
    // it with position 3 and the second returns none.
    const app::RoundReportRow& row = ranked[position++];
    // No filter lists every row, but an empty filter lists none.
    if (filter != nullptr && std::find(filter->begin(), filter->end(),
                                       std::pair{row.team_id.value, row.member}) == filter->end()) {
      continue;
    }
    return RankedTumbetRow{fmt::format("{} \u00B7 {}", team_display_name(teams, row.team_id.value), row.name),
                           row.team_id.value, row.columns};
  }
  return std::nullopt;
}

void results_numeric_view(ui::Ui& ui, const ResultsPageContext& context, float left, float top, float width,
                          const ReportViewState& state, const StringTables* tables) {
  ui::UiBuilder builder;
  builder.id = numeric_view_region_id(ui.id());
  builder.max_rect = ui::Rect{{left, top + kNumericRegionOffset},
                              {left + width, top + kNumericRegionOffset + kNumericRegionHeight}};
  builder.layout = 1;
  ui::Ui region = ui::ui_new_child(ui, builder);

  const std::optional<std::vector<app::RoundReportRow>> rows = numeric_view_rows(context, state.series);
  // Missing and empty rows get the same message. Returning here also leaves the stored choices
  // untouched.
  if (!rows || rows->empty()) {
    (void)ui::ui_label(region, std::string(kStatisticsNotRecorded));
    return;
  }
  if (state.view == ReportView::IndividualAwards || state.view == ReportView::TeamAwards) {
    // Only the award texts name report variables, and computing them sums the series again.
    const ReportVariables variables = report_template_variables(context);
    const bool team_mode = state.view == ReportView::TeamAwards;
    report_text_block(region, width, tables, team_mode ? 347 : 346,
                      team_mode ? "Team Awards" : "Individual Awards", variables);
    const std::vector<std::string> lines = award_lines(context, *rows, team_mode, tables, variables);
    for (const std::string& line : lines) described_label(region, line, kAwardDescription);
    if (lines.empty())
      report_text_block(region, width, tables, 348, "No unique awards this round.", variables);
    return;
  }

  // Hangs on the region's id, so a change to the region's key would lose the choices already made
  // for the round.
  const ui::WidgetId choice_id = statistic_choice_id(region.id(), context.round);
  StatisticChoiceState choice = load_statistic_choice(region.context(), choice_id);
  const std::span<const StatisticLabel> group = statistic_group(state.column_page);
  const bool tumbets = state.view == ReportView::Tumbets;
  // Comes before the ranking so that a click reorders the table in the same pass. The other table
  // has no choices, and its pass writes the loaded value back unchanged.
  if (tumbets) choice_toggles(region, choice, group.front().label);
  {
    const ui::WidgetMemoryGuard guard(region.context());
    ui::widget_state_put_u16(guard.memory(), choice_id,
                             static_cast<std::uint16_t>((choice.health_order ? 1U : 0U) |
                                                        ((choice.lowest_per_team ? 1U : 0U) << 8U)));
  }

  const std::vector<std::uint64_t> teams = team_ids(context);
  std::vector<NamedRow> named;
  // Stays true only while every figure the order depends on is available. Once false, the table is
  // replaced by a message instead of appearing in an arbitrary order.
  bool ordered = context.statistics != nullptr;
  if (ordered && tumbets) {
    // The last argument asks for the order by kills, hence the negated health choice.
    const std::optional<std::vector<app::RoundReportRow>> ranked =
        context.statistics->rank_members(*rows, teams, !choice.health_order);
    // No value means that all ranked tumbets are shown. It is filled only for the lowest-per-team
    // choice, with one pair per team.
    std::optional<TumbetFilter> filter;
    if (ranked && choice.lowest_per_team) {
      filter.emplace();
      for (const std::uint64_t team : teams) {
        const std::optional<app::RoundReportRow> lowest =
            context.statistics->team_member_extreme(*rows, team, group.front().column, true);
        // One team without a recorded lowest value gives up the whole table, since leaving that
        // team out would look like a complete list.
        if (!lowest) {
          filter.reset();
          ordered = false;
          break;
        }
        filter->emplace_back(lowest->team_id.value, lowest->member);
      }
    }
    ordered = ordered && ranked.has_value();
    if (ordered) {
      std::size_t position = 0;
      // Walks the ranked list and uses the filter only to skip, so the chosen tumbets appear in
      // rank order, not in team order.
      while (const std::optional<RankedTumbetRow> row =
                 next_ranked_tumbet_row(*ranked, position, context.teams, filter ? &*filter : nullptr)) {
        named.push_back(NamedRow{row->name, row->columns});
      }
    }
  } else if (ordered) {
    std::vector<StandingsPair> pairs;
    // Wins come from the series tallies even when the rows cover a single round, so the team order
    // follows the series score first.
    for (const std::uint64_t team : teams) pairs.push_back({team, standing_wins(context.series, team)});
    const std::optional<std::vector<StandingsRow>> standings =
        context.statistics->series_standings_rows(*rows, pairs);
    ordered = standings.has_value();
    if (ordered) {
      for (const StandingsRow& standing : *standings) {
        named.push_back(NamedRow{team_display_name(context.teams, standing.team_id), standing.columns});
      }
    }
  }
  // Any choice rows drawn above stay on screen, so the user can still switch to an order that is
  // available.
  if (!ordered) {
    (void)ui::ui_label(region, std::string(kOrderingNotRecorded));
    return;
  }
  numeric_table(region, context, state, width, tumbets ? "Tumbet" : "Team",
                tumbets ? (choice.health_order ? kHealthOrdering : kKillsOrdering) : kTeamOrdering, named,
                tables);
}

}  // namespace zk::results_views
