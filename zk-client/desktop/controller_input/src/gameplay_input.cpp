// Held inputs, controller events and the world pointer to gameplay commands.
#include "zk/controller_input/gameplay_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zk/controller_input/controls_page_state.h"
#include "zk/ui/input.h"

namespace zk::controller_input {
namespace {

// Turns one frame's keyboard, mouse, wheel, controller and world-pointer state into a list of
// commands stamped with tick, epoch and order. map_gameplay_input runs the steps in a fixed order:
// it works out the gating, ends held controls if that changed, filters the frame's events, drains
// the queued controller events, maps the pointer and stamps the result. Keys, mouse buttons and
// controller buttons meet in input_transition, while sticks and pointer walk go through
// gi_move_direction. All of them share GameplayInputState, where held_inputs records what is
// physically down and control_held records which controls the match has been told are down.
constexpr std::uint8_t kWalkLeft = 0;
constexpr std::uint8_t kWalkRight = 1;
constexpr std::uint8_t kJump = 2;
constexpr std::uint8_t kAimUp = 4;
constexpr std::uint8_t kAimDown = 5;
constexpr std::uint8_t kFire = 9;
constexpr std::uint8_t kPause = 11;
constexpr std::uint8_t kCycleTumbetShortcut = 17;
constexpr std::uint8_t kJumpShortcut = 18;
// Shortcuts numbered from here up still work while input is restricted: 21 passes the test in
// input_transition, 18 is dropped.
constexpr std::uint8_t kFirstPresentationShortcut = 21;
constexpr float kStickOn = 0.6F;
constexpr float kStickOff = 0.25F;
// Wheel deltas in points are fiftieths of a notch.
constexpr float kGiWheelPoints = 50.0F;
// The aim offset at which the pointer starts aiming up (and its negation down).
constexpr std::int32_t kGiAimOffset = 2;
// Values carried by kPointerAim. gi_map_pointer sends 0 when the pointer stops aiming either way.
constexpr std::uint8_t kGiAimUpValue = 1;
constexpr std::uint8_t kGiAimDownValue = 255;
constexpr std::uint64_t kGiMainViewport = 0;

// Controls that stay down until a release. The others, such as kJump, send one command per press
// and never set control_held, so letting go of them queues nothing.
[[nodiscard]] bool gi_is_held_control(std::uint8_t control) noexcept {
  return control == kWalkLeft || control == kWalkRight || control == kAimUp || control == kAimDown ||
         control == kFire;
}

void gi_queue(std::vector<InputCommand>& commands, InputKind kind, std::uint8_t value) {
  // The <= lets the list grow to kCommandLimit + 1 entries. That one extra entry is how
  // stamp_commands recognises an overflow; with < the surplus would be lost unnoticed.
  if (commands.size() <= kCommandLimit) commands.push_back(InputCommand{kind, value});
}

// Leaves held_inputs alone on purpose: a key that stays down through a clear is not fresh
// afterwards, so it must be let go and pressed again before it acts.
void gi_clear_held(GameplayInputState& state) {
  state.control_held.fill(0);
  state.pointer_aim = 0;
}

// The control an input stands for: its press binding when it has one, else its binding.
[[nodiscard]] std::optional<std::uint8_t> gi_bound_control(const GameplayInputState& state,
                                                           const GameplayControls& controls,
                                                           InputDevice device, std::uint8_t code) {
  // The press binding comes first because it records what the input meant when it went down, which
  // can differ from its entry in the controls.
  for (const PressBinding& b : state.press_bindings) {
    if (b.device == device && b.code == code) return b.control;
  }
  return control_for_input(controls, device, code);
}

// The release of a held control that nothing else holds: a release while commands may be produced,
// a cancel of that one control otherwise, so that the other held controls stay held.
void gi_release_control(GameplayInputState& state, const GameplayControls& controls, std::uint8_t control,
                        bool active, bool restricted, std::vector<InputCommand>& commands) {
  // Callers must already have removed the input, or changed the direction, that is letting go;
  // otherwise still_held finds it and the control stays down. A control already cleared by a
  // cancel has control_held 0 and gets no second message.
  if (state.control_held[control] != 1 || still_held(state, controls, control)) return;
  if (active && !restricted) {
    if (controls.classic == 1 && control == kFire) {
      gi_queue(commands, InputKind::kFireKey, 0);
    } else {
      gi_queue(commands, InputKind::kRelease, control);
    }
  } else {
    gi_queue(commands, InputKind::kCancel, control);
  }
  state.control_held[control] = 0;
}

void gi_press_direction(GameplayInputState& state, std::uint8_t control, bool active, bool restricted,
                        std::vector<InputCommand>& commands) {
  // A control that a key already holds is not pressed twice. The caller has stored the new
  // direction by then, so still_held counts the stick or pointer as another holder.
  if (!active || restricted || state.control_held[control] == 1) return;
  gi_queue(commands, InputKind::kPress, control);
  state.control_held[control] = 1;
}

// The stick's new direction from an axis value: on at 0.6, off at 0.25, unchanged between.
[[nodiscard]] std::int8_t gi_stick_direction(float value, std::int8_t previous) noexcept {
  // For example, 0.65 gives 1, a drop to 0.4 keeps 1, and 0.2 gives 0. The gap between the
  // thresholds stops a stick resting near one of them from flickering.
  if (value >= kStickOn) return 1;
  if (value <= -kStickOn) return -1;
  if (std::fabs(value) <= kStickOff) return 0;
  return previous;
}

// Moves one direction (a stick axis or the pointer walk) to `next`: the old direction's control is
// released, the new one pressed.
void gi_move_direction(GameplayInputState& state, const GameplayControls& controls, std::int8_t& direction,
                       std::int8_t next, std::uint8_t negative, std::uint8_t positive, bool active,
                       bool restricted, std::vector<InputCommand>& commands) {
  const std::int8_t old = direction;
  // Stored before the release because direction refers to stick_x, stick_y or pointer_walk, which
  // still_held reads. Going from 1 to -1 with the old value in place, walking right would still
  // count as held and never be released.
  direction = next;
  if (old != 0)
    gi_release_control(state, controls, old < 0 ? negative : positive, active, restricted, commands);
  if (next != 0) gi_press_direction(state, next < 0 ? negative : positive, active, restricted, commands);
}

void gi_end_held_controls(GameplayInputState& state, bool always, std::vector<InputCommand>& commands) {
  // Tested before the clear below, which wipes what it looks at. With always set, the cancel goes
  // out even when nothing is held.
  const bool any = std::ranges::any_of(state.control_held, [](std::uint8_t h) { return h != 0; }) ||
                   state.pointer_aim != 0;
  if (any || always) gi_queue(commands, InputKind::kCancel, 0);
  gi_clear_held(state);
}

[[nodiscard]] bool gi_command_modifier(const ui::Modifiers& m) {
  return m.alt || m.ctrl || m.mac_cmd || m.command;
}

// Decides whether an event is taken out of the frame. Shortcuts count as well as controls, and a
// code unknown to the device stays with the interface.
[[nodiscard]] bool gi_is_bound(const GameplayControls& controls, InputDevice device, std::uint8_t code) {
  if (!known_input(device, code)) return false;
  return control_for_input(controls, device, code).has_value() ||
         shortcut_for_input(controls, device, code).has_value();
}

// What one mapping call knows about itself while it filters the frame's events.
struct GiCall {
  const GameplayControls& controls;
  bool consume = false;
  bool active = false;
  bool restricted = true;
  std::vector<InputCommand>& commands;
};

// The filter of one event: true when the event stays in the frame for the interface.
[[nodiscard]] bool gi_filter_event(GameplayInputState& state, const GiCall& call,
                                   const ui::InputEvent& event) {
  const GameplayControls& controls = call.controls;
  const WorldPointer& wp = state.world_pointer;
  switch (event.kind) {
    case ui::EventKind::Key: {
      if (event.key == ui::Key::Tab && state.weapon_panel_open) {
        // Passing false for active keeps held_inputs up to date without letting Tab trigger a
        // press or shortcut while the panel is open.
        input_transition(state, controls, InputDevice::kKeyboard, static_cast<std::uint8_t>(event.key),
                         event.pressed, false, call.restricted, call.commands);
        return true;
      }
      ui::Key key = event.key;
      bool plain = !event.repeat && !any_modifier(event.modifiers);
      const bool plus_like = key == ui::Key::Equals || key == ui::Key::Plus;
      const auto plus = std::pair{InputDevice::kKeyboard, static_cast<std::uint8_t>(ui::Key::Plus)};
      if (plus_like && !gi_command_modifier(event.modifiers)) {
        // Keyboards that shift to reach Plus deliver a shifted Equals.
        key = ui::Key::Plus;
        // Shift is tolerated here, since it may be what produced the Plus; command modifiers were
        // ruled out by the condition above.
        plain = !event.repeat;
      } else if (key == ui::Key::Equals && !event.pressed &&
                 std::ranges::find(state.held_inputs, plus) != state.held_inputs.end()) {
        // Reached when a command modifier is down as Equals is let go. If Plus was recorded at the
        // press, the release must name Plus too, or that entry would stay in held_inputs.
        key = ui::Key::Plus;
      }
      const auto code = static_cast<std::uint8_t>(key);
      // A repeat or a modified key passes active as false. Its press is recorded but sends
      // nothing, and a release with a modifier down becomes a cancel of that control instead of a
      // release.
      input_transition(state, controls, InputDevice::kKeyboard, code, event.pressed, plain && call.active,
                       call.restricted, call.commands);
      return !(call.consume && gi_is_bound(controls, InputDevice::kKeyboard, code));
    }
    case ui::EventKind::PointerMoved:
      if (wp.present() && wp.drives_aiming) state.pointer_engaged = true;
      return true;
    case ui::EventKind::PointerButton: {
      const auto button = static_cast<std::uint8_t>(event.button);
      const bool primary = event.button == ui::PointerButton::Primary;
      if (event.pressed) {
        // Where walking waits for a click, the first primary press over the match starts it
        // instead of acting as a bound button. click_walk then stays set until the view appears,
        // disappears or changes epoch.
        if (primary && call.active && controls.mouse_play[0] != 0 && !state.click_walk && wp.present() &&
            wp.drives_aiming && !state.weapon_panel_open && !wp.ui_claims_primary && wp.walk != 0 &&
            wp.hold_walk) {
          state.click_walk = true;
          // The press never reached the interface or held_inputs, so its release has to be dropped
          // as well.
          state.swallow_primary_release = true;
          state.pointer_engaged = true;
          return false;
        }
        if (wp.present() &&
            (!wp.drives_aiming || state.weapon_panel_open || (primary && wp.ui_claims_primary))) {
          // Remembers that the interface got the press, so that it also gets the release even if
          // the pointer has since returned to the match. The search keeps a repeated press from
          // adding a second entry.
          if (std::ranges::find(state.ui_mouse_buttons, button) == state.ui_mouse_buttons.end())
            state.ui_mouse_buttons.push_back(button);
          return true;
        }
      } else {
        if (primary && state.swallow_primary_release) {
          state.swallow_primary_release = false;
          return false;
        }
        const auto ui_owned = std::ranges::find(state.ui_mouse_buttons, button);
        if (ui_owned != state.ui_mouse_buttons.end()) {
          state.ui_mouse_buttons.erase(ui_owned);
          return true;
        }
      }
      const bool plain = !any_modifier(event.modifiers);
      input_transition(state, controls, InputDevice::kMouse, button, event.pressed, plain && call.active,
                       call.restricted, call.commands);
      return !(call.consume && gi_is_bound(controls, InputDevice::kMouse, button));
    }
    case ui::EventKind::Wheel: {
      if (!call.consume || controls.mouse_play[1] == 0 || any_modifier(event.modifiers)) return true;
      // Only over the match's picture, while the pointer drives the aim, does the wheel select a
      // tumbet; anywhere else it stays with the interface, which scrolls the page under it.
      if (!wp.present() || !wp.drives_aiming) return true;
      const float notch = event.unit == ui::WheelUnit::Point ? kGiWheelPoints : 1.0F;
      // Scroll direction is ignored, because the absolute value is added. Two events of 30 points
      // add 0.6 each and reach 1.2, which fires once.
      state.wheel_total += std::fabs(event.delta.y) / notch;
      if (state.wheel_total >= 1.0F) {
        // Resets to zero instead of subtracting one, so the excess is dropped: a single delta of
        // 150 points counts as 3.0 but selects once. The reset happens even when the command
        // itself is held back.
        state.wheel_total = 0.0F;
        if (call.active && !call.restricted)
          gi_queue(call.commands, InputKind::kShortcut, kCycleTumbetShortcut);
      }
      return false;
    }
    default:
      return true;
  }
}

// Lets a held walk key or button override the pointer's walk and aim.
[[nodiscard]] bool gi_walk_input_held(const GameplayInputState& state, const GameplayControls& controls) {
  return std::ranges::any_of(state.held_inputs, [&](const auto& held) {
    const std::optional<std::uint8_t> c = gi_bound_control(state, controls, held.first, held.second);
    return c == kWalkLeft || c == kWalkRight;
  });
}

// Step 8: the pointer's walk and aim targets, and the commands their changes give.
void gi_map_pointer(GameplayInputState& state, const GiCall& call, std::uint8_t pause) {
  const WorldPointer& wp = state.world_pointer;
  std::int8_t walk = 0;
  std::uint8_t aim = 0;
  if (wp.present() && call.controls.mouse_play[0] != 0 && state.pointer_engaged && wp.drives_aiming &&
      call.active && pause == 0 && state.stick_x == 0 && !gi_walk_input_held(state, call.controls)) {
    // With hold_walk set, the pointer's walk direction counts only after a click has set
    // click_walk.
    walk = wp.hold_walk && !state.click_walk ? std::int8_t{0} : wp.walk;
    // Aiming is considered only when the pointer asks for no walk. Offsets of 2 and above aim up,
    // -2 and below aim down, and -1 to 1 give 0.
    if (walk == 0 && wp.state == WorldPointer::kAiming) {
      if (wp.aim_offset >= kGiAimOffset) {
        aim = kGiAimUpValue;
      } else if (wp.aim_offset <= -kGiAimOffset) {
        aim = kGiAimDownValue;
      }
    }
  }
  if (walk != state.pointer_walk) {
    gi_move_direction(state, call.controls, state.pointer_walk, walk, kWalkLeft, kWalkRight, call.active,
                      call.restricted, call.commands);
  }
  if (aim != state.pointer_aim) {
    state.pointer_aim = aim;
    if (call.active) {
      gi_queue(call.commands, InputKind::kPointerAim, aim);
    } else {
      gi_queue(call.commands, InputKind::kCancel, 0);
    }
  }
}

}  // namespace

// Says whether some source still holds the control: a key or button, a stick, or the pointer's
// walk. With two keys bound to the same control, letting go of one therefore leaves it down.
bool still_held(const GameplayInputState& state, const GameplayControls& controls, std::uint8_t control) {
  for (const auto& [device, code] : state.held_inputs) {
    if (gi_bound_control(state, controls, device, code) == control) return true;
  }
  return (control == kWalkLeft && (state.stick_x == -1 || state.pointer_walk == -1)) ||
         (control == kWalkRight && (state.stick_x == 1 || state.pointer_walk == 1)) ||
         (control == kAimUp && state.stick_y == 1) || (control == kAimDown && state.stick_y == -1);
}

void input_transition(GameplayInputState& state, const GameplayControls& controls, InputDevice device,
                      std::uint8_t code, bool pressed, bool active, bool restricted,
                      std::vector<InputCommand>& commands) {
  // An input that names no key or button of its device (a controller's unmapped button) is not
  // held and drives nothing.
  if (!known_input(device, code)) return;
  const std::pair<InputDevice, std::uint8_t> input{device, code};
  bool fresh = false;
  if (pressed) {
    // Only an input that was not already down is fresh. A key pressed while input is inactive is
    // recorded here, so its later repeats cannot start a control once input becomes active.
    fresh = std::ranges::find(state.held_inputs, input) == state.held_inputs.end();
    if (fresh) state.held_inputs.push_back(input);
  } else {
    std::erase(state.held_inputs, input);
  }

  std::optional<std::uint8_t> control;
  const auto binding = std::ranges::find_if(
      state.press_bindings, [&](const PressBinding& b) { return b.device == device && b.code == code; });
  if (binding != state.press_bindings.end()) {
    control = binding->control;
    if (!pressed) {
      // The control was copied out first. The binding must go before gi_release_control runs, and
      // a later press then picks its meaning anew.
      std::erase_if(state.press_bindings,
                    [&](const PressBinding& b) { return b.device == device && b.code == code; });
    }
  } else if (pressed && fresh && device == InputDevice::kKeyboard && any_mouse_play(controls) &&
             state.world_pointer.present() && state.world_pointer.keys_aim &&
             (code == static_cast<std::uint8_t>(ui::Key::S) ||
              code == static_cast<std::uint8_t>(ui::Key::W))) {
    // While the pointer aims, W and S aim whatever they are bound to.
    control = code == static_cast<std::uint8_t>(ui::Key::S) ? kAimDown : kAimUp;
    // Stored so that the release ends the same aim control even if keys_aim has turned off in
    // between. W pressed as kAimUp is released as kAimUp.
    state.press_bindings.push_back(PressBinding{device, code, *control});
  } else {
    control = control_for_input(controls, device, code);
  }

  if (!control) {
    if (pressed && fresh && active) {
      const std::optional<std::uint8_t> shortcut = shortcut_for_input(controls, device, code);
      if (shortcut && !(restricted && *shortcut < kFirstPresentationShortcut))
        gi_queue(commands, InputKind::kShortcut, *shortcut);
    }
    return;
  }
  const std::uint8_t c = *control;
  if (pressed) {
    // Done before the early return, so a direction key takes over from the pointer even when the
    // press itself is not sent. The pointer takes part again once it moves or a click starts a
    // walk.
    if (c == kWalkLeft || c == kWalkRight || c == kAimUp || c == kAimDown) state.pointer_engaged = false;
    // Pause is the one control that gets through while restricted; otherwise a paused match could
    // not receive it.
    if (!fresh || !active || (restricted && c != kPause)) return;
    // A second input for a control that is already down sends no second press.
    if (state.control_held[c] == 0) {
      if (controls.classic == 1 && c == kJump) {
        gi_queue(commands, InputKind::kShortcut, kJumpShortcut);
      } else if (controls.classic == 1 && c == kFire) {
        gi_queue(commands, InputKind::kFireKey, 1);
      } else {
        gi_queue(commands, InputKind::kPress, c);
      }
    }
    state.control_held[c] = gi_is_held_control(c) ? 1 : 0;
    return;
  }
  gi_release_control(state, controls, c, active, restricted, commands);
}

void queue_controller_event(GameplayInputState& state, const ControllerEvent& event) {
  // When the queue is full the newest event is dropped and the earlier ones keep their order.
  if (state.controller_events.size() < kControllerEventLimit) state.controller_events.push_back(event);
}

void map_controller_events(GameplayInputState& state, const GameplayControls& controls, bool active,
                           bool restricted, bool consume, std::string& status,
                           std::vector<InputCommand>& commands) {
  // Empties the queue whether or not input is active, so old events are not replayed in a later
  // frame.
  const std::vector<ControllerEvent> events = std::exchange(state.controller_events, {});
  for (const ControllerEvent& event : events) {
    switch (event.kind) {
      case ControllerEventKind::kButton:
        // A button the controller layout does not name is ignored, and makes no controller active.
        if (!known_input(InputDevice::kController, event.code)) break;
        // The first controller to press a known button, or to push an axis to 0.6 or beyond,
        // becomes the active one. Others are ignored until it disconnects, and a mere release does
        // not claim the place.
        if (!state.active_controller) {
          if (!event.pressed) break;
          state.active_controller = event.controller;
        }
        if (*state.active_controller != event.controller) break;
        input_transition(state, controls, InputDevice::kController, event.code, event.pressed, active,
                         restricted, commands);
        break;
      case ControllerEventKind::kAxis: {
        const float value = event.axis;
        // NaN, infinity and values outside -1 to 1 are skipped and leave the stored direction as
        // it was.
        if (!std::isfinite(value) || std::fabs(value) > 1.0F) break;
        if (!state.active_controller) {
          if (std::fabs(value) < kStickOn) break;
          state.active_controller = event.controller;
        }
        if (*state.active_controller != event.controller) break;
        const bool horizontal = event.code == kHorizontalAxis;
        if (!horizontal && event.code != kVerticalAxis) break;
        std::int8_t& direction = horizontal ? state.stick_x : state.stick_y;
        const std::int8_t next = gi_stick_direction(value, direction);
        if (next == direction) break;
        if (horizontal) {
          gi_move_direction(state, controls, direction, next, kWalkLeft, kWalkRight, active, restricted,
                            commands);
        } else {
          gi_move_direction(state, controls, direction, next, kAimDown, kAimUp, active, restricted, commands);
        }
        if (next != 0) state.pointer_engaged = false;
        break;
      }
      case ControllerEventKind::kDisconnected: {
        // An empty active_controller compares unequal to any controller, so a disconnect matters
        // only for the one in use.
        if (state.active_controller != event.controller) break;
        state.active_controller.reset();
        state.stick_x = 0;
        state.stick_y = 0;
        // Without this, still_held would go on counting the lost controller's buttons as down.
        std::erase_if(state.held_inputs,
                      [](const auto& held) { return held.first == InputDevice::kController; });
        // Ends controls held by keyboard or mouse too; those inputs stay in held_inputs and need a
        // new press.
        gi_end_held_controls(state, consume, commands);
        status = std::string(kDisconnectedText);
        break;
      }
      default:
        return;
    }
  }
}

std::vector<StampedInput> stamp_commands(GameplayInputState& state, std::vector<InputCommand> commands,
                                         const std::optional<ControlView>& view, std::string& status) {
  // One command over the limit discards the whole burst and puts a single cancel in its place. The
  // held state is cleared to match, since the presses and releases in the burst are not delivered.
  if (commands.size() > kCommandLimit) {
    commands.assign(1, InputCommand{InputKind::kCancel, 0});
    gi_clear_held(state);
    status = std::string(kBurstText);
  }
  std::vector<StampedInput> stamped;
  // Without a view there is no tick or epoch to stamp with, so the commands are dropped and
  // command_order does not advance.
  if (!view) return stamped;
  for (const InputCommand& command : commands) {
    // Stops at the largest value instead of wrapping to 0, which would break the rising order of
    // the stamps.
    if (state.command_order == std::numeric_limits<std::uint64_t>::max()) {
      gi_clear_held(state);
      status = std::string(kOrderExhaustedText);
      break;
    }
    state.command_order += 1;
    stamped.push_back(StampedInput{view->tick, view->epoch, state.command_order, command});
  }
  return stamped;
}

bool any_modifier(const ui::Modifiers& m) noexcept {
  return m.alt || m.ctrl || m.shift || m.mac_cmd || m.command;
}

bool game_window_active(const ui::FrameInput& input) noexcept {
  if (!input.focused) return false;
  for (const ui::InputEvent& event : input.events) {
    // A focus loss anywhere in the frame's events makes the whole frame inactive, even if focused
    // is still true.
    if (event.kind == ui::EventKind::WindowFocus && !event.focused) return false;
  }
  const auto main = input.viewports.find(kGiMainViewport);
  if (main != input.viewports.end()) {
    const ui::ViewportInfo& info = main->second;
    if (!info.focused || info.minimized || info.occluded) return false;
  }
  return true;
}

bool any_mouse_play(const GameplayControls& controls) noexcept {
  return std::ranges::any_of(controls.mouse_play, [](std::uint8_t s) { return s != 0; });
}

std::vector<StampedInput> map_gameplay_input(GameplayInputState& state, GameplayControlsPage& page,
                                             ui::FrameInput& input, const std::optional<ControlView>& view,
                                             bool per_frame) {
  const GameplayControls& controls = page.applied;
  std::vector<InputCommand> commands;

  // 1 and 2. Window activity and gating.
  const bool active_window = game_window_active(input);
  const bool capture_armed = page.control_capture.has_value() || page.shortcut_capture.has_value();
  const bool present = view.has_value();
  // While a control or shortcut capture is armed, events must stay in the frame instead of being
  // taken by the match.
  const bool consume = present && per_frame && active_window && !capture_armed;
  const bool restricted = !present || view->pause == 1;
  // No view counts as paused, so a view that arrives unpaused also registers as a pause change.
  const std::uint8_t pause = present ? view->pause : std::uint8_t{1};
  const InputGating last = state.last;
  const bool presence_changed = present != last.view_present;
  const bool epoch_changed = present && last.view_present && view->epoch != last.epoch;
  const bool view_changed =
      presence_changed || epoch_changed || consume != last.consume || pause != last.pause;
  const bool just_inactive = last.window_active && !active_window;

  // 3. Ending every held control.
  if (just_inactive || view_changed || page.applied_flag) {
    const bool requested = page.applied_flag;
    const bool any = std::ranges::any_of(state.control_held, [](std::uint8_t h) { return h != 0; }) ||
                     state.pointer_aim != 0;
    gi_clear_held(state);
    page.applied_flag = false;
    // Covers the ways a consuming state ends: consume turning off, a new epoch, or pause going
    // from 0 to 1. The cancel is then sent even if nothing was held.
    const bool consume_ended = last.consume && (!consume || epoch_changed || (last.pause == 0 && pause == 1));
    if (any || just_inactive || consume_ended || (requested && last.view_present))
      gi_queue(commands, InputKind::kCancel, 0);
  }

  // 4. The gating is remembered.
  state.last = InputGating{present, present ? view->epoch : 0, consume, active_window, pause};
  if (presence_changed || epoch_changed) state.click_walk = false;
  // A frame whose gating changed maps no new presses, although bound events are still removed when
  // consume is true.
  const GiCall call{controls, consume, consume && !view_changed, restricted, commands};

  // 5. The frame's events; what the match takes leaves the frame.
  std::erase_if(input.events,
                [&](const ui::InputEvent& event) { return !gi_filter_event(state, call, event); });

  // 6. Controller events.
  map_controller_events(state, controls, call.active, restricted, consume, page.status, commands);

  // 7 and 8. The pointer.
  if (state.control_held[kWalkLeft] == 0 && state.control_held[kWalkRight] == 0) state.pointer_walk = 0;
  gi_map_pointer(state, call, pause);

  // 9 and 10. The limit and the stamps.
  return stamp_commands(state, std::move(commands), view, page.status);
}

}  // namespace zk::controller_input
