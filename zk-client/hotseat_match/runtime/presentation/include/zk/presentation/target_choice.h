// The target choice of the normal match frame: it follows the active tumbet and its selected
// weapon, keeps the view's TargetingState in step with them (a new tumbet starts from its stored
// target or the world's centre; a new weapon asks for a new target), decides whether targeting may
// be used in this frame, and, unless the view is immersive, shows the homing target region above
// the match (the target line and the targeting panel) and the target feedback line below it.
//
// Its result is the frame's chosen target, which only the targeting panel's accepted world target
// sets; a map click later in the frame may replace it. The compact frame of the local runtime never
// calls it.
#pragma once

#include <string>
#include <string_view>

#include "zk/presentation/targeting_engine.h"
#include "zk/presentation/targeting_state.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::presentation {

// The stored classic-controls choice: clicks on the landscape choose the target directly.
inline constexpr std::string_view kClassicControlsKey = "classic129-controls";
inline constexpr std::string_view kHomingTargetKey = "normal-homing-target";
inline constexpr std::string_view kTargetFeedbackKey = "target-feedback";
inline constexpr std::string_view kChooseTargetBeforeFiring = "Choose a target before firing this weapon.";

struct TargetChoiceInput {
  const TargetingEngineFacts& engine;
  const TargetResolver& resolver;
  // Set by the calling runtime before every frame.
  bool local_targeting_allowed = false;
  // The stored "immersive-match" choice: no region is drawn.
  bool immersive_view = false;
};

// "Target: {x}, {y} world pixels" with the whole pixels of a 16.16 point (truncated toward zero).
[[nodiscard]] std::string target_line_text(sim::FixedPair target);

// Runs the target choice for this frame into `ui` and returns the frame's chosen target.
[[nodiscard]] ChosenTarget present_target_choice(ui::Ui& ui, TargetingState& state,
                                                 const TargetChoiceInput& input);

}  // namespace zk::presentation
