// The supplied About document laid out with its own formatting: fonts, sizes, colours, underlines,
// indents, spacing, tab stops and alignment. The document's paragraphs and runs are first checked to
// cover its text exactly; when anything cannot be applied the whole text is laid out plainly in the
// interface's proportional font and the note says why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zk::about_document {
struct AboutDocument;
}  // namespace zk::about_document

namespace zk::ui {
struct Galley;
}  // namespace zk::ui

namespace zk::about_layout {

inline constexpr float kPlainAboutTextSize = 16.0F;
inline constexpr std::int32_t kTwipsPerPoint = 15;

inline constexpr std::string_view kNoViewportWidth = "The supplied document has no finite viewport width.";
inline constexpr std::string_view kLayoutBound = "About document exceeds its layout bound.";
inline constexpr std::string_view kParagraphMismatch = "About paragraph does not match its retained text.";
inline constexpr std::string_view kRunMismatch = "About text run does not match its retained paragraph.";
inline constexpr std::string_view kRunWithoutFont = "About text run has no retained font record.";
inline constexpr std::string_view kIncompleteRuns = "About paragraph has incomplete text runs.";
inline constexpr std::string_view kSeparatorMismatch =
    "About paragraph separator does not match its retained text.";
inline constexpr std::string_view kSeparatorWithoutFont =
    "About paragraph separator has no retained font record.";
inline constexpr std::string_view kFinalWithoutFont = "About final paragraph has no retained font record.";
inline constexpr std::string_view kRangesUncovered = "About paragraph ranges do not cover its retained text.";

// A length of the document in points: twips divided by 15.
[[nodiscard]] constexpr float twips_to_points(std::int32_t twips) {
  return static_cast<float>(twips) / static_cast<float>(kTwipsPerPoint);
}

// The fallback's note for a failure text `reason`.
[[nodiscard]] std::string plain_fallback_note(std::string_view reason);

// Lays the document out at `wrap_width` and replaces `note` with what could not be applied (empty
// when everything was): the substitution and character notes of its fonts, or the fallback's note.
// Keeps nothing between calls.
[[nodiscard]] std::shared_ptr<const ui::Galley> about_layout(const about_document::AboutDocument& document,
                                                             std::string& note, float wrap_width);

// The same layout, kept for the last document and width laid out on this thread: a frame that shows
// the same document at the same width takes the kept text and note instead of laying it out again.
// The document is recognised by its shared handle (the very object, still alive), so a newly loaded
// document is always laid out afresh.
[[nodiscard]] std::shared_ptr<const ui::Galley> about_layout_kept(
    const std::shared_ptr<const about_document::AboutDocument>& document, std::string& note,
    float wrap_width);

}  // namespace zk::about_layout
