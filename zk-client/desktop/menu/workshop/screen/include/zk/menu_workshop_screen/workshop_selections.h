// The schemes chosen in the Workshop for the setup: the scheme tools' Apply leaves the bytes here and
// the setup's upkeep selects them into the shell's setup once it is on the setup page with the last
// battle setup restored.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zk::menu_workshop_screen {

struct WorkshopSchemeSelections {
  std::optional<std::vector<std::uint8_t>> options;
  std::optional<std::vector<std::uint8_t>> weapons;
};

}  // namespace zk::menu_workshop_screen
