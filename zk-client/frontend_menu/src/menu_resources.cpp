// Control lookups of a dialog template.
#include "zk/frontend_menu/menu_resources.h"

#include <algorithm>

namespace zk::frontend_menu {

// Scans a dialog's controls for an id, alone or together with a kind. With a kind, one control
// must match both, and a dialog without controls gives false.
bool DialogTemplate::contains(std::uint16_t id) const noexcept {
  return std::any_of(controls.begin(), controls.end(), [id](const DialogControl& c) { return c.id == id; });
}

bool DialogTemplate::contains(std::uint16_t id, std::uint8_t kind) const noexcept {
  return std::any_of(controls.begin(), controls.end(),
                     [id, kind](const DialogControl& c) { return c.id == id && c.kind == kind; });
}

}  // namespace zk::frontend_menu
