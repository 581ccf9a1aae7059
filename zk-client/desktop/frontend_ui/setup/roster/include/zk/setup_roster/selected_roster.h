// The box of the teams chosen for the next match (control 1033 of dialog 149): one row per occupied
// team slot, in slot order, with the controller icon and the name on the selection colour. A click
// takes the team out of the setup, an edit request opens it in the team editor; the box scrolls when
// the rows do not fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/setup_roster/roster_actions.h"
#include "zk/setup_roster/setup_inputs.h"

namespace zk::ui {
class Ui;
}

namespace zk::setup_roster {

inline constexpr std::uint32_t kSelectedRosterControl = 1033;
inline constexpr std::string_view kSelectedRowKey = "setup169-selected";

void selected_team_roster(ui::Ui& ui, SetupPageLayout& layout, SetupTeamsState& state,
                          SetupTeamServices& services, const SetupPageLook& look,
                          std::optional<std::string>& page_hint);

}  // namespace zk::setup_roster
