// The hotseat status page: its choice of sub-page, the status strip and the match content.
#include "zk/hotseat/status_page.h"

#include <algorithm>
#include <memory>
#include <string>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/hotseat_panels/match_captions.h"
#include "zk/hotseat_panels/panel_button.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::hotseat {
namespace {

// The weapons whose charge entry counts shots: the Shotgun, the Handgun, the Uzi and the Minigun.
constexpr std::uint8_t kFirstShotWeapon = 9;
constexpr std::uint8_t kLastShotWeapon = 12;

// The salt is derived from the region's id and the key, so areas with different keys in one region
// keep separate scroll state. Only an area with a height limit may shrink to its content.
ui::ScrollArea vertical_area(std::string_view key, const ui::Ui& region, std::optional<float> max_height) {
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_with_key(region.id(), key).value;
  area.max_height = max_height;
  area.auto_shrink_y = max_height.has_value();
  return area;
}

void status_strip(runtime::MatchRuntime& match, ui::Ui& region, const runtime::TurnHud& hud) {
  // Clamped at zero for a cursor past the bottom edge: with the edge at 600 and the cursor at 620
  // the free height is 0, not -20, and the strip still gets the height of one control.
  const float free_height = std::max(region.max_rect().max.y - region.cursor().y, 0.0F);
  const float height = std::max(free_height * kStatusStripShare, region.style().interact_size.y);
  static_cast<void>(
      ui::scroll_area_show(region, vertical_area(kHotseatStatusKey, region, height), [&](ui::Ui& strip) {
        ui::Ui inner = ui::ui_new_child(strip);
        match.draw_status_panels(inner);
        static_cast<void>(ui::ui_label(inner, "Time: " + hud.clock_line));
        ui::UiBuilder row_builder;
        row_builder.layout = 0;
        row_builder.wrap = true;
        ui::Ui row = ui::ui_new_child(inner, row_builder);
        static_cast<void>(ui::ui_label(row, "Wind: " + hud.wind_text));
        static_cast<void>(ui::ui_label(row, "Aim: " + hud.aim_text));
        static_cast<void>(ui::ui_label(row, std::string(charge_label(hud)) + ": " + hud.tool_text));
        const ui::Response fuse = ui::ui_label(row, "Fuse: " + hud.fuse_text);
        // Only the fuse entry is made a live region, so a screen reader announces its changes and
        // not those of the time, wind or aim.
        ui::update_widget_node(row.context(), fuse.id,
                               [](ui::AccessNode& node) { node.live = ui::LiveRegion::Polite; });
        // The innermost child goes first: inner has to include the row before its own size is
        // claimed in the strip, or the row would be missing from the scrolled height.
        hotseat_panels::take_child_space(inner, row);
        hotseat_panels::take_child_space(strip, inner);
      }));
}

bool replay_playing_back(runtime::MatchRuntime* match) {
  if (match == nullptr) return false;
  // Holding the shared pointer keeps this status alive while it is read. No status counts as no
  // playback.
  const std::shared_ptr<const runtime::ActionReplayStatus> status = match->action_replay_state();
  return status != nullptr && status->replay_open;
}

}  // namespace

// The in-match panels' view of the pages: the in-match menu is the host's, and ending the match
// tears the running match down the way the match hosting does before the shell leaves the page.
class HotseatMatchPages::PanelServices final : public hotseat_panels::InMatchPanelServices {
 public:
  explicit PanelServices(HotseatMatchPages& pages) : pages_(pages) {}
  void modern_match_menu(shell::DesktopState& desktop, ui::Ui& region,
                         std::span<const runtime::HudTeamRow> teams, bool /*match_finished*/) override {
    pages_.modern_match_menu(desktop, region, teams);
  }
  void end_match_and_leave(shell::DesktopState& desktop) override {
    match_hosting::cancel_running_match(desktop);
    desktop.leave_current_page();
  }

 private:
  HotseatMatchPages& pages_;
};

std::string_view charge_label(const runtime::TurnHud& hud) {
  // Both ends of the range are included: codes 9 and 12 give "Shots", 8 and 13 give "Charge". With
  // no weapon selected the code is ignored and the label is "Charge".
  const bool shots =
      hud.weapon_selected && hud.weapon_code >= kFirstShotWeapon && hud.weapon_code <= kLastShotWeapon;
  return shots ? "Shots" : "Charge";
}

// The services keep a reference to this object, so it has to stay at the same address for as long
// as they exist. The constructor only stores the reference and calls nothing on the unfinished
// object.
HotseatMatchPages::HotseatMatchPages() : panel_services_(std::make_unique<PanelServices>(*this)) {}
// Defined here, where PanelServices is a complete type, as the unique_ptr needs in order to delete
// it.
HotseatMatchPages::~HotseatMatchPages() = default;

void HotseatMatchPages::hotseat_status_page(shell::DesktopState& desktop, ui::Ui& region,
                                            const match_hosting::StatusPageArgs& args) {
  // The qualified name selects the free function below; unqualified, the lookup would stop at this
  // member.
  hotseat::hotseat_status_page(desktop, region, args, *this);
}

std::string HotseatMatchPages::describe_match_event(const shell::CommittedMatchEvent& event) const {
  return hotseat_panels::describe_match_event(event);
}

hotseat_panels::InMatchPanelServices& HotseatMatchPages::panel_services() {
  return *panel_services_;
}

bool HotseatMatchPages::action_replays_popup(shell::DesktopState& /*desktop*/, ui::Ui& region) {
  // The panel takes the room left below what the region already shows (the round details put
  // their notices above it).
  const ui::Rect room = region.max_rect();
  // A cursor beyond the region is pulled back to its edge, so the panel's rectangle never has its
  // top below its bottom.
  const float top = std::clamp(region.cursor().y, room.min.y, room.max.y);
  return replays_ != nullptr && replays_->replay_panel(region, ui::Rect{{room.min.x, top}, room.max});
}

void hotseat_status_page(shell::DesktopState& desktop, ui::Ui& region,
                         const match_hosting::StatusPageArgs& args, HotseatMatchPages& pages) {
  const shell::MatchPageFields& fields = desktop.match_fields();
  const bool match_finished = fields.running_match && fields.running_match->match_finished;
  runtime::MatchRuntime* match = desktop.match_runtime();
  // Both parts are required: the strip dereferences the runtime, and a runtime without a running
  // match gets no strip.
  const bool running = match != nullptr && fields.running_match.has_value();

  // Before the results the replays are offered freely; once results are present, only a replay
  // that is playing back may still cover them. A finished match offers none here. When the popup
  // returns true it has the page for this frame and nothing else is drawn.
  if (!match_finished && (!args.results_present || (running && replay_playing_back(match)))) {
    if (pages.action_replays_popup(desktop, region)) return;
  }

  const runtime::TurnHud none{};
  // The strip reads an empty HUD when there is none, while the content panels get the raw pointer
  // and can tell a missing HUD from an empty one.
  const runtime::TurnHud& hud = args.hud ? *args.hud : none;
  if (!args.results_present && !match_finished && running) status_strip(*match, region, hud);

  if (!args.results_present) {
    static_cast<void>(ui::scroll_area_show(
        region, vertical_area(args.content_key, region, std::nullopt), [&](ui::Ui& content) {
          hotseat_panels::hotseat_panels(match_finished, desktop, args.hud.get(), args.results_present,
                                         content, pages.panel_services());
        }));
    return;
  }
  // Tested before the session, so a mission's round end is drawn even when the shell's state holds
  // no session.
  if (pages.mission_in_progress(desktop)) {
    static_cast<void>(
        ui::scroll_area_show(region, vertical_area(args.content_key, region, std::nullopt),
                             [&](ui::Ui& content) { pages.mission_round_end(desktop, content); }));
    return;
  }
  if (!desktop.shell().app->state().session) {
    static_cast<void>(ui::ui_label(region, std::string(kSessionAbsentText)));
    return;
  }
  pages.series_round_end(desktop, region, args);
}

}  // namespace zk::hotseat
