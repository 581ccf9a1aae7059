// The desktop's side of the action replays: the services the replay panel calls in the rest of the
// desktop, the presenter that draws the live match and an open replay for the replay owner, and the
// panel itself drawn over the desktop's fields.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay_panel/action_replay_panel.h"
#include "zk/ui/geometry.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_hosting {

// The fill of the curtain that covers the change between the live match and a replay, and of the
// dim over the frozen live match, at full level.
inline constexpr std::uint8_t kCurtainAlpha = 255;
inline constexpr std::uint8_t kDimAlpha = 160;

// What the replay panel calls in the rest of the desktop.
class DesktopReplayServices final : public action_replay_panel::ReplayPanelServices {
 public:
  explicit DesktopReplayServices(shell::DesktopState& desktop) : desktop_(desktop) {}

  // The match input's held keys and pointer are taken again from the runtime now shown.
  void refresh_gameplay_input() override;
  // The desktop's music step, which the audio item fills.
  void step_music_playlist() override;
  [[nodiscard]] std::uint64_t wall_milliseconds() const override;

 private:
  shell::DesktopState& desktop_;
};

// Draws the scenes the replay owner asks for: an open replay, with the curtain of the change of
// scene over it, and over the live match the dim and the curtain while a replay is prepared. The
// live match draws itself after the presenter, and a frozen live match stays as it was last drawn
// (presenting it would run its clock on), so the presenter adds only the handoff's shades there.
class DesktopScenePresenter final : public action_replay::MatchScenePresenter {
 public:
  [[nodiscard]] std::expected<void, std::string> present_match_frame(
      ui::Ui& ui, const runtime::LocalMatchRuntime& match, const action_replay::PresentationHandoff& handoff,
      bool replay_view, const action_replay::FrameLatency& latency) override;
  // The live match stopped: its sentence over the match area.
  void show_stop_error(ui::Ui& ui, std::string_view error) override;
};

// The one presenter of the desktop's matches; it keeps nothing between frames.
[[nodiscard]] DesktopScenePresenter& desktop_scene_presenter();

// The replay panel over the desktop's fields: the running match, the saved replays, the action
// status, the immersive flag, the user folder and the running session's seed.
class ReplayHosting {
 public:
  // `user_data_folder` holds the "replays" folder; without one saving and loading say so.
  ReplayHosting(shell::DesktopState& desktop, std::optional<std::string> user_data_folder);

  // Draws the panel into `region`; true when it drew the replay world there.
  [[nodiscard]] bool replay_panel(ui::Ui& ui, const ui::Rect& region);
  [[nodiscard]] action_replay_panel::ReplayPanelServices& services() { return services_; }

 private:
  shell::DesktopState& desktop_;
  DesktopReplayServices services_;
  std::optional<std::string> user_data_folder_;
};

}  // namespace zk::match_hosting
