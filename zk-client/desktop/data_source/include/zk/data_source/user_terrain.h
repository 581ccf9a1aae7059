// The shared user-terrain slot of match preparation: an adopted landscape replaces the one it holds
// only while no match runs or is being prepared.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_source_state.h"

namespace zk::data_source {

inline constexpr std::string_view kReturnToSetupBeforeReplacing =
    "Return to setup before replacing the match engine.";

// Stores the terrain and its name in the slot, dropping what it held; refused, and the terrain
// dropped, while a match runs or is prepared.
[[nodiscard]] std::expected<void, std::string> install_user_terrain(
    DataSourceState& state, bool match_active, std::string name, std::uint32_t terrain_cell,
    std::shared_ptr<const std::vector<std::uint8_t>> landscape, BoxedRecord terrain);

// Empties the slot when no match runs.
void clear_selected_terrain_slot(DataSourceState& state, bool match_running);

// Puts back the slot a parked copy held, whatever it holds now.
void restore_user_terrain(DataSourceState& state, UserTerrainSlot terrain);

}  // namespace zk::data_source
