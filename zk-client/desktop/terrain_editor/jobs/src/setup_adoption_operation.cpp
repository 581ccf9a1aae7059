// The editor block's adoption operation and its view for the data source's currency checks.

#include "zk/terrain_editor_jobs/setup_adoption_operation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "zk/data_source/data_source_state.h"
#include "zk/resources/match_resources.h"
#include "zk/terrain_adoption/adoption.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"

namespace zk::terrain_editor_jobs {

namespace {

// The sides of the prepared landscape's two pictures: its terrain plane and its colour plane (one
// byte a pixel, as wide as the terrain; none without colours).
std::array<std::uint32_t, 4> prepared_picture_sides(const resources::MatchResources& resources) {
  // The terrain sides come from the layout, while the colour plane only has a byte count, so its
  // height must be derived from that count and the terrain's width.
  const terrain::PlaneLayout& layout = resources.landscape.layout();
  const std::uint32_t width = layout.width;
  const std::uint32_t height = layout.height;
  const std::size_t colours = resources.landscape.second_plane.size();
  // A zero width is answered first so the division cannot fail. The division keeps whole rows
  // only: 1,336,320 colour bytes at width 1920 give 696 rows.
  const std::uint32_t colour_height = width == 0 ? 0 : static_cast<std::uint32_t>(colours / width);
  // With no colour bytes both colour sides are 0: the width by the test here, the height because 0
  // divided by the width is 0.
  return {width, height, colours == 0 ? 0 : width, colour_height};
}

}  // namespace

SetupTerrainAdoption::SetupTerrainAdoption(TerrainDesktop& desktop, const ui::UiContext* context,
                                           AdoptionInstall install, std::string& setup_terrain_notice)
    : desktop_(desktop),
      context_(context),
      install_(std::move(install)),
      setup_terrain_notice_(setup_terrain_notice) {}

// Packs the prepared terrain into an AdoptionResult and lets accept_adopted_terrain decide. The
// view's status changes only on acceptance; a refusal goes back as the error text, and by then
// result.terrain has been emptied as well.
std::expected<void, std::string> SetupTerrainAdoption::adopt(data_source::TerrainEditorAdoptionState& view,
                                                             data_source::TerrainAdopted& result) {
  // The cast is unchecked, so whoever fills result.terrain must have put an AdoptedTerrain there.
  const auto* terrain = static_cast<const terrain_adoption::AdoptedTerrain*>(result.terrain.get());
  if (terrain == nullptr) return std::unexpected(std::string(kStillSharedText));
  // The paths and the picture sides are read through the terrain pointer, so this must come before
  // the exchange below gives the prepared terrain away.
  AdoptionResult adoption{
      terrain->request.landscape_path, terrain->request.archive_path, result.request_id, nullptr, {}};
  if (terrain->resources != nullptr) adoption.picture_sides = prepared_picture_sides(*terrain->resources);
  // The prepared resources are taken over: the result keeps no copy.
  adoption.resources = std::exchange(result.terrain, nullptr);
  std::expected<void, std::string> accepted =
      accept_adopted_terrain(desktop_, context_, std::move(adoption), install_, setup_terrain_notice_);
  // The editor's status says what the adoption said, in place of the preparation's "Preparing…".
  if (accepted) view.status = std::string(kTerrainAppliedText);
  return accepted;
}

void SetupTerrainAdoption::refresh_fields(data_source::TerrainEditorAdoptionState& /*editor*/) {
  terrain_editor::refresh_terrain_fields(desktop_.editor);
}

// Returns a text only when the upload itself failed. An empty answer means either that the picture
// was uploaded or that there was no context or no picture to upload.
std::optional<std::string> SetupTerrainAdoption::upload_appearance(const ui::UiContext* context,
                                                                   data_source::BoxedRecord appearance) {
  // The caller's context wins; the one given at construction is only the fallback.
  const ui::UiContext* shown = context != nullptr ? context : context_;
  const auto preview = std::static_pointer_cast<const terrain_editor::TerrainPreview>(appearance);
  if (shown == nullptr || preview == nullptr) return std::nullopt;
  terrain_editor::TerrainEditorState& editor = desktop_.editor;
  // An editor without a fingerprint uploads under a default one, so the upload is not skipped for
  // lack of it.
  const terrain_editor::AppearanceFingerprint fingerprint =
      editor.appearance_fingerprint.value_or(terrain_editor::AppearanceFingerprint{});
  if (std::expected<void, std::string> uploaded = terrain_editor::upload_terrain_appearance(
          editor, *shown, *preview, fingerprint, terrain_editor::kAppearanceComplete,
          desktop_.scene_preview_scale_mode);
      !uploaded)
    return std::move(uploaded).error();
  return std::nullopt;
}

// Both the kind and the payload are tested because adoption_view dereferences the payload straight
// after this check.
bool adoption_pending(const TerrainDesktop& desktop) {
  const terrain_editor::TerrainJob& job = desktop.editor.terrain_job;
  return job.kind == terrain_editor::TerrainJobKind::SetupAdoption && job.adoption.has_value();
}

// Builds a separate snapshot of the editor. Changes the data source makes to the view reach the
// editor only where apply_setup_adoption copies them back.
data_source::TerrainEditorAdoptionState adoption_view(const TerrainDesktop& desktop) {
  const terrain_editor::TerrainEditorState& editor = desktop.editor;
  data_source::TerrainEditorAdoptionState view;
  view.current_document = editor.document.revision;
  view.shown_document = editor.document.revision;
  if (editor.document.current) view.editor_request = editor.document.current->request;
  view.status = editor.editor_status;
  view.setup_apply_terrain = desktop.page == kSetupPage && editor.regeneration_pending;
  view.prepared_appearance = editor.setup_preview;
  // Without a waiting adoption the pending part keeps its default kind, which apply_setup_adoption
  // reads as not waiting.
  if (!adoption_pending(desktop)) return view;
  const terrain_editor::SetupAdoptionJob& job = *editor.terrain_job.adoption;
  view.pending.kind = data_source::PendingTerrainRequest::Kind::Adoption;
  view.pending.store = job.asset_store;
  view.pending.document = job.revision;
  view.pending.folder = job.game_data_folder;
  view.pending.request = job.terrain.request;
  view.pending.request_id = job.request_id;
  view.preparation_state = 1;
  view.prepared_from = job.asset_store;
  return view;
}

// Lets the data source check the result against a snapshot, with SetupTerrainAdoption doing the
// work on the editor, and then settles the job. The pending kind left in the view tells whether
// this result was the awaited answer.
void apply_setup_adoption(TerrainDesktop& desktop, const ui::UiContext* context,
                          data_source::TerrainAdopted result, const AdoptionInstall& install,
                          std::string& setup_terrain_notice) {
  data_source::TerrainEditorAdoptionState view = adoption_view(desktop);
  // Read before the call, since the call may change the pending kind; comparing before and after
  // is what shows that the job was answered.
  const bool waiting = view.pending.kind == data_source::PendingTerrainRequest::Kind::Adoption;
  SetupTerrainAdoption operation(desktop, context, install, setup_terrain_notice);
  const data_source::PageRef page{desktop.page, desktop.sub_page};
  data_source::apply_adopted_terrain(desktop.data, view, page, context, std::move(result), operation);
  // A result the view still waits for was not this job's answer; the job stays.
  if (!waiting || view.pending.kind == data_source::PendingTerrainRequest::Kind::Adoption) return;
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  if (!editor.terrain_job.none()) {
    // Refused: the job is answered, the document and the stream stay as they were.
    editor.terrain_job = terrain_editor::TerrainJob{};
    editor.regeneration_pending = false;
  }
  // Reached for an adoption as well as for a refusal, so the user sees the outcome of either; a
  // result that answered nothing has already returned and leaves the status alone.
  editor.editor_status = std::move(view.status);
}

}  // namespace zk::terrain_editor_jobs
