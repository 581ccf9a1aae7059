// The in-match dispatch's state as the desktop owns it: the gameplay controls in force and the
// controls pages' copy, the held gameplay input, the dispatch's fields, the in-match panels and
// their weapon painter, the last outcome of a gameplay command, the pointer grab, and what the
// match's presentation tells the dispatch each frame (the root frame and the in-match panels set
// the immersive and panel answers while they draw; the menu's is read from the in-match menu's
// record at the start of each frame's input).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zk/controller_input/classic_match_overlay.h"
#include "zk/controller_input/controls_page_state.h"
#include "zk/controller_input/gameplay_input.h"
#include "zk/controller_input/input_dispatch.h"
#include "zk/ui/widget_id.h"

namespace zk::platform {
class Gamepads;
}

namespace zk::controller_input {
class WeaponPanelPainter;
}

namespace zk::shell {

// Opens the platform's gamepads for the controller service; the program gives SDL's, headless runs
// the null form.
using GamepadOpener = std::function<std::expected<std::unique_ptr<platform::Gamepads>, std::string>()>;

struct MatchInputRecord {
  controller_input::GameplayControlsPage controls;
  controller_input::GameplayInputState gameplay_input;
  controller_input::MatchInputFields input_fields;
  controller_input::ClassicPanels panels;
  std::unique_ptr<controller_input::WeaponPanelPainter> weapon_panel_painter;
  std::string last_gameplay_outcome;
  bool immersive_match = false;
  bool panels_blocking = false;
  bool match_menu_open = false;
  std::optional<ui::WidgetId> pointer_grab;
  bool pointer_held = false;
  bool modern_menu_shown = false;
  std::optional<std::uint8_t> menu_controller;
  GamepadOpener gamepad_opener;
};

}  // namespace zk::shell
