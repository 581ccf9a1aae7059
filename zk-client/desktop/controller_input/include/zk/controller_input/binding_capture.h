// The capture step: while a controls page has a capture armed, the next input of the frame becomes
// the binding that the capture names in the working copy instead of reaching the match. The step
// cancels the capture when its button loses the keyboard focus, the window goes inactive, or the
// player presses Escape or controller Select, and refuses more than one input at a time.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/controller_input/controls_page_state.h"
#include "zk/controller_input/gameplay_input.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"

namespace zk::controller_input {

inline constexpr std::string_view kBindingSelectedText = "Binding selected. Apply controls to use it.";
inline constexpr std::string_view kShortcutSelectedText = "Shortcut selected. Apply controls to use it.";
inline constexpr std::string_view kBindingCanceledText = "Binding capture canceled. Controls retained.";
inline constexpr std::string_view kShortcutCanceledText = "Shortcut capture canceled. Controls retained.";
inline constexpr std::string_view kOneInputText = "Use one input at a time. Controls retained.";

// Completes or cancels the armed capture with this frame's input. Key and pointer-button presses and
// text, copy, cut and paste events are removed from `events` while a capture is armed; releases
// stay. Inputs that do not count for the capture join the held inputs. Nothing happens without an
// armed capture.
void capture_binding_input(GameplayControlsPage& page, GameplayInputState& input,
                           std::vector<ui::InputEvent>& events,
                           std::span<const ControllerEvent> controller_events, bool window_active,
                           std::optional<ui::WidgetId> focused);

}  // namespace zk::controller_input
