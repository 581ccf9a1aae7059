// The Play page's landscape: its preparation on the data worker, its installation as the setup's
// user terrain with the preview picture, and the landscape the desktop's hosted setup offers.
#include "zk/play_landscape/play_terrain_job.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/user_terrain.h"
#include "zk/hotseat/desktop_hosted_setup.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/context.h"

namespace zk::play_landscape {

// Takes the setup's landscape through one job record. A start call hands a build to the data
// worker and, once that has begun, notes the selection, asset store, folder revision and a fresh
// tag. The accept call matches a finished result by that tag, checks the folder, installs the
// landscape and leaves preview pixels for the upload call. The settle call ends a request whose
// job stopped, so it must run after a finished result was offered for acceptance; otherwise that
// result is refused. The lookups answer only while the user-terrain slot holds the installed
// buffer.
constexpr std::string_view kNoPreparedLandscape =
    "The terrain job returned no landscape. Previous landscape retained.";
constexpr std::string_view kTerrainReady = "Terrain ready. The battle uses the new landscape.";

bool accept_play_terrain(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, PlayTerrainJob& job,
                         const data_source::TerrainPrepared& prepared) {
  // The cast checks nothing at run time: `preparation` must really hold a TerrainBuildResult.
  const auto result = std::static_pointer_cast<const terrain::TerrainBuildResult>(prepared.preparation);
  // The only exit that returns false, and it leaves the job as it was: with tag 7 pending, a
  // result tagged 6 changes nothing and 7 can still arrive.
  if (!job.pending || !job.requested || result == nullptr || result->request_tag != job.request_tag)
    return false;
  // The request is used up before the checks below, so a dropped result, an empty one and a
  // refused installation all leave nothing pending.
  job.pending = false;
  const play_terrain::SavedTerrainSelection requested = *std::exchange(job.requested, std::nullopt);
  const data_source::DataSourceState& data = desktop.data();
  // A preparation started on another folder, or before the folder was opened again, is not this
  // folder's landscape.
  const bool same_folder =
      data.asset_store() != nullptr && data.asset_store() == job.store &&
      data.folder_revision() == job.folder_revision &&
      requested.data_folder.has_value() == data.data_folder().has_value() &&
      (!requested.data_folder || play_terrain::same_folder_path(*requested.data_folder, *data.data_folder()));
  // Released only after the comparison above needed it; from here the job no longer keeps that
  // folder's assets alive.
  job.store.reset();
  if (!same_folder) return true;
  // Both parts are needed: the encoded bytes are what gets installed, the terrain is what the
  // preview is drawn from.
  if (result->encoded == nullptr || result->terrain == nullptr) {
    desktop.show_data_status(std::string(kNoPreparedLandscape));
    return true;
  }
  // A match still being prepared counts as active, just like a running one.
  const bool match_active = desktop.match_runtime() != nullptr || flow.state().preparation.has_value();
  const std::string path(terrain::kSelectedUserTerrain);
  auto installed = desktop.install_user_terrain(match_active, path, 0, result->encoded, prepared.preparation);
  if (!installed) {
    desktop.show_data_status(std::move(installed).error());
    return true;
  }
  // The path changes only after a successful installation, so a refusal leaves the setup naming
  // its previous landscape.
  flow.state().settings.landscape_path = path;
  keep_setup_landscape(desktop, result->encoded, &result->request);
  job.saved = requested;
  job.saved_mode = job.requested_mode;
  // Keep this very pointer: setup_terrain_selection compares it with the slot's by address, not by
  // content.
  job.installed = result->encoded;
  job.preview_pixels = terrain::landscape_thumbnail_pixels(*result->terrain);
  // Without a thumbnail the old texture is dropped, or the new landscape would be shown with the
  // previous one's picture.
  if (!job.preview_pixels) job.preview = scene_preview_page::ScenePreviewTextures{};
  desktop.show_data_status(std::string(kTerrainReady));
  return true;
}

void settle_play_terrain(PlayTerrainJob& job, bool data_job_running) {
  // While a data job runs, the pending request may still get its result, so nothing is touched.
  if (!job.pending || data_job_running) return;
  job.pending = false;
  job.requested.reset();
  job.store.reset();
}

void upload_play_terrain_preview(PlayTerrainJob& job, const ui::UiContext& context) {
  // Returns at once when no picture waits, so it can be called repeatedly.
  if (!job.preview_pixels) return;
  // A new landscape is a new picture: the upload is forced. It has no tumbet, so no atlas.
  scene_preview_page::upload_scene_preview_textures(
      job.preview,
      scene_preview_page::ScenePreviewPictures{*job.preview_pixels,
                                               static_cast<std::uint16_t>(kPlayPreviewWidth),
                                               static_cast<std::uint16_t>(kPlayPreviewHeight)},
      context, true);
  // Emptied so that the next call does not upload the same picture again.
  job.preview_pixels.reset();
}

const play_terrain::SavedTerrainSelection* setup_terrain_selection(const PlayTerrainJob& job,
                                                                   std::string_view landscape_path,
                                                                   const data_source::DataSourceState& data) {
  // The null test comes first because an empty slot and a job that installed nothing would
  // otherwise compare equal.
  if (job.installed == nullptr || data.user_terrain().landscape != job.installed) return nullptr;
  return play_terrain::saved_terrain_selection(landscape_path, job.saved, data.data_folder());
}

std::optional<ui::TextureId> setup_landscape_preview(const PlayTerrainJob& job,
                                                     std::string_view landscape_path,
                                                     const data_source::DataSourceState& data) {
  if (!job.preview.scene_texture || setup_terrain_selection(job, landscape_path, data) == nullptr)
    return std::nullopt;
  return job.preview.scene_texture->id();
}

std::expected<void, std::string> start_setup_landscape(shell::DesktopState& desktop, PlayTerrainJob& job,
                                                       const terrain::TerrainRequest& r,
                                                       terrain::LandscapeMode mode, std::string_view status) {
  // The tag is left out here, since start_setup_landscape_build sets it.
  terrain::TerrainBuildRequest build;
  build.theme = r.theme;
  build.water = r.water;
  build.shape_seed = r.shape_seed;
  build.decoration_seed = r.decoration_seed;
  build.top_border = r.top_border;
  build.roughness_short = r.roughness_short;
  build.roughness_long = r.roughness_long;
  build.object_amount = r.object_amount;
  return start_setup_landscape_build(desktop, job, r, std::move(build), mode, status);
}

std::expected<void, std::string> start_setup_landscape_build(
    shell::DesktopState& desktop, PlayTerrainJob& job, const terrain::TerrainRequest& r,
    terrain::TerrainBuildRequest build, terrain::LandscapeMode mode, std::string_view status) {
  const data_source::DataSourceState& data = desktop.data();
  // The new tag goes into the build first and into the job only after a successful start. With job
  // tag 4 the build carries 5; if the start is refused, the job keeps 4 and its earlier request.
  build.request_tag = job.request_tag + 1;
  // Copied out because `build` is moved away in the next statement.
  const std::uint64_t tag = build.request_tag;
  if (auto started = terrain_jobs::start_terrain_preparation(desktop.data_job_slot(), data.asset_store(),
                                                             std::move(build));
      !started) {
    return std::unexpected(std::move(started).error());
  }
  desktop.show_data_status(std::string(status));
  job.request_tag = tag;
  job.requested =
      play_terrain::SavedTerrainSelection{.request = r, .kind = r.cavern, .data_folder = data.data_folder()};
  job.requested_mode = mode;
  // Holding the store keeps its address from being reused, so the pointer comparison in
  // accept_play_terrain cannot take a newly opened store for this one.
  job.store = data.asset_store();
  job.folder_revision = data.folder_revision();
  job.pending = true;
  return {};
}

void keep_setup_landscape(shell::DesktopState& desktop,
                          std::shared_ptr<const std::vector<std::uint8_t>> landscape,
                          const terrain::TerrainBuildRequest* request) {
  // The cast gives null both for no hosted setup and for one of another type; either way there is
  // nothing to keep the landscape in.
  auto* hosted = dynamic_cast<hotseat::DesktopHostedSetup*>(desktop.hosted_setup());
  if (hosted == nullptr) return;
  // A null landscape clears the kept one together with its request.
  if (landscape == nullptr) {
    hosted->keep_landscape(std::nullopt, std::nullopt);
    return;
  }
  // The request is copied into the optional, so the caller's pointer only has to live through this
  // call.
  hosted->keep_landscape(
      multiplayer::keep_prepared_landscape(std::move(landscape), std::string(terrain::kSelectedUserTerrain)),
      request != nullptr ? std::optional(*request) : std::nullopt);
}

}  // namespace zk::play_landscape
