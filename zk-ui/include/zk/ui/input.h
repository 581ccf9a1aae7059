// The input of one frame: the events the window delivered (`FrameInput`), the input state the frame
// pass rebuilds from them (`InputState`), the key set with its names, and `consume_key`, which takes
// keyboard shortcuts out of the frame's event list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/text_position.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

// 0 to 88; kNoKey stands for no key.
enum class Key : std::uint8_t {
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  Escape,
  Tab,
  Backspace,
  Enter,
  Space,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Copy,
  Cut,
  Paste,
  Colon,
  Comma,
  Backslash,
  Slash,
  Pipe,
  Questionmark,
  OpenBracket,
  CloseBracket,
  Backtick,
  Minus,
  Period,
  Plus,
  Equals,
  Semicolon,
  Quote,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
  F17,
  F18,
  F19,
  F20,
};
inline constexpr std::uint8_t kKeyCount = 89;
inline constexpr std::uint8_t kNoKey = 255;

// The key's name ("ArrowDown", "0", "A", "F12").
[[nodiscard]] std::string_view key_name(Key key);
// The key of a name: the names compared with ASCII case folded, then a few exact aliases ("Up",
// "Return", "+", ...); kNoKey when nothing matches.
[[nodiscard]] std::uint8_t key_from_name(std::string_view name);

struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// The event kinds; 0 to 7 are action requests of the accessibility adapter.
enum class EventKind : std::uint8_t {
  AccessibilityAction = 0,
  Text = 8,
  Copy = 9,
  Cut = 10,
  Paste = 11,
  Key = 12,
  ModifiersChanged = 13,
  PointerMoved = 14,
  PointerGone = 15,
  RawMotion = 16,
  PointerButton = 17,
  Wheel = 18,
  WindowFocus = 19,
  Ime = 20,
};

// Pointer buttons by their bit in the button masks.
enum class PointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2, Back = 3, Forward = 4 };
inline constexpr std::uint8_t kPointerButtonCount = 5;

enum class WheelUnit : std::uint8_t { Point, Line, Page };

// Accessibility actions that widget interaction handles.
inline constexpr std::uint8_t kActionClick = 0;
inline constexpr std::uint8_t kActionFocus = 1;
// Steps of numeric controls, by the control's own step.
inline constexpr std::uint8_t kActionIncrement = 2;
inline constexpr std::uint8_t kActionDecrement = 3;
// Requests that carry data: a new value (a number or a text) and a text selection.
inline constexpr std::uint8_t kActionSetValue = 4;
inline constexpr std::uint8_t kActionSetTextSelection = 5;
// The user asks for the control's context menu.
inline constexpr std::uint8_t kActionShowContextMenu = 6;

// What an accessibility action request carries besides its target and action.
enum class ActionData : std::uint8_t { None = 0, Number = 1, Text = 2, Selection = 3 };

// The four input-method events: a composition begins, shows its text so far, is committed, ends.
enum class ImeKind : std::uint8_t { Preedit = 0, Start = 1, Commit = 2, End = 3 };

// One input event; the fields a kind does not use keep their defaults.
struct InputEvent {
  EventKind kind = EventKind::Key;
  bool pressed = false;   // key, pointer button
  bool repeat = false;    // key
  bool focused = false;   // window focus
  Modifiers modifiers{};  // key, modifiers, pointer button, wheel
  Key key = Key::Escape;  // key
  PointerButton button = PointerButton::Primary;
  WheelUnit unit = WheelUnit::Point;
  std::uint8_t action = 0;         // accessibility action
  Vec2 pos{};                      // pointer moved, pointer button
  Vec2 delta{};                    // raw motion, wheel
  WidgetId target{};               // accessibility action
  std::string text{};              // text, paste, input method, accessibility text data
  ImeKind ime = ImeKind::Preedit;  // input method
  // The marked part of a preedit, as character indices into its text (input method).
  std::optional<std::pair<std::uint64_t, std::uint64_t>> ime_cursor_range{};
  ActionData data = ActionData::None;  // accessibility action
  double number = 0.0;                 // accessibility number data
  TextSelection selection{};           // accessibility selection data

  [[nodiscard]] static InputEvent key_event(Key key, bool pressed, Modifiers modifiers = {},
                                            bool repeat = false);
  [[nodiscard]] static InputEvent pointer_moved(Vec2 pos);
  [[nodiscard]] static InputEvent pointer_gone();
  [[nodiscard]] static InputEvent pointer_button(Vec2 pos, PointerButton button, bool pressed,
                                                 Modifiers modifiers = {});
  [[nodiscard]] static InputEvent wheel(Vec2 delta, WheelUnit unit, Modifiers modifiers = {});
  [[nodiscard]] static InputEvent window_focus(bool focused);
  [[nodiscard]] static InputEvent accessibility_action(WidgetId target, std::uint8_t action);
  [[nodiscard]] static InputEvent text_event(std::string text);
  [[nodiscard]] static InputEvent paste_event(std::string text);
  [[nodiscard]] static InputEvent ime_event(
      ImeKind kind, std::string text = {}, std::optional<std::pair<std::uint64_t, std::uint64_t>> range = {});
  [[nodiscard]] static InputEvent set_value_text(WidgetId target, std::string text);
  [[nodiscard]] static InputEvent set_text_selection(WidgetId target, TextSelection selection);
};

struct ViewportInfo {
  bool focused = true;
  bool minimized = false;
  bool occluded = false;
};

// The result of a native dialog as one frame sees it: no result, cancelled, or a chosen path. A
// dialog that could not be shown at all (no desktop dialog facility answered) ends without a path
// and with `unavailable` set, so that a page can say so instead of reporting a cancel.
struct DialogResult {
  std::optional<std::string> path;
  bool unavailable = false;
};

// What the window hands to one UI frame.
struct FrameInput {
  std::vector<InputEvent> events{};
  Modifiers modifiers{};
  bool focused = true;
  std::optional<Rect> screen_rect{};
  std::optional<double> time{};
  float time_step = 1.0F / 60.0F;
  std::optional<DialogResult> dialog_result{};
  std::optional<float> max_texture_side{};
  std::map<std::uint64_t, ViewportInfo> viewports{};
  // Whether the window lets an input-method composition go on in this frame; a text edit drops
  // its composition in a frame without it.
  bool composition_allowed = true;
};

// The input state of the current frame, rebuilt by the frame pass from the `FrameInput`.
struct InputState {
  std::vector<InputEvent> events{};
  std::set<Key> keys_down{};
  std::map<std::uint64_t, ViewportInfo> viewports{};
  std::optional<Vec2> pointer{};
  std::optional<Vec2> previous_pointer{};
  std::optional<Vec2> press_origin{};  // where the primary button last went down
  std::uint8_t buttons_down = 0;
  std::uint8_t buttons_pressed = 0;
  std::uint8_t buttons_released = 0;
  Vec2 motion{};
  Vec2 smooth_scroll{};
  Vec2 raw_scroll{};
  Modifiers modifiers{};
  bool focused = true;
  std::optional<DialogResult> dialog_result{};
  float time_step = 0.0F;
  double time = 0.0;
  Rect screen_rect{{0.0F, 0.0F}, {640.0F, 480.0F}};
  bool composition_allowed = true;
  FrameInput frame{};
};

// Rebuilds the input state for a new frame from its `FrameInput` (moved in).
void begin_input_frame(InputState& input, FrameInput frame);

// Removes every press (repeats included) of `key` whose modifiers match `wanted`: alt and shift
// equal, ctrl, command and mac_cmd by the matching rules of shortcuts. Returns how many it removed.
std::size_t consume_key(InputState& input, Modifiers wanted, Key key);

}  // namespace zk::ui
