// Random names for the Teams screen's working team, drawn from the earlier game's name list that
// the front-end resource import supplied, with the desktop's frontend random state.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace zk::shell {
class DesktopState;
}
namespace zk::team_library {
struct TeamFields;
}

namespace zk::team_setup_desk {

// With `one`, tumbet `index` (0 to 7) gets a drawn name; otherwise the team and its eight tumbets,
// nine draws in that order. On success the team is changed and the random state advanced; without an
// imported list neither changes and the sentence says the names are retained.
[[nodiscard]] std::expected<void, std::string> draw_team_random_names(shell::DesktopState& desktop,
                                                                      team_library::TeamFields& team,
                                                                      bool one, std::size_t index);

}  // namespace zk::team_setup_desk
