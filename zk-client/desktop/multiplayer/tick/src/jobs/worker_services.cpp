// The trial and the check on their workers, over shares of what only reads.
#include "zk/multiplayer_tick/worker_services.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/preparation/match_preparation.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/ui/texture.h"

namespace zk::multiplayer_tick {

namespace {

// Makes the callables that try a network Setup away from the desktop. The trial starts the match
// and answers with its team controllers, while the check stops at preparation and answers with a
// small terrain picture. Each callable captures shared ownership of the asset store and the Setup
// rebuild, makes its own terrain regeneration per call and hands failures back as error text.
constexpr ui::Color32 kPreviewSky = ui::Color32::rgba(38, 52, 92, 255);
constexpr ui::Color32 kPreviewGround = ui::Color32::rgba(150, 112, 70, 255);

}  // namespace

std::shared_ptr<const ui::ColorImage> terrain_preview_image(const terrain_source::TerrainSource& terrain) {
  const terrain::PlaneLayout& layout = terrain.layout();
  const std::uint64_t width = layout.width;
  const std::uint64_t height = layout.height;
  if (width == 0 || height == 0) return nullptr;
  const std::span<const std::uint8_t> plane = terrain.plane();
  // One entry per pixel in the second plane selects palette colours; any other size falls back to
  // the packed plane, which only tells solid from empty.
  const bool indexed = terrain.second_plane.size() == width * height;
  // The packed plane holds eight pixels to a byte, so a width of 1917 needs a stride of at least
  // 240. The test covers every read below and is skipped for indexed terrain, which never reads
  // this plane.
  if (!indexed && (layout.stride < (width + 7) / 8 || plane.size() < layout.stride * height)) return nullptr;
  // One sample per block, the blocks square and as small as keeps the picture within its bounds.
  const std::uint64_t step = std::max({std::uint64_t{1}, (width + kTerrainPreviewMaxWidth - 1) / kTerrainPreviewMaxWidth,
                                       (height + kTerrainPreviewMaxHeight - 1) / kTerrainPreviewMaxHeight});
  // Rounding up keeps a partial last block, and its sample still lies inside the terrain: a width
  // of 10 with step 3 gives 4 columns, read at 0, 3, 6 and 9.
  const std::uint64_t out_width = (width + step - 1) / step;
  const std::uint64_t out_height = (height + step - 1) / step;
  std::vector<ui::Color32> pixels;
  pixels.reserve(out_width * out_height);
  for (std::uint64_t y = 0; y < out_height; ++y) {
    for (std::uint64_t x = 0; x < out_width; ++x) {
      const std::uint64_t sx = x * step;
      const std::uint64_t sy = y * step;
      if (indexed) {
        // Index 0 is sky whatever the palette holds there. Other indices read three palette
        // entries in a row, so index 5 reads 15, 16 and 17.
        const std::size_t index = terrain.second_plane[sy * width + sx];
        pixels.push_back(index == 0 ? kPreviewSky
                                    : ui::Color32::rgba(terrain.palette[3 * index], terrain.palette[3 * index + 1],
                                                        terrain.palette[3 * index + 2], 255));
      } else {
        // The lowest bit of a byte is its leftmost pixel: x = 10 reads bit 2 of byte 1.
        const bool solid = ((plane[sy * layout.stride + sx / 8] >> (sx % 8)) & 1U) != 0;
        pixels.push_back(solid ? kPreviewGround : kPreviewSky);
      }
    }
  }
  return std::make_shared<const ui::ColorImage>(ui::color_image_new({out_width, out_height}, std::move(pixels)));
}

HostDryRunService host_dry_run_service(std::shared_ptr<const assets::AssetStore> store,
                                       std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
  // A null store gives a default-made service, but a null rebuild still gives a working one that
  // answers every call with an error.
  if (!store) return {};
  return [store = std::move(store), rebuild = std::move(rebuild)](
             const network_lobby::NetworkSetup& setup) -> multiplayer::HostDryRunAnswer {
    if (!rebuild) return std::unexpected(std::string(shell::kNoSessionSetupRebuildText));
    // The worker's own terrain regeneration: it keeps nothing between calls.
    const network_terrain::PipelineTerrainRegeneration terrain;
    auto started = network_start::start_network_match(setup, store, {.setup_rebuild = *rebuild, .terrain = terrain});
    if (!started) return std::unexpected(std::move(started.error()));
    std::vector<network_host::SetupTeamEntry> teams;
    // Entries keep the controllers' order. A present controller of level 3 becomes {1, 3}; an
    // absent one becomes {0, 0}, whatever level it carries.
    for (const replay::TeamController& controller : started->controllers)
      teams.push_back(network_host::SetupTeamEntry{static_cast<std::uint8_t>(controller.present ? 1 : 0),
                                                   controller.present ? controller.level : std::uint8_t{0}});
    return teams;
  };
}

SetupCheckService setup_check_service(std::shared_ptr<const assets::AssetStore> store,
                                      std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
  if (!store) return {};
  return [store = std::move(store), rebuild = std::move(rebuild)](
             const network_lobby::NetworkSetup& setup) -> multiplayer::SetupCheckAnswer {
    if (!rebuild) return std::unexpected(std::string(shell::kNoSessionSetupRebuildText));
    const network_terrain::PipelineTerrainRegeneration terrain;
    auto prepared = network_start::prepare_network_match(setup, store, {.setup_rebuild = *rebuild, .terrain = terrain});
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    // A null picture is still a successful answer: the Setup was prepared, but its terrain has no
    // size or too little plane data to draw.
    return terrain_preview_image(prepared->engine().terrain);
  };
}

// The pointers are taken now and the desktop itself is not captured, so a store the desktop opens
// later is used only by a service made after that.
HostDryRunService host_dry_run_service(const shell::DesktopState& desktop) {
  return host_dry_run_service(desktop.data().asset_store, desktop.session_setup_rebuild());
}

SetupCheckService setup_check_service(const shell::DesktopState& desktop) {
  return setup_check_service(desktop.data().asset_store, desktop.session_setup_rebuild());
}

}  // namespace zk::multiplayer_tick
