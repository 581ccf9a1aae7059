// The report's numeric views of the round that has just ended or of the whole series: the team
// table, the tumbet table with its two choices, and the individual and team awards, each naming
// only a unique leader above its threshold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/results_views/report_context.h"
#include "zk/results_views/report_templates.h"

#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::results_views {

inline constexpr std::string_view kStatisticsNotRecorded = "Statistics were not recorded for this match.";
inline constexpr std::string_view kOrderingNotRecorded =
    "Statistics required for this ordering were not recorded.";

struct StatisticLabel {
  std::size_t column = 0;
  std::string_view label;
};
// The statistics of a column page; page 3 and every larger page show the scores.
[[nodiscard]] std::span<const StatisticLabel> statistic_group(std::uint64_t column_page);

struct AwardDefinition {
  std::size_t column = 0;
  std::int32_t threshold = 0;
  std::string_view label;
  std::uint16_t string_id = 0;
};
[[nodiscard]] std::span<const AwardDefinition> individual_awards();
[[nodiscard]] std::span<const AwardDefinition> team_awards();

// The award lines a view shows, in definition order; empty when no category has a unique leader
// above its threshold.
[[nodiscard]] std::vector<std::string> award_lines(const ResultsPageContext& context,
                                                   std::span<const app::RoundReportRow> rows, bool team_mode,
                                                   const StringTables* tables,
                                                   const ReportVariables& variables);

// The rows the numeric views count: the series sums with the series flag, else the rows of the
// round that has just ended; none when they were not recorded.
[[nodiscard]] std::optional<std::vector<app::RoundReportRow>> numeric_view_rows(
    const ResultsPageContext& context, bool series_scope);

struct RankedTumbetRow {
  std::string name{};
  std::uint64_t team_id = 0;
  StatColumns columns{};
};
using TumbetFilter = std::vector<std::pair<std::uint64_t, std::uint8_t>>;
// The next row of a ranked list from `position` on, named "{team} · {tumbet}", that the filter (when
// given) lists by team id and tumbet index; none at the end. `position` moves past the row.
[[nodiscard]] std::optional<RankedTumbetRow> next_ranked_tumbet_row(
    std::span<const app::RoundReportRow> ranked, std::size_t& position, const std::vector<ReportTeam>& teams,
    const TumbetFilter* filter);

// The tumbet table's two choices, kept per round: byte 0 the health order, byte 1 the lowest
// statistic per team.
struct StatisticChoiceState {
  bool health_order = false;
  bool lowest_per_team = false;
};
[[nodiscard]] ui::WidgetId statistic_choice_id(ui::WidgetId view_region, const RoundKey& round);
[[nodiscard]] StatisticChoiceState load_statistic_choice(const ui::UiContext& context, ui::WidgetId id);

// The id of the numeric views' region under its parent.
[[nodiscard]] ui::WidgetId numeric_view_region_id(ui::WidgetId parent);

void results_numeric_view(ui::Ui& ui, const ResultsPageContext& context, float left, float top, float width,
                          const ReportViewState& state, const StringTables* tables);

}  // namespace zk::results_views
