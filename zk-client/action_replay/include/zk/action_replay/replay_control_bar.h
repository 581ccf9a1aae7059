// The transport bar of an open action replay: one line of state text, a progress bar and five
// buttons (pause or play, speed, to end, save, return), drawn at the bottom of the match area. It is
// an immediate-mode widget that keeps nothing between frames and never touches the replay itself:
// it answers which transport action the user chose, and the caller turns the answer into a request
// of the running match or into saving the replay to the replays folder. The keys that the bar's
// accessible texts name (Escape returns, Space held fast-forwards) are the caller's to handle; as
// Space also activates the focused button (Return, when nothing else holds the focus), the caller
// takes its Space key events from the frame's input before it draws the bar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::runtime {
struct ActionReplayStatus;
}  // namespace zk::runtime

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::action_replay {

using ActionReplayState = runtime::ActionReplayStatus;
enum class ActionReplayRequestCode : std::uint8_t;

// The bar's answer: nothing, saving the replay to the folder, or a request with its flag.
struct TransportAction {
  enum class Kind : std::uint8_t { kNone, kSaveToFolder, kRequest };

  Kind kind = Kind::kNone;
  // For kRequest: the code and flag to hand to request_action_replay.
  ActionReplayRequestCode code{};
  bool flag = false;

  [[nodiscard]] static constexpr TransportAction none() noexcept { return {}; }
  [[nodiscard]] static constexpr TransportAction save_to_folder() noexcept { return {Kind::kSaveToFolder}; }
  [[nodiscard]] static constexpr TransportAction request(ActionReplayRequestCode code, bool flag) noexcept {
    return {Kind::kRequest, code, flag};
  }
  friend bool operator==(const TransportAction&, const TransportAction&) = default;
};

// The number of buttons and their order, which is also the order in which clicks are answered.
inline constexpr std::size_t kTransportButtonCount = 5;
inline constexpr std::size_t kPlayPauseButton = 0;
inline constexpr std::size_t kSpeedButton = 1;
inline constexpr std::size_t kToEndButton = 2;
inline constexpr std::size_t kSaveButton = 3;
inline constexpr std::size_t kReturnButton = 4;

// The key of the bar's area and layer; its state text, progress and buttons are named under it.
inline constexpr std::string_view kTransportBarKey = "action-replay-modern-transport";

// Draws the bar into `area` of `ui` for this frame and answers the action chosen in it. Nothing is
// drawn, and the answer is none, while no replay is open or when the area is empty. `status_line`
// (may be empty) follows the state text.
[[nodiscard]] TransportAction replay_transport_bar(ui::Ui& ui, const ui::Rect& area,
                                                   const ActionReplayState& state,
                                                   std::string_view status_line);

}  // namespace zk::action_replay
