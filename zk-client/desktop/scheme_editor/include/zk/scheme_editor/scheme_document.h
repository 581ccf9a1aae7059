// The option scheme document that the scheme editor changes: the image as loaded or last committed,
// the working copy and two bounded histories of whole earlier working copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <span>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/scheme_history.h"

namespace zk::scheme_editor {

struct SchemeDocument {
  std::vector<std::uint8_t> original;
  std::vector<std::uint8_t> working;
  std::deque<std::vector<std::uint8_t>> undo;
  std::deque<std::vector<std::uint8_t>> redo;
};

struct OptionWordEdit {
  std::uint64_t word = 0;
  std::int32_t value = 0;
};

// Any image of 7 to 4,096 bytes that begins with the signature; the length and the words are not
// checked (an incomplete image can be opened and repaired).
[[nodiscard]] std::expected<SchemeDocument, base::TextError> open_option_scheme_document(base::Bytes bytes);

// Whether the working copy is a complete image (131 or 135 bytes, every present word in range).
[[nodiscard]] std::expected<void, base::TextError> check_option_draft(const SchemeDocument& document);

// The only way an edit reaches the working copy: equal bytes change nothing; otherwise the previous
// working copy goes onto the undo history and the redo history is emptied.
void record_scheme_edit(SchemeDocument& document, std::vector<std::uint8_t> bytes);

// Replacement that protects a complete draft: a complete working copy only gives way to a complete
// image. This is also the option editor's draft load.
[[nodiscard]] std::expected<void, base::TextError> set_option_draft(SchemeDocument& document,
                                                                    base::Bytes bytes);
// A whole file the user loads: size and signature only. This is also the option editor's replacement.
[[nodiscard]] std::expected<void, base::TextError> import_option_bytes(SchemeDocument& document,
                                                                       base::Bytes bytes);
[[nodiscard]] std::expected<void, base::TextError> extend_option_draft(SchemeDocument& document);
[[nodiscard]] std::expected<void, base::TextError> reset_option_draft(SchemeDocument& document);
[[nodiscard]] std::expected<void, base::TextError> apply_option_word_edits(
    SchemeDocument& document, std::span<const OptionWordEdit> edits);
// True when the working copy differed from the original; both histories are emptied either way.
[[nodiscard]] bool commit_option_document(SchemeDocument& document);
void undo_scheme_edit(SchemeDocument& document);
void redo_scheme_edit(SchemeDocument& document);

}  // namespace zk::scheme_editor
