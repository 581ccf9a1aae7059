// The gameplay control bindings: presets, lookups, the conflict check and the saved text.
#include "zk/controller_input/gameplay_controls.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/utf8.h"
#include "zk/ui/input.h"

namespace zk::controller_input {
namespace {

using ui::Key;

// The position is the control's number, which indexes all the per-control arrays: 2 is "Jump", 12
// and 13 are the two bounces. Moving an entry means moving it in the presets too.
constexpr std::array<std::string_view, kGameplayControls> kControlLabels = {"Walk left",
                                                                            "Walk right",
                                                                            "Jump",
                                                                            "Vertical jump / backflip",
                                                                            "Aim up",
                                                                            "Aim down",
                                                                            "Previous weapon",
                                                                            "Next weapon",
                                                                            "Change fuse",
                                                                            "Charge / fire",
                                                                            "Skip turn",
                                                                            "Pause",
                                                                            "Low bounce",
                                                                            "High bounce"};
// The position is the button code. These words are also what the saved text contains, so changing
// one makes earlier saved controls that use it unreadable.
constexpr std::array<std::string_view, kMouseButtons> kMouseNames = {"Primary", "Secondary", "Middle",
                                                                     "Extra1", "Extra2"};
// As with the mouse names, the position is the code and the word is what gets saved.
constexpr std::array<std::string_view, kControllerButtons> kPadNames = {
    "Down", "Up",           "South",         "East",        "Left",         "Right", "North",
    "West", "LeftShoulder", "RightShoulder", "LeftTrigger", "RightTrigger", "Start", "Select"};

constexpr std::uint8_t kPrimary = 0;
constexpr std::uint8_t kSecondary = 1;
constexpr std::uint8_t kMiddle = 2;
constexpr std::uint8_t kBoundControls = 12;  // controls 0 to 11 use their controller button at first
// The one gameplay control that may be bound to Enter.
constexpr std::uint8_t kJumpControl = 2;
// The one shortcut that may hold Tab; the next constant names the one that may hold Enter.
constexpr std::uint8_t kTabShortcut = 17;
constexpr std::uint8_t kEnterShortcut = 18;
constexpr std::uint8_t kFixedShortcut = 25;

// The checks return views of these messages. They point at string literals, so a caller may keep
// one without copying it.
constexpr std::string_view kReservedNavigation = "Escape, Tab and Enter are reserved for navigation.";
constexpr std::string_view kOtherAction = "That input is assigned to another action.";
constexpr std::string_view kShortcutTaken = "That input is assigned to a classic shortcut.";
constexpr std::string_view kSelectReserved = "Controller Select is reserved for canceling capture.";
constexpr std::string_view kControlTaken = "That input is assigned to a gameplay control.";

[[nodiscard]] constexpr std::uint8_t k(Key key) noexcept {
  return static_cast<std::uint8_t>(key);
}

// The controller buttons of the presets: Left, Right, South, East, Up, Down, LeftShoulder,
// RightShoulder, LeftTrigger, RightTrigger, North, Start, West, West.
constexpr std::array<std::uint8_t, kGameplayControls> kPresetPads = {4, 5,  2,  3, 1,  0, 8,
                                                                     9, 10, 11, 6, 12, 7, 7};

// The part that the presets and the reader share. The first keys are not set here; each caller has
// to fill in `key`.
GameplayControls with_common_defaults() {
  GameplayControls c;
  // Empty slots need an explicit marker because 0 is a real code: it would mean "Primary" on the
  // mouse and "Down" on the controller.
  c.shortcut_mouse.fill(kNoInput);
  c.shortcut_pad.fill(kNoInput);
  c.shortcut_key.fill(kNoInput);
  c.mouse.fill(kNoInput);
  c.second_key.fill(kNoInput);
  c.pad = kPresetPads;
  // The two bounces both name button 7 ("West"). As their flag is 0 the button is only remembered,
  // and the shared button does not count as a conflict.
  for (std::size_t i = 0; i < kGameplayControls; ++i) c.pad_bound[i] = i < kBoundControls ? 1 : 0;
  return c;
}

// A key of the key-name list by its name, without regard to case; the canonical flag says whether
// the text is spelled exactly as the list writes it.
struct KeyMatch {
  std::uint8_t key = kNoInput;
  bool canonical = false;
};
// Keeping "unknown" and "found, but spelled differently" apart lets the reader give a different
// message for each. An unknown name also comes back as not canonical, so a caller that needs only
// one message can test that flag alone.
[[nodiscard]] KeyMatch find_key(std::string_view text) {
  for (std::uint8_t code = 0; code < ui::kKeyCount; ++code) {
    const std::string_view name = ui::key_name(static_cast<Key>(code));
    if (base::ascii_equal_ignoring_case(name, text)) return KeyMatch{code, name == text};
  }
  return {};
}

// Exact match only; unlike `find_key` it does not overlook a difference in case.
[[nodiscard]] std::optional<std::uint8_t> find_name(std::span<const std::string_view> names,
                                                    std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

[[nodiscard]] std::string key_text(std::uint8_t key) {
  return key == kNoInput ? std::string("None") : std::string(ui::key_name(static_cast<Key>(key)));
}

// A code outside the list is written as "None", which covers the empty marker as well.
[[nodiscard]] std::string name_or_none(std::span<const std::string_view> names, std::uint8_t code) {
  return code < names.size() ? std::string(names[code]) : std::string("None");
}

// Empty pieces are kept: "a,,b" gives three pieces, and text ending in the separator gives an
// empty last one, which the reader uses to check the final line break. There is at least one piece
// even for empty text. The pieces are views into `text` and must not outlive it.
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(at, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Escape and Tab are refused for each control, Enter for all but control 2. Enter therefore passes
// for "Jump" and is refused for "Charge / fire".
[[nodiscard]] bool reserved_key(std::uint8_t key, std::uint8_t control) noexcept {
  return key == k(Key::Escape) || key == k(Key::Tab) || (key == k(Key::Enter) && control != kJumpControl);
}

// The checks of one input of a gameplay control: another control first in order, then a shortcut.
[[nodiscard]] std::optional<std::string_view> control_input_conflict(const GameplayControls& c,
                                                                     std::uint8_t control, InputDevice device,
                                                                     std::uint8_t code) {
  // The lookup returns the lowest control holding the input. If controls 3 and 7 share a key, 3
  // finds itself and passes, and the clash is reported when 7 is checked. The same key in both
  // slots of one control is no conflict.
  const std::optional<std::uint8_t> owner = control_for_input(c, device, code);
  if (owner && *owner != control) return kOtherAction;
  if (shortcut_for_input(c, device, code)) return kShortcutTaken;
  return std::nullopt;
}

[[nodiscard]] std::unexpected<base::TextError> refused(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// The first code not among `taken`, in key order, skipping Escape, Tab and Enter.
[[nodiscard]] std::optional<std::uint8_t> first_unused_key(std::span<const std::uint8_t> taken) {
  for (std::uint8_t code = 0; code < ui::kKeyCount; ++code) {
    // These three have special rules in the conflict checks, so a key picked automatically must
    // not be one of them.
    if (code == k(Key::Escape) || code == k(Key::Tab) || code == k(Key::Enter)) continue;
    if (std::ranges::find(taken, code) == taken.end()) return code;
  }
  return std::nullopt;
}

// What one version of the saved text contains, so that a single reader handles them all. `fields`
// is the number of comma-separated items on a control line, where a fourth item is the second key.
// `unbound_prefix` allows "None:" before the controller button.
struct VersionRules {
  bool classic_line = false;
  bool mouse_play_line = false;
  std::size_t control_lines = 0;
  std::size_t fields = 0;
  bool unbound_prefix = false;
  std::size_t shortcut_lines = 0;
};

// The entry for version v is at v - 1. The last one must describe exactly what
// `write_gameplay_controls` produces, and a new version needs both a row here and a change there.
constexpr std::array<VersionRules, 5> kVersions = {{
    {false, false, 12, 3, false, 0},
    {false, false, 14, 3, true, 0},
    {true, false, 14, 3, true, 25},
    {true, false, 14, 3, true, 26},
    {true, true, 14, 4, true, 26},
}};

}  // namespace

GameplayControls modern_preset() {
  GameplayControls c = with_common_defaults();
  c.classic = 1;
  c.mouse_play = {1, 1, 1};
  // Listed in the order of the control labels, so Backspace is the vertical jump and Q and E step
  // through the weapons. The two last keys belong to the bounces.
  c.key = {k(Key::ArrowLeft), k(Key::ArrowRight), k(Key::W),     k(Key::Backspace), k(Key::ArrowUp),
           k(Key::ArrowDown), k(Key::Q),          k(Key::E),     k(Key::F),         k(Key::Space),
           k(Key::X),         k(Key::P),          k(Key::Minus), k(Key::Plus)};
  // A and D walk as well as the arrows, and S does the vertical jump as well as Backspace.
  c.second_key[0] = k(Key::A);
  c.second_key[1] = k(Key::D);
  c.second_key[3] = k(Key::S);
  // The middle button changes the fuse and the primary one fires.
  c.mouse[8] = kMiddle;
  c.mouse[9] = kPrimary;
  // Counts up from the first key, which relies on the number keys having consecutive codes:
  // shortcut 4 gets the code four after `Num1`.
  for (std::uint8_t s = 0; s < 5; ++s) c.shortcut_key[s] = static_cast<std::uint8_t>(k(Key::Num1) + s);
  // The same for the function keys, shortcut 5 being F1 and shortcut 16 the code eleven after it,
  // F12.
  for (std::uint8_t s = 5; s <= 16; ++s) c.shortcut_key[s] = static_cast<std::uint8_t>(k(Key::F1) + (s - 5));
  // Tab and Enter can stand only at these two positions; the conflict check refuses them on other
  // shortcuts.
  c.shortcut_key[17] = k(Key::Tab);
  c.shortcut_key[18] = k(Key::Enter);
  c.shortcut_key[22] = k(Key::Home);
  c.shortcut_key[23] = k(Key::Delete);
  c.shortcut_key[24] = k(Key::Backtick);
  // The secondary button opens and closes the weapon panel. Shortcuts 19, 20 and 25 have no input
  // in this preset, and no shortcut has a controller button.
  c.shortcut_mouse[21] = kSecondary;
  return c;
}

// Keeps the modern keys, controller buttons and shortcuts, and drops the mouse-play switches, the
// controls' mouse buttons and the second keys. The shortcuts' mouse button is not touched, so the
// secondary button still works the weapon panel, and `classic` stays 1 as in the modern preset.
GameplayControls classic_preset() {
  GameplayControls c = modern_preset();
  c.mouse_play = {0, 0, 0};
  c.mouse.fill(kNoInput);
  c.second_key.fill(kNoInput);
  return c;
}

// The record the reader starts from; lines in the saved text overwrite it. What a version lacks
// keeps its value from here: version 1 has no bounce lines, so those controls begin with Minus and
// Plus, and versions 1 and 2 leave the shortcuts empty.
GameplayControls reading_base() {
  GameplayControls c = with_common_defaults();
  c.key = {k(Key::A), k(Key::D), k(Key::W),     k(Key::S), k(Key::ArrowUp), k(Key::ArrowDown), k(Key::Q),
           k(Key::E), k(Key::F), k(Key::Space), k(Key::X), k(Key::P),       k(Key::Minus),     k(Key::Plus)};
  c.mouse[7] = kSecondary;
  c.mouse[8] = kMiddle;
  c.mouse[9] = kPrimary;
  return c;
}

// The value indexes the table unchecked, so it must be a real control, below `kGameplayControls`.
std::string_view control_label(GameplayControl control) noexcept {
  return kControlLabels[static_cast<std::size_t>(control)];
}

// A code past the list gives an empty view, not a placeholder text; callers that want one test for
// the empty marker first.
std::string_view mouse_button_name(std::uint8_t button) noexcept {
  return button < kMouseButtons ? kMouseNames[button] : std::string_view{};
}

std::string_view controller_button_name(std::uint8_t button) noexcept {
  return button < kControllerButtons ? kPadNames[button] : std::string_view{};
}

// Tells only whether the device has such a code. Whether the code is reserved or already in use is
// for the conflict checks.
bool known_input(InputDevice device, std::uint8_t code) noexcept {
  switch (device) {
    case InputDevice::kKeyboard:
      return code < ui::kKeyCount;
    case InputDevice::kMouse:
      return code < kMouseButtons;
    case InputDevice::kController:
      return code < kControllerButtons;
  }
  return false;
}

// Returns the lowest control that reacts to the input. Do not pass `kNoInput`: it would match the
// first control with an empty slot. A controller button counts only while its flag is 1, so "West"
// as merely remembered by the bounces in the presets finds nothing.
std::optional<std::uint8_t> control_for_input(const GameplayControls& c, InputDevice device,
                                              std::uint8_t code) noexcept {
  for (std::uint8_t i = 0; i < kGameplayControls; ++i) {
    const bool bound = (device == InputDevice::kKeyboard && (c.key[i] == code || c.second_key[i] == code)) ||
                       (device == InputDevice::kMouse && c.mouse[i] == code) ||
                       (device == InputDevice::kController && c.pad[i] == code && c.pad_bound[i] == 1);
    if (bound) return i;
  }
  return std::nullopt;
}

// Returns the lowest shortcut with the input. As with the controls, `kNoInput` would match an
// empty slot, so callers have to skip it.
std::optional<std::uint8_t> shortcut_for_input(const GameplayControls& c, InputDevice device,
                                               std::uint8_t code) noexcept {
  const std::array<std::uint8_t, kClassicShortcuts>& table = device == InputDevice::kKeyboard ? c.shortcut_key
                                                             : device == InputDevice::kMouse
                                                                 ? c.shortcut_mouse
                                                                 : c.shortcut_pad;
  for (std::uint8_t s = 0; s < kClassicShortcuts; ++s) {
    if (table[s] == code) return s;
  }
  return std::nullopt;
}

namespace {

// Why a shortcut may not have the input, judged against the record as it stands; the conflict check
// and a captured shortcut input ask the same questions in the same order.
std::optional<std::string_view> shortcut_input_conflict(const GameplayControls& c, std::uint8_t s,
                                                        InputDevice device, std::uint8_t code) {
  const bool to_control = control_for_input(c, device, code).has_value();
  // The last shortcut is refused whatever the input is; only the reason given differs.
  if (s == kFixedShortcut) return to_control ? kControlTaken : "Visual detail is fixed at the maximum.";
  if (to_control) return kControlTaken;
  if ((device == InputDevice::kController && code == kControllerSelect) ||
      (device == InputDevice::kKeyboard && code == k(Key::Escape))) {
    return "Escape and controller Select remain navigation/cancel controls.";
  }
  if (device == InputDevice::kKeyboard && code == k(Key::Tab) && s != kTabShortcut)
    return "Tab is reserved for navigation or selecting a tumbet.";
  if (device == InputDevice::kKeyboard && code == k(Key::Enter) && s != kEnterShortcut)
    return "Return is reserved for jump, attached use or navigation.";
  const std::optional<std::uint8_t> owner = shortcut_for_input(c, device, code);
  // A shortcut that already has this input may be given it again. Two shortcuts sharing one are
  // caught at the higher of the two, since the lookup returns the lower.
  if (owner && *owner != s) return "That input is assigned to another shortcut.";
  return std::nullopt;
}

}  // namespace

// Returns the first conflict found, or nothing when the record can be used. Both Apply and the
// reader rely on it. Controls are checked before shortcuts, so an input shared by the two is
// reported as taken by a shortcut.
std::optional<std::string_view> check_binding_conflicts(const GameplayControls& c) {
  for (std::uint8_t i = 0; i < kGameplayControls; ++i) {
    for (const std::uint8_t key : {c.key[i], c.second_key[i]}) {
      // An empty slot must be skipped, or the lookup would find some other empty slot and report a
      // clash between two unbound controls.
      if (key == kNoInput) continue;
      if (reserved_key(key, i)) return kReservedNavigation;
      if (auto m = control_input_conflict(c, i, InputDevice::kKeyboard, key)) return m;
    }
    // A remembered button that is not in use is not checked, so it may equal one that another
    // control uses.
    if (c.pad_bound[i] == 1) {
      if (c.pad[i] == kControllerSelect) return kSelectReserved;
      if (auto m = control_input_conflict(c, i, InputDevice::kController, c.pad[i])) return m;
    }
    if (c.mouse[i] != kNoInput) {
      if (auto m = control_input_conflict(c, i, InputDevice::kMouse, c.mouse[i])) return m;
    }
  }
  for (std::uint8_t s = 0; s < kClassicShortcuts; ++s) {
    const std::array<std::pair<InputDevice, std::uint8_t>, 3> inputs = {
        {{InputDevice::kKeyboard, c.shortcut_key[s]},
         {InputDevice::kMouse, c.shortcut_mouse[s]},
         {InputDevice::kController, c.shortcut_pad[s]}}};
    for (const auto& [device, code] : inputs) {
      if (code == kNoInput) continue;
      if (auto m = shortcut_input_conflict(c, s, device, code)) return m;
    }
  }
  return std::nullopt;
}

// Gives a control its first key, mouse button or controller button, replacing the one it had. The
// tests come before the write, so a refusal leaves the record unchanged, and they are those of
// `check_binding_conflicts`. `control` indexes the arrays unchecked.
std::optional<std::string_view> assign_control_input(GameplayControls& c, std::uint8_t control,
                                                     InputDevice device, std::uint8_t code) {
  if (device == InputDevice::kController && code == kControllerSelect) return kSelectReserved;
  if (device == InputDevice::kKeyboard && reserved_key(code, control)) return kReservedNavigation;
  if (auto m = control_input_conflict(c, control, device, code)) return m;
  switch (device) {
    case InputDevice::kKeyboard:
      c.key[control] = code;
      break;
    case InputDevice::kMouse:
      c.mouse[control] = code;
      break;
    case InputDevice::kController:
      c.pad[control] = code;
      // Set together with the button: after "Clear controller" the flag is 0, and without this
      // line the new button would be stored but ignored.
      c.pad_bound[control] = 1;
      break;
  }
  return std::nullopt;
}

// Second keys have their own function because the device alone cannot tell the two key slots
// apart. The rules are those of the first key.
std::optional<std::string_view> assign_second_key(GameplayControls& c, std::uint8_t control,
                                                  std::uint8_t key) {
  if (reserved_key(key, control)) return kReservedNavigation;
  if (auto m = control_input_conflict(c, control, InputDevice::kKeyboard, key)) return m;
  c.second_key[control] = key;
  return std::nullopt;
}

std::optional<std::string_view> assign_shortcut_input(GameplayControls& c, std::uint8_t shortcut,
                                                      InputDevice device, std::uint8_t code) {
  // This covers the fixed last shortcut too, which is refused for each input and so never gets as
  // far as the writes below.
  if (auto m = shortcut_input_conflict(c, shortcut, device, code)) return m;
  switch (device) {
    case InputDevice::kKeyboard:
      c.shortcut_key[shortcut] = code;
      break;
    case InputDevice::kMouse:
      c.shortcut_mouse[shortcut] = code;
      break;
    case InputDevice::kController:
      c.shortcut_pad[shortcut] = code;
      break;
  }
  return std::nullopt;
}

// Writes the version 5 text: the tag, the version, the classic marker, the mouse-play switches,
// one line per control and one per shortcut. Each line ends in a line break, the last one too, as
// the reader requires. The masks with 1 keep the switches to "0" or "1", the only values it
// accepts.
std::string write_gameplay_controls(const GameplayControls& c) {
  std::string out = fmt::format("{}\nversion=5\nclassic={}\nmouse_play={},{},{}\n", kControlsTag,
                                c.classic & 1, c.mouse_play[0] & 1, c.mouse_play[1] & 1, c.mouse_play[2] & 1);
  for (std::size_t i = 0; i < kGameplayControls; ++i) {
    // The order is key, mouse, controller, second key. A button not in use keeps its name behind a
    // prefix: the low bounce of the presets is written with "None:West" as its third item, so the
    // remembered button survives saving.
    out += fmt::format("{},{},{}{},{}\n", key_text(c.key[i]), name_or_none(kMouseNames, c.mouse[i]),
                       c.pad_bound[i] == 1 ? "" : "None:", name_or_none(kPadNames, c.pad[i]),
                       key_text(c.second_key[i]));
  }
  for (std::size_t s = 0; s < kClassicShortcuts; ++s) {
    out +=
        fmt::format("{},{},{}\n", key_text(c.shortcut_key[s]), name_or_none(kMouseNames, c.shortcut_mouse[s]),
                    name_or_none(kPadNames, c.shortcut_pad[s]));
  }
  return out;
}

// Reads the saved text of versions 1 to 5. The first thing wrong ends the reading with a message,
// and a record is returned only once all of it has passed, so a caller never sees a half-read one.
std::expected<GameplayControls, base::TextError> read_gameplay_controls(std::span<const std::uint8_t> bytes) {
  // Comes first, so that oversized input is turned away before it is scanned or split.
  if (bytes.size() > kControlsFileLimit) return refused("Saved controls exceed the size limit.");
  if (!base::is_utf8(bytes)) return refused("Saved controls are not valid text.");
  const std::string_view text = base::bytes_text(bytes);
  const std::vector<std::string_view> lines = split(text, '\n');
  // 0 stands for "not recognised". It remains when the tag is wrong, when there are fewer than two
  // lines or when the version line does not match exactly.
  std::size_t version = 0;
  if (lines.size() >= 2 && lines[0] == kControlsTag) {
    for (std::size_t v = 1; v <= kVersions.size(); ++v) {
      if (lines[1] == fmt::format("version={}", v)) version = v;
    }
  }
  if (version == 0) return refused("Saved controls have an unsupported format/version.");
  const VersionRules& rules = kVersions[version - 1];
  GameplayControls c = reading_base();
  std::size_t at = 2;
  const auto next_line = [&]() -> std::optional<std::string_view> {
    if (at >= lines.size()) return std::nullopt;
    return lines[at++];
  };

  if (rules.classic_line) {
    const std::optional<std::string_view> line = next_line();
    // An empty optional equals neither text, so a missing line is refused here as well and the
    // dereference below always has a value.
    if (line != "classic=0" && line != "classic=1") return refused("Saved classic preset marker is invalid.");
    c.classic = *line == "classic=1" ? 1 : 0;
  }
  if (rules.mouse_play_line) {
    const std::optional<std::string_view> line = next_line();
    constexpr std::string_view prefix = "mouse_play=";
    if (!line || !line->starts_with(prefix)) return refused("Saved mouse play settings are missing.");
    const std::vector<std::string_view> items = split(line->substr(prefix.size()), ',');
    for (const std::string_view item : items) {
      if (item != "0" && item != "1") return refused("Saved mouse play setting is invalid.");
    }
    // Must come before the loop that reads three items by index.
    if (items.size() != 3) return refused("Saved mouse play settings are invalid.");
    for (std::size_t i = 0; i < 3; ++i) c.mouse_play[i] = items[i] == "1" ? 1 : 0;
  }
  for (std::size_t i = 0; i < rules.control_lines; ++i) {
    const std::optional<std::string_view> line = next_line();
    if (!line) return refused("Saved controls are incomplete.");
    const std::vector<std::string_view> fields = split(*line, ',');
    // The exact count is what allows the items to be indexed below: 0 to 2 in each version and 3
    // only where there are four.
    if (fields.size() != rules.fields) return refused("Saved control record is invalid.");
    if (rules.fields == 4) {
      if (fields[3] == "None") {
        c.second_key[i] = kNoInput;
      } else {
        const KeyMatch second = find_key(fields[3]);
        // Covers an unknown name as well, which also comes back as not canonical.
        if (!second.canonical) return refused("Saved second key is not canonical.");
        c.second_key[i] = second.key;
      }
    }
    const KeyMatch key = find_key(fields[0]);
    // Unlike the second key, the first key has no "None" form: each control line must name one.
    if (key.key == kNoInput) return refused("Saved key is unknown.");
    if (!key.canonical) return refused("Saved key is not canonical.");
    c.key[i] = key.key;
    if (fields[1] == "None") {
      c.mouse[i] = kNoInput;
    } else {
      const std::optional<std::uint8_t> button = find_name(kMouseNames, fields[1]);
      if (!button) return refused("Saved mouse button is unknown.");
      c.mouse[i] = *button;
    }
    std::string_view pad = fields[2];
    c.pad_bound[i] = 1;
    // "None:West" sets the flag to 0 and leaves "West" to be looked up. A plain "None" does not
    // match the prefix and is refused as an unknown button. In version 1 the prefix is not
    // recognised, so such an item is refused whole.
    if (rules.unbound_prefix && pad.size() > 4 && pad.starts_with("None:")) {
      c.pad_bound[i] = 0;
      pad.remove_prefix(5);
    }
    const std::optional<std::uint8_t> button = find_name(kPadNames, pad);
    if (!button) return refused("Saved controller button is unknown.");
    c.pad[i] = *button;
  }
  // Version 1 has no bounces, and its keys may already use Minus or Plus. A bounce whose key is
  // taken gets the first free one. `earlier` holds the keys of all controls before it, so control
  // 13 is also compared with whatever 12 was just given. First keys are enough to compare, since
  // this version has no second keys or shortcuts.
  if (version == 1) {
    for (std::size_t bounce = 12; bounce < kGameplayControls; ++bounce) {
      const std::span<const std::uint8_t> earlier(c.key.data(), bounce);
      if (std::ranges::find(earlier, c.key[bounce]) == earlier.end()) continue;
      const std::optional<std::uint8_t> free = first_unused_key(earlier);
      if (!free) return refused("No unused key is available for the new bounce control.");
      c.key[bounce] = *free;
    }
  }
  // Runs 0, 25 or 26 times depending on the version. Shortcuts without a line stay unbound from
  // the starting record.
  for (std::size_t s = 0; s < rules.shortcut_lines; ++s) {
    const std::optional<std::string_view> line = next_line();
    if (!line) return refused("Saved shortcuts are incomplete.");
    const std::vector<std::string_view> fields = split(*line, ',');
    if (fields.size() != 3) return refused("Saved shortcut record is invalid.");
    if (fields[0] == "None") {
      c.shortcut_key[s] = kNoInput;
    } else {
      const KeyMatch key = find_key(fields[0]);
      if (!key.canonical) return refused("Saved shortcut key is not canonical.");
      c.shortcut_key[s] = key.key;
    }
    if (fields[1] == "None") {
      c.shortcut_mouse[s] = kNoInput;
    } else {
      const std::optional<std::uint8_t> button = find_name(kMouseNames, fields[1]);
      if (!button) return refused("Saved shortcut mouse button is unknown.");
      c.shortcut_mouse[s] = *button;
    }
    if (fields[2] == "None") {
      c.shortcut_pad[s] = kNoInput;
    } else {
      const std::optional<std::uint8_t> button = find_name(kPadNames, fields[2]);
      if (!button) return refused("Saved shortcut controller button is unknown.");
      c.shortcut_pad[s] = *button;
    }
  }
  // Whatever the text gives the last shortcut is dropped. This has to happen before the conflict
  // check, which refuses any input there and would reject the whole text.
  c.shortcut_key[kFixedShortcut] = kNoInput;
  c.shortcut_mouse[kFixedShortcut] = kNoInput;
  c.shortcut_pad[kFixedShortcut] = kNoInput;
  // After the last record there must be exactly one empty piece, the one left by the final line
  // break. A missing break leaves no piece, and an extra blank line leaves two; both are refused.
  // The size is compared first, so `lines[at]` exists when it is read.
  if (lines.size() != at + 1 || !lines[at].empty())
    return refused("Saved controls have trailing or missing data.");
  // A text can be well formed and still bind one input twice. It is then refused as a whole, with
  // the same message that Apply would show.
  if (const std::optional<std::string_view> conflict = check_binding_conflicts(c)) return refused(*conflict);
  return c;
}

}  // namespace zk::controller_input
