// The terrain job pump and the storage action after a preparation.

#include "zk/terrain_editor_pump/terrain_job_pump.h"

#include <optional>

#include "zk/data_source/data_source_state.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_family/family_file_jobs.h"
#include "zk/terrain_editor_family/family_restore_jobs.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/preparation_results.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/ui/context.h"

#include "zk/base/ascii.h"

namespace zk::terrain_editor_pump {

namespace {

using terrain_editor::TerrainEditorState;
using terrain_editor_jobs::TerrainDesktop;

// Compared without regard to ASCII case, so "DATA/LAND.DAT" matches too.
constexpr std::string_view kClassicLandscapePath = "data/land.dat";

}  // namespace

void pump_terrain_jobs(TerrainDesktop& desktop, const terrain_editor_storage::TerrainStorageServices& services,
                       const ui::UiContext* context) {
  TerrainEditorState& editor = desktop.editor;
  // Runs first because the focus and reload steps below test whether a terrain job is still held.
  terrain_editor_jobs::finish_unanswered_terrain_job(desktop);
  const auto idle = [&desktop] { return !terrain_editor_jobs::data_operation_running(desktop); };
  if (idle() && editor.terrain_job.none() && editor.saved_focus) {
    if (context != nullptr) ui::request_focus(*context, *editor.saved_focus);
    // Cleared even without a UI context, so the saved focus is then dropped rather than kept for a
    // later frame.
    editor.saved_focus.reset();
  }
  // Until the user terrain load has been started, the reload branch is not reached; a reload
  // requested meanwhile keeps its flag and waits for a later frame.
  if (!editor.user_terrain_load_started) {
    if (idle()) {
      // Set before the call, so the load is attempted once and not repeated each frame if it
      // fails.
      editor.user_terrain_load_started = true;
      terrain_editor_storage::load_user_terrain(desktop, services);
    }
  } else if (editor.start_library_reload_requested && idle() && editor.terrain_job.none()) {
    editor.start_library_reload_requested = false;
    // The saved family is loaded only when all of these hold; on page 11, or with a current
    // terrain in the document, the starting library is loaded instead.
    if (desktop.data.asset_store() != nullptr && desktop.page == terrain_editor_jobs::kSetupEditorPage &&
        desktop.sub_page == terrain_editor_jobs::kTerrainSubPage && !editor.document.current &&
        base::ascii_equal_ignoring_case(desktop.setup_terrain_path, kClassicLandscapePath)) {
      editor.family_load_in_progress = true;
      terrain_editor_family::start_terrain_family_load(desktop, {services.user_folder});
    } else {
      terrain_editor_jobs::load_original_start_library(desktop);
    }
  }
  const terrain_editor_family::FamilyStorage storage{services.user_folder};
  // Checked after the loads, so the check sees the state they leave behind.
  if (terrain_editor_family::terrain_family_save_due(desktop, storage))
    terrain_editor_family::save_terrain_family(desktop, storage);
}

void apply_preparation_with_storage(TerrainDesktop& desktop,
                                    const terrain_editor_storage::TerrainStorageServices& services,
                                    const ui::UiContext* context, const terrain::TerrainBuildResult& result) {
  TerrainEditorState& editor = desktop.editor;
  const terrain_editor::TerrainJob& job = editor.terrain_job;
  // Read before the result is applied, because `job` refers to the editor's live job, which
  // applying can clear. A follow-up of 5 leaves this empty, so the function returns right after
  // applying.
  std::optional<terrain_editor_storage::TerrainStorageAction> action;
  if (job.kind == terrain_editor::TerrainJobKind::TerrainPreparation && job.preparation &&
      job.preparation->follow_up != terrain_editor_jobs::kFollowUpSetup)
    action = terrain_editor_storage::storage_action_of_follow_up(job.preparation->follow_up);
  // A copy, not a pointer, since applying can replace the current terrain and the comparison below
  // needs the earlier value.
  const std::optional<terrain::SavedTerrain> before =
      editor.document.current ? std::optional(terrain::copy_terrain_request(*editor.document.current))
                              : std::nullopt;
  terrain_editor_jobs::apply_terrain_preparation_result(desktop, context, result);
  // The action runs only when the prepared terrain became the document's (a preview, a refusal or a
  // stale result changes nothing).
  if (!action || !editor.terrain_job.none() || !editor.document.current) return;
  // Compared by value; with no earlier terrain, any current one counts as new.
  if (before && *before == *editor.document.current) return;
  terrain_editor_storage::run_terrain_storage_action(desktop, services, *action);
}

}  // namespace zk::terrain_editor_pump
