// The results report frame: placement and backdrop, the award buttons laid out by dialog template
// 292 when the user's data has it, the caption and "Back to setup", the report page with its status
// lines, and the summary sentence.

#include "zk/match_results/report_frame.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rect_ops.h"
#include "zk/app/round_series.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/match_results/status_line.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::match_results {

namespace {

using detail::intersect;
using detail::offset;

using results_controls::ResultsControlState;

constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kLightGrey = ui::Color32::rgba(240, 240, 240, 255);
// Distance from the report's corner to the origin of the dialog's coordinates; it shifts both
// award buttons together.
constexpr ui::Vec2 kDialogOffset{3.0F, 25.0F};
constexpr std::uint16_t kIllustrationBitmap = 250;
constexpr ui::Vec2 kIllustrationAt{4.0F, 5.0F};
// Relative to the report's corner, as is the caption rectangle below; both are moved by the origin
// before use.
constexpr ui::Rect kMissingArtRect{{410.0F, 238.0F}, {610.0F, 258.0F}};
constexpr ui::Rect kCaptionRect{{5.0F, 3.0F}, {100.0F, 23.0F}};
constexpr std::string_view kCaptionText = "Game statistics";
constexpr std::uint16_t kBackBitmap = 451;
constexpr std::uint16_t kBackHighlightBitmap = 452;
constexpr float kLabelFontSize = 11.0F;
constexpr float kSummaryFontSize = 14.0F;
// The side margin is a fifth of the report's width up to this limit, which is reached at a width
// of 595.
constexpr float kSummaryMaxSideMargin = 119.0F;
constexpr float kSummaryMaxWidth = 487.0F;
constexpr std::string_view kReportBoundsLabel = "Results report";
constexpr std::string_view kReportBoundsDescription =
    "Completed round summary, statistics and continuation controls.";
constexpr std::string_view kAwardsEnabledDescription =
    "Open recorded award leaders and ties without changing the match.";

// One row drives everything about an award button. control_id finds its place in the dialog
// template, with fallback in dialog units when that gives none. unavailable is the accessible
// description while awards are off, and view and kind are what a press writes into the stored
// report state.
struct AwardButton {
  std::string_view title;
  std::uint32_t control_id;
  dialog_geometry::DialogUnitsRect fallback;
  std::uint16_t normal;
  std::uint16_t disabled;
  std::string_view unavailable;
  ReportView view;
  ReportKind kind;
};

// The frame indexes both entries to check for their art, and the tab stops are registered in this
// order.
constexpr std::array<AwardButton, 2> kAwardButtons{{
    {"Individual Awards",
     1003,
     {267, 151, 50, 52},
     262,
     264,
     "Individual awards are unavailable. This report retains actual health and round observations.",
     ReportView::IndividualAwards,
     ReportKind::IndividualAwards},
    {"Team Awards",
     1004,
     {319, 145, 95, 62},
     265,
     266,
     "Team awards are unavailable. This report retains actual health and round observations.",
     ReportView::TeamAwards,
     ReportKind::TeamAwards},
}};

ui::FontId proportional(float size) {
  return ui::FontId{ui::FontFamily{}, size};
}

// The node is created first and then filled in. value is assigned even when empty, which clears an
// earlier one, while an absent description leaves the node's description alone. The strings are
// moved inside the callback, so it must not run twice.
void describe_label(const ui::UiContext& context, ui::WidgetId id, const ui::Rect& rect, std::string label,
                    std::optional<std::string> value, std::optional<std::string> description) {
  ui::describe_widget_node(context, id, rect, ui::ControlInfo{});
  ui::update_widget_node(context, id, [&](ui::AccessNode& node) {
    node.label = std::move(label);
    node.value = std::move(value);
    if (description) node.description = std::move(*description);
  });
}

// Changes the description alone, so the label and state the button gave its node remain.
void set_description(const ui::UiContext& context, ui::WidgetId id, std::string_view description) {
  const std::string text(description);
  ui::update_widget_node(context, id, [&](ui::AccessNode& node) { node.description = text; });
}

// Draws both award buttons in a child ui confined to the report. A press only edits the stored
// report view; nothing is returned to the caller. The frame calls this before it draws the report
// page.
void award_buttons(ui::Ui& ui, const ui::Rect& report, const FrontendResources& resources,
                   bool awards_enabled) {
  dialog_geometry::DialogGeometry geometry;
  // The geometry gets its own copy, so the shared resources stay untouched. Without the template
  // it stays empty, the font is null, there is no default button and the fallback rectangles are
  // used.
  if (const auto found = resources.templates.find(kResultsDialogTemplate); found != resources.templates.end())
    geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
  geometry.origin = report.min + kDialogOffset;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kAwardsKey);
  builder.max_rect = intersect(report, ui.max_rect());
  ui::Ui awards = ui::ui_new_child(ui, builder);
  // The child's bounds alone do not limit painting, so the clip is narrowed separately.
  ui::ui_set_clip_rect(awards, intersect(report, ui.clip_rect()));
  // Points into the template copy held by geometry, so it is valid only as long as that local is.
  const frontend_menu::TemplateFont* font =
      geometry.dialog_template && geometry.dialog_template->font ? &*geometry.dialog_template->font : nullptr;
  font_roles::apply_template_fonts(awards, font);
  frontend_controls::apply_original_visuals(awards);
  const std::optional<std::uint32_t> default_id =
      geometry.dialog_template ? dialog_geometry::default_button_id(*geometry.dialog_template) : std::nullopt;
  for (const AwardButton& row : kAwardButtons) {
    const ui::Rect rect = dialog_geometry::template_control_rect(geometry, row.control_id, row.fallback);
    // Missing disabled art falls back to the normal picture, so a disabled button is still drawn.
    const std::uint16_t disabled = resources.bitmaps.contains(row.disabled) ? row.disabled : row.normal;
    // The normal bitmap is passed twice because these buttons have no highlight picture of their
    // own, unlike the back button.
    const ui::Response button = frontend_controls::original_image_button(
        awards, resources.bitmaps, rect, rect,
        frontend_controls::image_button_bitmaps(row.normal, row.normal, disabled), std::string(row.title),
        awards_enabled, false);
    dialog_geometry::register_tab_stop(geometry, row.control_id, button);
    // Only the button the template names as its default claims the focus; without a template
    // neither does.
    if (geometry.dialog_template && default_id == row.control_id)
      frontend_controls::claim_dialog_focus(awards, button);
    if (frontend_controls::is_activated(awards, button)) {
      // The award view opens only over a record the page has already stored.
      if (std::optional<ReportViewState> record = stored_report_view(ui.context())) {
        // Three fields change and the rest of the record goes back as it was read. Round details
        // are switched off so that the record asks for the award view alone.
        record->round_details = false;
        record->view = row.view;
        record->kind = row.kind;
        store_report_view(ui.context(), *record);
      }
    }
    set_description(ui.context(), button.id, awards_enabled ? kAwardsEnabledDescription : row.unavailable);
  }
  // Runs after the loop because both tab stops have to be registered before an order can be
  // applied.
  dialog_geometry::apply_dialog_tab_order(geometry, awards);
}

// Draws the button in one of two forms and returns whether it was pressed; acting on it is left to
// the caller. The picture form needs both the normal and the highlight bitmap, so having just one
// gives the readable push button. resources may be null.
bool back_to_setup(ui::Ui& ui, ui::Vec2 origin, float width, const FrontendResources* resources, bool enabled,
                   bool focus) {
  if (resources != nullptr && resources->bitmaps.contains(kBackBitmap) &&
      resources->bitmaps.contains(kBackHighlightBitmap)) {
    // Both forms end 4 short of the report's right edge. With an origin at 0 and a width of 640,
    // the picture button spans 556 to 636 and the wider text button 536 to 636.
    const ui::Rect rect{{origin.x + width - 84.0F, origin.y}, {origin.x + width - 4.0F, origin.y + 20.0F}};
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), kNavigationKey);
    builder.max_rect = rect;
    ui::Ui navigation = ui::ui_new_child(ui, builder);
    // The picture is 25 high while the control is 20 high; they share the upper left corner.
    const ui::Rect image{rect.min, {rect.min.x + 80.0F, rect.min.y + 25.0F}};
    const ui::Response button = frontend_controls::original_image_button(
        navigation, resources->bitmaps, rect, image,
        frontend_controls::image_button_bitmaps(kBackBitmap, kBackHighlightBitmap, kBackBitmap),
        std::string(kBackToSetupLabel), enabled, focus);
    return frontend_controls::is_activated(navigation, button);
  }
  const ui::Rect rect{{origin.x + width - 104.0F, origin.y}, {origin.x + width - 4.0F, origin.y + 20.0F}};
  return frontend_controls::original_push_button(ui, rect, kReadableBackKey, std::string(kBackToSetupLabel),
                                                 enabled, focus)
      .clicked;
}

}  // namespace

// Each axis is clamped on its own. A parent below the minimum still gets the smallest report,
// which then reaches past the parent, so the frame clips to the parent as well.
ui::Vec2 results_report_size(ui::Vec2 parent) {
  return {std::clamp(parent.x, kSmallestReport.x, kFullReport.x),
          std::clamp(parent.y, kSmallestReport.y, kFullReport.y)};
}

// Returns the first reason that applies, or an empty view when nothing blocks the next round, so
// the order is the priority. A decided series whose history is also full is reported as decided.
// The null check on series must stay ahead of the line that reads its rounds.
std::string_view blocking_status_message(const ResultsPageContext& context,
                                         const ResultsControlState& control) {
  if (results_controls::phase_is_pending(control.phase)) return kPreparingMessage;
  if (context.resource_busy) return kResourceBusyMessage;
  if (!context.engine_available) return kEngineUnavailableMessage;
  if (context.series == nullptr) return kHistoryUnavailableMessage;
  if (series_has_winner(context.series)) return kSeriesDecidedMessage;
  if (context.series->rounds.size() >= app::kMaxRetainedRounds) return kHistoryFullMessage;
  return {};
}

// Lays out and paints one frame of the report and returns whether the back button was pressed.
// Painting order matters, since later parts cover earlier ones: backdrop, illustration, award
// buttons, caption, page, status lines, summary. Keyed widget ids are used for the parts so that
// each keeps its identity between frames.
bool results_report_frame(ui::Ui& ui, ResultsFrameInputs inputs) {
  const ui::UiContext& context = ui.context();
  const ui::Rect parent = ui.max_rect();
  const ui::Vec2 size = results_report_size({parent.width(), parent.height()});
  const float region_width = std::max(size.x, ui.available_width());
  const float region_height = std::max(parent.height(), size.y);
  const ui::WidgetId region_id = ui::ui_take_auto_id(ui);
  const ui::Rect region = ui::ui_allocate_space(ui, region_width, region_height);
  (void)ui::ui_interact(ui, region, region_id, ui::kSenseNone);
  const ui::Vec2 centre = region.center();
  // Rounding down keeps the origin on whole coordinates when the leftover space is odd: a centre
  // of 400.5 and a width of 640 give 80, not 80.5.
  const ui::Vec2 origin{std::floor(centre.x - size.x * 0.5F), std::floor(centre.y - size.y * 0.5F)};
  const ui::Rect report{origin, origin + size};
  const float w = size.x;
  const float h = size.y;
  const ui::Rect parent_clip = intersect(ui.clip_rect(), parent);
  // Limits this painter to what is visible of both the parent and the report, which matters when
  // the report is larger than its parent.
  const ui::Painter painter = ui::make_painter(context, ui.layer(), intersect(parent_clip, report));

  (void)ui::painter_rect_filled(painter, report, kBlack);
  // The backdrop painter is clipped to the whole region and not to the report, so the bitmap may
  // reach beyond the report's edges. The result is false without resources or when nothing was
  // painted, and grey then covers the black.
  const bool backdrop =
      inputs.resources != nullptr &&
      dialog_geometry::paint_frontend_bitmap227(
          inputs.resources->bitmaps, ui::make_painter(context, ui.layer(), intersect(parent_clip, region)),
          origin.x, origin.y);
  if (!backdrop) (void)ui::painter_rect_filled(painter, report, kLightGrey);

  // Senses no input; it gives the report an accessible node without taking clicks from the
  // controls inside it.
  const ui::WidgetId bounds_id = ui::widget_id_with_key(ui.id(), kReportBoundsKey);
  (void)ui::ui_interact(ui, report, bounds_id, ui::kSenseNone);
  describe_label(context, bounds_id, report, std::string(kReportBoundsLabel), std::nullopt,
                 std::string(kReportBoundsDescription));

  // Without resources this is an empty iterator that must not be compared, which is why the test
  // below checks resources first.
  const auto illustration = inputs.resources != nullptr ? inputs.resources->bitmaps.find(kIllustrationBitmap)
                                                        : dialog_geometry::FrontendBitmaps::const_iterator{};
  if (inputs.resources != nullptr && illustration != inputs.resources->bitmaps.end()) {
    // The texture's own size is used, so the picture is drawn unscaled and anything past the
    // report is clipped.
    const auto natural = ui::texture_meta(context, illustration->second.id());
    const ui::Vec2 at = origin + kIllustrationAt;
    (void)ui::painter_image(
        painter, illustration->second.id(),
        {at, {at.x + static_cast<float>(natural[0]), at.y + static_cast<float>(natural[1])}},
        {{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhite);
  } else {
    const ui::Rect notice = offset(kMissingArtRect, origin);
    (void)dialog_geometry::paint_text(painter, notice.center(), dialog_geometry::kAlignCentre,
                                      kMissingArtText, proportional(kLabelFontSize), kBlack);
    const ui::WidgetId notice_id = ui::widget_id_with_key(ui.id(), kMissingArtKey);
    (void)ui::ui_interact(ui, notice, notice_id, ui::kSenseNone);
    describe_label(context, notice_id, notice, std::string(kMissingArtText), std::nullopt, std::nullopt);
  }

  // Award positions do not scale with the report, so the buttons appear only at full size. The
  // exact comparison works because clamping returns the limit itself once the parent is large
  // enough; a parent slightly smaller on one axis drops them.
  if (size == kFullReport && inputs.resources != nullptr && !inputs.resources->bitmaps.empty() &&
      inputs.resources->bitmaps.contains(kAwardButtons[0].normal) &&
      inputs.resources->bitmaps.contains(kAwardButtons[1].normal)) {
    award_buttons(ui, report, *inputs.resources, inputs.awards_enabled);
  }

  const ui::Rect caption = offset(kCaptionRect, origin);
  (void)ui::painter_rect_filled(painter, caption, kWhite);
  (void)dialog_geometry::paint_text(painter, caption.center(), dialog_geometry::kAlignCentre, kCaptionText,
                                    proportional(kLabelFontSize), kBlack);
  // Kept until the end so that the frame is still drawn in full when the button is pressed.
  const bool back = back_to_setup(ui, origin, w, inputs.resources, inputs.back_enabled, inputs.focus_back);

  ui::UiBuilder page_builder;
  page_builder.id = ui::widget_id_with_key(ui.id(), kReportRegionKey);
  // For a 640 by 480 report this leaves 596 by 370, ending at 406, above the summary that starts
  // at 426.
  page_builder.max_rect =
      ui::Rect{{origin.x + 22.0F, origin.y + 36.0F}, {origin.x + w - 22.0F, origin.y + h - 74.0F}};
  ui::Ui page = ui::ui_new_child(ui, page_builder);
  ui::ui_set_clip_rect(page, intersect(*page_builder.max_rect, ui.clip_rect()));
  frontend_controls::apply_original_visuals(page);
  ui::ui_style_mut(page).override_text_color = kBlack;

  ResultsControlState& control = inputs.control;
  const std::string_view blocking = blocking_status_message(inputs.context, control);
  // A next round is offered only when nothing blocks it, no request is waiting in the inputs and
  // the phase is not Completed.
  const bool next_offer = blocking.empty() && inputs.request.kind == results_controls::kNoRequest &&
                          !std::holds_alternative<results_controls::phases::Completed>(control.phase);
  // Any one of these conditions asks the page to close its details: work in progress, new results,
  // or focus due on the seed entry or the retry control.
  const bool close_details = results_controls::phase_is_pending(control.phase) ||
                             inputs.context.new_results ||
                             control.focus_target == results_controls::kFocusSeedEntry ||
                             control.focus_target == results_controls::kFocusRetry;
  // The page returns the area left for status lines, or nothing, in which case no status line is
  // drawn, not even a blocking one.
  const std::optional<ui::Rect> strip =
      results_report_page(page, inputs.context, inputs.resources, close_details,
                          {inputs.roster_shown, control, inputs.context.completed_seed,
                           inputs.context.resource_busy, inputs.context.status_text, inputs.seed_text,
                           next_offer, inputs.request, inputs.frame_number, inputs.cancel_shown});

  if (strip) {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(page.id(), kFixedStatusKey);
    // Takes the bottom kStatusStripHeight of the strip. The maximum stops the top from rising
    // above the strip when the strip is shorter than that.
    builder.max_rect =
        ui::Rect{{strip->min.x, std::max(strip->max.y - kStatusStripHeight, strip->min.y)}, strip->max};
    builder.layout = 1;
    ui::Ui status = ui::ui_new_child(page, builder);
    ui::ui_set_clip_rect(status, intersect(*builder.max_rect, page.clip_rect()));
    // Only one of these three is shown: a failed next round comes before a failed rematch, and
    // both come before the general status text.
    if (const auto* failed = std::get_if<results_controls::phases::NextRoundFailed>(&control.phase)) {
      results_status_line(status, kFailedCaption, failed->message);
    } else if (const auto* rematch = std::get_if<results_controls::phases::RematchFailed>(&control.phase)) {
      results_status_line(status, kFailedCaption, rematch->message);
    } else if (!inputs.context.status_text.empty()) {
      // The text is cut before it is compared, so acknowledged_status has to hold the cut form; a
      // long message would otherwise never match and would keep showing.
      const std::string current = results_controls::first_characters(inputs.context.status_text,
                                                                     results_controls::kMaxResultsTextChars);
      if (current != control.acknowledged_status) results_status_line(status, kStatusCaption, current);
    }
    // Separate from the choice above, so a failure and the blocking reason can appear together.
    if (!blocking.empty()) results_status_line(status, kUnavailableCaption, blocking);
  }

  const float side = std::min(0.2F * w, kSummaryMaxSideMargin);
  // The width is what remains after the margin and 32 more, up to the limit. A report 500 wide
  // gives a margin of 100 and a width of 368; the limit of 487 is reached at 638.
  const ui::Rect summary{
      {origin.x + side, origin.y + h - 54.0F},
      {origin.x + side + std::min(w - side - 32.0F, kSummaryMaxWidth), origin.y + h - 10.0F}};
  // The same cut text is painted and given to the accessible node, so both carry the same words.
  // Painting is clipped to the summary rectangle, so a long sentence cannot run into its
  // surroundings.
  const std::string summary_text =
      results_controls::first_characters(inputs.summary, results_controls::kMaxResultsTextChars);
  (void)dialog_geometry::paint_text(ui::make_painter(context, ui.layer(), intersect(summary, painter.clip)),
                                    summary.center(), dialog_geometry::kAlignCentre, summary_text,
                                    proportional(kSummaryFontSize), kBlack);
  const ui::WidgetId summary_id = ui::widget_id_with_key(ui.id(), kSummaryKey);
  (void)ui::ui_interact(ui, summary, summary_id, ui::kSenseNone);
  describe_label(context, summary_id, summary, "Results summary", summary_text,
                 "Outcome reported by the completed match.");
  return back;
}

}  // namespace zk::match_results
