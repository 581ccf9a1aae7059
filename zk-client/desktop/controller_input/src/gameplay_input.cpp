// Held inputs and controller events to gameplay commands.
#include "zk/controller_input/gameplay_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk::controller_input {
namespace {

constexpr std::uint8_t kWalkLeft = 0;
constexpr std::uint8_t kWalkRight = 1;
constexpr std::uint8_t kJump = 2;
constexpr std::uint8_t kAimUp = 4;
constexpr std::uint8_t kAimDown = 5;
constexpr std::uint8_t kFire = 9;
constexpr std::uint8_t kPause = 11;
constexpr std::uint8_t kJumpShortcut = 18;
constexpr std::uint8_t kFirstPresentationShortcut = 21;
constexpr float kStickOn = 0.6F;
constexpr float kStickOff = 0.25F;

[[nodiscard]] bool is_held_control(std::uint8_t control) noexcept {
  return control == kWalkLeft || control == kWalkRight || control == kAimUp || control == kAimDown ||
         control == kFire;
}

void queue(std::vector<InputCommand>& commands, InputKind kind, std::uint8_t value) {
  if (commands.size() <= kCommandLimit) commands.push_back(InputCommand{kind, value});
}

// The release of a held control that nothing else holds: a release while commands may be produced,
// a cancel of that one control otherwise.
void release_control(GameplayInputState& state, const GameplayControls& controls, std::uint8_t control,
                     bool active, bool restricted, std::vector<InputCommand>& commands) {
  if (state.control_held[control] != 1 || still_held(state, controls, control)) return;
  if (active && !restricted) {
    if (controls.classic == 1 && control == kFire) {
      queue(commands, InputKind::kFireKey, 0);
    } else {
      queue(commands, InputKind::kRelease, control);
    }
  } else {
    queue(commands, InputKind::kCancel, control);
  }
  state.control_held[control] = 0;
}

void press_direction(GameplayInputState& state, std::uint8_t control, bool active, bool restricted,
                     std::vector<InputCommand>& commands) {
  if (!active || restricted || state.control_held[control] == 1) return;
  queue(commands, InputKind::kPress, control);
  state.control_held[control] = 1;
}

// The stick's new direction from an axis value: on at 0.6, off at 0.25, unchanged between.
[[nodiscard]] std::int8_t stick_direction(float value, std::int8_t previous) noexcept {
  if (value >= kStickOn) return 1;
  if (value <= -kStickOn) return -1;
  if (std::fabs(value) <= kStickOff) return 0;
  return previous;
}

void move_stick(GameplayInputState& state, const GameplayControls& controls, std::int8_t& direction,
                std::int8_t next, std::uint8_t negative, std::uint8_t positive, bool active, bool restricted,
                std::vector<InputCommand>& commands) {
  if (next == direction) return;
  const std::int8_t old = direction;
  direction = next;
  if (old != 0) release_control(state, controls, old < 0 ? negative : positive, active, restricted, commands);
  if (next != 0) {
    press_direction(state, next < 0 ? negative : positive, active, restricted, commands);
    state.pointer_engaged = false;
  }
}

}  // namespace

bool still_held(const GameplayInputState& state, const GameplayControls& controls, std::uint8_t control) {
  for (const auto& [device, code] : state.held_inputs) {
    if (control_for_input(controls, device, code) == control) return true;
  }
  return (control == kWalkLeft && (state.stick_x == -1 || state.pointer_walk == -1)) ||
         (control == kWalkRight && (state.stick_x == 1 || state.pointer_walk == 1)) ||
         (control == kAimUp && state.stick_y == 1) || (control == kAimDown && state.stick_y == -1);
}

void input_transition(GameplayInputState& state, const GameplayControls& controls, InputDevice device,
                      std::uint8_t code, bool pressed, bool active, bool restricted,
                      std::vector<InputCommand>& commands) {
  const std::pair<InputDevice, std::uint8_t> input{device, code};
  bool fresh = false;
  if (pressed) {
    fresh = std::ranges::find(state.held_inputs, input) == state.held_inputs.end();
    if (fresh) state.held_inputs.push_back(input);
  } else {
    std::erase(state.held_inputs, input);
  }
  const std::optional<std::uint8_t> control = control_for_input(controls, device, code);
  if (!control) {
    if (pressed && fresh && active) {
      const std::optional<std::uint8_t> shortcut = shortcut_for_input(controls, device, code);
      if (shortcut && !(restricted && *shortcut < kFirstPresentationShortcut))
        queue(commands, InputKind::kShortcut, *shortcut);
    }
    return;
  }
  const std::uint8_t c = *control;
  if (pressed) {
    if (c == kWalkLeft || c == kWalkRight || c == kAimUp || c == kAimDown) state.pointer_engaged = false;
    if (!fresh || !active || (restricted && c != kPause)) return;
    if (state.control_held[c] == 0) {
      if (controls.classic == 1 && c == kJump) {
        queue(commands, InputKind::kShortcut, kJumpShortcut);
      } else if (controls.classic == 1 && c == kFire) {
        queue(commands, InputKind::kFireKey, 1);
      } else {
        queue(commands, InputKind::kPress, c);
      }
    }
    state.control_held[c] = is_held_control(c) ? 1 : 0;
    return;
  }
  release_control(state, controls, c, active, restricted, commands);
}

void queue_controller_event(GameplayInputState& state, const ControllerEvent& event) {
  if (state.controller_events.size() < kControllerEventLimit) state.controller_events.push_back(event);
}

void map_controller_events(GameplayInputState& state, const GameplayControls& controls, bool active,
                           bool restricted, std::vector<InputCommand>& commands) {
  std::vector<ControllerEvent> events = std::exchange(state.controller_events, {});
  for (const ControllerEvent& event : events) {
    switch (event.kind) {
      case ControllerEventKind::kButton:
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
        if (!std::isfinite(value) || std::fabs(value) > 1.0F) break;
        if (!state.active_controller) {
          if (std::fabs(value) < kStickOn) break;
          state.active_controller = event.controller;
        }
        if (*state.active_controller != event.controller) break;
        if (event.code == kHorizontalAxis) {
          move_stick(state, controls, state.stick_x, stick_direction(value, state.stick_x), kWalkLeft,
                     kWalkRight, active, restricted, commands);
        } else if (event.code == kVerticalAxis) {
          move_stick(state, controls, state.stick_y, stick_direction(value, state.stick_y), kAimDown, kAimUp,
                     active, restricted, commands);
        }
        break;
      }
      case ControllerEventKind::kDisconnected: {
        if (state.active_controller != event.controller) break;
        state.active_controller.reset();
        state.stick_x = 0;
        state.stick_y = 0;
        std::erase_if(state.held_inputs,
                      [](const auto& held) { return held.first == InputDevice::kController; });
        end_held_controls(state, active, commands);
        state.status = std::string(kDisconnectedText);
        break;
      }
      default:
        return;
    }
  }
}

void end_held_controls(GameplayInputState& state, bool always, std::vector<InputCommand>& commands) {
  const bool any = std::ranges::any_of(state.control_held, [](std::uint8_t h) { return h != 0; }) ||
                   state.pointer_aim != 0;
  if (any || always) queue(commands, InputKind::kCancel, 0);
  state.control_held.fill(0);
  state.pointer_aim = 0;
}

std::vector<StampedInput> stamp_commands(GameplayInputState& state, std::vector<InputCommand> commands,
                                         const std::optional<ControlView>& view) {
  if (commands.size() > kCommandLimit) {
    commands.assign(1, InputCommand{InputKind::kCancel, 0});
    state.control_held.fill(0);
    state.pointer_aim = 0;
    state.status = std::string(kBurstText);
  }
  std::vector<StampedInput> stamped;
  if (!view) return stamped;
  for (const InputCommand& command : commands) {
    if (state.command_order == std::numeric_limits<std::uint64_t>::max()) {
      state.control_held.fill(0);
      state.pointer_aim = 0;
      state.status = std::string(kOrderExhaustedText);
      break;
    }
    state.command_order += 1;
    stamped.push_back(StampedInput{view->tick, view->epoch, state.command_order, command});
  }
  return stamped;
}

}  // namespace zk::controller_input
