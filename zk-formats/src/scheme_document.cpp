// Option scheme document: opening, completeness, edits through the bounded histories, undo and redo.
#include "zk/formats/scheme_document.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

namespace zk::formats {
namespace {

// Size and signature, the checks every option image entering a document passes.
std::expected<void, std::string> check_openable(Bytes bytes) {
  // An image of exactly the limit is accepted.
  if (bytes.size() > kMaxOptionImportBytes)
    return std::unexpected(
        fmt::format("Option import has {} bytes; limit is {}", bytes.size(), kMaxOptionImportBytes));
  // Must come before the comparison below: std::equal gets no end for `bytes` and would read past
  // a shorter input.
  if (bytes.size() < kOptionSignatureBytes)
    return std::unexpected(
        SchemeBytesError::truncated_read({0, kOptionSignatureBytes, bytes.size()}).message());
  // The char is converted to an unsigned byte first; where char is signed, a signature byte of
  // 0x80 or more would otherwise compare as negative and fail to match.
  if (!std::equal(kOptionSignature.begin(), kOptionSignature.end(), bytes.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
    return std::unexpected(SchemeBytesError::wrong_signature().message());
  return {};
}

// Keeps just the verdict and the message; the view that the check yields is dropped.
std::expected<void, std::string> check_complete(Bytes bytes) {
  if (auto view = check_option_scheme_ranges(bytes); !view) return std::unexpected(view.error().message());
  return {};
}

// Turns a failed allocation into an error value. Callers copy before they touch the document, so
// such a failure leaves the draft and its histories as they were.
std::expected<std::vector<std::uint8_t>, std::string> copy_bytes(Bytes bytes) {
  try {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("Could not retain option bytes"));
  }
}

}  // namespace

// Makes two separate copies: `working` takes the edits, while `original` stays as the state that
// commit_option_document compares with. Completeness is not required, so a document can open on an
// image that check_option_draft rejects.
std::expected<SchemeDocument, std::string> open_option_scheme_document(Bytes bytes) {
  if (auto ok = check_openable(bytes); !ok) return std::unexpected(std::move(ok.error()));
  auto original = copy_bytes(bytes);
  if (!original) return std::unexpected(std::move(original.error()));
  auto working = copy_bytes(bytes);
  if (!working) return std::unexpected(std::move(working.error()));
  SchemeDocument document;
  document.original = std::move(*original);
  document.working = std::move(*working);
  return document;
}

std::expected<void, std::string> check_option_draft(const SchemeDocument& document) {
  return check_complete(document.working);
}

// The common end of the edits in this file, taking ownership of the new bytes. Undo, redo and
// commit change the document directly instead.
void record_scheme_edit(SchemeDocument& document, std::vector<std::uint8_t> bytes) {
  // An edit that changes nothing adds no undo step and leaves the redo history usable.
  if (bytes == document.working) return;
  std::vector<std::uint8_t> previous = std::move(document.working);
  document.working = std::move(bytes);
  push_bounded_history(document.undo, std::move(previous));
  // The redo states followed from the draft just replaced, so they no longer apply after a new
  // edit.
  document.redo.clear();
}

// Replaces the draft, but does not let an incomplete image displace a complete one.
// import_option_bytes does the same without that guard.
std::expected<void, std::string> set_option_draft(SchemeDocument& document, Bytes bytes) {
  if (auto ok = check_openable(bytes); !ok) return std::unexpected(std::move(ok.error()));
  // If the current draft is already incomplete, an incomplete replacement is allowed, since there
  // is no complete state to lose.
  if (check_complete(document.working)) {
    if (auto complete = check_complete(bytes); !complete)
      return std::unexpected(fmt::format("{}; previous complete draft retained.", complete.error()));
  }
  auto copy = copy_bytes(bytes);
  if (!copy) return std::unexpected(std::move(copy.error()));
  record_scheme_edit(document, std::move(*copy));
  return {};
}

// Size and signature are enough here, so an import can leave the draft incomplete; the previous
// draft stays reachable through undo.
std::expected<void, std::string> import_option_bytes(SchemeDocument& document, Bytes bytes) {
  if (auto ok = check_openable(bytes); !ok) return std::unexpected(std::move(ok.error()));
  auto copy = copy_bytes(bytes);
  if (!copy) return std::unexpected(std::move(copy.error()));
  record_scheme_edit(document, std::move(*copy));
  return {};
}

std::expected<void, std::string> extend_option_draft(SchemeDocument& document) {
  if (auto view = check_option_scheme_bytes(document.working); !view)
    return std::unexpected(view.error().message());
  std::vector<std::uint8_t> image = document.working;
  // Added bytes are zero. A draft already of full length comes out unchanged, and
  // record_scheme_edit then adds no undo step.
  image.resize(kOptionFullBytes, 0);
  return set_option_draft(document, image);
}

// Goes through set_option_draft, so a reset that changes the draft can be undone, and `original`
// is left alone.
std::expected<void, std::string> reset_option_draft(SchemeDocument& document) {
  const OptionScheme defaults = default_option_scheme();
  return set_option_draft(document, defaults.bytes());
}

// Applies the batch as a whole. Edits go to a copy, the first refused one returns with the draft
// unchanged, and success makes at most one undo step. If a word occurs twice, the later value
// wins.
std::expected<void, std::string> apply_option_word_edits(SchemeDocument& document,
                                                         std::span<const OptionWordEdit> edits) {
  if (auto view = check_option_scheme_bytes(document.working); !view)
    return std::unexpected(view.error().message());
  std::vector<std::uint8_t> copy = document.working;
  const auto ranges = option_word_range_table();
  for (const OptionWordEdit& edit : edits) {
    // Must precede the table lookup, which uses the word as an index without a check of its own.
    if (edit.word >= kOptionWordCount) return std::unexpected(std::string("Unknown option word"));
    const OptionWordRange& row = ranges[static_cast<std::size_t>(edit.word)];
    if (edit.value < row.minimum || edit.value > row.maximum)
      return std::unexpected(
          fmt::format("Option word {}: allowed input {} through {}; previous draft retained.", edit.word,
                      row.minimum, row.maximum));
    const std::size_t offset = kOptionSignatureBytes + 4 * static_cast<std::size_t>(edit.word);
    // A shorter image can lack the word even though its number is known, so the end of the 4 bytes
    // is checked against the actual size.
    if (offset + 4 > copy.size())
      return std::unexpected(
          std::string("This legacy profile has no word31. Use the explicit frontend migration first."));
    // The conversion to unsigned keeps the two's complement bits of a negative value. The loop
    // stores the low byte first: 0x01020304 becomes 04 03 02 01.
    const auto value = static_cast<std::uint32_t>(edit.value);
    for (std::size_t b = 0; b < 4; ++b) copy[offset + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
  record_scheme_edit(document, std::move(copy));
  return {};
}

// Compares before overwriting and returns whether anything differed. The histories are emptied in
// either case, so undo cannot go back past a commit.
bool commit_option_document(SchemeDocument& document) {
  const bool changed = document.original != document.working;
  document.original = document.working;
  document.undo.clear();
  document.redo.clear();
  return changed;
}

// Does nothing without history. It bypasses record_scheme_edit, which would clear the redo history
// that this step has to extend.
void undo_scheme_edit(SchemeDocument& document) {
  if (document.undo.empty()) return;
  std::vector<std::uint8_t> taken = std::move(document.undo.back());
  document.undo.pop_back();
  push_bounded_history(document.redo, std::move(document.working));
  document.working = std::move(taken);
}

// The mirror of undo_scheme_edit: the current draft goes to the undo history, so the two calls
// reverse each other.
void redo_scheme_edit(SchemeDocument& document) {
  if (document.redo.empty()) return;
  std::vector<std::uint8_t> taken = std::move(document.redo.back());
  document.redo.pop_back();
  push_bounded_history(document.undo, std::move(document.working));
  document.working = std::move(taken);
}

}  // namespace zk::formats
