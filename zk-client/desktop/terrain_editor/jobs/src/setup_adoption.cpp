// The Setup preparation, the adoption's start and its acceptance.

#include "zk/terrain_editor_jobs/setup_adoption.h"

#include <fmt/format.h>

#include <utility>

#include "zk/base/text_error.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain_adoption/adoption.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::terrain_editor_jobs {

namespace {

using terrain_editor::TerrainEditorState;

// Checked both when an adoption starts and when its result is accepted, as the user may have
// changed page in between. It also requires that no data operation and no match is running, so
// acceptance can succeed only once the adopting job has ended.
bool adoption_page(const TerrainDesktop& desktop) {
  const bool editor = desktop.page == kSetupEditorPage && desktop.sub_page == kTerrainSubPage;
  const bool regeneration = desktop.page == kSetupPage && desktop.editor.regeneration_pending;
  return (editor || regeneration) && !data_operation_running(desktop) && !desktop.running_match;
}

}  // namespace

// Continues an accepted preparation: takes a copy of the current terrain, draws a new ticket,
// starts the adoption and records the job. The random state passes through unused until
// accept_adopted_terrain stores it.
void prepare_terrain_for_setup(TerrainDesktop& desktop, std::optional<std::uint32_t> random_state) {
  TerrainEditorState& editor = desktop.editor;
  if (data_operation_running(desktop)) {
    editor.editor_status = std::string(terrain_editor::kDataOperationBusyText);
    return;
  }
  // Refusals from here on also drop the outstanding request and its code. The busy case above does
  // not, and sets only the status.
  const auto refuse = [&editor](std::string text) {
    editor.document.outstanding_request.reset();
    editor.document.code_for_request.reset();
    editor.editor_status = std::move(text);
  };
  const std::optional<terrain_editor::TerrainChoice>& current = editor.document.current;
  if (!current) return refuse("Choose or generate terrain first.");
  // Terrain marked stale, or with a snapshot still pending, does not match what the editor shows
  // as settled, so the user is asked to update the preview first.
  if (current->stale != 0 || editor.document.pending_snapshot)
    return refuse(std::string(kUpdatePreviewFirstText));
  // The landscape pointer and the copied request are taken before the ticket is drawn, so both
  // describe the terrain as it was checked above.
  terrain::SharedBytes landscape = current->landscape;
  terrain_editor::TerrainChoice choice = terrain::copy_terrain_request(*current);
  if (desktop.data.asset_store() == nullptr) return refuse(std::string(kChooseGameDataFolderText));
  std::optional<std::string> stamp = desktop.data.data_folder();
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(editor.document);
  if (!ticket) return refuse(ticket.error().message());
  if (std::expected<void, std::string> started = start_terrain_adoption(desktop, ticket->identity, landscape);
      !started)
    return refuse(std::move(started.error()));
  // Recorded only after a successful start, so a refused adoption leaves no job waiting for an
  // answer.
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::SetupAdoption;
  editor.terrain_job.request_id = ticket->identity;
  editor.terrain_job.revision = ticket->revision;
  // The copied choice becomes the retained Setup terrain on acceptance. Edits made to the document
  // during the adoption therefore do not reach it.
  editor.terrain_job.adoption =
      terrain_editor::SetupAdoptionJob{ticket->identity, ticket->revision, desktop.data.asset_store(),
                                       random_state,     std::move(stamp), std::move(choice)};
  editor.editor_status = std::string(kSetupPreparationStatus);
}

// Starts the data job but records nothing in the editor; the caller fills in the terrain job after
// success. The landscape is taken as a shared pointer and moved into the request.
std::expected<void, std::string> start_terrain_adoption(
    TerrainDesktop& desktop, std::uint64_t request_id,
    std::shared_ptr<const std::vector<std::uint8_t>> landscape) {
  if (!adoption_page(desktop)) return std::unexpected(std::string(kAdoptionPageText));
  if (desktop.data.asset_store() == nullptr) return std::unexpected(std::string(kChooseGameDataFolderText));
  // The target and the Setup's resource name travel with the request, and accept_adopted_terrain
  // compares the result's names with them to detect a selection that has changed.
  terrain_adoption::AdoptionRequest order{std::string(terrain::kSelectedUserTerrain),
                                          std::string(desktop.setup_terrain_resource), std::move(landscape),
                                          request_id};
  if (std::expected<void, std::string> started = terrain_adoption::start_terrain_adoption(
          desktop.data.slot, desktop.data.asset_store(), std::move(order));
      !started)
    return started;
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  return {};
}

// Runs all its checks before the install, and installs before it changes the notice, the status or
// the editor. An error at any point therefore leaves the previous selection recorded, and nothing
// after the install can return an error.
std::expected<void, std::string> accept_adopted_terrain(TerrainDesktop& desktop, const ui::UiContext* context,
                                                        AdoptionResult result, const AdoptionInstall& install,
                                                        std::string& setup_terrain_notice) {
  TerrainEditorState& editor = desktop.editor;
  if (!adoption_page(desktop) || desktop.data.asset_store() == nullptr)
    return std::unexpected(std::string(kAcceptPageText));
  if (result.target != terrain::kSelectedUserTerrain || result.resource != desktop.setup_terrain_resource)
    return std::unexpected(std::string(kSelectionChangedText));
  // The limit is known only with a context that reports one. Otherwise the size check is skipped
  // and does not refuse the terrain.
  const std::optional<float> side =
      context == nullptr
          ? std::nullopt
          : ui::with_input(*context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  if (side) {
    // A side equal to the limit is accepted: with a limit of 8192, a side of 8192 passes and 8193
    // is refused. One oversized picture refuses the whole terrain.
    for (const std::uint32_t picture_side : result.picture_sides) {
      if (static_cast<float>(picture_side) > *side)
        return std::unexpected(fmt::format(
            "Terrain exceeds this display's {}-pixel texture limit. Previous selection retained.", *side));
    }
  }
  // The result must be the only holder: the Setup takes the resources over.
  if (result.resources == nullptr || result.resources.use_count() != 1)
    return std::unexpected(std::string(kStillSharedText));
  if (std::expected<void, std::string> installed = install(std::move(result.resources)); !installed)
    return installed;
  setup_terrain_notice = std::string(kUserTerrainNotice);
  data_source::show_data_status(desktop.data, data_source::DataStatusLine::General,
                                std::string(kTerrainAppliedText));

  // The editor keeps the adopted terrain as the Setup's, with what the preparation carried.
  if (std::optional<terrain_editor::SetupAdoptionJob>& job = editor.terrain_job.adoption) {
    editor.retained_setup_terrain = std::move(job->terrain);
    // This is where the draws made for the submission take effect. Until now the desktop kept its
    // old random state.
    if (job->random_state) desktop.frontend_random_state = *job->random_state;
  } else if (editor.document.current) {
    // Without an adoption payload the document's current terrain is retained instead. It is
    // copied, so the document keeps its own.
    editor.retained_setup_terrain = editor.document.current;
  }
  editor.retained_setup_terrain_folder = desktop.data.data_folder();
  // A pending family replaces the shown one only now that its terrain is in use. The exchange
  // leaves the pending slot empty, so the family is not applied twice.
  if (editor.pending_terrain_family)
    editor.terrain_family = std::exchange(editor.pending_terrain_family, std::nullopt);
  // Cleared only after the terrain and random state have been taken from its payload above.
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.setup_preview.reset();
  terrain_editor::refresh_terrain_fields(editor);
  editor.regeneration_pending = false;
  editor.saved_focus.reset();
  return {};
}

}  // namespace zk::terrain_editor_jobs
