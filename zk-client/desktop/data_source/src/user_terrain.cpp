// The user-terrain slot.
#include "zk/data_source/user_terrain.h"

#include <utility>

#include "data_source_access.h"

namespace zk::data_source {

std::expected<void, std::string> install_user_terrain(
    DataSourceState& state, bool match_active, std::string name, std::uint32_t terrain_cell,
    std::shared_ptr<const std::vector<std::uint8_t>> landscape, BoxedRecord terrain) {
  // The check comes before the slot is touched, so a refusal during a match keeps the previous
  // terrain whole.
  if (match_active) return std::unexpected(std::string(kReturnToSetupBeforeReplacing));
  // The slot is assigned as one value, so no field of the previous terrain survives beside the new
  // ones.
  user_terrain_slot(state) = UserTerrainSlot{.name = std::move(name),
                                             .terrain_cell = terrain_cell,
                                             .landscape = std::move(landscape),
                                             .terrain = std::move(terrain)};
  return {};
}

void clear_selected_terrain_slot(DataSourceState& state, bool match_running) {
  // A slot without a name counts as empty and is left alone.
  if (match_running || !state.user_terrain().name) return;
  user_terrain_slot(state) = UserTerrainSlot{};
}

// Unlike the two operations above, this one does not look at the match state; the given slot
// replaces the current one unconditionally.
void restore_user_terrain(DataSourceState& state, UserTerrainSlot terrain) {
  user_terrain_slot(state) = std::move(terrain);
}

}  // namespace zk::data_source
