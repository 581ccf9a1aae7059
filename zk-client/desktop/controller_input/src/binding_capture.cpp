// Completing an armed binding capture with the frame's one input.
#include "zk/controller_input/binding_capture.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zk/controller_input/gameplay_controls.h"

namespace zk::controller_input {
namespace {

using BcInput = std::pair<InputDevice, std::uint8_t>;

[[nodiscard]] std::uint8_t bc_mouse_button(ui::PointerButton button) {
  return static_cast<std::uint8_t>(button);
}

[[nodiscard]] bool bc_removed(const ui::InputEvent& event) {
  switch (event.kind) {
    case ui::EventKind::Key:
    case ui::EventKind::PointerButton:
      return event.pressed;
    case ui::EventKind::Text:
    case ui::EventKind::Copy:
    case ui::EventKind::Cut:
    case ui::EventKind::Paste:
      return true;
    default:
      return false;
  }
}

// Sorts one press: it counts for the capture, or joins the held inputs; an input that is already
// held does neither, so a key held down since before the capture cannot complete it, and neither
// does an unknown one.
void bc_sort(GameplayInputState& input, std::vector<BcInput>& counted, BcInput press, bool counts) {
  // An input that names no key or button of its device can be neither bound nor written.
  if (!known_input(press.first, press.second)) return;
  if (std::ranges::find(input.held_inputs, press) != input.held_inputs.end()) return;
  if (counts) {
    counted.push_back(press);
  } else {
    input.held_inputs.push_back(press);
  }
}

// The key a press stands for in a gameplay capture: Equals and Plus without Alt, Ctrl or Command
// count as Plus (keyboards that shift to reach Plus), and any other key with a modifier is none.
[[nodiscard]] std::optional<std::uint8_t> bc_key(const ui::InputEvent& event, bool gameplay) {
  const ui::Modifiers& m = event.modifiers;
  if (gameplay && (event.key == ui::Key::Equals || event.key == ui::Key::Plus) && !m.alt && !m.ctrl &&
      !m.mac_cmd && !m.command)
    return static_cast<std::uint8_t>(ui::Key::Plus);
  if (any_modifier(m)) return std::nullopt;
  return static_cast<std::uint8_t>(event.key);
}

}  // namespace

void capture_binding_input(GameplayControlsPage& page, GameplayInputState& input,
                           std::vector<ui::InputEvent>& events,
                           std::span<const ControllerEvent> controller_events, bool window_active,
                           std::optional<ui::WidgetId> focused) {
  const bool gameplay = page.control_capture.has_value();
  if (!gameplay && !page.shortcut_capture) return;
  const ControlCapture capture = gameplay ? *page.control_capture : *page.shortcut_capture;
  const bool wants_key =
      capture.kind == BindingKind::Key || (gameplay && capture.kind == BindingKind::AltKey);

  bool cancel = !window_active || focused != capture.widget;
  std::vector<BcInput> counted;
  for (const ui::InputEvent& event : events) {
    if (!event.pressed) continue;
    if (event.kind == ui::EventKind::Key) {
      if (event.key == ui::Key::Escape) cancel = true;
      if (event.repeat) continue;
      const std::optional<std::uint8_t> key = bc_key(event, gameplay);
      bc_sort(input, counted, {InputDevice::kKeyboard, key.value_or(static_cast<std::uint8_t>(event.key))},
              wants_key && key.has_value());
    } else if (event.kind == ui::EventKind::PointerButton) {
      bc_sort(input, counted, {InputDevice::kMouse, bc_mouse_button(event.button)},
              capture.kind == BindingKind::Mouse && !any_modifier(event.modifiers));
    }
  }
  for (const ControllerEvent& event : controller_events) {
    if (event.kind == ControllerEventKind::kDisconnected) cancel = true;
    if (event.kind != ControllerEventKind::kButton || !event.pressed) continue;
    if (event.code == kControllerSelect) cancel = true;
    bc_sort(input, counted, {InputDevice::kController, event.code}, capture.kind == BindingKind::Pad);
  }
  std::erase_if(events, bc_removed);

  if (cancel) {
    page.status = std::string(gameplay ? kBindingCanceledText : kShortcutCanceledText);
  } else if (counted.empty()) {
    return;
  } else if (counted.size() > 1) {
    page.status = std::string(kOneInputText);
  } else {
    const auto [device, code] = counted.front();
    std::optional<std::string_view> refusal;
    if (!gameplay) {
      refusal = assign_shortcut_input(page.working, capture.index, device, code);
    } else if (capture.kind == BindingKind::AltKey) {
      refusal = assign_second_key(page.working, capture.index, code);
    } else {
      refusal = assign_control_input(page.working, capture.index, device, code);
    }
    page.status = std::string(refusal.value_or(gameplay ? kBindingSelectedText : kShortcutSelectedText));
  }
  page.control_capture.reset();
  page.shortcut_capture.reset();
}

}  // namespace zk::controller_input
