// The terrain pages' tests' dialog templates: push buttons by id in a dialog of a given size, one of
// them the default push button, as a game data's resources would give them.
#pragma once

#include <cstdint>
#include <vector>

#include "zk/frontend_menu/menu_resources.h"

namespace zk::terrain_frontend::test {

inline constexpr std::uint32_t kVisibleStyle = 0x10000000;
inline constexpr std::uint32_t kDefaultPushStyle = 0x1;

// A dialog of `cx` × `cy` dialog units with a visible push button for each of `ids`; `default_id`
// is the default push button (0 for none).
inline frontend_menu::DialogTemplate push_button_template(std::uint16_t cx, std::uint16_t cy,
                                                          const std::vector<std::uint16_t>& ids,
                                                          std::uint16_t default_id) {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = {0, 0, cx, cy};
  for (const std::uint16_t id : ids) {
    frontend_menu::DialogControl control;
    control.id = id;
    control.window_class = {
        frontend_menu::NameOrOrdinal::Kind::Ordinal, frontend_menu::kButtonClassOrdinal, {}};
    control.style = kVisibleStyle | (id == default_id ? kDefaultPushStyle : 0U);
    dialog.controls.push_back(control);
  }
  return dialog;
}

}  // namespace zk::terrain_frontend::test
