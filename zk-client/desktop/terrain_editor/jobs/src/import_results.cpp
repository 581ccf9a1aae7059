// The import job's result in the editor.

#include "zk/terrain_editor_jobs/import_results.h"

#include <string>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/starting_family.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"

namespace zk::terrain_editor_jobs {

namespace {

using terrain_editor::TerrainEditorState;

void forget_import_preparation(terrain_document::TerrainDocument& document) {
  document.outstanding_request.reset();
  document.code_for_request.reset();
}

// Whether `identity` answers the editor's import on a terrain page, the document still waiting for
// it at the revision it was asked at.
bool answers_import(const TerrainDesktop& desktop, std::uint64_t identity) {
  const bool page = (desktop.page == kSetupEditorPage || desktop.page == kLibraryEditorPage) &&
                    desktop.sub_page == kTerrainSubPage;
  const TerrainEditorState& editor = desktop.editor;
  const terrain_document::TerrainRequestTicket ticket{editor.terrain_job.request_id,
                                                      editor.terrain_job.revision};
  return page && import_result_pending(desktop) && identity == ticket.identity &&
         editor.document.outstanding_request == ticket && editor.document.revision == ticket.revision;
}

}  // namespace

bool import_result_pending(const TerrainDesktop& desktop) {
  return desktop.editor.terrain_job.kind == terrain_editor::TerrainJobKind::TerrainImport;
}

void apply_terrain_import_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                 const chooser::StartLibraryImport& library) {
  if (!answers_import(desktop, library.request_identity)) return;
  TerrainEditorState& editor = desktop.editor;
  editor.terrain_job = terrain_editor::TerrainJob{};
  forget_import_preparation(editor.document);
  std::expected<terrain_editor::TerrainFamily, std::string> family =
      terrain_editor::build_starting_choice_family(context, desktop.data.data_folder, library.digest,
                                                   library.choices);
  if (!family) {
    editor.editor_status = std::move(family.error());
    return;
  }
  editor.terrain_family = std::move(*family);
  editor.editor_status = std::string(kStartingChoicesLoadedText);
  if (editor.family_load_in_progress) {
    editor.family_load_in_progress = false;
    check_starting_terrain_library(desktop);
  }
}

void apply_terrain_import_result(TerrainDesktop& desktop, const chooser::SingleImport& imported) {
  if (!answers_import(desktop, imported.request_identity)) return;
  TerrainEditorState& editor = desktop.editor;
  editor.terrain_job = terrain_editor::TerrainJob{};
  const chooser::ImportedTerrain* terrain = imported.terrain.get();
  std::expected<terrain::SavedTerrain, base::TextError> made =
      std::unexpected(base::TextError(kImportWithoutTerrainText));
  if (terrain != nullptr && terrain->source != nullptr) {
    // A complete landscape keeps the theme and water it names.
    terrain::TerrainRequest request = editor.request_draft;
    if (terrain->directories) {
      request.theme = terrain->directories->first;
      request.water = terrain->directories->second;
    }
    made = terrain::import_lnd_into_request(request, terrain->source);
  } else if (terrain != nullptr && terrain->drawing != nullptr) {
    made = terrain::import_editor_drawing(editor.request_draft, *terrain->drawing);
  }
  forget_import_preparation(editor.document);
  if (!made) {
    editor.editor_status = made.error().message();
    return;
  }
  terrain_document::install_current_terrain(editor.document, std::move(*made));
  terrain_editor::refresh_terrain_fields(editor);
  editor.editor_status = std::string(kTerrainImportedText);
}

}  // namespace zk::terrain_editor_jobs
