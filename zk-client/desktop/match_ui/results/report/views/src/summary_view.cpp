// The summary of the report view.
#include "zk/results_views/summary_view.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <optional>

#include "report_bounds.h"
#include "zk/results_views/numeric_view.h"
#include "zk/results_views/report_text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::results_views {

namespace {

constexpr std::size_t kSimpleNameCharacters = 32;
// The constants from here to kPerformanceColumn are positions within a row's statistic columns,
// not places on the screen. They have to match the order in which the report stores its columns.
constexpr std::size_t kSummaryKills = 4;
constexpr std::size_t kSummaryDamage = 5;
constexpr std::size_t kBestShotKills = 15;
constexpr std::size_t kBestShotDamage = 16;
constexpr std::size_t kPerformanceColumn = 17;
constexpr float kSummaryCellGap = 3.0F;
// Six stops, as fractions of the table's width, bound five columns: column c runs from stop c to
// stop c + 1. A sixth column needs another stop.
constexpr std::array<float, 6> kColumnStops{0.0F, 0.38F, 0.52F, 0.65F, 0.82F, 1.0F};
constexpr std::string_view kRowDescription =
    "Recorded health, round wins and opponent outcomes. Unavailable values were not recorded.";

// An unrecorded time and an absent statistics interface give the same text, so a caller need not
// test for the interface first.
std::string hms_or_unavailable(const ResultsPageContext& context, bool known, std::int32_t seconds) {
  if (!known || context.statistics == nullptr) return std::string(kUnavailable);
  return context.statistics->format_hms(seconds);
}

// Gives no value when there is no series, when its rule is not settled or when the team has no
// tally, which is different from zero wins. The plain table shows this as unavailable, while the
// ranked table counts it as 0.
std::optional<std::int32_t> standings_wins(const app::RoundSeries* series, std::uint64_t team) {
  if (series == nullptr || series->rule == app::SeriesRule::NotSettled) return std::nullopt;
  for (const app::WinTally& tally : series->tallies) {
    if (tally.team_id.value == team) return tally.wins;
  }
  return std::nullopt;
}

// A value counts only when its known flag is exactly 1. An unknown column shows the unavailable
// text, so it cannot be mistaken for a recorded zero.
std::string known_value(const app::StatColumn& column) {
  return column.known == 1 ? fmt::format("{}", column.value) : std::string(kUnavailable);
}

// The column must be at most 4, because the next stop is read too. In a table 200 wide, column 1
// starts at 76 and ends at 104 - 3 = 101, which leaves the gap before column 2.
ui::Rect column_cell(float x, float width, std::size_t column, float top, float bottom) {
  return ui::Rect{{x + width * kColumnStops[column], top},
                  {x + width * kColumnStops[column + 1] - kSummaryCellGap, bottom}};
}

// The table used when the current round has no report rows. It builds its figures from the teams,
// the series tallies and the round's tumbet statistics, and leaves the teams in the order of the
// context.
void simple_table(ui::Ui& ui, const ResultsPageContext& context, float x, float y, float w) {
  static constexpr std::array<std::string_view, 5> kHeadings{"Team", "Health", "Wins", "HP removed",
                                                             "Zero health"};
  for (std::size_t c = 0; c < kHeadings.size(); ++c) {
    (void)report_text_cell(ui, column_cell(x, w, c, y + 88.0F, y + 102.0F), kHeadings[c], kHeadings[c],
                           "Statistics recorded for this round.", kRoleTable, kReportBlack);
  }
  const app::RetainedRound* last = last_retained_round(context);
  // The retained statistics are used only when they belong to the current round. Otherwise an
  // earlier round's figures would appear beside the present health and wins.
  const std::vector<app::TumbetStatisticsRow>* statistics =
      last != nullptr && round_identity(*last) == context.current_round && last->statistics
          ? &*last->statistics
          : nullptr;
  // The same pitch and the same limit of three teams stand in report_content_height and must
  // change together. With three teams the last row ends at 110 + 28 + 14 = 152, which is exactly
  // the height given there.
  const float pitch = context.teams.size() < 3 ? 20.0F : 14.0F;
  for (std::size_t i = 0; i < context.teams.size(); ++i) {
    const ReportTeam& team = context.teams[i];
    const std::string name = detail::first_characters(team.name, kSimpleNameCharacters);
    const std::optional<std::int32_t> wins = standings_wins(context.series, team.id);
    std::string removed(kUnavailable);
    std::string zero(kUnavailable);
    if (statistics != nullptr) {
      std::uint32_t removed_sum = 0;
      std::uint32_t zero_sum = 0;
      // Separates a team with no statistics rows, which stays unavailable, from a team whose rows
      // add up to 0, which shows 0.
      bool any = false;
      for (const app::TumbetStatisticsRow& row : *statistics) {
        if (row.team_id.value != team.id) continue;
        any = true;
        // The sums are kept unsigned because signed overflow is undefined in C++, while unsigned
        // addition wraps. They are converted back to signed for display.
        removed_sum += static_cast<std::uint32_t>(row.damage_dealt);
        zero_sum += static_cast<std::uint32_t>(row.kills);
      }
      if (any) {
        removed = fmt::format("{}", static_cast<std::int32_t>(removed_sum));
        zero = fmt::format("{}", static_cast<std::int32_t>(zero_sum));
      }
    }
    ui::UiBuilder builder;
    // The row's id depends on the team and not on its position, so it stays the same when the
    // teams are listed in another order.
    builder.id = ui::IdHasher{}.id(ui.id()).key("results171-team").u64(team.id).finish();
    ui::Ui row = ui::ui_new_child(ui, builder);
    const float top = y + 110.0F + static_cast<float>(i) * pitch;
    const float bottom = top + 14.0F;
    // In each pair the first string is drawn and the second is the accessible label. The label
    // repeats the team's name, so a single cell makes sense when it is read out alone.
    const std::array<std::pair<std::string, std::string>, 5> cells{{
        {name, fmt::format("Team: {}", name)},
        {fmt::format("{}", team.health), fmt::format("{} \u00B7 Remaining health: {}", name, team.health)},
        {wins ? fmt::format("{}", *wins) : std::string(kUnavailable),
         fmt::format("{} \u00B7 Round wins", name)},
        {removed, fmt::format("{} \u00B7 Health removed from other teams", name)},
        {zero, fmt::format("{} \u00B7 Other-team zero-health outcomes", name)},
    }};
    for (std::size_t c = 0; c < cells.size(); ++c) {
      (void)report_text_cell(row, column_cell(x, w, c, top, bottom), cells[c].first, cells[c].second,
                             kRowDescription, kRoleTable, kReportRed);
    }
  }
}

// The award line under the ranked table: the best shot at the end of a round, the performance at
// the end of the game, named only for a unique leader.
std::optional<std::vector<std::string>> award_line(const ResultsPageContext& context,
                                                   const ReportViewState& state,
                                                   std::span<const app::RoundReportRow> rows,
                                                   std::span<const std::uint64_t> teams,
                                                   const StringTables* tables,
                                                   const ReportVariables& variables) {
  const bool game_over = state.kind == ReportKind::GameOver;
  // Award kinds have no such line, so only the end of a round and the end of the game go on.
  if (!game_over && state.kind != ReportKind::EndOfRound) return std::nullopt;
  const std::size_t column = game_over ? kPerformanceColumn : kBestShotKills;
  const AwardLeader leader = context.statistics->award_leader(rows, column, true, teams);
  // A tie yields no line. The smallest value worth naming is 2 for the performance and 1 for the
  // best shot, so a performance of 1 is passed over while a best shot of 1 is kept.
  if (leader.status != kAwardUnique || leader.value < (game_over ? 2 : 1)) return std::nullopt;
  // The leader's row is the first of its team's rows that holds the leading value.
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const app::RoundReportRow& row) {
    return row.team_id.value == leader.team_id && row.columns[column].known == 1 &&
           row.columns[column].value == leader.value;
  });
  if (found == rows.end()) return std::nullopt;
  // A best shot is shown only with a recorded damage of at least 1, as that damage is printed
  // beside the kills. The performance has no second figure to check.
  if (!game_over &&
      (found->columns[kBestShotDamage].known != 1 || found->columns[kBestShotDamage].value < 1)) {
    return std::nullopt;
  }
  std::vector<std::string> cells{
      expand_report_string(tables, game_over ? 313 : 306, game_over ? "Performance" : "Best shot", variables),
      team_display_name(context.teams, leader.team_id), found->name, fmt::format("{}", leader.value)};
  if (!game_over) cells.push_back(known_value(found->columns[kBestShotDamage]));
  if (std::optional<std::string> suffix = statistic_detail_suffix(found->columns, column, tables)) {
    cells.push_back(std::move(*suffix));
  }
  return cells;
}

// Works from the summed series or from the current round, as the state asks. The standings and the
// award line both use the rows chosen here, so they describe the same span of play.
void ranked_table(ui::Ui& ui, const ResultsPageContext& context, const ReportViewState& state, float x,
                  float y, float w, const StringTables* tables, const ReportVariables& variables) {
  std::vector<app::RoundReportRow> rows;
  if (state.series) {
    if (context.statistics == nullptr) return;
    std::optional<SeriesReportSum> sum = context.statistics->sum_series_report_rows(*context.series);
    if (!sum) return;
    rows = std::move(sum->rows);
  } else {
    // Relies on results_summary_view, which calls this function only after it has found rows for
    // the current round.
    rows = *current_round_rows(context);
  }
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "results-original-summary");
  builder.max_rect = ui::Rect{{x, y + 88.0F}, {x + w, y + 1288.0F}};
  builder.layout = 1;
  ui::Ui region = ui::ui_new_child(ui, builder);

  std::vector<StandingsPair> pairs;
  std::vector<std::uint64_t> teams;
  for (const ReportTeam& team : context.teams) {
    // Every team of the context takes part in the ranking; one without a recorded tally enters
    // with 0 wins and is not left out.
    pairs.push_back({team.id, standings_wins(context.series, team.id).value_or(0)});
    teams.push_back(team.id);
  }
  const std::optional<std::vector<StandingsRow>> standings =
      context.statistics == nullptr ? std::nullopt : context.statistics->series_standings_rows(rows, pairs);
  // With no standings a note takes the place of the table, and the award line is left out too.
  if (!standings) {
    (void)ui::ui_label(region, std::string(kOriginalOrderNotRecorded));
    return;
  }
  // The carets lay the heading out in the same eight cells as the rows below: the score is first,
  // the team third, and kills and damage are the last two. A column that is moved has to move in
  // both places.
  const std::string heading =
      fmt::format("{}^^{}^^^^{}^{}", resolve_report_string(tables, 296, "Score"),
                  resolve_report_string(tables, 297, "Team"), resolve_report_string(tables, 298, "Kills"),
                  resolve_report_string(tables, 299, "Damage"));
  std::vector<std::vector<std::string>> table{split_report_template(heading, variables)};
  for (const StandingsRow& standing : *standings) {
    const auto wins = std::find_if(pairs.begin(), pairs.end(), [&](const StandingsPair& pair) {
      return pair.team_id == standing.team_id;
    });
    table.push_back({fmt::format("{}", wins->wins), "", team_display_name(context.teams, standing.team_id),
                     "", "", "", known_value(standing.columns[kSummaryKills]),
                     known_value(standing.columns[kSummaryDamage])});
  }
  report_column_table(region, w, table);
  // award_line uses the statistics interface without a null test. That holds at this point,
  // because without the interface there are no standings and the function has already returned.
  if (std::optional<std::vector<std::string>> award =
          award_line(context, state, rows, teams, tables, variables)) {
    report_column_table(region, w, {std::move(*award)});
  }
}

}  // namespace

// The two times are worked out separately, so the game time can be known while the round's is
// unavailable, and the reverse. The round number is the count of rounds in the series, or 0
// without one.
std::string round_time_line(const ResultsPageContext& context) {
  const std::vector<app::RoundReportRow>* current = current_round_rows(context);
  const app::RetainedRound* last = last_retained_round(context);
  const std::string round_time =
      current == nullptr
          ? std::string(kUnavailable)
          : hms_or_unavailable(context, last->report->time_known != 0, last->report->time_seconds);
  std::string game_time(kUnavailable);
  if (context.series != nullptr && context.statistics != nullptr) {
    if (const std::optional<SeriesReportSum> sum =
            context.statistics->sum_series_report_rows(*context.series)) {
      game_time = hms_or_unavailable(context, sum->time_known, sum->seconds);
    }
  }
  return fmt::format("Round {}: {} \u00B7 Game time: {}",
                     context.series == nullptr ? 0 : context.series->rounds.size(), round_time, game_time);
}

std::string series_progress_text(const std::vector<ReportTeam>& teams, const app::RoundSeries* series) {
  if (series == nullptr) return "Series scoring unavailable";
  // Takes the first tally that has reached the given number of wins. If its team is not among the
  // teams passed in, a general phrase stands in for the name, so a decided series is still
  // reported as decided.
  const auto winner_line = [&](std::int32_t reach) -> std::optional<std::string> {
    for (const app::WinTally& tally : series->tallies) {
      if (tally.wins < reach) continue;
      for (const ReportTeam& team : teams) {
        if (team.id == tally.team_id.value) return fmt::format("Series winner: {}", team.name);
      }
      return std::string("Series winner: Selected team");
    }
    return std::nullopt;
  };
  switch (series->rule) {
    case app::SeriesRule::FirstToTwo:
      return winner_line(2).value_or("Series: first to two wins");
    case app::SeriesRule::FirstToTarget:
      // With a target of 3 and a best tally of 2 no winner is found, and the text is "Series:
      // first to 3 wins". A target of 1 uses the singular.
      return winner_line(series->target)
          .value_or(
              fmt::format("Series: first to {} {}", series->target, series->target == 1 ? "win" : "wins"));
    case app::SeriesRule::OneWin:
      return winner_line(1).value_or("Mission: one win");
    // Also covers a series whose rule is not settled, which reads the same as having no series at
    // all.
    default:
      return "Series scoring unavailable";
  }
}

// The top edge is the content's top plus its height, so the line sits directly under the view. The
// same text serves as the visible value and as the accessible label.
void series_progress_line(ui::Ui& ui, const std::vector<ReportTeam>& teams, const app::RoundSeries* series,
                          float left, float top, float width, float content_height) {
  const std::string text = series_progress_text(teams, series);
  (void)report_text_cell(ui, {{left, top + content_height}, {left + width, top + content_height + 16.0F}},
                         text, text, "Progress in the current series.", kRoleTable, kReportBlack);
}

void results_summary_view(ui::Ui& ui, const ResultsPageContext& context, float left, float top, float width,
                          const ReportViewState& state, const StringTables* tables) {
  // Views other than Report are handed over whole, so the time line, the tables and the progress
  // line below belong to the Report view alone.
  if (state.view != ReportView::Report) {
    results_numeric_view(ui, context, left, top, width, state, tables);
    return;
  }
  const ReportVariables variables = report_template_variables(context);
  const std::string line = round_time_line(context);
  const std::optional<std::string_view> own = find_report_string(tables, 341);
  // The string tables can replace the visible line. The built-in line still goes into the
  // description, so the times and the round count remain available to assistive technology
  // whatever the replacement says.
  const std::string visible = own ? expand_report_text(*own, variables) : line;
  (void)report_text_cell(
      ui, {{left, top + 60.0F}, {left + width, top + 78.0F}}, visible, "Round and game time",
      fmt::format("Accepted round time, accumulated game time and completed round count. {}. "
                  "Unavailable values were not recorded.",
                  line),
      kRoleTime, kReportBlue);
  // report_content_height makes the same test for the current round's rows. The height used for
  // the progress line therefore belongs to the table that is drawn here.
  if (current_round_rows(context) == nullptr) {
    simple_table(ui, context, left, top, width);
  } else {
    ranked_table(ui, context, state, left, top, width, tables, variables);
  }
  series_progress_line(ui, context.teams, context.series, left, top, width,
                       report_content_height(context, 0));
}

}  // namespace zk::results_views
