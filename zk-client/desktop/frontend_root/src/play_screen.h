// The modern menu's Play screen over the desktop: while the shell stands on its Setup page, the
// menu root draws the full-window Play page there instead of the original-style page. The screen
// lends the page the setup (the shell's slots, pool and schemes, the local match flow's tumbets
// and wins) for the frame, carries its changes back, and answers the page's requests with the
// desktop's real services: the roster's slot change, the option scheme, the scheme rows' loads, the
// terrain job, the start through the local match flow or the missions, and the Teams screen pushed
// over the page for a new team or a team of the battle.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_root.h"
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

namespace zk::frontend_root {

class SetupRow;
struct ModernTeams;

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

class PlayScreen final : public menu::MenuScreenPages {
 public:
  PlayScreen();
  explicit PlayScreen(std::shared_ptr<PlayTerrainJob> terrain);
  PlayScreen(const PlayScreen&) = delete;
  PlayScreen& operator=(const PlayScreen&) = delete;
  ~PlayScreen() override;

  // The desktop and its parts that this frame's page works on; they must outlive the frame. The
  // Teams screen's records take the page's requests to edit a team; without them the page is told
  // that the team editor is not available.
  void lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, SetupRow& setup,
            ModernTeams* teams = nullptr);

  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override;
  // The hub draws the root's dialogs.
  void modal(menu::MenuState& /*state*/, menu::MenuFrame& /*frame*/, const ui::Rect& /*screen*/,
             menu::HubModal /*modal*/) override {}

  // The terrain record the result handlers share.
  [[nodiscard]] const std::shared_ptr<PlayTerrainJob>& terrain_job() const { return terrain_; }

  struct Fields;

 private:
  std::unique_ptr<Fields> fields_;
  std::shared_ptr<PlayTerrainJob> terrain_;
  shell::DesktopState* desktop_ = nullptr;
  hotseat::LocalMatchFlow* flow_ = nullptr;
  SetupRow* setup_ = nullptr;
  ModernTeams* teams_ = nullptr;
};

}  // namespace zk::frontend_root
