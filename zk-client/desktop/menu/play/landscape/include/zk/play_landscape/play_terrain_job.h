// The Play page's landscape over the desktop: the record of the preparation that the page's last
// terrain change started on the data worker, the landscape it installs as the setup's user terrain
// with its preview picture, and the landscape the desktop's hosted setup offers. The Play screen,
// the setup row and the workshop's terrain tool start preparations through it; the result handlers
// hand it the prepared terrain.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/play_terrain/play_terrain.h"
#include "zk/scene_preview_page/scene_preview_textures.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/landscape_thumbnail.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::data_source {
struct DataSourceState;
struct TerrainPrepared;
}  // namespace zk::data_source

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::terrain {
struct TerrainBuildRequest;
}  // namespace zk::terrain

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::play_landscape {

// The Play page's terrain between the page and the result handlers: the preparation its last change
// started (with the folder it was started on) and the selection of the landscape that the setup now
// uses, with its preview picture until the page uploads it.
struct PlayTerrainJob {
  std::optional<play_terrain::SavedTerrainSelection> requested;
  std::optional<terrain::LandscapeMode> requested_mode;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t folder_revision = 0;
  std::uint64_t request_tag = 0;
  bool pending = false;
  // The selection that "UserTerrain/Selected.lnd" stands for, and the kind mode it was drawn with.
  std::optional<play_terrain::SavedTerrainSelection> saved;
  std::optional<terrain::LandscapeMode> saved_mode;
  std::shared_ptr<const std::vector<std::uint8_t>> installed;
  // The preview of the installed landscape (RGBA rows), waiting to become the page's texture.
  std::optional<std::vector<std::uint8_t>> preview_pixels;
  scene_preview_page::ScenePreviewTextures preview;
};

// Starts the preparation of `request` on the data worker as the setup's next landscape, recorded in
// `job` with the open folder; the previous landscape stays until the result is installed. The
// starter's error text when it cannot start.
[[nodiscard]] std::expected<void, std::string> start_setup_landscape(shell::DesktopState& desktop,
                                                                     PlayTerrainJob& job,
                                                                     const terrain::TerrainRequest& request,
                                                                     terrain::LandscapeMode mode,
                                                                     std::string_view status);

// The same with the build request made by the caller (a drawn terrain, say); its tag is set here.
[[nodiscard]] std::expected<void, std::string> start_setup_landscape_build(
    shell::DesktopState& desktop, PlayTerrainJob& job, const terrain::TerrainRequest& request,
    terrain::TerrainBuildRequest build, terrain::LandscapeMode mode, std::string_view status);

// The preview picture's size: the landscape thumbnail's, the landscape reduced four times.
inline constexpr std::uint32_t kPlayPreviewWidth = terrain::kLandscapeThumbnailWidth;
inline constexpr std::uint32_t kPlayPreviewHeight = terrain::kLandscapeThumbnailHeight;

// A prepared terrain for the Play page's pending request: installed as the setup's landscape
// "UserTerrain/Selected.lnd" (the previous landscape stays until then) and its preview made. A result
// that answers another request, or one started before the game-data folder changed, is dropped;
// false when the result was not the Play page's.
// A preparation that ended without a landscape (failed or cancelled) is no longer pending; the setup
// keeps its landscape.
void settle_play_terrain(PlayTerrainJob& job, bool data_job_running);

// Makes the waiting preview of the setup's prepared landscape the desktop's "scene-preview"
// texture (created once, then replaced in place), through the scene previews' own upload.
void upload_play_terrain_preview(PlayTerrainJob& job, const ui::UiContext& context);

// The prepared selection the setup's landscape stands for: the landscape path names it, it was made
// for the current folder and the user-terrain slot still holds the landscape installed for it (an
// adoption on Setup, a restored profile or a cleared slot replace it). None otherwise.
[[nodiscard]] const play_terrain::SavedTerrainSelection* setup_terrain_selection(
    const PlayTerrainJob& job, std::string_view landscape_path, const data_source::DataSourceState& data);
// The scene preview texture of that selection, when there is one.
[[nodiscard]] std::optional<ui::TextureId> setup_landscape_preview(const PlayTerrainJob& job,
                                                                   std::string_view landscape_path,
                                                                   const data_source::DataSourceState& data);

bool accept_play_terrain(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, PlayTerrainJob& job,
                         const data_source::TerrainPrepared& prepared);

// The selected user terrain the terrain jobs just installed, handed to the desktop's hosted setup
// (when the front end installed it) with the request it was built from (none for one held without
// one); the host's room then offers it while the setup names it.
void keep_setup_landscape(shell::DesktopState& desktop,
                          std::shared_ptr<const std::vector<std::uint8_t>> landscape,
                          const terrain::TerrainBuildRequest* request);

}  // namespace zk::play_landscape
