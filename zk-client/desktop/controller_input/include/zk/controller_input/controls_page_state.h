// The controls page state that the desktop keeps for the whole run: the gameplay controls in force
// (`applied`), the copy that the controls pages edit (`working`), the binding capture each page can
// arm for the next input, the status line shared with the desktop, and the request to release every
// held gameplay input once new controls came into force. Both controls pages and the in-match input
// read and write this one record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zk/controller_input/gameplay_controls.h"
#include "zk/ui/widget_id.h"

namespace zk::controller_input {

// Which binding slot of a control or shortcut a capture fills.
enum class BindingKind : std::uint8_t { Key = 0, AltKey = 1, Mouse = 2, Pad = 3 };

// The kind's name as the pages show it inside their texts ("Key", "AltKey", "Mouse", "Pad").
[[nodiscard]] std::string_view binding_kind_name(BindingKind kind) noexcept;

// An armed capture: the slot to fill, the control (0 to 13) or shortcut (0 to 25), and the widget
// that armed it, which must keep the keyboard focus for the capture to stay armed.
struct ControlCapture {
  BindingKind kind = BindingKind::Key;
  std::uint8_t index = 0;
  ui::WidgetId widget{};
  friend bool operator==(const ControlCapture&, const ControlCapture&) = default;
};

struct GameplayControlsPage {
  GameplayControls applied = modern_preset();
  GameplayControls working = modern_preset();
  // At most one of the two is armed at a time.
  std::optional<ControlCapture> control_capture{};
  std::optional<ControlCapture> shortcut_capture{};
  // Set when new controls came into force: the held gameplay inputs are to be released.
  bool applied_flag = false;
  // The saved controls are read at most once a run, from the user settings folder when there is one.
  bool loaded = false;
  std::optional<std::filesystem::path> settings_folder{};
  std::string status{};
};

}  // namespace zk::controller_input
