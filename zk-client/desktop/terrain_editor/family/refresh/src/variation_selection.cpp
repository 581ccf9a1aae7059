// The outer variation chosen as the new centre: its two results and the family rebuilt with them.

#include "zk/terrain_editor_refresh/variation_selection.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>

#include "zk/base/sentence.h"
#include "zk/base/text_error.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_editor_jobs/preparation_results.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

#include "family_job_checks.h"

namespace zk::terrain_editor_refresh {

namespace {

using terrain_editor::TerrainEditorState;
using terrain_editor::VariationJob;
using terrain_editor_jobs::TerrainDesktop;

using family_jobs::forget_pending_preparation;
using family_jobs::kThumbnailBytes;
using family_jobs::kThumbnailKind;
using family_jobs::terrain_editor_page;

// Whether the job still answers the page, the folder, the game data and the document.
bool job_current(const TerrainDesktop& desktop, const VariationJob& job) {
  const terrain_document::TerrainDocument& document = desktop.editor.document;
  // The first result and the replacement's thumbnail are both checked against this one ticket, so
  // the document must keep waiting unchanged through both steps.
  const terrain_document::TerrainRequestTicket ticket{job.request_id, job.revision};
  // A missing store is refused on its own, as two null stores would compare equal.
  return terrain_editor_page(desktop) && job.folder_stamp == desktop.data.data_folder() &&
         desktop.data.asset_store() != nullptr && job.asset_store == desktop.data.asset_store() &&
         document.outstanding_request == ticket && document.revision == job.revision;
}

// The replacement's thumbnail job: its request in the thumbnail form, without drawing, answering
// the selection's request identity.
std::expected<void, std::string> start_replacement_thumbnail(TerrainDesktop& desktop,
                                                             const VariationJob& job) {
  // Reusing the selection's request id lets the second result pass the same tag and ticket checks
  // as the first.
  terrain::TerrainBuildRequest build =
      terrain_document::terrain_preparation_request(job.replacement.request, nullptr, job.request_id);
  build.kind = kThumbnailKind;
  build.drawing.reset();
  return terrain_jobs::start_terrain_preparation(desktop.data.slot, job.asset_store, std::move(build));
}

}  // namespace

std::string_view variation_selected_text() noexcept {
  return kVariationSelectedText;
}

// Clears only the document's ticket, not the editor's job; the result handlers empty that job
// before they can get here.
void report_family_failure(TerrainDesktop& desktop, std::string_view message) {
  forget_pending_preparation(desktop.editor.document);
  desktop.editor.editor_status =
      fmt::format("{} Previous terrain and variations retained.", base::end_sentence(message));
}

bool exceeds_texture_limit(const ui::UiContext& context, std::span<const std::uint32_t> sizes) {
  for (const std::uint32_t size : sizes) {
    const std::optional<float> side =
        ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
    // A side equal to the limit still fits: 160 passes at a limit of 160 and is refused at 128.
    // When the context reports no limit, nothing is refused.
    if (side && static_cast<float>(size) > *side) return true;
  }
  return false;
}

bool variation_result_pending(const TerrainDesktop& desktop) {
  const terrain_editor::TerrainJob& job = desktop.editor.terrain_job;
  return job.kind == terrain_editor::TerrainJobKind::VariationSelection && job.variation.has_value();
}

void apply_variation_selection_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                      std::shared_ptr<const terrain::TerrainBuildResult> result) {
  TerrainEditorState& editor = desktop.editor;
  // The null check comes first because the tag is read from the result next.
  if (result == nullptr || !variation_result_pending(desktop)) return;
  // A late answer of an earlier request leaves the selection running.
  if (result->request_tag != editor.terrain_job.variation->request_id) return;
  if (!job_current(desktop, *editor.terrain_job.variation)) {
    editor.terrain_job = terrain_editor::TerrainJob{};
    forget_pending_preparation(editor.document);
    return;
  }
  // Taking the job out first means every early return below leaves the editor without a running
  // job; only the thumbnail step puts it back.
  VariationJob job = std::move(*editor.terrain_job.variation);
  editor.terrain_job = terrain_editor::TerrainJob{};

  // The kept landscape tells the two steps apart: while it is null, the result is the chosen
  // card's landscape, and afterwards it is the replacement's thumbnail.
  if (job.landscape == nullptr) {
    // The chosen card's complete landscape, kept until the replacement's thumbnail is ready.
    if (result->encoded == nullptr) return report_family_failure(desktop, kNoCompleteVariationText);
    // The job shares ownership of the result, which keeps the landscape alive while the thumbnail
    // is prepared. The local pointer is empty from here on.
    job.landscape = std::move(result);
    // A drawn replacement needs no second preparation: it brings its thumbnail along, and the null
    // silhouette leaves the picture in its slot alone.
    if (job.replacement.drawing != nullptr) {
      std::optional<ui::TextureHandle> thumbnail = job.replacement_thumbnail;
      return apply_selected_variation(desktop, context, job, std::move(thumbnail), nullptr);
    }
    if (std::expected<void, std::string> started = start_replacement_thumbnail(desktop, job); !started)
      return report_family_failure(desktop, started.error());
    data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
    // The job is parked again only after the thumbnail's start succeeded, and is moved last
    // because its id and revision are read first.
    editor.terrain_job.kind = terrain_editor::TerrainJobKind::VariationSelection;
    editor.terrain_job.request_id = job.request_id;
    editor.terrain_job.revision = job.revision;
    editor.terrain_job.variation = std::move(job);
    return;
  }

  // The replacement's thumbnail.
  if (result->request.kind != kThumbnailKind)
    return report_family_failure(desktop, kNoReplacementThumbnailText);
  // The silhouette is optional: with no valid plane it stays null and the selection goes on,
  // whereas a missing preview image ends it.
  terrain_editor::SharedFamilyPicture silhouette;
  if (result->terrain != nullptr &&
      terrain_editor::valid_family_picture(result->terrain->terrain_plane, true))
    silhouette = std::make_shared<const terrain_editor::TerrainFamilyPicture>(result->terrain->terrain_plane);
  const std::optional<terrain::ResourceImage>& image = result->resource.image;
  if (!image || image->rgba.empty()) return report_family_failure(desktop, kNoReplacementPreviewText);
  constexpr std::array<std::uint32_t, 2> kSides{terrain_editor::kFamilyThumbnailWidth,
                                                terrain_editor::kFamilyThumbnailHeight};
  // The image must have exactly the card's size, 160 × 58 × 4 = 37,120 bytes, because the texture
  // is built with those fixed sides.
  if (image->width != kSides[0] || image->height != kSides[1] || image->rgba.size() != kThumbnailBytes ||
      (context != nullptr && exceeds_texture_limit(*context, kSides)))
    return report_family_failure(desktop, kReplacementThumbnailTooLargeText);
  std::optional<ui::TextureHandle> thumbnail;
  if (context != nullptr) {
    // For request 9 and slot 3 the name is "terrain-variation-9-3".
    thumbnail = ui::load_ui_texture(
        *context, fmt::format("{}{}-{}", kVariationTextureName, job.request_id, job.chosen_index),
        ui::color_image_from_rgba({kSides[0], kSides[1]}, image->rgba), ui::TextureOptions{});
  }
  apply_selected_variation(desktop, context, job, std::move(thumbnail), std::move(silhouette));
}

void apply_selected_variation(TerrainDesktop& desktop, const ui::UiContext* context, const VariationJob& job,
                              std::optional<ui::TextureHandle> replacement_thumbnail,
                              terrain_editor::SharedFamilyPicture silhouette) {
  TerrainEditorState& editor = desktop.editor;
  const terrain::TerrainBuildResult* landscape = job.landscape.get();
  // Everything is checked before the document is touched. The geometry is not part of what the
  // document accepts, so without this test a landscape lacking it would already have replaced the
  // terrain.
  if (landscape == nullptr || landscape->encoded == nullptr || landscape->terrain == nullptr)
    return report_family_failure(desktop, kNoVariationGeometryText);
  terrain::TerrainRequest request = job.chosen.request;
  // The document gets the chosen card's request with the top border of the landscape that was
  // really built.
  request.top_border = landscape->request.top_border;
  terrain_document::GeneratedTerrainResult generated{
      {job.request_id, job.revision}, landscape->encoded, std::move(request), std::nullopt, true,
      job.chosen.preference};
  // The drawing is copied out of the result, so the document gets its own value.
  if (landscape->request.drawing != nullptr) generated.drawing = *landscape->request.drawing;
  std::expected<bool, base::TextError> accepted =
      terrain_document::accept_generated_terrain(editor.document, std::move(generated));
  if (!accepted) return report_family_failure(desktop, accepted.error().message());
  // False means the document did not take the landscape; the family, stream and status then stay
  // as they are.
  if (!*accepted) return;

  const std::size_t k = job.chosen_index;
  // Slot 0 is the centre itself and cannot be exchanged with itself, and a larger index would
  // reach past the arrays.
  if (editor.terrain_family && k > 0 && k < terrain_editor::kFamilyCards) {
    terrain_editor::TerrainFamily& family = *editor.terrain_family;
    // The centre has to take the chosen picture before the next line may overwrite it. With slot 3
    // chosen, picture 3 goes to slot 0, card 0 becomes the chosen card and card 3 the replacement.
    family.pictures[0] = family.pictures[k];
    if (silhouette != nullptr) family.pictures[k] = std::move(silhouette);
    family.cards[0] = job.chosen;
    family.cards[k] = job.replacement;
    family.thumbnails[0] = job.chosen_thumbnail;
    family.thumbnails[k] = std::move(replacement_thumbnail);
    // The new centre decides theme and water for the whole family. They are held as copies because
    // the loop writes to the centre card as well.
    const std::string theme = family.cards[0].request.theme;
    const std::string water = family.cards[0].request.water;
    for (terrain_editor::TerrainFamilyCard& card : family.cards) {
      card.request.theme = theme;
      card.request.water = water;
    }
  }
  // Reached only once the document has accepted the landscape, so a failed selection does not use
  // up random draws.
  desktop.frontend_random_state = job.random_state;
  editor.family_dirty = true;
  terrain_editor::refresh_terrain_fields(editor);
  // The success text appears only when the preview returns no sentence of its own; the selection
  // stands either way.
  editor.editor_status =
      terrain_editor_jobs::show_terrain_result_preview(
          editor, context, *landscape, terrain_editor::kAppearanceComplete, desktop.scene_preview_scale_mode)
          .value_or(std::string(kVariationSelectedText));
}

}  // namespace zk::terrain_editor_refresh
