// The family refresh: its preparations one at a time, their thumbnails, the centre and the end.

#include "zk/terrain_editor_refresh/family_refresh.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "zk/base/ascii.h"
#include "zk/base/text_error.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_editor_jobs/preparation_results.h"
#include "zk/terrain_editor_refresh/variation_selection.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

#include "family_job_checks.h"

namespace zk::terrain_editor_refresh {

namespace {

using terrain_editor::FamilyRefreshJob;
using terrain_editor::TerrainEditorState;
using terrain_editor_jobs::TerrainDesktop;

using family_jobs::forget_pending_preparation;
using family_jobs::kThumbnailBytes;
using family_jobs::kThumbnailKind;
using family_jobs::terrain_editor_page;

// Whether the job still answers the page, the folder, the game data and the document.
bool job_current(const TerrainDesktop& desktop, const FamilyRefreshJob& job) {
  const terrain_document::TerrainDocument& document = desktop.editor.document;
  // An empty outstanding request never equals a ticket, so once the pending preparation is
  // forgotten, any result still on its way counts as outdated.
  const terrain_document::TerrainRequestTicket ticket{job.request_id, job.revision};
  // The null check on the open store matters: a job without a store would otherwise match a
  // desktop without one, since two null pointers compare equal.
  return terrain_editor_page(desktop) && job.folder_stamp == desktop.data.data_folder() &&
         desktop.data.asset_store() != nullptr && job.asset_store == desktop.data.asset_store() &&
         document.outstanding_request == ticket && document.revision == job.revision;
}

// One card's preparation: its thumbnail without drawing, or the complete terrain (from its drawing
// when it has one).
terrain::TerrainBuildRequest card_request(const terrain_editor::TerrainFamilyCard& card, bool thumbnail,
                                          std::uint64_t request_id) {
  terrain::TerrainBuildRequest build =
      terrain_document::terrain_preparation_request(card.request, nullptr, request_id);
  // Kind and drawing are set here whatever the request helper put in them. A thumbnail ignores the
  // card's drawing; a complete build is kind 1 with a drawing and kind 0 without.
  build.kind = 0;
  build.drawing.reset();
  if (thumbnail) {
    build.kind = kThumbnailKind;
  } else if (card.drawing != nullptr) {
    build.kind = 1;
    build.drawing = card.drawing;
  }
  return build;
}

// Starts one preparation and parks the job in the editor until its result comes back. The editor's
// job is written only after the start succeeded, so a refusal destroys the working copies with the
// parameter and leaves the family as it was.
std::expected<void, std::string> submit(TerrainDesktop& desktop, const ui::UiContext* context,
                                        FamilyRefreshJob job, terrain::TerrainBuildRequest build) {
  TerrainEditorState& editor = desktop.editor;
  std::expected<void, std::string> started =
      terrain_jobs::start_terrain_preparation(desktop.data.slot, job.asset_store, std::move(build));
  if (!started) {
    forget_pending_preparation(editor.document);
    return started;
  }
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  // The whole record is replaced, so no field of an earlier job, such as a variation, stays beside
  // the refresh.
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::FamilyRefresh;
  editor.terrain_job.request_id = job.request_id;
  editor.terrain_job.revision = job.revision;
  // The job moves last, because the request id and revision above are read from it.
  editor.terrain_job.family_refresh = std::move(job);
  editor.editor_status = std::string(kRefreshingVariationsText);
  if (context != nullptr) ui::request_repaint(*context);
  return {};
}

// Moves the three arrays out of the job. Callers must be finished with the job's cards before
// this; its theme, water and random state can still be read afterwards.
void install_refreshed_family(terrain_editor::TerrainFamily& family, FamilyRefreshJob& job) {
  family.pictures = std::move(job.pictures);
  family.cards = std::move(job.cards);
  family.thumbnails = std::move(job.thumbnails);
}

// The end of a refresh without a centre: the outer cards, the retargeted terrain and the draft.
std::expected<void, std::string> end_family_refresh(TerrainDesktop& desktop, FamilyRefreshJob job) {
  TerrainEditorState& editor = desktop.editor;
  forget_pending_preparation(editor.document);
  // Every card is retargeted, including the centre, which the variation refresh order leaves out,
  // so the whole family shares one theme and water.
  for (terrain_editor::TerrainFamilyCard& card : job.cards) {
    card.request.theme = job.theme;
    card.request.water = job.water;
  }
  if (editor.document.current) {
    terrain::TerrainRequest retargeted = editor.document.current->request;
    retargeted.theme = job.theme;
    retargeted.water = job.water;
    // This comes before any change to the family, draft or random stream, so a refusal leaves all
    // three as they were.
    if (std::expected<void, base::TextError> begun =
            terrain_document::begin_terrain_generation(editor.document, retargeted);
        !begun) {
      // The refusal is reported here and success returned. An error returned to the result handler
      // would have this sentence replaced by its own failure report.
      editor.editor_status = begun.error().message();
      return {};
    }
  }
  // The fallback reads the first card, so the draft has to be built before the install below
  // empties the job's cards.
  terrain::TerrainRequest draft =
      editor.document.current ? editor.document.current->request : job.cards[0].request;
  draft.theme = job.theme;
  draft.water = job.water;
  if (editor.terrain_family) install_refreshed_family(*editor.terrain_family, job);
  editor.request_draft = std::move(draft);
  // Draws made for this job reach the front end only now; a job dropped earlier leaves the stream
  // where it was.
  desktop.frontend_random_state = job.random_state;
  editor.family_dirty = true;
  editor.editor_status = std::string(kVariationsRefreshedText);
  return {};
}

}  // namespace

std::expected<void, std::string> advance_family_refresh(TerrainDesktop& desktop, const ui::UiContext* context,
                                                        FamilyRefreshJob job) {
  // The cursor stays on a submitted card, because the result handler uses it to learn which card
  // the thumbnail belongs to. With the order 1, 4, 3, 2 and card 1 drawn, the loop steps to cursor
  // 1 and submits card 4. An index outside the family is passed over too.
  while (job.cursor < job.card_order.size()) {
    const std::size_t index = job.card_order[job.cursor];
    if (index < terrain_editor::kFamilyCards && job.cards[index].drawing == nullptr) {
      // The request is built in its own statement since the job is moved in the next one, and
      // arguments of one call have no fixed order of evaluation.
      terrain::TerrainBuildRequest build = card_request(job.cards[index], true, job.request_id);
      return submit(desktop, context, std::move(job), std::move(build));
    }
    ++job.cursor;
  }
  if (job.finish_with_centre) {
    // Set before the job is parked: thumbnails and centre share one request id, and this flag is
    // what sends the next result to the centre's handler.
    job.centre_started = true;
    terrain::TerrainBuildRequest build = card_request(job.cards[0], false, job.request_id);
    return submit(desktop, context, std::move(job), std::move(build));
  }
  return end_family_refresh(desktop, std::move(job));
}

std::expected<void, std::string> store_refreshed_thumbnail(TerrainDesktop& desktop,
                                                           const ui::UiContext* context,
                                                           const terrain::TerrainBuildResult& result,
                                                           FamilyRefreshJob job, std::size_t index) {
  // The handler passes the card count as index when the cursor has run past the order, and that
  // value is refused here before any array is touched.
  if (result.request.kind != kThumbnailKind || index >= terrain_editor::kFamilyCards)
    return std::unexpected(std::string(kNoRefreshedThumbnailText));
  // The silhouette goes in before the preview is checked, as a refused preview drops the job anyway.
  job.pictures[index].reset();
  // A missing or invalid plane is no failure: the slot stays empty after the reset, so the card
  // does not keep the silhouette of its former terrain.
  if (result.terrain != nullptr && terrain_editor::valid_family_picture(result.terrain->terrain_plane, true))
    job.pictures[index] =
        std::make_shared<const terrain_editor::TerrainFamilyPicture>(result.terrain->terrain_plane);
  const std::optional<terrain::ResourceImage>& image = result.resource.image;
  if (!image || image->rgba.empty()) return std::unexpected(std::string(kNoRefreshedPreviewText));
  constexpr std::array<std::uint32_t, 2> kSides{terrain_editor::kFamilyThumbnailWidth,
                                                terrain_editor::kFamilyThumbnailHeight};
  // The sides and the byte count must match exactly, as the colour image below is made with the
  // fixed size: 160 × 58 pixels of 4 bytes are 37,120 bytes. The display's limit is asked only
  // when there is a context.
  if (image->width != kSides[0] || image->height != kSides[1] || image->rgba.size() != kThumbnailBytes ||
      (context != nullptr && exceeds_texture_limit(*context, kSides)))
    return std::unexpected(std::string(kRefreshedThumbnailTooLargeText));
  job.thumbnails[index].reset();
  if (context != nullptr) {
    // Card 4 of request 7 becomes "terrain-refresh-7-4".
    job.thumbnails[index] = ui::load_ui_texture(
        *context, fmt::format("{}{}-{}", kRefreshTextureName, job.request_id, index),
        ui::color_image_from_rgba({kSides[0], kSides[1]}, image->rgba), ui::TextureOptions{});
  }
  // Only a stored thumbnail moves past a submitted card. After the last one the call below starts
  // the centre or ends the refresh at once.
  ++job.cursor;
  return advance_family_refresh(desktop, context, std::move(job));
}

void finish_family_center(TerrainDesktop& desktop, const ui::UiContext* context, FamilyRefreshJob job,
                          const terrain::TerrainBuildResult& result) {
  TerrainEditorState& editor = desktop.editor;
  if (result.encoded == nullptr) {
    forget_pending_preparation(editor.document);
    editor.editor_status = std::string(kNoCompleteCentreText);
    return;
  }
  // Accepting needs only the encoded landscape, so the source geometry is checked beforehand;
  // otherwise the document would change before the refusal.
  if (result.terrain == nullptr) {
    forget_pending_preparation(editor.document);
    editor.editor_status = std::string(kNoCentreSourceText);
    return;
  }
  terrain::TerrainRequest request = job.cards[0].request;
  // The border comes from the request that was built, and the same request goes to the document
  // and the centre card, so the two agree.
  request.top_border = result.request.top_border;
  terrain_document::GeneratedTerrainResult generated{
      {job.request_id, job.revision}, result.encoded, request, std::nullopt, true, job.cards[0].preference};
  if (result.request.drawing != nullptr) generated.drawing = *result.request.drawing;
  std::expected<bool, base::TextError> accepted =
      terrain_document::accept_generated_terrain(editor.document, std::move(generated));
  if (!accepted) {
    forget_pending_preparation(editor.document);
    editor.editor_status = accepted.error().message();
    return;
  }
  // An answer of false, unlike an error, ends here without a status; family and random stream stay
  // unchanged.
  if (!*accepted) return;
  // Must precede the install, which moves the cards away. The request is still whole here because
  // the generated result took a copy.
  job.cards[0].request = std::move(request);
  if (editor.terrain_family) install_refreshed_family(*editor.terrain_family, job);
  desktop.frontend_random_state = job.random_state;
  editor.family_dirty = true;
  terrain_editor::refresh_terrain_fields(editor);
  // A sentence returned by the preview replaces the success text, but the new terrain and family
  // stay in place.
  editor.editor_status =
      terrain_editor_jobs::show_terrain_result_preview(
          editor, context, result, terrain_editor::kAppearanceComplete, desktop.scene_preview_scale_mode)
          .value_or(std::string(kTerrainTypeSelectedText));
}

bool family_refresh_result_pending(const TerrainDesktop& desktop) {
  const terrain_editor::TerrainJob& job = desktop.editor.terrain_job;
  // Both conditions are needed, since the result handler reads the payload without a further
  // check.
  return job.kind == terrain_editor::TerrainJobKind::FamilyRefresh && job.family_refresh.has_value();
}

void apply_family_refresh_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                 const terrain::TerrainBuildResult& result) {
  TerrainEditorState& editor = desktop.editor;
  if (!family_refresh_result_pending(desktop)) return;
  // A late answer of an earlier request leaves the refresh running.
  if (result.request_tag != editor.terrain_job.family_refresh->request_id) return;
  if (!job_current(desktop, *editor.terrain_job.family_refresh)) {
    editor.terrain_job = terrain_editor::TerrainJob{};
    forget_pending_preparation(editor.document);
    return;
  }
  // The editor's job is emptied before the handlers run. A handler that submits the next
  // preparation fills it again, and one that fails leaves no job behind.
  FamilyRefreshJob job = std::move(*editor.terrain_job.family_refresh);
  editor.terrain_job = terrain_editor::TerrainJob{};
  if (job.centre_started) return finish_family_center(desktop, context, std::move(job), result);
  const std::size_t index =
      job.cursor < job.card_order.size() ? job.card_order[job.cursor] : terrain_editor::kFamilyCards;
  // Refusals of the thumbnail itself and of the next preparation's start both come back through
  // this value.
  if (std::expected<void, std::string> stored =
          store_refreshed_thumbnail(desktop, context, result, std::move(job), index);
      !stored)
    report_family_failure(desktop, stored.error());
}

std::string pick_other_name(std::span<const std::string> names, std::string_view current,
                            std::uint32_t& random_state) {
  // Returning early also keeps the remainder below from dividing by zero.
  if (names.empty()) return std::string(current);
  bool other_exists = false;
  for (const std::string& name : names)
    other_exists = other_exists || !base::ascii_equal_ignoring_case(name, current);
  terrain::FrontendRandom stream{random_state};
  // With the names A and B and the current name "a", a draw of 4 picks index 0, which is refused,
  // and a following 7 picks index 1, so B is returned and the stream has advanced twice.
  std::size_t picked = stream.next() % names.size();
  // Without another name the draw would never end: the first one stands.
  while (other_exists && base::ascii_equal_ignoring_case(names[picked], current))
    picked = stream.next() % names.size();
  random_state = stream.state;
  return names[picked];
}

}  // namespace zk::terrain_editor_refresh
