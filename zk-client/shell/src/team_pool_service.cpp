// The team library's selection and the strict import of a GAME configuration's teams as the shell's
// team pool service.
#include "zk/shell/team_pool_service.h"

#include "zk/shell/shell_state.h"
#include "zk/team_import/team_import.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::shell {

std::expected<std::size_t, std::string> LibraryPoolTeams::select_pool_teams(
    const formats::TeamPool& pool, std::span<const std::int32_t, kPoolSlots> slots) const {
  auto teams = team_library::select_pool_teams(pool, slots);
  if (!teams) return std::unexpected(std::move(teams).error());
  return teams->size();
}

std::expected<PoolSlots, std::string> LibraryPoolTeams::select_pool_slots_from_game(
    const formats::TeamPool& pool, base::Bytes game_configuration) const {
  return team_import::import_game_team_selection(pool, game_configuration);
}

}  // namespace zk::shell
