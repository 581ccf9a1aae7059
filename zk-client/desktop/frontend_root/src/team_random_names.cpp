// The Teams screen's random names over the desktop's imported list and shared random state.
#include "team_random_names.h"

#include "zk/data_source/data_source_state.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/random_names/random_names.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain/terrain_code.h"

namespace zk::frontend_root {

std::expected<void, std::string> draw_team_random_names(shell::DesktopState& desktop,
                                                        team_library::TeamFields& team, bool one,
                                                        std::size_t index) {
  random_names::TeamNamesRecord record{.team_name = team.name};
  for (std::size_t slot = 0; slot < random_names::kTeamMemberSlots; ++slot)
    record.member_names[slot] = team.member_names[slot];
  // The state the desktop's other cosmetic draws use: the program's audio owns it once attached.
  shell::DesktopAudioRecords& records = desktop.audio_records();
  std::uint32_t& state = records.cd.random != nullptr ? *records.cd.random : records.frontend_random;
  terrain::FrontendRandom random{state};
  if (auto drawn = random_names::original_random_names(desktop.data().artwork.random_names, random, record,
                                                       one, index);
      !drawn)
    return drawn;
  state = random.state;
  team.name = std::move(record.team_name);
  for (std::size_t slot = 0; slot < random_names::kTeamMemberSlots; ++slot)
    team.member_names[slot] = record.member_names[slot].value_or(std::string());
  return {};
}

}  // namespace zk::frontend_root
