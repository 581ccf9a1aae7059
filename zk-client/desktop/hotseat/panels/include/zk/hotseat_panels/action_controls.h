// The on-screen action controls of a local match: a row of buttons that plays the match without
// the game bindings. Which buttons the row offers, and what they are called, follows the selected
// weapon and the active tumbet's mobility as the HUD record describes them; a relabelled button
// still submits its own action. Every click goes through `submit_panel_action`.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zk/runtime/match_runtime.h"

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

namespace zk::hotseat_panels {

inline constexpr std::string_view kActionControlsKey = "hotseat-action-controls";
inline constexpr std::string_view kSelectNextTumbetLabel = "Select next tumbet";
inline constexpr std::string_view kPauseLabel = "Pause";
inline constexpr std::string_view kResumeLabel = "Resume";

// The bounce byte of a SetBounce action.
inline constexpr std::uint8_t kLowBounceByte = 0;
inline constexpr std::uint8_t kHighBounceByte = 1;

// One button of the row: the label it shows and the action it submits.
struct ActionEntry {
  std::string_view label;
  runtime::GameplayAction action;
};

// The base entries that `hud` offers, in their fixed order, relabelled for the weapon and mobility.
[[nodiscard]] std::vector<ActionEntry> offered_actions(const runtime::TurnHud& hud);

// Submits `action` to the running match while the Match page shows it and the match is not
// finished: the status line becomes the refusal, or empty on success, and the music steps. At most
// one action is submitted per UI frame.
void submit_panel_action(shell::DesktopState& desktop, const ui::UiContext& context,
                         const runtime::GameplayAction& action);

// Draws the region for one frame; `hud` is null before the first HUD record.
void draw_action_controls(ui::Ui& panels, shell::DesktopState& desktop, const runtime::TurnHud* hud,
                          bool disabled);

}  // namespace zk::hotseat_panels
