// The report view's summary: the round and game time, the simple team table of the round or, once
// the round's report rows are retained, the ranked team order with one award line, and the line on
// the series' progress. The other views hand the area to the numeric views.
#pragma once

#include <string>
#include <vector>

#include "zk/results_views/report_context.h"
#include "zk/results_views/report_templates.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::results_views {

inline constexpr std::string_view kOriginalOrderNotRecorded =
    "Statistics required for the original team order were not recorded.";

// The time line's text: "Round {count}: {round time} · Game time: {game time}".
[[nodiscard]] std::string round_time_line(const ResultsPageContext& context);
// The progress line's text for the series' scoring mode.
[[nodiscard]] std::string series_progress_text(const std::vector<ReportTeam>& teams,
                                               const app::RoundSeries* series);

void results_summary_view(ui::Ui& ui, const ResultsPageContext& context, float left, float top, float width,
                          const ReportViewState& state, const StringTables* tables);
void series_progress_line(ui::Ui& ui, const std::vector<ReportTeam>& teams, const app::RoundSeries* series,
                          float left, float top, float width, float content_height);

}  // namespace zk::results_views
