// The hotseat status page: the content of the original-style front end while a local match runs and
// after it has ended. Every frame it decides anew what to show from the desktop: the action replay
// that took over the region, the live match (a strip of the match's status texts over the in-match
// panels), the round-end panel of a finished mission, the series round-end flow of a finished
// hotseat round, or the sentence that the finished session is gone. It keeps nothing itself.
//
// The match host reaches the page through `HotseatMatchPages`, its `MatchHostPages` for the hotseat
// content; the root frame installs one (or a class derived from it that adds the pages of other
// groups) with the desktop's replay panel.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zk/match_hosting/match_host.h"
#include "zk/runtime/turn_hud.h"

namespace zk::hotseat_panels {
class InMatchPanelServices;
}  // namespace zk::hotseat_panels
namespace zk::match_hosting {
class ReplayHosting;
}  // namespace zk::match_hosting
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::hotseat {

inline constexpr std::string_view kHotseatStatusKey = "hotseat-status";
inline constexpr std::string_view kSessionAbsentText =
    "The completed session is absent. Results are retained.";
// The strip takes at most this share of the height still free in the region.
inline constexpr float kStatusStripShare = 0.4F;

// The label of the strip's third entry: "Shots" while a shot-counting weapon (9 to 12) is selected.
[[nodiscard]] std::string_view charge_label(const runtime::TurnHud& hud);

// The match host's pages of the hotseat content: the status page and the event descriptions. The
// pages of other page groups that the status page hands over to (the series round-end flow and the
// mission round-end panel) are virtual here, drawing nothing in their base forms.
class HotseatMatchPages : public match_hosting::MatchHostPages {
 public:
  HotseatMatchPages();
  ~HotseatMatchPages() override;

  // The desktop's replay panel, which may take over the page; none draws no replay controls.
  void set_replays(match_hosting::ReplayHosting* replays) { replays_ = replays; }

  void hotseat_status_page(shell::DesktopState& desktop, ui::Ui& region,
                           const match_hosting::StatusPageArgs& args) override;
  [[nodiscard]] std::string describe_match_event(const shell::CommittedMatchEvent& event) const override;

  // The series round-end flow of a finished hotseat round (results report, between-rounds page,
  // round details).
  virtual void series_round_end(shell::DesktopState& /*desktop*/, ui::Ui& /*region*/,
                                const match_hosting::StatusPageArgs& /*args*/) {}
  // The round-end panel of a finished mission match.
  virtual void mission_round_end(shell::DesktopState& /*desktop*/, ui::Ui& /*region*/) {}
  // The replay controls; true when they took over the region for this frame.
  [[nodiscard]] virtual bool action_replays_popup(shell::DesktopState& desktop, ui::Ui& region);
  // What the in-match panels reach through these pages.
  [[nodiscard]] hotseat_panels::InMatchPanelServices& panel_services();

 private:
  class PanelServices;
  match_hosting::ReplayHosting* replays_ = nullptr;
  std::unique_ptr<PanelServices> panel_services_;
};

// One frame of the page into `region`.
void hotseat_status_page(shell::DesktopState& desktop, ui::Ui& region,
                         const match_hosting::StatusPageArgs& args, HotseatMatchPages& pages);

}  // namespace zk::hotseat
