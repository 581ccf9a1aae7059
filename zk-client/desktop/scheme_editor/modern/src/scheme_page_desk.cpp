// The page's two shared readings of the desktop.
#include "zk/scheme_editor_modern/scheme_page_desk.h"

#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_documents.h"

namespace zk::scheme_editor_modern {

bool scheme_page_idle(const SchemePageDesk& desk) {
  return desk.storage.slot.empty();
}

bool scheme_unapplied_edits(const SchemePageDesk& desk, SchemeKind kind) {
  return scheme_editor::scheme_has_unapplied_edits(desk.storage.documents, kind);
}

}  // namespace zk::scheme_editor_modern
