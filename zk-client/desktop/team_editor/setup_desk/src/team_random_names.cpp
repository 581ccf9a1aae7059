// The Teams screen's random names over the desktop's imported list and shared random state.
#include "zk/team_setup_desk/team_random_names.h"

#include <cstdint>

#include "zk/data_source/data_source_state.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/shell/desktop_state.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/terrain/terrain_code.h"

namespace zk::team_setup_desk {

std::expected<void, std::string> draw_team_random_names(shell::DesktopState& desktop,
                                                        team_library::TeamFields& team, bool one,
                                                        std::size_t index) {
  // The state the desktop's other cosmetic draws use: the program's audio owns it once attached.
  std::expected<void, std::string> drawn;
  desktop.draw_frontend_random([&](std::uint32_t& state) {
    terrain::FrontendRandom random{state};
    drawn = team_starters::draw_random_team_names(desktop.data().artwork().random_names, random, team,
                                                  one ? std::optional<std::size_t>(index) : std::nullopt);
    if (drawn) state = random.state;
  });
  return drawn;
}

}  // namespace zk::team_setup_desk
