// The mission landscape catalogue: for each of the earlier game's 45 missions, the terrain build
// request of its landscape and a preview picture at most 480 pixels wide, or the text of why the
// mission cannot be used. One outcome per mission is sent, in mission order, as soon as it is ready.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zk/terrain/generated_terrain.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::chooser {

class StartLibraryServices;

struct MissionLandscapeEntry {
  terrain::TerrainBuildRequest request;
  std::uint16_t preview_width = 0;
  std::uint16_t preview_height = 0;
  std::optional<std::vector<std::uint8_t>> preview;  // RGBA rows of preview_width × 4 bytes
  std::uint8_t mission = 0;
};

// An entry, or the mission's error text; outcomes are attributed to missions by their order.
using MissionCatalogueOutcome = std::expected<MissionLandscapeEntry, std::string>;

// The sending end of the page's channel: waits while the channel is full and answers false once the
// page has dropped the receiving end.
using MissionCatalogueSender = std::function<bool(MissionCatalogueOutcome)>;

// The outcome of mission `mission` (1 to 45).
[[nodiscard]] MissionCatalogueOutcome catalogue_mission_landscape(const assets::AssetStore& store,
                                                                  std::uint8_t mission,
                                                                  const StartLibraryServices& services);

// Sends the outcomes of missions 1 to 45 and returns; stops at once when a send fails.
void catalogue_mission_landscapes(const MissionCatalogueSender& send, const assets::AssetStore& store,
                                  const StartLibraryServices& services);

}  // namespace zk::chooser
