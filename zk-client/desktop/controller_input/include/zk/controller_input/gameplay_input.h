// Raw input to gameplay commands: the held inputs and the gameplay controls they pressed, the
// controller's stick directions and the active controller, the pointer's walk and aim while the
// mouse plays, turned into the bounded, stamped list of control inputs that the match runtime admits
// as classic shortcut inputs. Controller input arrives as controller events already taken from the
// game controller service by the in-match dispatch; nothing here knows that service.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/controller_input/gameplay_controls.h"

namespace zk::ui {
struct FrameInput;
struct Modifiers;
}  // namespace zk::ui

namespace zk::controller_input {

struct GameplayControlsPage;

inline constexpr std::size_t kCommandLimit = 64;
inline constexpr std::size_t kControllerEventLimit = 64;
inline constexpr std::string_view kBurstText =
    "Input burst exceeded the command limit. Controls canceled; press again.";
inline constexpr std::string_view kDisconnectedText =
    "Controller disconnected. Keyboard/mouse remain available; reconnect or Retry controller input in "
    "Settings.";
inline constexpr std::string_view kOrderExhaustedText =
    "Input command identity is exhausted. Return to setup.";

// The control input kinds: 0 pressed, 1 released, 2 classic shortcut, 3 classic fire key (1
// pressed, 0 released), 4 cancel (the control, or 0 for every held control), 5 pointer aim.
enum class InputKind : std::uint8_t {
  kPress = 0,
  kRelease = 1,
  kShortcut = 2,
  kFireKey = 3,
  kCancel = 4,
  kPointerAim = 5,
};

struct InputCommand {
  InputKind kind = InputKind::kPress;
  std::uint8_t value = 0;
  friend bool operator==(const InputCommand&, const InputCommand&) = default;
};

// A command stamped with the control view's tick and epoch and its order number.
struct StampedInput {
  std::uint64_t tick = 0;
  std::uint64_t epoch = 0;
  std::uint64_t order = 0;
  InputCommand command{};
  friend bool operator==(const StampedInput&, const StampedInput&) = default;
};

struct ControlView {
  std::uint64_t tick = 0;
  std::uint64_t epoch = 0;
  std::uint8_t pause = 0;  // 1: restricted control, only Pause passes
};

enum class ControllerEventKind : std::uint8_t { kButton = 0, kAxis = 1, kDisconnected = 2 };
inline constexpr std::uint8_t kVerticalAxis = 0;    // positive up
inline constexpr std::uint8_t kHorizontalAxis = 1;  // positive right

struct ControllerEvent {
  ControllerEventKind kind = ControllerEventKind::kButton;
  std::uint8_t code = 0;
  bool pressed = false;
  float axis = 0.0F;
  std::uint64_t controller = 0;
};

// The match presentation's pointer over the world for this frame, as far as the mapping uses it.
struct WorldPointer {
  static constexpr std::uint8_t kAbsent = 2;
  static constexpr std::uint8_t kAiming = 1;
  std::uint8_t state = kAbsent;
  std::int32_t aim_offset = 0;
  bool drives_aiming = false;
  bool ui_claims_primary = false;
  bool hold_walk = false;
  bool keys_aim = false;
  std::int8_t walk = 0;
  [[nodiscard]] bool present() const noexcept { return state != kAbsent; }
};

// A held input that the aiming-keys rule turned into a control: its repeats and its release keep
// reaching that control after the rule stops applying.
struct PressBinding {
  InputDevice device = InputDevice::kKeyboard;
  std::uint8_t code = 0;
  std::uint8_t control = 0;
  friend bool operator==(const PressBinding&, const PressBinding&) = default;
};

// What the last mapping call saw, so that the next one can tell what changed.
struct InputGating {
  bool view_present = false;
  std::uint64_t epoch = 0;
  bool consume = false;
  bool window_active = true;
  std::uint8_t pause = 1;
};

struct GameplayInputState {
  std::vector<std::pair<InputDevice, std::uint8_t>> held_inputs{};
  std::vector<PressBinding> press_bindings{};
  std::array<std::uint8_t, kGameplayControls> control_held{};
  std::int8_t stick_x = 0;
  std::int8_t stick_y = 0;
  bool pointer_engaged = false;
  std::int8_t pointer_walk = 0;
  std::uint8_t pointer_aim = 0;
  bool click_walk = false;
  bool swallow_primary_release = false;
  float wheel_total = 0.0F;
  std::vector<std::uint8_t> ui_mouse_buttons{};
  std::optional<std::uint64_t> active_controller{};
  std::vector<ControllerEvent> controller_events{};
  WorldPointer world_pointer{};
  bool weapon_panel_open = false;
  bool chat_open = false;
  InputGating last{};
  std::uint64_t command_order = 0;
  // The match these inputs belong to (its identity), as the in-match dispatch last saw it.
  std::optional<std::uint64_t> match{};
};

// Whether another held input, or a stick or pointer direction, still holds the control.
[[nodiscard]] bool still_held(const GameplayInputState& state, const GameplayControls& controls,
                              std::uint8_t control);

// One press or release of an input. `active` is false for a repeat or a press with a modifier, and
// while commands may not be produced; `restricted` lets only Pause and shortcuts 21 to 25 through.
void input_transition(GameplayInputState& state, const GameplayControls& controls, InputDevice device,
                      std::uint8_t code, bool pressed, bool active, bool restricted,
                      std::vector<InputCommand>& commands);

// Queues a controller event (at most 64 wait; later ones are dropped).
void queue_controller_event(GameplayInputState& state, const ControllerEvent& event);

// Takes the controller queue whole and turns it into commands; a disconnection writes its sentence
// into `status`. `consume` says whether this call takes input for the match at all.
void map_controller_events(GameplayInputState& state, const GameplayControls& controls, bool active,
                           bool restricted, bool consume, std::string& status,
                           std::vector<InputCommand>& commands);

// Applies the command limit and stamps the commands with the view; without a view nothing is sent.
// The burst and exhaustion sentences go to `status`.
[[nodiscard]] std::vector<StampedInput> stamp_commands(GameplayInputState& state,
                                                       std::vector<InputCommand> commands,
                                                       const std::optional<ControlView>& view,
                                                       std::string& status);

// One frame's mapping: the frame's events (those it takes for the match are removed), the queued
// controller events, the stick and the pointer become the stamped control inputs of this frame.
// `per_frame` is the caller's wish that input reach the match; without a view nothing is sent and
// control counts as restricted. Status sentences go to the controls page.
[[nodiscard]] std::vector<StampedInput> map_gameplay_input(GameplayInputState& state,
                                                           GameplayControlsPage& page, ui::FrameInput& input,
                                                           const std::optional<ControlView>& view,
                                                           bool per_frame);

// Whether any modifier key is down (Alt, Ctrl, Shift, Cmd).
[[nodiscard]] bool any_modifier(const ui::Modifiers& modifiers) noexcept;
// Whether the window takes the player's input this frame: it has the focus, lost none of it during
// the frame, and its main view is focused, shown and not covered.
[[nodiscard]] bool game_window_active(const ui::FrameInput& input) noexcept;
// Whether any mouse-play setting of the controls is on.
[[nodiscard]] bool any_mouse_play(const GameplayControls& controls) noexcept;

}  // namespace zk::controller_input
