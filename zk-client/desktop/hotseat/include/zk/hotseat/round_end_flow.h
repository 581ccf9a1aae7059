// The end of a hotseat round: once the round's outcome is recorded, the hotseat status page hands
// each frame to `series_round_end`, which keeps the round's results-control record, handles Escape,
// shows the between-rounds page while the series goes on (or the earlier game's results report, with
// the round details laid over it when the player opens them), plays the control cue raised for the
// round, and hands the player's request (the next round, a rematch, back to setup) to the series
// continuation. It changes nothing in the series itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/configuration/configuration_setup.h"
#include "zk/hotseat/between_rounds_page.h"
#include "zk/hotseat/status_page.h"
#include "zk/match_results/results_page_context.h"
#include "zk/results_controls/results_control_state.h"

namespace zk::app {
struct RoundSeries;
}  // namespace zk::app
namespace zk::runtime {
struct TurnHud;
}  // namespace zk::runtime
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::hotseat {

class HotseatServices;
struct HotseatState;

inline constexpr std::string_view kTerminalKey = "round67-terminal";
inline constexpr std::string_view kBetweenRoundsAreaKey = "original295";
inline constexpr std::string_view kDetailsBodyKey = "results171-details-body";
inline constexpr std::string_view kSelectedDetailsKey = "results171-selected-details";

// What the status page hands over of its own arguments: this frame's copy of the HUD snapshot and
// the text of the recorded outcome.
struct RoundEndArgs {
  std::shared_ptr<const runtime::TurnHud> hud{};
  std::optional<std::string> outcome_text{};
  // The imported front-end resources, none until they are imported.
  const match_results::FrontendResources* resources = nullptr;
  // The replay controls, which the round details show while the match is not finished.
  std::function<void(ui::Ui&)> action_replays{};
  // The preview of the landscape the next round is played on, when one is prepared.
  std::optional<ui::TextureId> landscape_preview{};
};

// The records of `pool` that the setup's six team selection slots pick, in slot order; none when the
// selection is refused (its sentence is not kept).
[[nodiscard]] std::optional<std::vector<configuration::SelectedPoolTeam>> selected_setup_teams(
    const shell::DesktopState& desktop, const formats::TeamPool& pool);

// The controller slots of the between-rounds page: per team entry of the setup draft, in order,
// its id and the controller word of the team record the setup's selection picks for it. None with
// a network session, without a team pool or when the selection is refused.
[[nodiscard]] std::optional<std::array<std::optional<ControllerSlot>, kControllerSlots>> controller_slots(
    const shell::DesktopState& desktop, const HotseatServices& services);

// The between-rounds page stands between the rounds: the controller slots are known and the series
// scores first to two or first to a target that no team has reached.
[[nodiscard]] bool between_rounds_available(const app::RoundSeries* series, bool slots_known);

// The finished round's owner: the running match's session and its outcome's stamp; none while no
// outcome is recorded.
[[nodiscard]] std::optional<results_controls::RoundKey> finished_round_owner(
    const shell::DesktopState& desktop);

// The results context of this pass, built from the desktop.
[[nodiscard]] match_results::ResultsPageContext results_page_context(const shell::DesktopState& desktop,
                                                                     const HotseatState& hotseat,
                                                                     const HotseatServices& services,
                                                                     const RoundEndArgs& args,
                                                                     const results_controls::RoundKey& owner);

// One frame of the flow in `region`; called by `hotseat_status_page` while a finished hotseat round's
// outcome is recorded and the match is no mission.
void series_round_end(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                      ui::Ui& region, const RoundEndArgs& args);

// The round details of `owner`'s round over the report in `region`: the series score panel in the
// area that the report's page record keeps while the details are open; nothing otherwise.
void round_details_overlay(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                           ui::Ui& region, const RoundEndArgs& args, const results_controls::RoundKey& owner);

// Carries out a request of the results of the current round (its owner is the finished round's):
// the next round, a rematch with the same or an entered seed through the local next round, or back
// to setup. A request carried out or refused at once is settled in the UI memory here, so that a
// refusal's sentence shows on the results; one left to the preparation worker is settled by the
// preparation poll. Requests of another round do nothing.
void continue_network_series(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
                             const ui::UiContext& context,
                             const results_controls::ContinuationRequest& request);

// The hotseat content's pages with the series round-end flow in place: the status page hands a
// finished hotseat round to `series_round_end` of the flow's state and services. The root frame
// installs these pages in place of the plain `HotseatMatchPages`.
class RoundEndMatchPages : public HotseatMatchPages {
 public:
  RoundEndMatchPages(HotseatState& hotseat, HotseatServices& services)
      : hotseat_(hotseat), services_(services) {}
  // The imported front-end resources, none until they are imported.
  void set_frontend_resources(const match_results::FrontendResources* resources) { resources_ = resources; }
  // The preview of the landscape the next round is played on, none while no preview is prepared.
  void set_landscape_preview(std::optional<ui::TextureId> preview) { landscape_preview_ = preview; }

  void series_round_end(shell::DesktopState& desktop, ui::Ui& region,
                        const match_hosting::StatusPageArgs& args) override;

 private:
  HotseatState& hotseat_;
  HotseatServices& services_;
  const match_results::FrontendResources* resources_ = nullptr;
  std::optional<ui::TextureId> landscape_preview_{};
};

}  // namespace zk::hotseat
