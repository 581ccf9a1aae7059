// One frame of the local setup page: its blocks in drawing (and tab) order and the Start match or
// Missions control.
#include "zk/setup_page/setup_page.h"

#include <algorithm>
#include <utility>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/setup_control_rects/setup_control_rect.h"
#include "zk/setup_list_layout/setup_counts.h"
#include "zk/setup_roster/selected_roster.h"
#include "zk/setup_roster/team_rows.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"

namespace zk::setup_page {

namespace {

// Draws the page block by block on one shared layout. setup_page is the entry: it lends the
// selectors this frame's status, hint and text sources, runs the blocks and hands back the terrain
// box's response. start_control_state decides from the desktop's fields which control shows and
// whether it is enabled, and the drawing, the click and the hint all follow that one answer.
// Blocks share the page_hint slot, so a later block can replace an earlier hint. Tab stops gather
// in the layout's geometry and take effect when the tab order is applied after the last block.
constexpr ui::Vec2 kDialogOffset{3.0F, 25.0F};
constexpr ui::Vec2 kUntemplatedDialogSize{629.0F, 323.0F};
constexpr ui::Vec2 kStartPictureSize{70.0F, 88.0F};
// Both limits are inclusive and bind only Start match: a draft of 1 team or of 7 keeps it
// disabled, 2 and 6 pass. Missions is decided without them.
constexpr std::size_t kFewestMatchTeams = 2;
constexpr std::size_t kMostMatchTeams = 6;
constexpr std::uint16_t kMissionsBitmap = 238;
constexpr std::uint16_t kMissionsPressedBitmap = 239;
constexpr std::uint16_t kStartBitmap = 235;
constexpr std::uint16_t kStartFocusedBitmap = 236;
constexpr std::uint16_t kStartPressedBitmap = 237;
constexpr std::uint16_t kMissionsString = 380;
constexpr std::uint16_t kStartString = 267;
constexpr std::string_view kMissionsText = "Missions";
constexpr std::string_view kStartText = "Start match";
constexpr std::string_view kMissionsHint = "Play Missions with the selected human team.";
constexpr std::string_view kStartHint = "Start the match using the selected teams, landscape and schemes.";

// A block of another group writes its hint into a plain text; the page's slot takes it when it did.
struct HintRelay {
  std::string text;
  // An empty text leaves the page's hint as an earlier block set it.
  void into(std::optional<std::string>& page_hint) {
    if (!text.empty()) page_hint = std::move(text);
    // A moved-from string has no specified content, so it is emptied here before the next block
    // writes into the same relay.
    text.clear();
  }
};

// Gives the dialog's area a named node in the accessibility tree. Without a template, an origin of
// (182, 84) yields bounds from (185, 109) to (814, 432).
void page_bounds(setup_roster::SetupPageLayout& layout, ui::Ui& ui) {
  const ui::Vec2 size =
      layout.template_present ? dialog_geometry::dialog_size_points(layout.geometry) : kUntemplatedDialogSize;
  const ui::Rect bounds = ui::Rect::from_min_size(layout.origin + kDialogOffset, size);
  // The area senses nothing, because the page's controls lie inside it and must receive the clicks
  // themselves.
  const ui::Response response =
      ui::ui_interact(ui, bounds, ui::widget_id_with_key(ui.id(), "setup149-bounds"), ui::kSenseNone);
  ui::ControlInfo info;
  info.value_text = "Game controls dialog";
  ui::describe_widget_node(ui.context(), response.id, bounds, std::move(info));
}

void start_control(setup_roster::SetupPageLayout& layout, SetupPageDesktop& desktop,
                   SetupPageServices& services, const setup_roster::SetupPageLook& look,
                   std::optional<std::string>& page_hint, bool setup_ready, ui::Ui& ui) {
  const StartControlState start = start_control_state(desktop, setup_ready);
  // A focus request is used up only when the control is enabled. One made while a data operation
  // runs stays set and is met in the first frame that enables the control.
  const bool claim = start.enabled && desktop.focus_start_request != 0;
  // Cleared at once, or the control would claim the focus again in each following frame.
  if (claim) desktop.focus_start_request = 0;

  const ui::Rect rect = setup_control_rects::setup_control_rect(layout, kStartControl);
  const ui::Rect picture = ui::Rect::from_min_size(rect.min, kStartPictureSize);
  // Static, so that the reference below has a lasting empty set to bind to when the look brings no
  // bitmaps, and the branches need no null check.
  static const dialog_geometry::FrontendBitmaps kNoBitmaps;
  const dialog_geometry::FrontendBitmaps& bitmaps = look.bitmaps != nullptr ? *look.bitmaps : kNoBitmaps;
  ui::Response response;
  // The state comes before the artwork: a Missions control without its bitmap becomes a captioned
  // push button and does not fall through to the Start match picture.
  if (start.missions && bitmaps.contains(kMissionsBitmap)) {
    response = frontend_controls::original_image_button(
        ui, bitmaps, rect, picture,
        frontend_controls::image_button_bitmaps(kMissionsBitmap, kMissionsPressedBitmap, kMissionsBitmap),
        std::string(kMissionsText), start.enabled, claim);
  } else if (start.missions) {
    response = frontend_controls::original_push_button(ui, rect, "original-setup-missions",
                                                       std::string(kMissionsText), start.enabled, claim);
  } else if (bitmaps.contains(kStartBitmap)) {
    response = frontend_controls::original_image_button(
        ui, bitmaps, rect, picture,
        frontend_controls::image_button_bitmaps(kStartBitmap, kStartPressedBitmap, kStartFocusedBitmap),
        std::string(kStartText), start.enabled, claim);
  } else {
    // Without the artwork's picture the control is a push button with its caption, as Missions is,
    // so that a page drawn without the artwork still shows where the match starts.
    response = frontend_controls::original_push_button(ui, rect, "original-setup-start",
                                                       std::string(kStartText), start.enabled, claim);
  }
  // The stop is registered from the response, so this has to follow the drawing, whichever branch
  // made it.
  dialog_geometry::register_tab_stop(layout.geometry, kStartControl, response);
  hints::accessible_text_node(
      ui, response, setup_roster::frontend_text(look.texts, start.missions ? kMissionsString : kStartString));
  // The cue is queued before the click is handled, so it does not depend on whether the match or
  // the Missions open.
  if (frontend_controls::is_activated(ui, response)) services.cues.queue_control_cue(kStartCue);

  if (response.clicked && start.enabled) {
    std::optional<std::string> message;
    if (start.missions) {
      const formats::TeamPool* pool = desktop.teams.team_pool;
      // The index is checked against the pool as it is now, since the subspan below must stay
      // inside its bytes. With 2 records, index 2 gets the message that the team is gone.
      if (pool != nullptr && start.mission_team && *start.mission_team < pool->record_count()) {
        // The record is copied into an array of fixed size, so the service receives a whole record
        // of its own and no view into the pool.
        std::array<std::uint8_t, formats::kTeamRecordBytes> record{};
        // Records lie one after another without gaps, so team 2 starts 2 * kTeamRecordBytes into
        // the pool.
        const base::Bytes bytes =
            pool->bytes().subspan(static_cast<std::size_t>(*start.mission_team) * formats::kTeamRecordBytes,
                                  formats::kTeamRecordBytes);
        std::ranges::copy(bytes, record.begin());
        message = services.match.open_missions_for_team(record);
      } else {
        message = std::string(kMissionTeamGone);
      }
    } else {
      message = services.match.begin_hotseat_match();
    }
    // No message means an empty sentence, so a successful start also wipes whatever the status
    // line said before.
    desktop.show_status_line(message.value_or(""));
  }
  // Keyboard focus counts like hovering. This control is drawn last, so its hint replaces one that
  // an earlier block left in this frame.
  if (response.hovered || ui::response_has_focus(response))
    page_hint = start_control_hint(start, desktop, look.texts);
}

}  // namespace

// Reads its arguments and changes nothing, so it can be asked at any time. A disabled result still
// carries the mission team, which keeps the caption steady.
StartControlState start_control_state(const SetupPageDesktop& desktop, bool setup_ready) {
  StartControlState start;
  start.mission_team = setup_roster::single_selected_human_team(desktop.teams);
  start.missions = start.mission_team.has_value();
  // While a match is being prepared enabled stays at its default, but missions is already set, so
  // the control does not change its face.
  if (desktop.match_preparation) return start;
  if (start.missions) {
    // Missions needs neither the match engine nor a ready setup; only a running match or data
    // operation holds it back.
    start.enabled = !desktop.data_operation_busy && !desktop.match_running;
  } else {
    // A running match keeps Start match disabled as it keeps the Missions disabled.
    start.enabled = !desktop.data_operation_busy && !desktop.match_running &&
                    desktop.match_engine_installed && setup_ready &&
                    desktop.draft_teams >= kFewestMatchTeams && desktop.draft_teams <= kMostMatchTeams;
  }
  return start;
}

// The first reason that applies wins: with one drafted team and no match engine the user is told
// to choose teams. The last line covers the rest, such as a busy data operation, a running match
// or too many teams.
std::string start_control_hint(const StartControlState& start, const SetupPageDesktop& desktop,
                               const setup_roster::SetupTexts& texts) {
  // The Missions hint is the same whether the control is enabled or not, with the built-in
  // sentence handed over as the fallback.
  if (start.missions) return setup_roster::frontend_text(texts, kMissionsString, kMissionsHint).value_or("");
  if (start.enabled && !desktop.credit_notice.empty())
    return std::string(kStartHint) + " " + desktop.credit_notice;
  if (start.enabled) return std::string(kStartHint);
  if (desktop.draft_teams < kFewestMatchTeams) return std::string(kChooseTeamsHint);
  if (!desktop.match_engine_installed) return std::string(kNoMatchEngineHint);
  return std::string(kFinishPreparingHint);
}

ui::Response setup_page(setup_roster::SetupPageLayout& layout, SetupPageDesktop& desktop,
                        SetupPageServices& services, const setup_roster::SetupPageLook& look,
                        std::optional<std::string>& page_hint, bool setup_ready, ui::Ui& ui) {
  // Null when the layout has no template or the template names no font. The pointer leads into the
  // layout, so it is good only while that template stays in place.
  const frontend_menu::TemplateFont* font =
      layout.geometry.dialog_template && layout.geometry.dialog_template->font
          ? &*layout.geometry.dialog_template->font
          : nullptr;
  // Fonts and visuals are set on the ui before the first block, so that the blocks drawn after
  // them use them.
  font_roles::apply_template_fonts(ui, font);
  frontend_controls::apply_original_visuals(ui);
  page_bounds(layout, ui);

  // The blocks of the selectors' group report into the page's own status and hint and read the
  // page's texts for this frame; the caller's values come back afterwards, so that none outlives
  // the frame's fields.
  HintRelay relay;
  // The caller's pointers and lookups are kept here and put back at the end. Nothing between may
  // return early: the terrain fields would keep a pointer to relay, which dies with this call.
  std::string* const schemes_status = desktop.schemes.terrain_status;
  std::string* const terrain_status = desktop.terrain.terrain_status;
  std::string* const terrain_hint = desktop.terrain.page_hint;
  setup_selectors::SetupTextLookup schemes_text = std::move(desktop.schemes.frontend_text);
  setup_selectors::SetupTextLookup terrain_text = std::move(desktop.terrain.frontend_text);
  // Captures look by reference, so the copies given to the schemes and the terrain must be gone
  // again before this function returns.
  const setup_selectors::SetupTextLookup lookup = [&look](std::uint16_t id) {
    return setup_roster::frontend_text(look.texts, id);
  };
  desktop.schemes.frontend_text = lookup;
  desktop.terrain.frontend_text = lookup;
  desktop.schemes.terrain_status = &desktop.teams.terrain_status;
  desktop.terrain.terrain_status = &desktop.teams.terrain_status;
  desktop.terrain.page_hint = &relay.text;
  // These two flags are copied anew in each frame and are not put back afterwards.
  desktop.terrain.data_operation_busy = desktop.data_operation_busy;
  desktop.terrain.frontend_modal_open = desktop.frontend_modal_open;

  setup_selectors::setup_section_frames(desktop.schemes, ui, layout);
  setup_roster::selected_team_roster(ui, layout, desktop.teams, services.teams, look, page_hint);
  const ui::Response terrain =
      setup_selectors::setup_terrain_box(ui, layout, desktop.terrain, services.terrain);
  // The relay is emptied after each block that writes to it, so hints reach the page in drawing
  // order.
  relay.into(page_hint);
  setup_list_layout::tumbet_count_and_victory_target(
      ui, layout,
      setup_list_layout::SetupCounts{desktop.teams.tumbets_per_team, desktop.victory_target,
                                     desktop.draft_teams, desktop.data_operation_busy},
      look, services.cues, page_hint);
  setup_selectors::setup_scheme_selector(desktop.schemes, ui, layout, setup_selectors::SchemeKind::Weapons,
                                         &relay.text);
  relay.into(page_hint);
  setup_selectors::setup_scheme_selector(desktop.schemes, ui, layout, setup_selectors::SchemeKind::Options,
                                         &relay.text);
  relay.into(page_hint);
  setup_list_layout::available_team_table(
      ui, layout,
      setup_list_layout::TeamTableArgs{.state = desktop.teams,
                                       .services = services.teams,
                                       .look = look,
                                       .library = desktop.library,
                                       .team_table_focus_marker = desktop.team_table_focus_marker,
                                       .frontend_modal_open = desktop.frontend_modal_open,
                                       .page_hint = page_hint});
  // The control's state is worked out here, after the roster and the team table, so it reads
  // desktop.teams as they left it in this frame.
  start_control(layout, desktop, services, look, page_hint, setup_ready, ui);
  // Must follow the last block, since a stop registered later would be missing from the order.
  dialog_geometry::apply_dialog_tab_order(layout.geometry, ui);
  desktop.schemes.terrain_status = schemes_status;
  desktop.terrain.terrain_status = terrain_status;
  desktop.terrain.page_hint = terrain_hint;
  desktop.schemes.frontend_text = std::move(schemes_text);
  desktop.terrain.frontend_text = std::move(terrain_text);
  return terrain;
}

}  // namespace zk::setup_page
