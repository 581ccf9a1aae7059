// The targeting panel of the match view: the girder's size and orientation while the Girder is
// selected, the side an air strike comes from when the player may choose it, the target position in
// world pixels with its acceptance, the choose-on-map switch and the 16-pixel nudges.
//
// The panel never changes the match. It writes requests into the view's TargetingState (a pending
// girder variant, a pending strike direction, the target, the choose-on-map switch) and, when the
// player accepts a world target that resolves, puts the point into the frame's ChosenTarget; the
// runtime turns those into commands after the frame. Every row shows the engine's state of this
// frame, never the request. One UI frame applies at most one change, whichever control made it:
// each change is claimed first through claim_targeting_frame (the pointer steps share the claim),
// and a strike direction click through a claim word of its own in UI memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zk/presentation/targeting_engine.h"
#include "zk/presentation/targeting_state.h"

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::presentation {

// A girder variant is size x 9 + orientation: size 0 small, 1 large; orientation 0..8.
inline constexpr std::int32_t kGirderOrientations = 9;
inline constexpr std::int32_t kLargestGirderVariant = 17;
// The world pixels one nudge moves the target.
inline constexpr std::int32_t kTargetNudge = 16;
// Pending strike directions.
inline constexpr std::int32_t kStrikeFromLeft = 1;
inline constexpr std::int32_t kStrikeFromRight = -1;

// UI memory keys of the panel.
inline constexpr std::string_view kStrikeDirectionKey = "normal-strike-direction";
inline constexpr std::string_view kStrikeDirectionClaimKey = "normal-strike-direction-claimed-frame";

// The panel's texts.
inline constexpr std::string_view kGirderSizeText = "Girder size";
inline constexpr std::string_view kSmallGirderText = "Small girder";
inline constexpr std::string_view kLargeGirderText = "Large girder";
inline constexpr std::string_view kGirderOrientationText = "Girder orientation";
inline constexpr std::string_view kOrientationRowPrefix = "Orientation ";
inline constexpr std::string_view kStrikeFromRightLabel = "Strike direction: from right";
inline constexpr std::string_view kStrikeFromLeftLabel = "Strike direction: from left";
inline constexpr std::string_view kStrikeFromLeftText = "Strike from left";
inline constexpr std::string_view kStrikeFromRightText = "Strike from right";
inline constexpr std::string_view kTargetXText = "Target X (world pixels)";
inline constexpr std::string_view kTargetYText = "Target Y (world pixels)";
inline constexpr std::string_view kUseWorldTargetText = "Use world target";
inline constexpr std::string_view kImmersiveTargetHint =
    "Click the landscape to choose a target. Space fires.";
inline constexpr std::string_view kChooseOnMapText = "Choose target on map";
inline constexpr std::string_view kTargetLeftText = "Target left";
inline constexpr std::string_view kTargetRightText = "Target right";
inline constexpr std::string_view kTargetUpText = "Target up";
inline constexpr std::string_view kTargetDownText = "Target down";

// The two words of a weapon's strike block the panel reads.
struct StrikeBlockWords {
  std::int32_t first_word = kNoStrikeBlock;
  std::int32_t direction_choice = 0;  // non-zero: the player may choose the direction
  friend bool operator==(const StrikeBlockWords&, const StrikeBlockWords&) = default;
};

// The panel's arguments for one frame.
struct TargetingPanelInput {
  bool girder = false;  // the selected weapon is the Girder
  const TargetingEngineFacts& engine;
  std::size_t active_slot = 0;  // above 47 is a broken invariant
  TargetingState& state;
  StrikeBlockWords strike{};
  bool available = false;  // targeting may be used in this frame
  std::uint16_t world_width = 0;
  std::uint16_t world_height = 0;
  std::uint8_t weapon_id = 0;
  ChosenTarget& output;
  // Resolves an accepted world target the way the engine would take it.
  const TargetResolver& resolver;
};

// True, and the claim recorded, unless this context already claimed its current UI frame.
[[nodiscard]] bool claim_targeting_frame(TargetingState& state, const ui::UiContext& context);

// Draws the panel into `ui` and applies the player's action of this frame.
void targeting_overlays(const TargetingPanelInput& input, ui::Ui& ui);

}  // namespace zk::presentation
