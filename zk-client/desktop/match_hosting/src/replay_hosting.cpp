// The desktop's replay services, its scene presenter and the replay panel over the desktop's fields.
#include "zk/match_hosting/replay_hosting.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::match_hosting {
namespace {

// Black at `level` (16.16, 1.0 the full shade) of `alpha` over the region.
void shade(ui::Ui& ui, std::int32_t level, std::uint8_t alpha) {
  if (level <= 0) return;
  const std::int64_t clamped = std::min<std::int64_t>(level, action_replay::kHandoffOne);
  const auto a = static_cast<std::uint8_t>(clamped * alpha / action_replay::kHandoffOne);
  if (a == 0) return;
  static_cast<void>(ui::painter_rect_filled(ui.painter(), ui.max_rect(), ui::Color32::rgba(0, 0, 0, a)));
}

// The dim belongs to the live scene, which it darkens while a replay is asked for and shown; the
// replay scene itself is shaded by the curtain only.
void paint_handoff(ui::Ui& ui, const action_replay::PresentationHandoff& handoff, bool replay_view) {
  if (!replay_view) shade(ui, handoff.dim_level, kDimAlpha);
  shade(ui, handoff.curtain_level, kCurtainAlpha);
}

}  // namespace

void DesktopReplayServices::refresh_gameplay_input() {
  desktop_.refresh_gameplay_input();
}

void DesktopReplayServices::step_music_playlist() {
  desktop_.step_music_playlist();
}

std::uint64_t DesktopReplayServices::wall_milliseconds() const {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

std::expected<void, std::string> DesktopScenePresenter::present_match_frame(
    ui::Ui& ui, const runtime::LocalMatchRuntime& match, const action_replay::PresentationHandoff& handoff,
    bool replay_view, const action_replay::FrameLatency& /*latency*/) {
  if (replay_view) {
    // The owner holds the replay runtime it shows and hands it out as a read view; presenting a
    // frame moves that runtime's own presentation clock, which is the presenter's to move.
    const_cast<runtime::LocalMatchRuntime&>(match).present_frame(
        ui);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
  paint_handoff(ui, handoff, replay_view);
  return {};
}

void DesktopScenePresenter::show_stop_error(ui::Ui& ui, std::string_view error) {
  static_cast<void>(ui::ui_label(ui, std::string(error)));
}

DesktopScenePresenter& desktop_scene_presenter() {
  static DesktopScenePresenter presenter;
  return presenter;
}

ReplayHosting::ReplayHosting(shell::DesktopState& desktop, std::optional<std::string> user_data_folder)
    : desktop_(desktop), services_(desktop), user_data_folder_(std::move(user_data_folder)) {}

bool ReplayHosting::replay_panel(ui::Ui& ui, const ui::Rect& region) {
  const shell::MatchPageFields& fields = desktop_.match_fields();
  action_replay_panel::ReplayPanelDesktop panel;
  panel.match = desktop_.match_runtime();
  shell::ReplayPanelFields lent = desktop_.lend_replay_panel_fields();
  panel.saved_replays = std::move(lent.saved_replays);
  panel.hotseat_action_status = std::move(lent.hotseat_action_status);
  panel.pending_gameplay_input_refresh = lent.pending_gameplay_input_refresh;
  // The view in use: a round's results are shown on the status page, whose round details keep the
  // panel's controls, whichever view the running match had.
  panel.immersive_match_view =
      fields.immersive_view && shell::round_outcome(fields) == nullptr && !fields.round_record_failed;
  panel.user_data_folder = user_data_folder_;
  if (const auto& session = desktop_.shell().app->state().session) panel.setup_seed = session->resolved_seed;
  panel.services = &services_;
  const bool took = action_replay_panel::action_replay_panel(panel, ui, region);
  desktop_.return_replay_panel_fields(
      shell::ReplayPanelFields{.saved_replays = std::move(panel.saved_replays),
                               .hotseat_action_status = std::move(panel.hotseat_action_status),
                               .pending_gameplay_input_refresh = panel.pending_gameplay_input_refresh});
  return took;
}

}  // namespace zk::match_hosting
