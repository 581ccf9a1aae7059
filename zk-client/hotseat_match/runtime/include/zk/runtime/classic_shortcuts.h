// The classic shortcuts: the earlier game's keyboard (number and function keys, the fire key, the
// manual tumbet selection, the left and right keys of a strike or Girder prompt, the pointer's
// aim) arrives as classic shortcut inputs, each refused with a fixed sentence or admitted as a
// classic control command with its input ordinal. A refusal leaves the runtime and the engine as
// they were.
#pragma once

#include <expected>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::runtime {

struct MatchRuntimeState;
struct ControlInput;

inline constexpr std::string_view kPointerAimText = "Pointer aim is up, down or released.";
inline constexpr std::string_view kPresentationShortcutText =
    "Presentation shortcuts cannot enter the authoritative match command stream.";
inline constexpr std::string_view kLiveTurnText = "Use this shortcut during the active live turn.";
inline constexpr std::string_view kNoShortcutOwnerText = "There is no active shortcut owner.";
inline constexpr std::string_view kShortcutOwnerGoneText = "The shortcut owner is unavailable.";
inline constexpr std::string_view kShortcutOwnerDeadText = "The shortcut owner is no longer alive.";
inline constexpr std::string_view kSelectPlacementText = "Select a Girder or strike first.";
inline constexpr std::string_view kPlacementPhaseText =
    "Choose an available Girder or strike during its aiming phase before setting its direction.";
inline constexpr std::string_view kManualSelectionGoneText =
    "Manual tumbet selection is unavailable after movement or action.";
inline constexpr std::string_view kBusyBeforeActionText = "Select a weapon before committing an action.";
inline constexpr std::string_view kSelectBeforeFuseText = "Select a weapon before choosing its fuse.";
inline constexpr std::string_view kNumberKeyWindowText =
    "Use number keys before launch with an available variable-timer or quantity-selectable weapon.";

// What the classic shortcuts offer now: whether the select-next-tumbet shortcut would be accepted.
struct ClassicShortcutState {
  bool next_tumbet_ready = false;
  friend bool operator==(const ClassicShortcutState&, const ClassicShortcutState&) = default;
};

// Checks one classic shortcut input and admits it with its ordinal; the refusal otherwise.
[[nodiscard]] std::expected<void, base::TextError> apply_classic_shortcut(MatchRuntimeState& state,
                                                                          const ControlInput& input);

}  // namespace zk::runtime
