// The modern menu's screens of the program: the hub with its dialogs, the Teams screen over the
// desktop's user folder and data job slot, and the Missions screen over the desktop's missions. The root
// frame installs them into the desktop; the result handlers hand the team library's load and save answers to
// the same records. The Play screen leaves its requests to edit a team in those records too; the Teams
// screen answers them at its next visit and, after each kept change, rebuilds the battle's teams from
// the library through the play link.
#pragma once

#include <memory>

namespace zk::hotseat {
class LocalMatchFlow;
}
namespace zk::menu {
class MenuScreenPages;
}
namespace zk::shell {
class DesktopState;
}
namespace zk::team_setup_desk {
struct ModernTeams;
}

namespace zk::menu_desk {

using team_setup_desk::ModernTeams;

// The pages over `desktop`, which outlives them; the Missions screen over the missions of the
// desktop's local match flow.
[[nodiscard]] std::unique_ptr<menu::MenuScreenPages> modern_menu_pages(
    shell::DesktopState& desktop, std::shared_ptr<ModernTeams> teams,
    std::shared_ptr<hotseat::LocalMatchFlow> flow);

}  // namespace zk::menu_desk
