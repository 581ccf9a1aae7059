// The general preparation's result in the editor.

#include "zk/terrain_editor_jobs/preparation_results.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"

namespace zk::terrain_editor_jobs {

namespace {

using terrain_editor::TerrainEditorState;

// Used wherever a result ends without being accepted as terrain. Clearing the ticket and its code
// together keeps the current terrain but stops the document from waiting for a request that is
// over.
void forget_result_preparation(terrain_document::TerrainDocument& document) {
  document.outstanding_request.reset();
  document.code_for_request.reset();
}

// Results are wanted on the terrain sub-page of either editor page, or on the Setup page while a
// regeneration is pending. The sub-page does not matter in the Setup case.
bool preparation_result_page(const TerrainDesktop& desktop) {
  const bool editor = (desktop.page == kSetupEditorPage || desktop.page == kLibraryEditorPage) &&
                      desktop.sub_page == kTerrainSubPage;
  return editor || (desktop.page == kSetupPage && desktop.editor.regeneration_pending);
}

}  // namespace

// The returned pointer is never null; an unusable image gives a preview without pixels instead.
// The pixels are copied, so the preview does not depend on the build result.
std::shared_ptr<const terrain_editor::TerrainPreview> terrain_result_preview(
    const terrain::TerrainBuildResult& result) {
  auto preview = std::make_shared<terrain_editor::TerrainPreview>();
  const std::optional<terrain::ResourceImage>& image = result.resource.image;
  // Both sides must be 1 to 65535, because the preview stores them in 16 bits, and the buffer must
  // hold exactly four bytes per pixel: 640 by 480 needs 1,228,800. The sides are widened before
  // multiplying, since the largest allowed product does not fit in 32 bits.
  if (image && image->width != 0 && image->height != 0 && image->width <= 0xFFFFU &&
      image->height <= 0xFFFFU &&
      image->rgba.size() == std::size_t{image->width} * std::size_t{image->height} * 4U) {
    preview->rgba = std::make_shared<const std::vector<std::uint8_t>>(image->rgba);
    preview->width = static_cast<std::uint16_t>(image->width);
    preview->height = static_cast<std::uint16_t>(image->height);
  }
  return preview;
}

// Returns the upload's error text, or nothing on success. The callers use value_or to put their
// ready message in the place of a missing error, so one expression yields the status for both
// outcomes.
std::optional<std::string> show_terrain_result_preview(TerrainEditorState& editor,
                                                       const ui::UiContext* context,
                                                       const terrain::TerrainBuildResult& result,
                                                       std::uint64_t flags,
                                                       terrain_editor::ScenePreviewScaleMode scale_mode) {
  // Without a context there is nothing to upload to. That counts as success, and the caller still
  // reports its ready text.
  if (context == nullptr) return std::nullopt;
  if (std::expected<void, std::string> uploaded = terrain_editor::upload_terrain_appearance(
          editor, *context, *terrain_result_preview(result), result.identity, flags, scale_mode);
      !uploaded)
    return std::move(uploaded).error();
  return std::nullopt;
}

// Tests the payload as well as the kind, because apply_terrain_preparation_result dereferences the
// payload right after this check.
bool preparation_result_pending(const TerrainDesktop& desktop) {
  const terrain_editor::TerrainJob& job = desktop.editor.terrain_job;
  return job.kind == terrain_editor::TerrainJobKind::TerrainPreparation && job.preparation.has_value();
}

// Takes a build result through three stages: check that it answers the recorded job, separate
// previews from complete terrain, then offer complete terrain to the document. A result on another
// page, or without a waiting preparation, is ignored and changes nothing.
void apply_terrain_preparation_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                      const terrain::TerrainBuildResult& result) {
  TerrainEditorState& editor = desktop.editor;
  if (!preparation_result_page(desktop) || !preparation_result_pending(desktop)) return;
  const terrain_editor::TerrainPreparationJob& pending = *editor.terrain_job.preparation;
  const terrain_document::TerrainRequestTicket ticket{pending.request_id, pending.revision};
  // The result must carry the job's tag, the document must still wait for the same ticket at the
  // same revision, and the folder and store must be those of the submission. One mismatch ends the
  // job and leaves the current terrain as it is.
  if (result.request_tag != pending.request_id || editor.document.outstanding_request != ticket ||
      editor.document.revision != pending.revision ||
      pending.game_data_folder != desktop.data.data_folder() || desktop.data.asset_store() == nullptr ||
      pending.asset_store != desktop.data.asset_store()) {
    editor.terrain_job = terrain_editor::TerrainJob{};
    forget_result_preparation(editor.document);
    editor.editor_status = std::string(kTerrainSourceChangedText);
    return;
  }
  // The payload is moved out before the job is cleared, because the steps below still need it and
  // may record a new job. The reference named pending must not be used from here on.
  const terrain_editor::TerrainPreparationJob job = std::move(*editor.terrain_job.preparation);
  editor.terrain_job = terrain_editor::TerrainJob{};

  // The pipeline encodes a monochrome shape preview too (as a drawing, not a landscape): only a
  // result whose terrain has colours, or that carries landscape bytes without a terrain, is complete.
  const bool complete =
      result.encoded != nullptr && (result.terrain == nullptr || result.terrain->colour_plane.has_value());
  if (!complete) {
    // A shape preview: only the appearance changes.
    forget_result_preparation(editor.document);
    const std::uint64_t kind = result.request.kind == 4 ? terrain_editor::kAppearanceThumbnailPreview
                                                        : terrain_editor::kAppearanceShapePreview;
    const std::uint64_t flags = terrain_editor::appearance_flags(
        kind, result.request.roughness_short, result.request.roughness_long, result.request.shape_seed);
    editor.editor_status =
        show_terrain_result_preview(editor, context, result, flags, desktop.scene_preview_scale_mode)
            .value_or(std::string(kShapePreviewReadyText));
    return;
  }
  // Reached only by a result that has landscape bytes but no terrain, since a terrain without
  // colours was handled as a preview above.
  if (result.terrain == nullptr) {
    forget_result_preparation(editor.document);
    editor.editor_status = std::string(kNoSourceGeometryText);
    return;
  }
  terrain_document::GeneratedTerrainResult generated{ticket,       result.encoded,          job.request,
                                                     std::nullopt, job.has_type_preference, std::nullopt};
  // Without a preference the type stays empty rather than becoming 0. The difference counts later:
  // regenerate_selected_landscape treats a missing type differently from a recorded 0.
  if (job.has_type_preference) generated.landscape_type = job.type_preference;
  if (result.request.drawing != nullptr) generated.drawing = *result.request.drawing;
  // There are three outcomes: an error is shown and the request forgotten, false ends the call
  // with the status unchanged, and true means that the document has taken the terrain.
  std::expected<bool, base::TextError> accepted =
      terrain_document::accept_generated_terrain(editor.document, std::move(generated));
  if (!accepted) {
    forget_result_preparation(editor.document);
    editor.editor_status = accepted.error().message();
    return;
  }
  if (!*accepted) return;
  if (job.follow_up == kFollowUpSetup) {
    // The Setup shows the prepared look once it has adopted the terrain.
    editor.setup_preview = terrain_result_preview(result);
    // Has to follow the acceptance, because it reads the document's current terrain. The random
    // state is handed on and not stored yet, so a failed adoption does not advance the desktop's
    // sequence.
    prepare_terrain_for_setup(desktop, job.random_state);
    return;
  }
  // No adoption follows on this path, so the random state carried by the job is stored here. An
  // empty state leaves the desktop's value alone.
  if (job.random_state) desktop.frontend_random_state = *job.random_state;
  terrain_editor::refresh_terrain_fields(editor);
  editor.editor_status = show_terrain_result_preview(editor, context, result,
                                                     terrain_editor::kAppearanceComplete,
                                                     desktop.scene_preview_scale_mode)
                             .value_or(std::string(kTerrainPreviewReadyText));
}

}  // namespace zk::terrain_editor_jobs
