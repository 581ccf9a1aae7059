// The earlier game's results dialog around the report page: a fixed-size report area with the
// dialog's artwork (or its readable fallbacks), the two award buttons, the "Game statistics" caption,
// "Back to setup", the report page, the status lines under it and the round's summary sentence. It
// keeps nothing between passes; an award button writes only the report page's view record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/match_results/report_page.h"
#include "zk/match_results/results_page_context.h"
#include "zk/results_controls/results_control_state.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_results {

inline constexpr ui::Vec2 kSmallestReport{220.0F, 180.0F};
inline constexpr ui::Vec2 kFullReport{638.0F, 431.0F};
inline constexpr std::uint16_t kResultsDialogTemplate = 292;
inline constexpr std::string_view kReportBoundsKey = "results171-report-bounds";
inline constexpr std::string_view kMissingArtKey = "results171-missing-art";
inline constexpr std::string_view kAwardsKey = "results171-awards";
inline constexpr std::string_view kNavigationKey = "original-results-navigation";
inline constexpr std::string_view kReadableBackKey = "results171-readable-back";
inline constexpr std::string_view kReportRegionKey = "original-results-report";
inline constexpr std::string_view kFixedStatusKey = "results171-fixed-status";
inline constexpr std::string_view kSummaryKey = "actual-results-summary";
inline constexpr std::string_view kBackToSetupLabel = "Back to setup";
inline constexpr std::string_view kMissingArtText = "Report illustrations unavailable";

inline constexpr std::string_view kPreparingMessage = "The next round is being prepared.";
inline constexpr std::string_view kResourceBusyMessage =
    "Finish the current resource operation before preparing another round.";
inline constexpr std::string_view kEngineUnavailableMessage =
    "The normal match engine is unavailable. Results are retained.";
inline constexpr std::string_view kHistoryUnavailableMessage =
    "The completed round history is unavailable. Results are retained.";
inline constexpr std::string_view kSeriesDecidedMessage =
    "The series winner is decided. Return to setup to start a new series.";
inline constexpr std::string_view kHistoryFullMessage =
    "The retained round history is full. Return to setup to start another series.";

inline constexpr std::string_view kFailedCaption = "Next round was not started";
inline constexpr std::string_view kStatusCaption = "Results status";
inline constexpr std::string_view kUnavailableCaption = "Next round unavailable";

struct ResultsFrameInputs {
  // Absent until the front-end import has been done.
  const FrontendResources* resources = nullptr;
  bool back_enabled = false;
  bool focus_back = false;
  std::string_view summary{};
  bool awards_enabled = false;
  const ResultsPageContext& context;
  results_controls::ResultsControlState& control;
  results_controls::ContinuationRequest& request;
  // The rest of the controls' inputs, handed on to the page.
  bool roster_shown = false;
  std::string& seed_text;
  std::uint64_t frame_number = 0;
  bool cancel_shown = false;
};

// The report size for a parent of `parent` points: clamped to 220..638 by 180..431.
[[nodiscard]] ui::Vec2 results_report_size(ui::Vec2 parent);

// Why no next round can be offered, the first reason that applies; empty when one can.
[[nodiscard]] std::string_view blocking_status_message(const ResultsPageContext& context,
                                                       const results_controls::ResultsControlState& control);

// One pass of the frame; true when "Back to setup" was activated.
bool results_report_frame(ui::Ui& ui, ResultsFrameInputs inputs);

}  // namespace zk::match_results
