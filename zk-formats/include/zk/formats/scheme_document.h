// The option scheme document that the scheme editor changes: the image as loaded or last committed,
// the working copy and two bounded histories of whole earlier working copies. Also the bounded
// history helper that the weapon scheme document shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <string>
#include <vector>

#include "zk/formats/byte_reader.h"
#include "zk/formats/option_scheme.h"

namespace zk::formats {

inline constexpr std::size_t kSchemeHistoryLimit = 128;

// Appends `image` and drops the oldest entries while more than 128 are held.
template <typename Image>
void push_bounded_history(std::deque<Image>& history, Image image) {
  history.push_back(std::move(image));
  while (history.size() > kSchemeHistoryLimit) history.pop_front();
}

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
[[nodiscard]] std::expected<SchemeDocument, std::string> open_option_scheme_document(Bytes bytes);

// Whether the working copy is a complete image (131 or 135 bytes, every present word in range).
[[nodiscard]] std::expected<void, std::string> check_option_draft(const SchemeDocument& document);

// The only way an edit reaches the working copy: equal bytes change nothing; otherwise the previous
// working copy goes onto the undo history and the redo history is emptied.
void record_scheme_edit(SchemeDocument& document, std::vector<std::uint8_t> bytes);

// Replacement that protects a complete draft: a complete working copy only gives way to a complete
// image. This is also the option editor's draft load.
[[nodiscard]] std::expected<void, std::string> set_option_draft(SchemeDocument& document, Bytes bytes);
// A whole file the user loads: size and signature only. This is also the option editor's replacement.
[[nodiscard]] std::expected<void, std::string> import_option_bytes(SchemeDocument& document, Bytes bytes);
[[nodiscard]] std::expected<void, std::string> extend_option_draft(SchemeDocument& document);
[[nodiscard]] std::expected<void, std::string> reset_option_draft(SchemeDocument& document);
[[nodiscard]] std::expected<void, std::string> apply_option_word_edits(SchemeDocument& document,
                                                                       std::span<const OptionWordEdit> edits);
// True when the working copy differed from the original; both histories are emptied either way.
[[nodiscard]] bool commit_option_document(SchemeDocument& document);
void undo_scheme_edit(SchemeDocument& document);
void redo_scheme_edit(SchemeDocument& document);

}  // namespace zk::formats
