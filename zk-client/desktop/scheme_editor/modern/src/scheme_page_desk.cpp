// The page's two shared readings of the desktop.
#include "zk/scheme_editor_modern/scheme_page_desk.h"

#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"

namespace zk::scheme_editor_modern {

bool scheme_page_idle(const SchemePageDesk& desk) {
  return desk.storage.slot.empty();
}

bool scheme_unapplied_edits(const SchemePageDesk& desk, SchemeKind kind) {
  const scheme_editor::SchemeEditorDocuments& documents = desk.storage.documents;
  if (kind == SchemeKind::Options)
    return documents.options && documents.options->working != documents.options->original;
  return documents.weapons != nullptr && documents.weapons->working != documents.weapons->original;
}

}  // namespace zk::scheme_editor_modern
