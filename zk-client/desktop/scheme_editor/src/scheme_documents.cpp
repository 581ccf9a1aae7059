// The kind-wise queries over the editor's two documents.
#include "zk/scheme_editor/scheme_documents.h"

namespace zk::scheme_editor {

// Any kind other than Weapons is answered from the option document, here and in the two queries
// below.
bool has_scheme_document(const SchemeEditorDocuments& documents, SchemeKind kind) noexcept {
  return kind == SchemeKind::Weapons ? documents.weapons != nullptr : documents.options.has_value();
}

// Returns a copy that later edits do not reach. No value means that no document of the kind is
// open.
std::optional<std::vector<std::uint8_t>> scheme_working_bytes(const SchemeEditorDocuments& documents,
                                                              SchemeKind kind) {
  if (kind == SchemeKind::Weapons) {
    if (documents.weapons == nullptr) return std::nullopt;
    const auto& image = documents.weapons->working;
    return std::vector<std::uint8_t>(image.begin(), image.end());
  }
  if (!documents.options) return std::nullopt;
  return documents.options->working;
}

// Compares contents, not histories: an edit that was undone or typed back no longer counts, and a
// kind without a document has no edits.
bool scheme_has_unapplied_edits(const SchemeEditorDocuments& documents, SchemeKind kind) noexcept {
  if (kind == SchemeKind::Weapons)
    return documents.weapons != nullptr && documents.weapons->working != documents.weapons->original;
  return documents.options && documents.options->working != documents.options->original;
}

}  // namespace zk::scheme_editor
