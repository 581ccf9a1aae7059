// The report's one text primitive: a single line in one of the four results font roles, placed in a
// rectangle and cut off at its edges, with an accessibility node; the text cell that adds a label,
// value and description; the view strip that switches the report's views; and the heights the
// report page lays its body out with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/results_views/report_context.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::results_views {

// Indices into the results font roles: 48 bold, 24 bold, 24 regular and 18 regular.
inline constexpr std::uint8_t kRoleHeading = 0;
inline constexpr std::uint8_t kRoleOutcome = 1;
inline constexpr std::uint8_t kRoleTime = 2;
inline constexpr std::uint8_t kRoleTable = 3;

inline constexpr std::size_t kMaxDescriptionBytes = 512;
inline constexpr float kStripBarThickness = 8.0F;
inline constexpr float kMinStripHeight = 24.0F;

inline constexpr ui::Color32 kReportBlack = ui::Color32::rgba(0, 0, 0, 255);
inline constexpr ui::Color32 kReportBlue = ui::Color32::rgba(0, 0, 255, 255);
inline constexpr ui::Color32 kReportRed = ui::Color32::rgba(255, 0, 0, 255);

// The base sentence, the role's note and the font's note on the first character it cannot show;
// at most 512 bytes, ending "..." when cut.
[[nodiscard]] std::string describe_report_text(std::uint8_t role, std::string_view text,
                                               std::string_view base);

ui::Response report_text(ui::Ui& ui, std::uint8_t role, const ui::Rect& rect, std::string_view text,
                         ui::Color32 colour);
ui::Response report_text_cell(ui::Ui& ui, const ui::Rect& rect, std::string_view text, std::string_view label,
                              std::string_view description, std::uint8_t role, ui::Color32 colour);

[[nodiscard]] float view_strip_height(const ui::UiContext& context);
[[nodiscard]] float report_content_height(const ResultsPageContext& context, std::uint8_t view);

// The strip of view tabs; changes the view record at once when a tab is clicked.
void report_view_switching(ui::Ui& ui, float left, float top, float width, ReportViewState& state,
                           bool awards_shown, bool awards_enabled, ReportKind default_kind);

}  // namespace zk::results_views
