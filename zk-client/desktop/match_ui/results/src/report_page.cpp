// The results report page: its view record, the heading chosen by the report kind, the round
// details toggle and the full or compact layout of the body and the controls.

#include "zk/match_results/report_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "zk/app/round_series.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/results_views/report_templates.h"
#include "zk/results_views/report_text.h"
#include "zk/results_views/summary_view.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_results {

namespace {

// Draws the report for one round and returns the rectangle left for the status text, or nothing
// while the round details are open. The view record lives in widget memory under one fixed key and
// carries the chosen view, kind and toggle from frame to frame. The page loads it, stores it,
// draws from it and stores it again at the end, since drawing can change it. The record's kind
// picks the heading, and the available height picks between a fixed layout and a scrolling one. A
// change of round key discards the record.
constexpr std::string_view kDetailsOpenLabel = "Return to report";
constexpr std::string_view kDetailsClosedLabel = "Round details";
constexpr std::string_view kDetailsWithRuntime =
    "Open retained round history, health accounting, supplies, competition save status and committed "
    "notices.";
constexpr std::string_view kDetailsWithoutRuntime =
    "Open retained round history, health accounting, supplies and competition save status.";
constexpr std::string_view kMatchResultsLabel = "Match results";
constexpr std::string_view kDrawText = "Draw";
constexpr std::uint16_t kIndividualAwardsBitmap = 262;
constexpr std::uint16_t kTeamAwardsBitmap = 265;
// The space the view strip keeps above and below itself inside the body's height.
constexpr float kStripMargins = kContentToStrip + kStripToControls;

ui::WidgetId report_record_id() {
  return ui::widget_id_from_key(kReportPageKey);
}

// A series without a scoring mode, or none at all, leaves no round to follow: its report opens as
// game over.
bool decided_for_default_kind(const app::RoundSeries* series) {
  // The null test must come first, because the rule is read through the same pointer.
  if (series == nullptr || series->rule == app::SeriesRule::NotSettled) return true;
  return series_has_winner(series);
}

// Replaces the accessible label after the text is drawn; the painted text stays in the node's
// value. The lambda moves the label out of the parameter, so a second run of it would find a
// moved-from string.
void set_node_label(const ui::UiContext& context, ui::WidgetId id, std::string label) {
  ui::update_widget_node(context, id, [&](ui::AccessNode& node) { node.label = std::move(label); });
}

// The first two strings are painted. The caption is not: it becomes the accessible label of the
// second line, so that line can show "No unique series leader" while its label reads "Winner:
// Red".
struct Heading {
  std::string line1;
  std::string line2;
  std::string caption;
};

// Handles the award kinds first, then the end of a round, and lets everything else fall through to
// game over. A null resource pointer becomes a null table pointer, and the built-in wording goes
// along with each string id.
Heading choose_heading(const ResultsPageContext& context, const FrontendResources* resources,
                       ReportKind kind) {
  const results_views::StringTables* tables = resources != nullptr ? &resources->strings : nullptr;
  const results_views::ReportVariables variables = results_views::report_template_variables(context);
  const auto expand = [&](std::uint16_t id, std::string_view built_in) {
    return results_views::expand_report_string(tables, id, built_in, variables);
  };
  Heading heading;
  if (kind == ReportKind::IndividualAwards || kind == ReportKind::TeamAwards) {
    const bool individual = kind == ReportKind::IndividualAwards;
    heading.line1 = individual ? expand(kIndividualAwardsString, kIndividualAwardsText)
                               : expand(kTeamAwardsString, kTeamAwardsText);
    // The second line stays empty for awards, so its label repeats the title.
    heading.caption = heading.line1;
    return heading;
  }
  // This caption speaks of the round just played, not of the series, and is used for the
  // end-of-round kind alone.
  const std::string round_caption =
      context.winner
          ? fmt::format("Winner: {}", results_views::team_display_name(context.teams, *context.winner))
          : std::string(kDrawText);
  if (kind == ReportKind::EndOfRound) {
    heading.line1 = expand(kEndOfRoundString, kEndOfRoundText);
    // A tie gives two or more names and a missing series gives none; both take the fixed sentence,
    // because the leader template needs exactly one name.
    heading.line2 = results_views::series_leader_names(context.teams, context.series).size() == 1
                        ? expand(kLeaderString, kLeaderText)
                        : std::string(kNoUniqueLeaderText);
    heading.caption = round_caption;
    return heading;
  }
  heading.line1 = expand(kGameOverString, kGameOverText);
  // A draw needs both winners to be absent. A series that is already decided still names its
  // winner when the last round was drawn, and a match without a series falls back on its own
  // winner.
  if (!series_has_winner(context.series) && !context.winner) {
    heading.line2 = std::string(kDrawText);
    heading.caption = std::string(kDrawText);
  } else {
    // The value is taken by position, so a change in the order of the variables would put another
    // value in this caption without any compile error.
    heading.line2 = expand(kWinnerString, kWinnerText);
    // The variables hold Round, Winner, Leader, Rounds, RoundTime and GameTime in that order.
    heading.caption = fmt::format("Winner: {}", variables[1].value);
  }
  return heading;
}

// Tells whether the frame around the page offers the award buttons. The page must reach both
// minimum sizes and both bitmaps must be present; if one is missing, the view strip shows its
// award tabs instead.
bool award_buttons_shown_by_frame(const ui::Rect& page, const FrontendResources* resources) {
  return page.width() >= kAwardButtonsMinWidth && page.height() >= kAwardButtonsMinHeight &&
         resources != nullptr && resources->bitmaps.contains(kIndividualAwardsBitmap) &&
         resources->bitmaps.contains(kTeamAwardsBitmap);
}

bool awards_available(const ResultsPageContext& context) {
  // The empty test protects the call to back() below.
  if (context.series == nullptr || context.series->rounds.empty()) return false;
  const app::RetainedRound& last = context.series->rounds.back();
  // The newest retained round must be the one on display, otherwise the awards of an earlier round
  // would be offered. It must also have kept its report.
  return results_views::round_identity(last) == context.current_round && last.report.has_value();
}

}  // namespace

// The guard ends with this function, so a caller can store the record straight after reading it.
std::optional<ReportViewState> stored_report_view(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<ReportViewState>(report_record_id());
}

void store_report_view(const ui::UiContext& context, const ReportViewState& state) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(report_record_id(), state);
}

// Returns the stored record only when its round key matches; otherwise it builds a new one with
// the details closed and the kind taken from the series. Nothing is written here, so the caller
// has to store the result.
ReportViewState report_view_for(const ui::UiContext& context, const ResultsPageContext& results) {
  if (std::optional<ReportViewState> stored = stored_report_view(context);
      stored && stored->round == results.round)
    return *stored;
  ReportViewState fresh;
  fresh.round = results.round;
  fresh.kind = decided_for_default_kind(results.series) ? ReportKind::GameOver : ReportKind::EndOfRound;
  return fresh;
}

std::optional<ui::Rect> results_report_page(ui::Ui& page, const ResultsPageContext& context,
                                            const FrontendResources* resources, bool close_details,
                                            results_controls::ContinuationControlsArgs controls) {
  const ui::UiContext& ui_context = page.context();
  ReportViewState record = report_view_for(ui_context, context);
  // Applied before anything is drawn, so a close request brings the body back in this same frame.
  if (close_details) record.round_details = false;
  // The area is valid for one frame only and is set again below if the details are still open.
  record.details_area.reset();
  store_report_view(ui_context, record);
  // The dereference relies on the store just above, which guarantees that a record exists.
  record = *stored_report_view(ui_context);

  const results_views::StringTables* tables = resources != nullptr ? &resources->strings : nullptr;
  const ui::Rect bounds = page.max_rect();
  const float x0 = bounds.min.x;
  const float y0 = bounds.min.y;
  const float x1 = bounds.max.x;
  const float y1 = bounds.max.y;

  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(page.id(), kHeadingKey);
    builder.max_rect = ui::Rect{{x0, y0}, {x1, y0 + kHeadingHeight}};
    ui::Ui heading_region = ui::ui_new_child(page, builder);
    const Heading heading = choose_heading(context, resources, record.kind);
    const ui::Response line1 =
        results_views::report_text(heading_region, results_views::kRoleHeading,
                                   {{x0, y0}, {x1, y0 + kHeadingLine1Height}}, heading.line1, kHeadingRed);
    // Both lines get fixed or derived labels, so the page can be found as "Match results" whatever
    // its first line says.
    set_node_label(ui_context, line1.id, std::string(kMatchResultsLabel));
    const ui::Response line2 = results_views::report_text(
        heading_region, results_views::kRoleOutcome,
        {{x0, y0 + kHeadingLine2Top}, {x1, y0 + kHeadingLine2Bottom}}, heading.line2, kHeadingRed);
    set_node_label(ui_context, line2.id, heading.caption);
  }

  // Taken before the button is handled, so the frame of a click finishes in the layout it began
  // with. The new state shows from the next frame on.
  const bool details_were_open = record.round_details;
  const ui::Response details = frontend_controls::original_push_button(
      page, {{x1 - kDetailsButtonWidth, y0}, {x1, y0 + kDetailsButtonHeight}}, kDetailsButtonKey,
      std::string(details_were_open ? kDetailsOpenLabel : kDetailsClosedLabel), true, false);
  const std::string description(context.runtime_present ? kDetailsWithRuntime : kDetailsWithoutRuntime);
  ui::update_widget_node(ui_context, details.id,
                         [&](ui::AccessNode& node) { node.description = description; });
  if (details.clicked) record.round_details = !record.round_details;

  std::optional<ui::Rect> status_strip;
  if (details_were_open) {
    // In the frame that closes the details neither an area nor a status strip is produced.
    if (record.round_details) record.details_area = ui::Rect{{x0, y0 + kDetailsAreaTop}, {x1, y1}};
  } else {
    // Measured once from the view held at this point and including the heading's height, so
    // positions below are offsets from the page top.
    const float content =
        results_views::report_content_height(context, static_cast<std::uint8_t>(record.view));
    const float strip = results_views::view_strip_height(ui_context);
    const float body = content + kStripMargins + strip;
    // The tabs appear exactly when the frame does not show its own award buttons, so the two never
    // double up.
    const bool award_tabs = !award_buttons_shown_by_frame(bounds, resources);
    const bool awards_enabled = awards_available(context);
    const ReportKind default_kind =
        decided_for_default_kind(context.series) ? ReportKind::GameOver : ReportKind::EndOfRound;
    // The comparison includes equality: a page exactly as tall as the body and the controls keeps
    // the fixed layout, and one point less switches to scrolling.
    if (y1 - y0 >= body + kControlsHeight) {
      results_views::results_summary_view(page, context, x0, y0, bounds.width(), record, tables);
      results_views::report_view_switching(page, x0, y0 + content + kContentToStrip, bounds.width(), record,
                                           award_tabs, awards_enabled, default_kind);
      const ui::Rect controls_rect{{x0, y0 + body}, {std::min(x0 + kControlsMaxWidth, x1), y1}};
      (void)results_controls::results_continuation_controls(page, controls_rect, controls);
      status_strip = controls_rect;
    } else {
      // Leaves the bottom of the page to the status strip, but keeps the scrolling body at least
      // one point tall when the page is too short for heading and strip together.
      const float body_bottom = std::max(y1 - kStatusStripHeight, y0 + kHeadingHeight + 1.0F);
      ui::UiBuilder builder;
      builder.id = ui::widget_id_with_key(page.id(), kCompactBodyKey);
      builder.max_rect = ui::Rect{{x0, y0 + kHeadingHeight}, {x1, body_bottom}};
      ui::Ui compact = ui::ui_new_child(page, builder);
      ui::ScrollArea area;
      area.id_salt = ui::widget_id_from_key(kCompactReportKey).value;
      area.max_height = body_bottom - (y0 + kHeadingHeight);
      area.bar_thickness = kCompactScrollBarWidth;
      // Without shrinking, the area keeps its given size even if its content is smaller.
      area.auto_shrink_x = false;
      area.auto_shrink_y = false;
      // The scroll bar's width is taken off so that it does not cover the content; the floor of
      // one point keeps the width positive on a very narrow page.
      const float width = std::max(bounds.width() - kCompactScrollBarWidth, 1.0F);
      (void)ui::scroll_area_show(compact, area, [&](ui::Ui& inner) {
        const float cx = inner.max_rect().min.x;
        const float cy = inner.max_rect().min.y;
        (void)ui::ui_allocate_space(inner, width, body + kControlsHeight);
        // The heading is painted outside the scroll area, yet the offsets below still count from
        // the page top. Moving the origin up by the heading's height places the first row under
        // the heading at the start of the scrolled content.
        const float top = cy - kHeadingHeight;
        results_views::results_summary_view(inner, context, cx, top, width, record, tables);
        results_views::report_view_switching(inner, cx, top + content + kContentToStrip, width, record,
                                             award_tabs, awards_enabled, default_kind);
        const ui::Rect controls_rect{{cx, top + body},
                                     {cx + std::min(width, kControlsMaxWidth), top + body + kControlsHeight}};
        (void)results_controls::results_continuation_controls(inner, controls_rect, controls);
        return 0;
      });
      // Lies outside the scroll area and spans the page, so the status stays in view while the
      // body scrolls.
      status_strip = ui::Rect{{x0, body_bottom}, {x1, y1}};
    }
  }
  // Keeps the toggle and the details area, both of which may have changed since the first store.
  store_report_view(ui_context, record);
  return status_strip;
}

}  // namespace zk::match_results
