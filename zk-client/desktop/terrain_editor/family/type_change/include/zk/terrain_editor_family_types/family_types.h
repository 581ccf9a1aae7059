// The terrain family's type: Random, Open or Cavern applied to all five cards at once (their cavern
// flag, border scalar, theme and water; seeds, roughness, labels and drawings stay), after which a
// family refresh regenerates every card's thumbnail and then the complete centre. The family in the
// desktop state changes only when that refresh ends; every refusal leaves the family, the front
// end's random stream and the Setup as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_family_types {

inline constexpr std::string_view kFinishBeforeTypeText =
    "Finish the terrain operation before changing its type.";
inline constexpr std::string_view kChooseFamilyTypeText = "Choose Random, Open or Cavern terrain.";
inline constexpr std::string_view kLoadChoicesFirstText = "Load terrain choices first.";
inline constexpr std::string_view kReloadChoicesText = "Reload choices for the selected data folder.";
inline constexpr std::uint8_t kFamilyTypeCue = 24;

// Applies `type` (0 Random, 1 Open, 2 Cavern) to the family and starts its refresh, playing cue 24.
// Choosing card 0's own type changes nothing, draws nothing and plays no cue. The caller shows a
// refusal as the editor status.
[[nodiscard]] std::expected<void, std::string> apply_family_type(terrain_editor_jobs::TerrainDesktop& desktop,
                                                                 const ui::UiContext* context,
                                                                 std::uint8_t type);

}  // namespace zk::terrain_editor_family_types
