// The import starters and the regeneration test.

#include "zk/terrain_editor_jobs/terrain_import.h"

#include <algorithm>
#include <expected>
#include <string>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/base/ascii.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_jobs/chooser_jobs.h"

namespace zk::terrain_editor_jobs {

namespace {

// Finding the entry is enough here; the library's contents are not read or checked.
bool holds_start_library(const assets::AssetStore& store) {
  return assets::lookup_asset_entry(store, kStartLibraryFile).has_value();
}

// Drops the pending request and its code when no worker could be started. The request counter is
// not turned back, so the identity stays used.
void withdraw_request(terrain_editor::TerrainEditorState& editor) {
  editor.document.outstanding_request.reset();
  editor.document.code_for_request.reset();
}

}  // namespace

bool data_operation_running(const TerrainDesktop& desktop) {
  return !desktop.data.slot.empty();
}

// Empty text counts as blank, because a test over no characters is true. Both "" and "   "
// therefore select the game data as the import source.
bool blank_text(std::string_view text) noexcept {
  return std::ranges::all_of(text, base::is_ascii_space);
}

// The checks run from cheapest to most binding: busy slot, source, file name, ticket, worker. A
// refusal only sets the status, and the editor's job is replaced only after the worker has
// started.
void start_terrain_import(TerrainDesktop& desktop) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  if (data_operation_running(desktop)) {
    editor.editor_status = std::string(terrain_editor::kDataOperationBusyText);
    return;
  }
  const bool from_folder = !blank_text(editor.import_root);
  // The starting terrains are taken from the game data alone, so a filled folder field is refused;
  // load_original_start_library blanks that field before it calls here.
  if (editor.import_kind == terrain_editor::TerrainImportKind::StartingTerrainLibrary && from_folder) {
    editor.editor_status = std::string(kStartLibraryNeedsGameDataText);
    return;
  }
  // The file name comes from the user: it must be a relative path inside its folder (no "..", no
  // absolute path) before any identity is taken or anything is read.
  if (const std::expected<assets::AssetPath, assets::AssetError> checked =
          assets::normalize_asset_path(editor.import_file);
      !checked) {
    editor.editor_status = checked.error().message();
    return;
  }
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(editor.document);
  if (!ticket) {
    editor.editor_status = ticket.error().message();
    return;
  }
  // The import kind is carried over by its number, so the editor's and the chooser's enumerations
  // must keep matching values.
  chooser::ChooserImportRequest request{editor.import_file, ticket->identity,
                                        static_cast<chooser::ChooserImportKind>(editor.import_kind)};
  // A fresh expected already means success, so each branch below has to assign it, including the
  // one that has no source to read from.
  std::expected<void, std::string> started;
  if (from_folder) {
    started = terrain_jobs::start_folder_import(
        desktop.data.slot, std::string(base::trim_ascii_space(editor.import_root)), std::move(request));
  } else if (desktop.data.asset_store() != nullptr) {
    started = terrain_jobs::start_game_data_import(desktop.data.slot, desktop.data.asset_store(),
                                                   std::move(request));
  } else {
    started = std::unexpected(std::string(kNoImportSourceText));
  }
  if (!started) {
    withdraw_request(editor);
    editor.editor_status = std::move(started.error());
    return;
  }
  // The fingerprint belongs to the job in the slot, so it is attached only after a start has
  // succeeded.
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  // Starting from an empty job clears a payload left by an earlier preparation or adoption. The
  // request and revision stored next are what a later result is matched against.
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::TerrainImport;
  editor.terrain_job.request_id = ticket->identity;
  editor.terrain_job.revision = ticket->revision;
  editor.editor_status = std::string(kImportStartedText);
}

// Borrows the import fields for one call and puts the user's values back whether the start
// succeeded or not. This works because start_terrain_import fills its request from the fields
// before it returns.
void load_original_start_library(TerrainDesktop& desktop) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  std::string file = std::exchange(editor.import_file, std::string(kStartLibraryFile));
  std::string root = std::exchange(editor.import_root, std::string());
  const terrain_editor::TerrainImportKind kind =
      std::exchange(editor.import_kind, terrain_editor::TerrainImportKind::StartingTerrainLibrary);
  start_terrain_import(desktop);
  editor.import_file = std::move(file);
  editor.import_root = std::move(root);
  editor.import_kind = kind;
}

bool can_regenerate_selected_landscape(const TerrainDesktop& desktop) {
  const terrain_editor::TerrainEditorState& editor = desktop.editor;
  const data_source::DataSourceState& data = desktop.data;
  // The null test on the store also covers the dereferences further down, so it has to stay ahead
  // of them.
  if (desktop.page != kSetupPage || data_operation_running(desktop) || !editor.terrain_job.none() ||
      editor.regeneration_pending || desktop.running_match || data.asset_store() == nullptr)
    return false;
  // The original landscape's path is compared without regard to case, the user terrain's path
  // below exactly.
  if (base::ascii_equal_ignoring_case(desktop.setup_terrain_path, kOriginalLandscapeFile))
    return holds_start_library(*data.asset_store());
  if (desktop.setup_terrain_path != terrain::kSelectedUserTerrain) return false;
  const std::optional<terrain_editor::TerrainChoice>& retained = editor.retained_setup_terrain;
  // The retained choice counts only for the data folder it was kept with and only while it is not
  // stale.
  if (!retained || editor.retained_setup_terrain_folder != data.data_folder() || retained->stale != 0)
    return false;
  // A recorded landscape type is sufficient by itself. Without one, the terrain needs a non-zero
  // drawing mode and the start library in the game data.
  if (retained->landscape_type) return true;
  return retained->request.drawing_mode != 0 && holds_start_library(*data.asset_store());
}

}  // namespace zk::terrain_editor_jobs
