// The inside of the end-of-round and game-over report: the two-line heading, "Round details", the
// body with its view strip and views, and the continuation controls at the foot, in a full layout
// when the body fits the page and in a scrolling one otherwise. Its memory across frames is the
// report's view record under "results171-report-page".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/match_results/results_page_context.h"
#include "zk/results_controls/continuation_controls.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::match_results {

inline constexpr std::string_view kReportPageKey = "results171-report-page";
inline constexpr std::string_view kHeadingKey = "fixed-results-heading";
inline constexpr std::string_view kDetailsButtonKey = "results171-details";
inline constexpr std::string_view kCompactBodyKey = "results171-compact-body";
inline constexpr std::string_view kCompactReportKey = "results171-compact-report";

inline constexpr float kHeadingHeight = 60.0F;
inline constexpr float kHeadingLine1Height = 40.0F;
inline constexpr float kHeadingLine2Top = 37.0F;
inline constexpr float kHeadingLine2Bottom = 59.0F;
inline constexpr float kDetailsButtonWidth = 130.0F;
inline constexpr float kDetailsButtonHeight = 22.0F;
inline constexpr float kDetailsAreaTop = 62.0F;
inline constexpr float kContentToStrip = 16.0F;
inline constexpr float kStripToControls = 2.0F;
inline constexpr float kControlsMaxWidth = 376.0F;
inline constexpr float kControlsHeight = 102.0F;
inline constexpr float kStatusStripHeight = 26.0F;
inline constexpr float kCompactScrollBarWidth = 8.0F;
inline constexpr float kAwardButtonsMinWidth = 594.0F;
inline constexpr float kAwardButtonsMinHeight = 321.0F;
inline constexpr ui::Color32 kHeadingRed = ui::Color32::rgba(255, 0, 0, 255);

inline constexpr std::uint16_t kEndOfRoundString = 344;
inline constexpr std::uint16_t kGameOverString = 339;
inline constexpr std::uint16_t kLeaderString = 345;
inline constexpr std::uint16_t kWinnerString = 340;
inline constexpr std::uint16_t kIndividualAwardsString = 346;
inline constexpr std::uint16_t kTeamAwardsString = 347;
inline constexpr std::string_view kEndOfRoundText = "End of round %Round%.";
inline constexpr std::string_view kGameOverText = "Game Over.";
inline constexpr std::string_view kLeaderText = "%Leader% is currently in the lead.";
inline constexpr std::string_view kWinnerText = "%Winner% wins the game.";
inline constexpr std::string_view kIndividualAwardsText = "Individual Awards";
inline constexpr std::string_view kTeamAwardsText = "Team Awards";
inline constexpr std::string_view kNoUniqueLeaderText = "No unique series leader";

using results_views::ReportKind;
using results_views::ReportView;
using results_views::ReportViewState;

// The stored view record, none when there is none (of any round).
[[nodiscard]] std::optional<ReportViewState> stored_report_view(const ui::UiContext& context);
void store_report_view(const ui::UiContext& context, const ReportViewState& state);
// The record of this round: the stored one, else the default (Report view, the report kind chosen by
// whether the series is decided, round details closed).
[[nodiscard]] ReportViewState report_view_for(const ui::UiContext& context,
                                              const ResultsPageContext& results);

// Draws one frame of the page into `page` and returns the rectangle left for the frame's status
// lines, none while the round details are open.
std::optional<ui::Rect> results_report_page(ui::Ui& page, const ResultsPageContext& context,
                                            const FrontendResources* resources, bool close_details,
                                            results_controls::ContinuationControlsArgs controls);

}  // namespace zk::match_results
