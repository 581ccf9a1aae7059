// The import job's result in the editor.

#include "zk/terrain_editor_jobs/import_results.h"

#include <string>
#include <utility>

#include "zk/base/sentence.h"
#include "zk/base/text_error.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/starting_family.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"

namespace zk::terrain_editor_jobs {

namespace {

using terrain_editor::TerrainEditorState;

// Takes a finished import into the editor, as a library of starting choices or as a single
// terrain. Both overloads of apply_terrain_import_result first look for a regeneration on the
// Setup page, which takes only a library and turns it into a new preparation; otherwise the result
// must answer the import of a terrain editor page. Matching compares the request identity and the
// document revision held in the terrain job, so it has to run before the job and the outstanding
// request are cleared. A result that answers no import is dropped without a change, while on a
// regenerating Setup page a mismatch ends the regeneration.
void forget_import_preparation(terrain_document::TerrainDocument& document) {
  document.outstanding_request.reset();
  document.code_for_request.reset();
}

// Whether `identity` answers the editor's import on a terrain page, the document still waiting for
// it at the revision it was asked at.
bool answers_import(const TerrainDesktop& desktop, std::uint64_t identity) {
  // The page counts as well as the ticket: a result that arrives after the user has left the
  // terrain sub page is ignored.
  const bool page = (desktop.page == kSetupEditorPage || desktop.page == kLibraryEditorPage) &&
                    desktop.sub_page == kTerrainSubPage;
  const TerrainEditorState& editor = desktop.editor;
  const terrain_document::TerrainRequestTicket ticket{editor.terrain_job.request_id,
                                                      editor.terrain_job.revision};
  // The outstanding ticket must match in identity and revision, and the document must not have
  // moved on. An import asked for at revision 3 is dropped once the document is at revision 4.
  return page && import_result_pending(desktop) && identity == ticket.identity &&
         editor.document.outstanding_request == ticket && editor.document.revision == ticket.revision;
}

bool regeneration_on_setup(const TerrainDesktop& desktop) {
  return desktop.page == kSetupPage && desktop.editor.regeneration_pending;
}

// Ends the Setup's regeneration through the starting terrains without a word.
void end_regeneration(TerrainEditorState& editor) {
  // Clears the job, the request, the flag and the waiting family together; a family left behind
  // would belong to a preparation that no longer runs.
  editor.terrain_job = terrain_editor::TerrainJob{};
  forget_import_preparation(editor.document);
  editor.regeneration_pending = false;
  editor.pending_terrain_family.reset();
}

// Ends it with `text` in the editor's status and the status line.
void refuse_regeneration(TerrainDesktop& desktop, std::string_view text) {
  // Ends the regeneration first, then writes the message once and shows that same text in the
  // status line. The reason is closed as a sentence because the suffix follows it directly.
  end_regeneration(desktop.editor);
  desktop.editor.editor_status = base::end_sentence(text) + std::string(kRegenerationRefusedSuffix);
  data_source::show_data_status(desktop.data, data_source::DataStatusLine::General,
                                desktop.editor.editor_status);
}

// Whether `identity` answers the Setup's regeneration job, the document waiting for it at its
// revision with the job's game data still open.
bool answers_regeneration(const TerrainDesktop& desktop, std::uint64_t identity) {
  // Besides the ticket, the folder and the asset store must be those the job started with. The
  // stores are compared by pointer, so game data loaded again from the same folder no longer
  // matches, and a null store never does.
  const TerrainEditorState& editor = desktop.editor;
  if (editor.terrain_job.kind != terrain_editor::TerrainJobKind::SetupRegeneration ||
      !editor.terrain_job.regeneration)
    return false;
  const terrain_editor::StartLibraryRegenerationJob& job = *editor.terrain_job.regeneration;
  const terrain_document::TerrainRequestTicket ticket{job.request_id, job.revision};
  return identity == job.request_id && editor.document.outstanding_request == ticket &&
         editor.document.revision == job.revision && job.game_data_folder == desktop.data.data_folder() &&
         job.asset_store != nullptr && job.asset_store == desktop.data.asset_store();
}

// The five starting terrains as a new preparation of the Setup's landscape: the family's centre (or
// the Setup's drawn terrain on the centre's theme and water) with a fresh random descriptor.
void prepare_regenerated_landscape(TerrainDesktop& desktop, const ui::UiContext* context,
                                   const chooser::StartLibraryImport& library) {
  TerrainEditorState& editor = desktop.editor;
  // Copied, because the next line destroys the job it is read from.
  const terrain_editor::StartLibraryRegenerationJob job = *editor.terrain_job.regeneration;
  editor.terrain_job = terrain_editor::TerrainJob{};
  forget_import_preparation(editor.document);
  std::expected<terrain_editor::TerrainFamily, std::string> family =
      terrain_editor::build_starting_choice_family(context, desktop.data.data_folder(), library.digest,
                                                   library.choices);
  if (!family) return refuse_regeneration(desktop, family.error());
  // The first card is the family's centre. This reference ends with the move of the family below.
  const terrain_editor::TerrainFamilyCard& centre = family->cards[0];
  terrain::TerrainRequest template_request = centre.request;
  // A retained terrain supplies the shape settings, while theme and water still come from the
  // centre. Drawing mode 1 marks the request as made from a drawing.
  if (job.retained_terrain) {
    template_request = job.retained_terrain->request;
    template_request.theme = centre.request.theme;
    template_request.water = centre.request.water;
    template_request.drawing_mode = 1;
  }
  terrain::FrontendRandom stream{desktop.frontend_random_state};
  // The preference is the cavern flag plus one, so 2 asks for a cavern and 1 for an open
  // landscape; any other value leaves the choice to the random stream.
  const terrain::LandscapeMode mode = centre.preference == 2   ? terrain::LandscapeMode::Cavern
                                      : centre.preference == 1 ? terrain::LandscapeMode::Open
                                                               : terrain::LandscapeMode::Random;
  TerrainPreparationOrder order;
  order.request = terrain::random_terrain_descriptor(template_request, job.variation_word, mode, stream);
  order.retained_terrain = job.retained_terrain;
  // The advanced random state travels in the order and is not written to the desktop here.
  order.random_state = stream.state;
  order.asset_store = job.asset_store;
  order.status_text = desktop.data.status_line();
  order.has_type_preference = true;
  order.type_preference = centre.preference;
  if (std::expected<void, std::string> started = submit_terrain_job(desktop, std::move(order)); !started)
    return refuse_regeneration(desktop, started.error());
  // The family is only pending at this point and is set after the submission succeeded, since a
  // refusal clears it. regeneration_pending stays set while the preparation runs.
  editor.pending_terrain_family = std::move(*family);
}

}  // namespace

// A regeneration counts too, as its library arrives through the same import functions.
bool import_result_pending(const TerrainDesktop& desktop) {
  const std::optional<terrain_editor::TerrainJobKind> kind = desktop.editor.terrain_job.kind;
  return kind == terrain_editor::TerrainJobKind::TerrainImport ||
         kind == terrain_editor::TerrainJobKind::SetupRegeneration;
}

void apply_terrain_import_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                 const chooser::StartLibraryImport& library) {
  // Comes before the ordinary check, which does not accept the Setup page and would leave the
  // regeneration waiting.
  if (regeneration_on_setup(desktop)) {
    if (!answers_regeneration(desktop, library.request_identity)) return end_regeneration(desktop.editor);
    return prepare_regenerated_landscape(desktop, context, library);
  }
  if (!answers_import(desktop, library.request_identity)) return;
  TerrainEditorState& editor = desktop.editor;
  editor.terrain_job = terrain_editor::TerrainJob{};
  forget_import_preparation(editor.document);
  std::expected<terrain_editor::TerrainFamily, std::string> family =
      terrain_editor::build_starting_choice_family(context, desktop.data.data_folder(), library.digest,
                                                   library.choices);
  // A family that cannot be built leaves the previous one in place; only the status changes.
  if (!family) {
    editor.editor_status = std::move(family.error());
    return;
  }
  editor.terrain_family = std::move(*family);
  editor.editor_status = std::string(kStartingChoicesLoadedText);
  // A load the pump started by itself, or the original-style page's Select landscape tab whose
  // chooser asked for a landscape, goes on to prepare the family's centre.
  if (editor.family_load_in_progress || (editor.select_tab_open && editor.family_load_requested)) {
    // Cleared before the centre is prepared, so the finished load is not taken for one still in
    // progress.
    editor.family_load_in_progress = false;
    check_starting_terrain_library(desktop);
  }
}

void apply_terrain_import_result(TerrainDesktop& desktop, const chooser::SingleImport& imported) {
  if (regeneration_on_setup(desktop)) {
    // A single terrain cannot supply the starting choices, so even a matching answer is refused
    // with a message; one that does not match ends the regeneration silently.
    if (!answers_regeneration(desktop, imported.request_identity)) return end_regeneration(desktop.editor);
    return refuse_regeneration(desktop, kUnexpectedLibraryFormatText);
  }
  if (!answers_import(desktop, imported.request_identity)) return;
  TerrainEditorState& editor = desktop.editor;
  editor.terrain_job = terrain_editor::TerrainJob{};
  const chooser::ImportedTerrain* terrain = imported.terrain.get();
  // Starts out as the error, which remains when the import brought neither a landscape source nor
  // a drawing. With both present the source wins.
  std::expected<terrain::SavedTerrain, base::TextError> made =
      std::unexpected(base::TextError(kImportWithoutTerrainText));
  if (terrain != nullptr && terrain->source != nullptr) {
    // A complete landscape keeps the theme and water it names.
    terrain::TerrainRequest request = editor.request_draft;
    // Without named directories the draft's theme and water are used.
    if (terrain->directories) {
      request.theme = terrain->directories->first;
      request.water = terrain->directories->second;
    }
    made = terrain::import_lnd_into_request(request, terrain->source);
  } else if (terrain != nullptr && terrain->drawing != nullptr) {
    made = terrain::import_editor_drawing(editor.request_draft, *terrain->drawing);
  }
  // Dropped whether or not the terrain could be made, so a failed import does not leave the
  // document waiting. The current terrain is replaced only on success.
  forget_import_preparation(editor.document);
  if (!made) {
    editor.editor_status = made.error().message();
    return;
  }
  terrain_document::install_current_terrain(editor.document, std::move(*made));
  // Must follow the install, so the fields show the imported terrain and not the one before it.
  terrain_editor::refresh_terrain_fields(editor);
  editor.editor_status = std::string(kTerrainImportedText);
}

}  // namespace zk::terrain_editor_jobs
