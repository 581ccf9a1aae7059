// Option scheme document: opening, completeness, edits through the bounded histories, undo and redo.
#include "zk/scheme_editor/scheme_document.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/option_words.h"
#include "zk/scheme_editor/option_word_entry.h"
#include "zk/scheme_library/scheme_library.h"

namespace zk::scheme_editor {
namespace {

using base::TextError;
using formats::push_bounded_history;

// For ZK_TRY_WITH over an option scheme check, whose typed error is shown through its message.
constexpr auto message_text = [](const auto& error) { return TextError(error.message()); };

// Size and signature, the checks every option image entering a document passes (the scheme
// library's payload check of an option record).
std::expected<void, TextError> check_openable(base::Bytes bytes) {
  auto checked = scheme_library::check_scheme_payload(scheme_library::SchemeKind::Options, bytes);
  if (!checked) return std::unexpected(TextError(std::move(checked).error()));
  return {};
}

// Used in two ways: its error text is shown to the user, and its plain success or failure tells
// set_option_draft whether the current draft is worth protecting.
std::expected<void, TextError> check_complete(base::Bytes bytes) {
  ZK_TRY_WITH(formats::check_option_scheme_ranges(bytes), message_text);
  return {};
}

// Running out of memory becomes an ordinary text error here, so callers can return it before they
// have touched the document.
std::expected<std::vector<std::uint8_t>, TextError> copy_bytes(base::Bytes bytes) {
  try {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return std::unexpected(TextError(std::string(scheme_library::kCouldNotRetainOptionBytes)));
  }
}

}  // namespace

// Original and working start as two separate, equal copies, so a new document has no unapplied
// edits and empty histories. Values out of range do not stop an image from opening;
// check_option_draft reports them afterwards.
std::expected<SchemeDocument, TextError> open_option_scheme_document(base::Bytes bytes) {
  ZK_TRY(check_openable(bytes));
  SchemeDocument document;
  document.original = ZK_TRY(copy_bytes(bytes));
  document.working = ZK_TRY(copy_bytes(bytes));
  return document;
}

std::expected<void, TextError> check_option_draft(const SchemeDocument& document) {
  return check_complete(document.working);
}

// Draft loads, imports and word edits all end here. Bytes equal to the working copy change
// nothing, so an edit without effect adds no undo step and keeps the redo history.
void record_scheme_edit(SchemeDocument& document, std::vector<std::uint8_t> bytes) {
  if (bytes == document.working) return;
  std::vector<std::uint8_t> previous = std::move(document.working);
  document.working = std::move(bytes);
  push_bounded_history(document.undo, std::move(previous));
  // The redo images followed from the state just replaced, so redoing one after a new edit would
  // silently discard that edit.
  document.redo.clear();
}

// A complete draft can only be replaced by another complete one. An incomplete draft accepts any
// image that passes the opening checks, so it can be repaired in several steps.
std::expected<void, TextError> set_option_draft(SchemeDocument& document, base::Bytes bytes) {
  ZK_TRY(check_openable(bytes));
  if (check_complete(document.working)) {
    if (auto complete = check_complete(bytes); !complete)
      return std::unexpected(
          TextError(fmt::format("{}; previous complete draft retained.", complete.error().message())));
  }
  record_scheme_edit(document, ZK_TRY(copy_bytes(bytes)));
  return {};
}

// Unlike set_option_draft, this lets an incomplete image replace a complete draft. The previous
// draft goes to the undo history and can be brought back.
std::expected<void, TextError> import_option_bytes(SchemeDocument& document, base::Bytes bytes) {
  ZK_TRY(check_openable(bytes));
  record_scheme_edit(document, ZK_TRY(copy_bytes(bytes)));
  return {};
}

std::expected<void, TextError> extend_option_draft(SchemeDocument& document) {
  ZK_TRY_WITH(formats::check_option_scheme_bytes(document.working), message_text);
  std::vector<std::uint8_t> image = document.working;
  // The added bytes are zero. An image already at full length stays the same and records no undo
  // step. A complete draft is extended only if the result is complete too, since set_option_draft
  // checks it.
  image.resize(formats::kOptionFullBytes, 0);
  return set_option_draft(document, image);
}

std::expected<void, TextError> reset_option_draft(SchemeDocument& document) {
  const formats::OptionScheme defaults = formats::default_option_scheme();
  return set_option_draft(document, defaults.bytes());
}

// Applies all the edits or none: they are made on a copy, and the first refusal returns before the
// document is touched. If the second of two edits is out of range, the first is dropped as well. A
// successful batch is one undo step, and a later edit of the same word wins. Only the edited words
// are range checked, so a draft with other bad words can still be corrected.
std::expected<void, TextError> apply_option_word_edits(SchemeDocument& document,
                                                       std::span<const OptionWordEdit> edits) {
  ZK_TRY_WITH(formats::check_option_scheme_bytes(document.working), message_text);
  std::vector<std::uint8_t> copy = document.working;
  const auto ranges = formats::option_word_range_table();
  for (const OptionWordEdit& edit : edits) {
    // This must come before the table lookup below, which indexes by the word without a check of
    // its own.
    if (edit.word >= formats::kOptionWordCount) return std::unexpected(TextError("Unknown option word"));
    const formats::OptionWordRange& row = ranges[static_cast<std::size_t>(edit.word)];
    if (edit.value < row.minimum || edit.value > row.maximum)
      return std::unexpected(TextError(option_word_range_sentence(edit.word)));
    // A word within the count can still be refused, because a shorter legacy image has no place
    // for it. extend_option_draft lengthens such an image.
    if (!formats::put_option_word(copy, static_cast<std::size_t>(edit.word), edit.value))
      return std::unexpected(
          TextError("This legacy profile has no word31. Use the explicit frontend migration first."));
  }
  record_scheme_edit(document, std::move(copy));
  return {};
}

bool commit_option_document(SchemeDocument& document) {
  // Compared before the next line makes both images equal. Both histories are cleared even when
  // nothing changed, so undo cannot go back past a commit.
  const bool changed = document.original != document.working;
  document.original = document.working;
  document.undo.clear();
  document.redo.clear();
  return changed;
}

// With undo holding A, B and working copy C, one call leaves undo A, working copy B and redo C.
// The original is not touched, so undoing back to it leaves no unapplied edits.
void undo_scheme_edit(SchemeDocument& document) {
  if (document.undo.empty()) return;
  std::vector<std::uint8_t> taken = std::move(document.undo.back());
  document.undo.pop_back();
  // Pushed directly and not through record_scheme_edit, which would clear the redo history being
  // built here.
  push_bounded_history(document.redo, std::move(document.working));
  document.working = std::move(taken);
}

// The mirror of undo_scheme_edit: the working copy goes back to the undo history, and the
// remaining redo images are kept for further calls.
void redo_scheme_edit(SchemeDocument& document) {
  if (document.redo.empty()) return;
  std::vector<std::uint8_t> taken = std::move(document.redo.back());
  document.redo.pop_back();
  push_bounded_history(document.undo, std::move(document.working));
  document.working = std::move(taken);
}

}  // namespace zk::scheme_editor
