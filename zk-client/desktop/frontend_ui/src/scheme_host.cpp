// The scheme editor host's geometry, strip states, history steps and continuation.
#include "zk/frontend_ui/scheme_host.h"

#include <algorithm>
#include <cmath>

#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"

namespace zk::frontend_ui {

// Works out where the scheme dialog stands, which strip buttons react, and how undo, redo and a
// stored continuation proceed. The functions keep no state: each decides from its arguments, and
// only scheme_host_undo and scheme_host_redo change anything, namely the documents passed in. The
// mode picks the options or the weapon document, and either may be absent. The content size here
// is the region, raised on each axis to at least kSchemeHostContentSize.
ui::Vec2 scheme_host_content_size(ui::Vec2 region) {
  return {std::max(region.x, kSchemeHostContentSize.x), std::max(region.y, kSchemeHostContentSize.y)};
}

ui::Vec2 scheme_dialog_origin(ui::Vec2 content) {
  // Half the spare width, rounded down: 101 points to spare give 50, and content narrower than the
  // dialog gives 0.
  const float x = std::floor(std::max(content.x - kSchemeDialogSize.x, 0.0F) / 2.0F);
  // If the host is 40 points taller than the dialog and the content 60 taller, centring gives 30,
  // but the limit below leaves 20.
  const float centred = std::floor(std::max(content.y - kSchemeDialogSize.y, 0.0F) / 2.0F);
  // Centring on the dialog alone would push the strip below the content in a window a little
  // taller than the dialog, where nothing scrolls to it.
  const float y = std::min(centred, std::max(content.y - kSchemeHostContentSize.y, 0.0F));
  return {x, y};
}

SchemeStripButtons scheme_strip_buttons(const scheme_editor::SchemeEditorDocuments& documents,
                                        SchemeHostMode mode, bool data_job_running, bool editor_busy) {
  SchemeStripButtons buttons;
  if (editor_busy) return SchemeStripButtons{false, false, false, false};
  bool undo = false;
  bool redo = false;
  bool draft = false;
  if (mode == SchemeHostMode::Options) {
    draft = documents.options.has_value();
    // Testing draft first keeps an absent document from being dereferenced.
    undo = draft && !documents.options->undo.empty();
    redo = draft && !documents.options->redo.empty();
  } else {
    draft = documents.weapons != nullptr;
    undo = draft && !documents.weapons->undo.empty();
    redo = draft && !documents.weapons->redo.empty();
  }
  buttons.undo = undo && !data_job_running;
  buttons.redo = redo && !data_job_running;
  buttons.apply = draft && !data_job_running;
  return buttons;
}

// Without a document for the mode nothing happens. Running jobs are not considered here;
// scheme_strip_buttons does that.
void scheme_host_undo(scheme_editor::SchemeEditorDocuments& documents, SchemeHostMode mode) {
  if (mode == SchemeHostMode::Options) {
    if (documents.options) scheme_editor::undo_scheme_edit(*documents.options);
  } else if (documents.weapons) {
    formats::undo_weapon_edit(*documents.weapons);
  }
}

void scheme_host_redo(scheme_editor::SchemeEditorDocuments& documents, SchemeHostMode mode) {
  if (mode == SchemeHostMode::Options) {
    if (documents.options) scheme_editor::redo_scheme_edit(*documents.options);
  } else if (documents.weapons) {
    formats::redo_weapon_edit(*documents.weapons);
  }
}

// The order decides: another mode drops the continuation even on the setup page, and the setup
// page opens the editor even while a leave waits.
ContinuationStep scheme_continuation_step(const SchemeContinuation& stored, SchemeHostMode mode,
                                          std::uint8_t shell_page, bool leave_waits) {
  constexpr std::uint8_t kSetupPageNumber = 2;
  if (stored.mode != mode) return ContinuationStep::Drop;
  if (shell_page == kSetupPageNumber) return ContinuationStep::OpenEditor;
  return leave_waits ? ContinuationStep::Keep : ContinuationStep::Drop;
}

}  // namespace zk::frontend_ui
