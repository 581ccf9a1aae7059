// The Teams screen's records of the run and the answers they take: the editing state of the user's
// team library with the page's fields and the library jobs in flight, the Play page's request to edit
// a team and the Play page's teams as the play link reads and rewrites them. The modern menu's pages,
// the Play screen and the result handlers reach the same records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "zk/menu_teams/teams_page.h"
#include "zk/menu_teams_play_link/play_link.h"
#include "zk/menu_workshop_screen/workshop_screen.h"

namespace zk::formats {
class TeamPool;
}
namespace zk::data_source {
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source
namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::team_setup_desk {

// The Teams screen's records, kept for the run: the editing state of the user's team library and
// the page's fields (what the screen edits, its storage marker among it, is the desktop's team
// pages' record, handed to the page for each frame). The Play page's request (the link) and the
// Play page's teams as the link reads and rewrites them live here too: both screens reach them.
struct ModernTeams {
  menu_teams::TeamsEditorState editor;
  menu_teams::TeamsPageState page;
  menu_teams_play_link::TeamEditorLink link;
  menu_teams_play_link::PlayTeamsState play;
  // The workshop's speech banks, whose saved user banks a team's voice may choose.
  std::shared_ptr<menu_workshop_screen::ModernBanks> banks =
      std::make_shared<menu_workshop_screen::ModernBanks>();
};

// The Play page asks for the Teams screen: mode 0 a new team, 1 the pool's team `pool_index`. The link
// takes a copy of the pool's records, and the Play page's teams are rebuilt from the pool, the six
// slots and the tumbet counts of the battle's teams by listed position. The caller pushes the
// screen.
void request_team_editor(ModernTeams& teams, const formats::TeamPool* pool,
                         const std::array<std::int32_t, menu_teams_play_link::kPlayTeamSlots>& slots,
                         const std::array<std::uint8_t, menu_teams_play_link::kPlayTeamSlots>& tumbets,
                         std::uint8_t mode, std::uint64_t pool_index);

// A finished load or save of the team library, applied to the team pages' record by the Teams
// page's rules when its marker says the page started the job; false for the answers of other jobs.
bool take_team_library_loaded(ModernTeams& teams, team_editor_storage::TeamEditorState& pages,
                              const data_source::UserContentLoaded& loaded);
bool take_team_library_saved(team_editor_storage::TeamEditorState& pages,
                             const data_source::UserContentSaved& saved);

}  // namespace zk::team_setup_desk
