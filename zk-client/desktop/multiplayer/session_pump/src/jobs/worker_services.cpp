// The trial and the check on their workers, over shares of what only reads.
#include "zk/multiplayer_tick/worker_services.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/match_resources.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain/landscape_thumbnail.h"
#include "zk/ui/texture.h"

namespace zk::multiplayer_tick {

// Gives the landscape as a small RGBA picture. A null result means there is nothing to show,
// because the preparation kept no colour plane or the thumbnail step produced no pixels. The setup
// check passes that null on as a successful answer, so code that uses the picture must test the
// pointer.
std::shared_ptr<const ui::ColorImage> landscape_preview_image(
    const preparation::PreparedLocalMatch& prepared) {
  // The landscape's colour plane and its own palette as the preparation read them from the landscape
  // file: the match's terrain holds the palette of the girder bank's slots instead.
  const std::shared_ptr<const resources::LandscapeColours>& colours = prepared.resources().landscape_colours;
  if (!colours) return nullptr;
  const std::optional<std::vector<std::uint8_t>> rgba =
      terrain::landscape_thumbnail_pixels(colours->pixels, colours->width, colours->height, colours->palette);
  if (!rgba) return nullptr;
  std::vector<ui::Color32> pixels;
  pixels.reserve(rgba->size() / 4);
  // Four bytes make one pixel, and the bound on i + 3 keeps all four reads inside the buffer. With
  // 8 bytes the loop runs at 0 and 4 and yields two pixels; an incomplete group at the end would
  // be left out.
  for (std::size_t i = 0; i + 3 < rgba->size(); i += 4)
    pixels.push_back(ui::Color32::rgba((*rgba)[i], (*rgba)[i + 1], (*rgba)[i + 2], (*rgba)[i + 3]));
  return std::make_shared<const ui::ColorImage>(ui::color_image_new(
      {terrain::kLandscapeThumbnailWidth, terrain::kLandscapeThumbnailHeight}, std::move(pixels)));
}

// Without a store the returned service is empty, so it must be tested before it is called.
// Otherwise the callable owns shares of the store and the rebuild, which keeps both alive for as
// long as a worker holds it.
HostDryRunService host_dry_run_service(std::shared_ptr<const assets::AssetStore> store,
                                       std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
  if (!store) return {};
  return [store = std::move(store), rebuild = std::move(rebuild)](
             const network_lobby::NetworkSetup& setup) -> multiplayer::HostDryRunAnswer {
    // A missing rebuild is found at the call, not here at creation: the service exists and answers
    // with a text, unlike the empty service for a missing store.
    if (!rebuild) return std::unexpected(std::string(shell::kNoSessionSetupRebuildText));
    // The worker's own terrain regeneration: it keeps nothing between calls.
    const network_terrain::PipelineTerrainRegeneration terrain;
    auto started = network_start::start_network_match(setup, store, {.setup_rebuild = *rebuild, .terrain = terrain});
    if (!started) return std::unexpected(std::move(started.error()));
    std::vector<network_host::SetupTeamEntry> teams;
    // One entry for each controller, in the order of the started match. An absent controller
    // reports level 0 whatever its own level field holds.
    for (const replay::TeamController& controller : started->controllers)
      teams.push_back(network_host::SetupTeamEntry{static_cast<std::uint8_t>(controller.present ? 1 : 0),
                                                   controller.present ? controller.level : std::uint8_t{0}});
    return teams;
  };
}

// Works like the dry run but stops at the preparation: no match is started, and the answer is the
// landscape picture or the text of the refusal.
SetupCheckService setup_check_service(std::shared_ptr<const assets::AssetStore> store,
                                      std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
  if (!store) return {};
  return [store = std::move(store), rebuild = std::move(rebuild)](
             const network_lobby::NetworkSetup& setup) -> multiplayer::SetupCheckAnswer {
    if (!rebuild) return std::unexpected(std::string(shell::kNoSessionSetupRebuildText));
    const network_terrain::PipelineTerrainRegeneration terrain;
    auto prepared = network_start::prepare_network_match(setup, store, {.setup_rebuild = *rebuild, .terrain = terrain});
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    return landscape_preview_image(*prepared);
  };
}

// Takes the shares out of the desktop state at once, so the service that comes back does not refer
// to the desktop itself.
HostDryRunService host_dry_run_service(const shell::DesktopState& desktop) {
  return host_dry_run_service(desktop.data().asset_store(), desktop.session_setup_rebuild());
}

SetupCheckService setup_check_service(const shell::DesktopState& desktop) {
  return setup_check_service(desktop.data().asset_store(), desktop.session_setup_rebuild());
}

}  // namespace zk::multiplayer_tick
