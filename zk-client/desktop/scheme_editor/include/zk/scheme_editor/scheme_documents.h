// What every scheme page asks of the editor's two documents by kind: whether the kind has a
// document, its working copy's bytes and whether that copy holds changes not yet committed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zk/scheme_editor/weapon_editor.h"

namespace zk::scheme_editor {

[[nodiscard]] bool has_scheme_document(const SchemeEditorDocuments& documents, SchemeKind kind) noexcept;

// A copy of the kind's working bytes, or none without a document.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> scheme_working_bytes(const SchemeEditorDocuments& documents,
                                                                            SchemeKind kind);

// True when the kind has a document whose working copy differs from the image as loaded or last
// committed; undoing back to that image leaves no unapplied edit.
[[nodiscard]] bool scheme_has_unapplied_edits(const SchemeEditorDocuments& documents, SchemeKind kind) noexcept;

}  // namespace zk::scheme_editor
