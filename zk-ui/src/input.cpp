// The key set and its names, shortcut matching, and the rebuilding of the input state from the
// events of one frame.
#include <array>
#include <utility>

#include "context_state.h"
#include "zk/ui/input.h"

#include "zk/base/ascii.h"

namespace zk::ui {

namespace {

// Indexed by the numeric value of `Key`, in both directions: `key_name` reads at that position and
// `key_from_name` returns the position as the key. The order here must therefore follow the
// enumerators; a name out of place would mislabel keys without a compile error.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {"ArrowDown",   "ArrowLeft",
                                                               "ArrowRight",  "ArrowUp",
                                                               "Escape",      "Tab",
                                                               "Backspace",   "Enter",
                                                               "Space",       "Insert",
                                                               "Delete",      "Home",
                                                               "End",         "PageUp",
                                                               "PageDown",    "Copy",
                                                               "Cut",         "Paste",
                                                               "Colon",       "Comma",
                                                               "Backslash",   "Slash",
                                                               "Pipe",        "Questionmark",
                                                               "OpenBracket", "CloseBracket",
                                                               "Backtick",    "Minus",
                                                               "Period",      "Plus",
                                                               "Equals",      "Semicolon",
                                                               "Quote",       "0",
                                                               "1",           "2",
                                                               "3",           "4",
                                                               "5",           "6",
                                                               "7",           "8",
                                                               "9",           "A",
                                                               "B",           "C",
                                                               "D",           "E",
                                                               "F",           "G",
                                                               "H",           "I",
                                                               "J",           "K",
                                                               "L",           "M",
                                                               "N",           "O",
                                                               "P",           "Q",
                                                               "R",           "S",
                                                               "T",           "U",
                                                               "V",           "W",
                                                               "X",           "Y",
                                                               "Z",           "F1",
                                                               "F2",          "F3",
                                                               "F4",          "F5",
                                                               "F6",          "F7",
                                                               "F8",          "F9",
                                                               "F10",         "F11",
                                                               "F12",         "F13",
                                                               "F14",         "F15",
                                                               "F16",         "F17",
                                                               "F18",         "F19",
                                                               "F20"};

struct KeyAlias {
  std::string_view name;
  Key key;
};

// Second spellings, tried only after the main names and compared exactly, so "Return" is found and
// "return" is not. The array's length is written out and has to grow with a new entry.
constexpr std::array<KeyAlias, 20> kKeyAliases = {{
    {"Up", Key::ArrowUp},     {"Down", Key::ArrowDown}, {"Left", Key::ArrowLeft}, {"Right", Key::ArrowRight},
    {"Return", Key::Enter},   {"'", Key::Quote},        {"+", Key::Plus},         {",", Key::Comma},
    {"-", Key::Minus},        {".", Key::Period},       {"/", Key::Slash},        {":", Key::Colon},
    {";", Key::Semicolon},    {"=", Key::Equals},       {"?", Key::Questionmark}, {"[", Key::OpenBracket},
    {"]", Key::CloseBracket}, {"\\", Key::Backslash},   {"`", Key::Backtick},     {"|", Key::Pipe},
}};

// The ctrl, command and mac_cmd rules of a shortcut: what the event must hold for the wanted flags.
bool command_flags_match(const Modifiers& wanted, const Modifiers& held) {
  // The cases run from the most flags wanted to none, and each tests only what is wanted. Extra
  // command flags on the event are ignored: wanting ctrl alone also accepts an event that holds
  // ctrl and command together.
  if (wanted.ctrl && wanted.command) return held.ctrl && held.command && (!wanted.mac_cmd || held.mac_cmd);
  if (wanted.ctrl && wanted.mac_cmd) return held.ctrl && held.mac_cmd;
  if (wanted.ctrl) return held.ctrl;
  if (wanted.command) return held.command && (!wanted.mac_cmd || held.mac_cmd);
  if (wanted.mac_cmd) return held.mac_cmd;
  // With none of the three wanted the rule turns strict: a plain Enter does not match while ctrl,
  // command or mac_cmd is held.
  return !held.ctrl && !held.mac_cmd && !held.command;
}

}  // namespace

// A value beyond the table gives an empty view instead of reading past its end.
std::string_view key_name(Key key) {
  const auto index = static_cast<std::size_t>(key);
  return index < kKeyNames.size() ? kKeyNames[index] : std::string_view{};
}

// Main names match in either case, so "escape" finds Escape. The result is the key's number rather
// than a `Key`, which leaves room for `kNoKey` when neither table knows the name.
std::uint8_t key_from_name(std::string_view name) {
  for (std::size_t k = 0; k < kKeyNames.size(); ++k) {
    if (base::ascii_equal_ignoring_case(kKeyNames[k], name)) return static_cast<std::uint8_t>(k);
  }
  for (const KeyAlias& alias : kKeyAliases) {
    if (alias.name == name) return static_cast<std::uint8_t>(alias.key);
  }
  return kNoKey;
}

// Removes every matching press, repeats included, and returns how many there were; releases stay.
// Alt and shift must match exactly. It erases from `input.events`, so it must not be called while
// walking that list: the widget interaction notes the key in its loop and consumes it afterwards.
// It takes no lock itself.
std::size_t consume_key(InputState& input, Modifiers wanted, Key key) {
  return std::erase_if(input.events, [&](const InputEvent& event) {
    return event.kind == EventKind::Key && event.key == key && event.pressed &&
           event.modifiers.alt == wanted.alt && event.modifiers.shift == wanted.shift &&
           command_flags_match(wanted, event.modifiers);
  });
}

// Like the builders below, this sets only the fields its kind uses and leaves the rest at the
// defaults of `InputEvent`.
InputEvent InputEvent::key_event(Key key, bool pressed, Modifiers modifiers, bool repeat) {
  InputEvent e;
  e.kind = EventKind::Key;
  e.key = key;
  e.pressed = pressed;
  e.modifiers = modifiers;
  e.repeat = repeat;
  return e;
}

// Carries no modifiers, so the frame's current ones stay in force when this event is applied.
InputEvent InputEvent::pointer_moved(Vec2 pos) {
  InputEvent e;
  e.kind = EventKind::PointerMoved;
  e.pos = pos;
  return e;
}

InputEvent InputEvent::pointer_gone() {
  InputEvent e;
  e.kind = EventKind::PointerGone;
  return e;
}

// The position matters beyond the click: applying the event also moves the pointer there, so no
// separate move is needed before it.
InputEvent InputEvent::pointer_button(Vec2 pos, PointerButton button, bool pressed, Modifiers modifiers) {
  InputEvent e;
  e.kind = EventKind::PointerButton;
  e.pos = pos;
  e.button = button;
  e.pressed = pressed;
  e.modifiers = modifiers;
  return e;
}

// The delta stays in the given unit; `begin_input_frame` scales it, as a page depends on the
// screen height known by then.
InputEvent InputEvent::wheel(Vec2 delta, WheelUnit unit, Modifiers modifiers) {
  InputEvent e;
  e.kind = EventKind::Wheel;
  e.delta = delta;
  e.unit = unit;
  e.modifiers = modifiers;
  return e;
}

InputEvent InputEvent::window_focus(bool focused) {
  InputEvent e;
  e.kind = EventKind::WindowFocus;
  e.focused = focused;
  return e;
}

InputEvent InputEvent::accessibility_action(WidgetId target, std::uint8_t action) {
  InputEvent e;
  e.kind = EventKind::AccessibilityAction;
  e.target = target;
  e.action = action;
  return e;
}

InputEvent InputEvent::text_event(std::string text) {
  InputEvent e;
  e.kind = EventKind::Text;
  e.text = std::move(text);
  return e;
}

InputEvent InputEvent::paste_event(std::string text) {
  InputEvent e;
  e.kind = EventKind::Paste;
  e.text = std::move(text);
  return e;
}

InputEvent InputEvent::ime_event(ImeKind kind, std::string text,
                                 std::optional<std::pair<std::uint64_t, std::uint64_t>> range) {
  InputEvent e;
  e.kind = EventKind::Ime;
  e.ime = kind;
  e.text = std::move(text);
  e.ime_cursor_range = range;
  return e;
}

// Builds on the plain action and then sets `data`, which tells a reader that the payload is in
// `text` and not in `selection`.
InputEvent InputEvent::set_value_text(WidgetId target, std::string text) {
  InputEvent e = accessibility_action(target, kActionSetValue);
  e.data = ActionData::Text;
  e.text = std::move(text);
  return e;
}

InputEvent InputEvent::set_text_selection(WidgetId target, TextSelection selection) {
  InputEvent e = accessibility_action(target, kActionSetTextSelection);
  e.data = ActionData::Selection;
  e.selection = selection;
  return e;
}

// Resets what belongs to one frame, then replays the events in order over what lasts between
// frames: the pointer, the held keys and the held buttons.
void begin_input_frame(InputState& input, FrameInput frame) {
  // Saved before any event moves the pointer, because a drag's delta is the pointer minus this
  // value.
  input.previous_pointer = input.pointer;
  input.composition_allowed = frame.composition_allowed;
  input.buttons_pressed = 0;
  input.buttons_released = 0;
  input.motion = {};
  // Only a starting value: key, button and modifier events below overwrite it, so the last of them
  // decides.
  input.modifiers = frame.modifiers;
  input.focused = frame.focused;
  // A copy, since the frame itself is kept at the end. Consuming a key edits this list and leaves
  // the one in `input.frame` whole.
  input.events = frame.events;
  input.dialog_result = frame.dialog_result;
  input.smooth_scroll = {};
  input.raw_scroll = {};
  input.time_step = frame.time_step;
  // Without a given time the clock advances by the step: 10.0 with a step of 0.5 becomes 10.5.
  input.time = frame.time ? *frame.time : input.time + static_cast<double>(frame.time_step);
  // A frame without a rectangle keeps the earlier one. This has to precede the loop, where page
  // scrolling reads the height.
  if (frame.screen_rect) input.screen_rect = *frame.screen_rect;
  input.viewports = frame.viewports;
  for (const InputEvent& event : input.events) {
    switch (event.kind) {
      case EventKind::Key:
        input.modifiers = event.modifiers;
        if (event.pressed) {
          input.keys_down.insert(event.key);
        } else {
          input.keys_down.erase(event.key);
        }
        break;
      case EventKind::ModifiersChanged:
        input.modifiers = event.modifiers;
        break;
      case EventKind::PointerMoved:
        input.pointer = event.pos;
        break;
      case EventKind::PointerGone:
        input.pointer.reset();
        break;
      case EventKind::RawMotion:
        input.motion = input.motion + event.delta;
        break;
      case EventKind::PointerButton: {
        input.pointer = event.pos;
        input.modifiers = event.modifiers;
        // One bit per button: value 0 gives 1 and value 2 gives 4. The mask keeps the shift below
        // 8, so the bit always fits the byte.
        const auto bit = static_cast<std::uint8_t>(1U << (static_cast<unsigned>(event.button) & 7U));
        if (event.pressed) {
          input.buttons_down |= bit;
          // Separate from `buttons_down`, so that a press and release within one frame still show
          // in both edge masks although the button ends up not held.
          input.buttons_pressed |= bit;
          if (event.button == PointerButton::Primary) input.press_origin = event.pos;
        } else {
          input.buttons_down = static_cast<std::uint8_t>(input.buttons_down & ~bit);
          input.buttons_released |= bit;
        }
        break;
      }
      case EventKind::Wheel: {
        // Scales the delta to one common measure: 3 lines become 72, and one page on a screen 800
        // high becomes 800. Any other unit passes unchanged.
        float factor = 1.0F;
        if (event.unit == WheelUnit::Line) factor = 24.0F;
        if (event.unit == WheelUnit::Page) factor = input.screen_rect.height();
        const Vec2 amount{event.delta.x * factor, event.delta.y * factor};
        input.smooth_scroll = input.smooth_scroll + amount;
        input.raw_scroll = input.raw_scroll + amount;
        break;
      }
      case EventKind::WindowFocus:
        input.focused = event.focused;
        break;
      // Text, paste, IME and accessibility events change no state here; they remain in
      // `input.events` for later readers.
      default:
        break;
    }
  }
  // Judged after the loop, so the last focus event counts. Releases may go to another window while
  // this one is unfocused, and without the reset a key or button could stay held. The edge masks
  // are left alone.
  if (!input.focused) {
    input.keys_down.clear();
    input.buttons_down = 0;
  }
  // Moved last, because everything above still reads from `frame`.
  input.frame = std::move(frame);
}

// Takes no lock, so the caller must hold the input lock. Both event lists are emptied along with
// the edges, motion and scrolling, while held keys, held buttons and the pointer survive, so a
// later release still finds its press.
void discard_frame_input_locked(InputState& input) {
  input.events.clear();
  input.frame.events.clear();
  input.buttons_pressed = 0;
  input.buttons_released = 0;
  input.motion = {};
  input.smooth_scroll = {};
  input.raw_scroll = {};
}

}  // namespace zk::ui
