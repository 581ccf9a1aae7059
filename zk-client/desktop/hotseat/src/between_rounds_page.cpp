// The between-rounds page: the page rectangle and its artwork, the three commands with their
// request procedure, the landscape panel, the roster with its icons, victories and keyboard
// navigation, and the footer.

#include "zk/hotseat/between_rounds_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "zk/app/round_series.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/list_navigation.h"
#include "zk/match_results/results_page_context.h"
#include "zk/team_library/team_ranking_cells.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::hotseat {

namespace {

using dialog_geometry::DialogUnitsRect;
using results_controls::ContinuationRequest;
using results_controls::ResultsControlState;
namespace phases = results_controls::phases;

constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kGrey = ui::Color32::rgba(245, 245, 245, 255);
constexpr ui::Color32 kLandscapeFill = ui::Color32::rgba(0, 160, 240, 255);
constexpr ui::Color32 kSelectedFill = ui::Color32::rgba(48, 150, 250, 255);
// The high-contrast pair replaces the normal fill and white text of a selected row when the
// comfort setting asks for it.
constexpr ui::Color32 kSelectedFillContrast = ui::Color32::rgba(0, 64, 160, 255);
constexpr ui::Color32 kSelectedTextContrast = ui::Color32::rgba(255, 221, 0, 255);

// Distance from the page's corner to the origin of the dialog template. The background image
// starts at the same point, so artwork and template controls move together.
constexpr ui::Vec2 kDialogOffset{3.0F, 25.0F};
constexpr ui::Vec2 kBackgroundSize{630.0F, 340.0F};
// These rectangles are measured from the page's own corner, not from the dialog origin, and go
// through `at` before use.
constexpr ui::Rect kTitleRect{{4.0F, 3.0F}, {224.0F, 23.0F}};
constexpr ui::Rect kStatisticsRect{{226.0F, 2.0F}, {516.0F, 24.0F}};
constexpr ui::Rect kBackRect{{552.0F, 0.0F}, {632.0F, 25.0F}};
constexpr ui::Rect kFooterRect{{119.0F, 376.0F}, {606.0F, 422.0F}};
constexpr float kFooterFontSize = 13.0F;

// Control numbers looked up in the dialog template. Each is paired with a default rectangle in
// dialog units, because the page can be drawn without any template.
constexpr std::uint32_t kLandscapeControl = 1207;
constexpr std::uint32_t kRosterControl = 1250;
constexpr std::uint32_t kStartControl = 1066;
constexpr DialogUnitsRect kLandscapeDefault{59, 23, 285, 103};
constexpr DialogUnitsRect kRosterDefault{26, 141, 287, 55};
constexpr DialogUnitsRect kStartDefault{331, 141, 47, 55};

constexpr std::uint16_t kBackgroundBitmap = 248;
constexpr std::uint16_t kBackBitmap = 451;
constexpr std::uint16_t kBackActiveBitmap = 452;
constexpr std::uint16_t kStartBitmap = 235;
constexpr std::uint16_t kStartUnavailableBitmap = 236;
constexpr std::uint16_t kStartActiveBitmap = 237;
constexpr std::uint16_t kControllerStripBitmap = 244;
// The image keeps this fixed size from the button's top-left corner, whatever size the template
// gives the button itself.
constexpr ui::Vec2 kStartImageSize{70.0F, 88.0F};
// The controller strip holds five icons side by side, so one icon spans a fifth of the texture's
// width.
constexpr float kIconFrames = 5.0F;
constexpr ui::Vec2 kIconSize{32.0F, 16.0F};

constexpr std::uint16_t kTitleString = 100;
constexpr std::uint16_t kTeamHeadingString = 150;
constexpr std::uint16_t kVictoriesHeadingString = 296;
constexpr std::uint16_t kStartDescriptionString = 267;

constexpr float kRosterInset = 2.0F;
constexpr float kHeadingHeight = 18.0F;
constexpr float kRowHeight = 17.0F;
constexpr float kNameIndent = 3.0F;
// The icon's 32 pixels plus the 3 of the plain indent; change it together with `kIconSize`.
constexpr float kNameAfterIcon = 35.0F;

// Title and column headings use these only when the imported strings lack them. The statistics,
// back and start captions have no string number and are used as they are.
constexpr std::string_view kTitleText = "Between rounds";
constexpr std::string_view kStatisticsText = "Statistics and rematch options";
constexpr std::string_view kBackText = "Back to setup";
constexpr std::string_view kStartText = "Start next round";
constexpr std::string_view kTeamHeading = "Team";
constexpr std::string_view kVictoriesHeading = "Victories";
constexpr std::string_view kPageLabel = "Between-round page";
constexpr std::string_view kLandscapeLabel = "Next round landscape";
constexpr std::string_view kNoLandscapeLabel = "Next round landscape preview unavailable";
constexpr std::string_view kRosterListLabel = "Between-round teams";

// Moves a page-relative rectangle to the page's place on screen.
ui::Rect at(const ui::Rect& rect, ui::Vec2 origin) {
  return {rect.min + origin, rect.max + origin};
}

// The far corner is never allowed to pass the near one. A rectangle 3 wide shrunk by 2 would run
// from 2 to 1; the clamp makes it empty at 2 instead of inverted.
ui::Rect shrink(const ui::Rect& rect, float by) {
  return {{rect.min.x + by, rect.min.y + by},
          {std::max(rect.min.x + by, rect.max.x - by), std::max(rect.min.y + by, rect.max.y - by)}};
}

// The string of the imported language, else of the base table; none when absent or empty.
std::optional<std::string> frontend_text(const match_results::FrontendResources* resources,
                                         std::uint16_t id) {
  if (resources == nullptr) return std::nullopt;
  std::optional<std::string> text = hints::original_string(resources->strings, id);
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::string text_or(const match_results::FrontendResources* resources, std::uint16_t id,
                    std::string_view fallback) {
  // An imported string that is empty counts as absent, so the fallback replaces it too.
  return frontend_text(resources, id).value_or(std::string(fallback));
}

// The result points into the resource map and is valid only while that entry stays. Null covers
// both missing resources and a missing bitmap, and callers use it to choose between artwork and
// plain drawing.
const ui::TextureHandle* bitmap(const match_results::FrontendResources* resources, std::uint16_t id) {
  if (resources == nullptr) return nullptr;
  const auto found = resources->bitmaps.find(id);
  return found == resources->bitmaps.end() ? nullptr : &found->second;
}

// Has to name the same phases as `message_of`, or the footer would pick a message that comes back
// empty.
bool holds_message(const ResultsControlState& state) {
  return std::holds_alternative<phases::NextRoundFailed>(state.phase) ||
         std::holds_alternative<phases::RematchFailed>(state.phase);
}

// The view points into the current phase, so it dies as soon as the phase is replaced. The footer
// copies it into a string at once.
std::string_view message_of(const ResultsControlState& state) {
  if (const auto* failed = std::get_if<phases::NextRoundFailed>(&state.phase)) return failed->message;
  if (const auto* failed = std::get_if<phases::RematchFailed>(&state.phase)) return failed->message;
  return {};
}

// Once per frame and never while a request is pending or carried out; a message the state held
// is dropped with the new request.
void request(ResultsControlState& state, ContinuationRequest& action, std::uint64_t frame,
             std::int32_t code) {
  // The frame check lets the first request of a frame win; the phase check holds off further ones
  // for as long as the work lasts.
  if (state.last_request_frame == frame || results_controls::phase_is_busy(state.phase)) return;
  state.last_request_frame = frame;
  // Starting a round has to wait for work to be carried out, so its phase is pending. Leaving
  // needs no wait on this page and completes at once.
  if (code == results_controls::kNextRound) {
    state.phase = phases::NextRoundPending{};
  } else {
    state.phase = phases::Completed{};
  }
  // The request carries the round it was made for, taken from the control state.
  action = ContinuationRequest{code, 0, state.round};
}

void describe(const ui::UiContext& context, ui::WidgetId id, const ui::Rect& rect, std::string label) {
  // The node is described first with default control info, then the label is set on it; in the
  // other order the description could overwrite the label.
  ui::describe_widget_node(context, id, rect, ui::ControlInfo{});
  ui::update_widget_node(context, id, [&](ui::AccessNode& node) { node.label = std::move(label); });
}

// An image button from three front-end bitmaps when the normal one exists, else a push button
// with the same text.
ui::Response command_button(ui::Ui& page, const match_results::FrontendResources* resources,
                            const ui::Rect& rect, const ui::Rect& image_rect, std::string_view key,
                            std::uint64_t images, std::string_view text, bool enabled, bool focus) {
  // The low 16 bits of the packed images hold the normal bitmap's number. The upper parts are
  // passed on untouched.
  const auto normal = static_cast<std::uint16_t>(images & 0xFFFFU);
  // A found bitmap also proves that `resources` is not null, which the dereference below relies
  // on.
  if (bitmap(resources, normal) != nullptr) {
    return frontend_controls::original_image_button(page, resources->bitmaps, rect, image_rect, images,
                                                    std::string(text), enabled, focus);
  }
  return frontend_controls::original_push_button(page, rect, key, std::string(text), enabled, focus);
}

// Image and push buttons report a press in different ways. `image` must therefore match the branch
// `command_button` took, which callers ensure by testing the same normal bitmap.
bool pressed(const ui::Ui& page, const ui::Response& response, bool image) {
  return image ? frontend_controls::is_activated(page, response) : response.clicked;
}

// Holds references only, so it must not outlive the call it is built for. `selected` is written
// when a row is clicked, and `geometry` collects the rows' tab stops.
struct RosterInputs {
  const match_results::FrontendResources* resources;
  const BetweenRoundsView& view;
  std::optional<std::uint64_t>& selected;
  dialog_geometry::DialogGeometry& geometry;
};

// Draws each team as a selectable row and then ties the rows together as one list. `split` is the
// distance from a row's left edge to the victories column.
void roster_rows(ui::Ui& rows, const RosterInputs& in, float split) {
  const bool contrast =
      frontend_controls::high_contrast_controls(frontend_controls::comfort_choice(rows.context()));
  const ui::TextureHandle* strip = bitmap(in.resources, kControllerStripBitmap);
  const ui::FontId font = frontend_controls::classic_dialog_font();
  // Responses are gathered across the loop because keyboard navigation and the list's
  // accessibility node need all the rows at once.
  std::vector<ui::Response> responses;
  responses.reserve(in.view.team_rows.size());
  for (const BetweenRoundsTeamRow& row : in.view.team_rows) {
    const float width = std::max(rows.available_width(), 0.0F);
    const ui::Rect rect = ui::ui_allocate_space(rows, width, kRowHeight);
    // The id comes from the team number and not from the position, so a row keeps its focus and
    // identity if the order of the teams changes.
    const ui::Response response =
        ui::ui_interact(rows, rect, ui::widget_id_with_index(rows.id(), row.team), ui::kSenseClickFocusable);
    // Read before this row's click is handled, so a newly clicked row is painted as selected from
    // the next frame on.
    const bool selected = in.selected == row.team;
    const ui::Painter& painter = rows.painter();
    if (selected)
      (void)ui::painter_rect_filled(painter, rect, contrast ? kSelectedFillContrast : kSelectedFill);
    const ui::Color32 text_colour = selected ? (contrast ? kSelectedTextContrast : kWhite) : kBlack;

    // The first occupied slot that belongs to the team decides its icon. Empty slots are skipped,
    // and a team without a slot gets no icon.
    std::optional<std::int32_t> controller;
    for (const std::optional<ControllerSlot>& slot : in.view.controller_slots) {
      if (slot && slot->team == row.team) {
        controller = slot->controller;
        break;
      }
    }
    const std::optional<std::uint8_t> frame = controller ? controller_icon_frame(*controller) : std::nullopt;
    // Both a known frame and the strip are needed. If either is missing the name moves left to the
    // plain indent, leaving no gap.
    const bool icon = frame && strip != nullptr;
    if (icon) {
      // Frame 2, for example, samples the strip from 2 / 5 = 0.4 to 3 / 5 = 0.6 of its width and
      // over its full height.
      const float f = static_cast<float>(*frame);
      (void)ui::painter_image(painter, strip->id(), ui::Rect::from_min_size(rect.min, kIconSize),
                              {{f / kIconFrames, 0.0F}, {(f + 1.0F) / kIconFrames, 1.0F}}, kWhite);
    }
    const std::string victories = between_rounds_victories(in.view.series, row.team);
    (void)dialog_geometry::paint_text(painter,
                                      {rect.min.x + (icon ? kNameAfterIcon : kNameIndent), rect.min.y},
                                      dialog_geometry::kAlignLeftTop, row.name, font, text_colour);
    (void)dialog_geometry::paint_text(painter, {rect.min.x + split, rect.min.y},
                                      dialog_geometry::kAlignLeftTop, victories, font, text_colour);

    // The painted text is not readable by assistive software, so name, victories and selection are
    // given again here. The radio kind fits, since at most one team is selected.
    ui::ControlInfo info;
    info.label = row.name;
    info.value_text = "Round victories: " + victories;
    info.enabled = response.interactive;
    info.selected = selected ? 1 : 0;
    info.kind = ui::kKindRadio;
    ui::describe_widget_node(rows.context(), response.id, rect, std::move(info));
    ui::update_widget_node(rows.context(), response.id,
                           [&](ui::AccessNode& node) { node.selected = selected; });
    frontend_controls::paint_focus_cue(rows, response, kBlack, true);
    // All rows register under the roster's control number, so the tab order applied later can
    // place them where the template has the roster.
    dialog_geometry::register_tab_stop(in.geometry, kRosterControl, response);
    if (response.clicked) in.selected = row.team;
    responses.push_back(response);
  }
  (void)lists::list_key_navigation(rows, responses, false);
  frontend_controls::accessible_list_node(rows, std::string(kRosterListLabel), responses, false);
}

// Draws the frame and the heading, then the rows in a scroll area below. The heading lies outside
// that area, so it stays in place while the rows scroll.
void roster(ui::Ui& page, const ui::Rect& control, const RosterInputs& in) {
  frontend_controls::paint_bevel(page.painter(), control, true, kWhite);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(kBetweenRoundsRosterKey);
  builder.max_rect = shrink(control, kRosterInset);
  builder.layout = 1;
  ui::Ui region = ui::ui_new_child(page, builder);
  // The clip is cut to the inset rectangle, so nothing in the roster paints over the bevel, and to
  // the page's own clip, so it cannot leave the page.
  ui::ui_set_clip_rect(region, builder.max_rect->intersect(page.clip_rect()));
  frontend_controls::apply_original_visuals(region);
  // Zero spacing lets heading and rows touch; any gap would break up the selected row's fill and
  // the row pitch.
  ui::ui_spacing_mut(region) = ui::Vec2{0.0F, 0.0F};

  const float w = std::max(region.available_width(), 0.0F);
  // The names take two thirds of the width, rounded down to a whole pixel: 400 gives 266. The
  // heading and the rows share this value, which keeps their columns in line.
  const float split = std::floor(2.0F * w / 3.0F);
  const ui::Rect heading = ui::ui_allocate_space(region, w, kHeadingHeight);
  (void)ui::painter_rect_filled(region.painter(), heading, kGrey);
  (void)frontend_controls::original_label_str(region, {heading.min, {heading.min.x + split, heading.max.y}},
                                              text_or(in.resources, kTeamHeadingString, kTeamHeading));
  (void)frontend_controls::original_label_str(
      region, {{heading.min.x + split, heading.min.y}, heading.max},
      text_or(in.resources, kVictoriesHeadingString, kVictoriesHeading));

  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(kBetweenRoundsRowsKey).value;
  // What is left below the heading, held at zero when the template makes the control too low for
  // any rows.
  area.max_height = std::max(region.max_rect().max.y - region.cursor().y, 0.0F);
  // Without shrinking, the area keeps its full size even when there are only a few teams.
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = 8.0F;
  (void)ui::scroll_area_show(region, area, [&](ui::Ui& rows) {
    ui::ui_spacing_mut(rows) = ui::Vec2{0.0F, 0.0F};
    roster_rows(rows, in, split);
    return 0;
  });
}

}  // namespace

// Forwards to the team library so both places map controllers to the same icons; no value means no
// icon.
std::optional<std::uint8_t> controller_icon_frame(std::int32_t controller) {
  return team_library::controller_icon_frame(controller);
}

ui::Vec2 between_rounds_origin(const ui::Rect& area) {
  const ui::Vec2 centre = area.center();
  return {std::floor(centre.x - kBetweenRoundsPageSize.x * 0.5F),
          std::floor(centre.y - kBetweenRoundsPageSize.y * 0.5F)};
}

// Gives the unavailable text in three cases: no series, a rule not yet settled, or no tally for
// this team. A team with a tally of no wins shows "0", which is a different answer.
std::string between_rounds_victories(const app::RoundSeries* series, std::uint64_t team) {
  if (series == nullptr || series->rule == app::SeriesRule::NotSettled)
    return std::string(kVictoriesUnavailable);
  for (const app::WinTally& tally : series->tallies) {
    if (tally.team_id.value == team) return fmt::format("{}", tally.wins);
  }
  return std::string(kVictoriesUnavailable);
}

std::optional<std::uint64_t> between_rounds_selection(const ui::UiContext& context,
                                                      const results_controls::RoundKey& owner) {
  const ui::WidgetMemoryGuard guard(context);
  const std::optional<BetweenRoundsSelection> stored =
      guard.memory().get<BetweenRoundsSelection>(ui::widget_id_from_key(kBetweenRoundsSelectionKey));
  // Memory holds one selection under one key, so the owner is compared first. A selection made for
  // another round reads as none and cannot highlight a team in this one.
  if (!stored || stored->owner != owner) return std::nullopt;
  return stored->team;
}

void store_between_rounds_selection(const ui::UiContext& context, const results_controls::RoundKey& owner,
                                    std::optional<std::uint64_t> team) {
  const ui::WidgetMemoryGuard guard(context);
  // An empty selection is stored too, and the entry replaces whatever another round had left under
  // the key.
  guard.memory().put(ui::widget_id_from_key(kBetweenRoundsSelectionKey), BetweenRoundsSelection{owner, team});
}

// Draws the whole page for one frame and turns presses into changes of `args.control` and
// `args.action`. Steps run in a fixed order: the geometry must exist before the panels, the roster
// must register its tab stops before the order is applied, and the footer comes last so that it
// shows the phase as the buttons left it.
void between_rounds_page(ui::Ui& region, BetweenRoundsArgs args) {
  const ui::UiContext& context = region.context();
  ResultsControlState& control = args.control;
  const match_results::FrontendResources* resources = args.resources;

  // 1. The page rectangle, centred in the area it takes.
  frontend_controls::apply_original_visuals(region);
  // The area taken may differ in size from the page, which has a fixed size and is centred in it.
  const ui::Rect area = ui::ui_allocate_space(region, args.page_size.x, args.page_size.y);
  const ui::Vec2 origin = between_rounds_origin(area);
  const ui::Rect page_rect{origin, origin + kBetweenRoundsPageSize};
  const ui::WidgetId page_id = ui::widget_id_with_key(region.id(), kBetweenRoundsPageKey);
  (void)ui::ui_interact(region, page_rect, page_id, ui::kSenseNone);
  describe(context, page_id, page_rect, std::string(kPageLabel));
  ui::UiBuilder page_builder;
  page_builder.id = page_id;
  page_builder.max_rect = page_rect;
  ui::Ui page = ui::ui_new_child(region, page_builder);
  ui::ui_set_clip_rect(page, page_rect.intersect(region.clip_rect()));

  // 2. The template and its fonts.
  dialog_geometry::DialogGeometry geometry;
  // When the resources or this template are missing, `geometry` keeps no template and the controls
  // are placed with their default rectangles.
  if (resources != nullptr) {
    if (const auto found = resources->templates.find(kBetweenRoundsTemplate);
        found != resources->templates.end())
      geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
  }
  geometry.origin = origin + kDialogOffset;
  if (geometry.dialog_template && geometry.dialog_template->font)
    font_roles::apply_template_fonts(page, &*geometry.dialog_template->font);
  frontend_controls::apply_original_visuals(page);

  // 3. The background.
  const ui::Painter& painter = page.painter();
  (void)ui::painter_rect_filled(painter, page_rect, kBlack);
  if (resources != nullptr)
    (void)dialog_geometry::paint_frontend_bitmap227(resources->bitmaps, painter, origin.x, origin.y);
  // The top eighteenth of the image is left out. The visible 340 pixels are 17 / 18 of 360, so at
  // this size the image is unscaled and its upper 20 rows are skipped.
  if (const ui::TextureHandle* background = bitmap(resources, kBackgroundBitmap)) {
    (void)ui::painter_image(painter, background->id(),
                            ui::Rect::from_min_size(geometry.origin, kBackgroundSize),
                            {{0.0F, 1.0F / 18.0F}, {1.0F, 1.0F}}, kWhite);
  } else {
    (void)ui::painter_rect_filled(painter, page_rect, kGrey);
  }

  // 4. The title.
  (void)frontend_controls::original_label_str(page, at(kTitleRect, origin),
                                              text_or(resources, kTitleString, kTitleText));

  // Read once, before any button is handled, so a request made in this frame does not change it;
  // the Start button checks `args.action` for that.
  const bool pending = results_controls::phase_is_pending(control.phase);
  const std::uint64_t frame = ui::frame_number(context);

  // 5. Back to the results report.
  if (frontend_controls::original_push_button(page, at(kStatisticsRect, origin), kBetweenRoundsStatisticsKey,
                                              std::string(kStatisticsText), !pending, false)
          .clicked) {
    // Clearing the request for the roster is what leads back to the report. The focus target goes
    // with it, so a focus meant for this page is not carried over.
    control.roster_requested = 0;
    control.focus_target = results_controls::kFocusNone;
  }

  // 6. Back to setup.
  {
    const ui::Rect rect = at(kBackRect, origin);
    // Tests the same bitmap that `command_button` tests, so that `pressed` reads the response in
    // the right way.
    const bool image = bitmap(resources, kBackBitmap) != nullptr;
    // The normal bitmap is given a second time in the place where the Start button has its
    // unavailable image, so a disabled Back button looks like an enabled one.
    const ui::Response back =
        command_button(page, resources, rect, rect, kBetweenRoundsBackKey,
                       frontend_controls::image_button_bitmaps(kBackBitmap, kBackActiveBitmap, kBackBitmap),
                       kBackText, !pending, false);
    if (pressed(page, back, image)) request(control, args.action, frame, results_controls::kLeaveResults);
  }

  // 7. The landscape panel.
  {
    const ui::Rect rect =
        dialog_geometry::template_control_rect(geometry, kLandscapeControl, kLandscapeDefault);
    frontend_controls::paint_bevel(painter, rect, true, kLandscapeFill);
    if (args.view.landscape_preview) {
      // The preview keeps the panel's size but is shifted 3 pixels right and down. The clip cuts
      // off the strip that would stick out past the right and bottom edges.
      const ui::Painter clipped = ui::make_painter(context, page.layer(), rect.intersect(page.clip_rect()));
      (void)ui::painter_image(clipped, *args.view.landscape_preview,
                              {rect.min + ui::Vec2{3.0F, 3.0F}, rect.max + ui::Vec2{3.0F, 3.0F}},
                              {{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhite);
    }
    // The panel takes no input; it gets an id only so that assistive software can report whether a
    // preview is shown.
    const ui::WidgetId id = ui::widget_id_with_key(page.id(), kBetweenRoundsLandscapeKey);
    (void)ui::ui_interact(page, rect, id, ui::kSenseNone);
    describe(context, id, rect,
             std::string(args.view.landscape_preview ? kLandscapeLabel : kNoLandscapeLabel));
  }

  // 8. The roster.
  std::optional<std::uint64_t> selected = between_rounds_selection(context, control.round);
  roster(page, dialog_geometry::template_control_rect(geometry, kRosterControl, kRosterDefault),
         {resources, args.view, selected, geometry});
  store_between_rounds_selection(context, control.round, selected);

  // 9. Start next round.
  {
    const ui::Rect rect = dialog_geometry::template_control_rect(geometry, kStartControl, kStartDefault);
    const std::uint8_t focus_request = control.focus_target;
    // This page has a single start command, so focus requests meant for a rematch or a retry land
    // on it as well.
    const bool focus = focus_request == results_controls::kFocusNextRound ||
                       focus_request == results_controls::kFocusRematchSameSeed ||
                       focus_request == results_controls::kFocusRetry;
    // The second condition disables the button when Back was pressed earlier in this same frame.
    const bool enabled = args.notice.continue_round && args.action.kind == results_controls::kNoRequest;
    const bool image = bitmap(resources, kStartBitmap) != nullptr;
    const ui::Response start = command_button(
        page, resources, rect, ui::Rect::from_min_size(rect.min, kStartImageSize), kBetweenRoundsGoKey,
        frontend_controls::image_button_bitmaps(kStartBitmap, kStartActiveBitmap, kStartUnavailableBitmap),
        kStartText, enabled, focus && enabled);
    // The tab order can only be applied once the roster rows and this button are registered; a
    // stop added afterwards would be left out.
    dialog_geometry::register_tab_stop(geometry, kStartControl, start);
    dialog_geometry::apply_dialog_tab_order(geometry, page);
    // While the round may not continue, the focus request is kept, so the button still takes the
    // focus in a later frame when it becomes enabled.
    if (focus && args.notice.continue_round) control.focus_target = results_controls::kFocusNone;
    const bool activated = frontend_controls::is_activated(page, start);
    if (activated) {
      // Only leaves the cue in widget memory under its key; no sound is played here. The guard's
      // scope ends before the node update and the request below.
      const ui::WidgetMemoryGuard guard(context);
      guard.memory().put(ui::widget_id_from_key(kControlCueKey),
                         ControlCue{args.view.cue_owner, kStartNextRoundSound});
    }
    // Only an imported string becomes the description; without one the node is left as it is,
    // whereas the footer has a built-in default.
    if (const std::optional<std::string> description = frontend_text(resources, kStartDescriptionString)) {
      ui::update_widget_node(context, start.id,
                             [&](ui::AccessNode& node) { node.description = *description; });
    }
    if (pressed(page, start, image)) request(control, args.action, frame, results_controls::kNextRound);
  }

  // 10. The footer.
  std::string footer;
  // The first source that applies wins: a failure message, then the notice, then the status text.
  // A press handled above has already replaced the failed phase, so its old message is gone in the
  // same frame.
  if (holds_message(control)) {
    footer = std::string(message_of(control));
  } else if (args.notice.sentence) {
    footer = *args.notice.sentence;
  } else {
    footer = std::string(args.view.status_text);
  }
  // Catches an empty text from whichever source was chosen. A failure without a message therefore
  // shows the default line and not the notice.
  if (footer.empty()) footer = text_or(resources, kStartDescriptionString, kBetweenRoundsDefaultFooter);
  (void)hints::hint_footer(page, at(kFooterRect, origin), kBetweenRoundsStatusKey, std::move(footer),
                           ui::FontId{ui::FontFamily{}, kFooterFontSize});
}

}  // namespace zk::hotseat
