// The option scheme document: opening, completeness, edits, bounded histories, undo and redo.
#include "zk/scheme_editor/scheme_document.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/formats/option_scheme.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_editor {
namespace {

// Writes the word's four bytes, lowest first, behind the seven signature bytes: word 5 goes to
// bytes 27 through 30. Nothing checks the range or the image's length, so the image must already
// reach 7 + 4 * word + 4 bytes. It is taken by value, and the caller's copy stays as it was.
std::vector<std::uint8_t> with_word(std::vector<std::uint8_t> image, std::size_t word, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t b = 0; b < 4; ++b) image[7 + 4 * word + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  return image;
}

// A fresh 135-byte document with empty histories for each test. The result is dereferenced
// unchecked, which relies on the default image always opening.
SchemeDocument complete_document() {
  return *open_option_scheme_document(testkit::write_default_option_scheme());
}

TEST(SchemeDocument, SignatureAloneOpensButIsIncomplete) {
  // The signature with no words behind it. Opening accepts this, and the missing words come to
  // light in the draft check, so an opened document must not be taken for a complete one.
  const std::vector<std::uint8_t> seven = {'O', 'P', 'T', 'F', 'I', 'L', 'E'};
  auto document = open_option_scheme_document(seven);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->original, seven);
  EXPECT_EQ(document->working, seven);
  EXPECT_EQ(check_option_draft(*document).error().message(),
            "invalid or unsupported opaque scheme: UnsupportedLength { actual: 7 }");
}

TEST(SchemeDocument, SizeLimitAndSignature) {
  // One byte over the limit, with a valid signature, so that the size alone can be the reason for
  // the refusal.
  std::vector<std::uint8_t> big(4097, 0);
  std::copy_n(std::string_view("OPTFILE").begin(), 7, big.begin());
  EXPECT_EQ(open_option_scheme_document(big).error().message(),
            "Option import has 4097 bytes; limit is 4096");
  // At 4096 bytes the image opens although no complete scheme has that length: opening looks at
  // the limit and the signature, not at completeness.
  big.pop_back();
  EXPECT_TRUE(open_option_scheme_document(big).has_value());
  EXPECT_EQ(open_option_scheme_document(std::vector<std::uint8_t>{'X', 'P', 'T', 'F', 'I', 'L', 'E'})
                .error()
                .message(),
            "invalid or unsupported opaque scheme: WrongSignature");
}

TEST(SchemeDocument, OutOfRangeEditChangesNothing) {
  SchemeDocument document = complete_document();
  // The edit of word 0 is valid and comes first, yet it must not stay behind when word 5 is
  // refused: a list of edits applies as a whole or not at all.
  const std::vector<OptionWordEdit> edits = {{0, 12}, {5, 7}};
  EXPECT_EQ(apply_option_word_edits(document, edits).error().message(),
            "Option word 5: allowed input -1 through 3; previous draft retained.");
  EXPECT_EQ(document.working, testkit::write_default_option_scheme());
  EXPECT_TRUE(document.undo.empty());
  const std::vector<OptionWordEdit> unknown = {{32, 0}};
  EXPECT_EQ(apply_option_word_edits(document, unknown).error().message(), "Unknown option word");
}

TEST(SchemeDocument, CompleteDraftOnlyGivesWayToCompleteImages) {
  SchemeDocument document = complete_document();
  // The same value as in the refused edit above, now inside a whole image. The sentence differs
  // and names the control in hexadecimal: 0x8a2 is 2210.
  const auto bad = with_word(testkit::write_default_option_scheme(), 5, 7);
  EXPECT_EQ(set_option_draft(document, bad).error().message(),
            "Option word 5 (control 0x8a2) is 7; supported frontend range is -1..=3; previous complete draft "
            "retained.");
  auto long_image = testkit::write_default_option_scheme();
  long_image.resize(140, 0);
  EXPECT_EQ(
      set_option_draft(document, long_image).error().message(),
      "invalid or unsupported opaque scheme: UnsupportedLength { actual: 140 }; previous complete draft "
      "retained.");
  EXPECT_TRUE(document.undo.empty());
  // An import may put an incomplete image in place of a complete draft, which setting the draft
  // refuses. It also records an undo step, the first of the two counted below.
  ASSERT_TRUE(import_option_bytes(document, long_image).has_value());
  EXPECT_EQ(document.working, long_image);
  ASSERT_TRUE(set_option_draft(document, bad).has_value());  // an incomplete draft takes anything openable
  EXPECT_EQ(document.undo.size(), 2u);
}

TEST(SchemeDocument, UnchangedEditKeepsTheHistories) {
  SchemeDocument document = complete_document();
  const std::vector<OptionWordEdit> change = {{0, 12}};
  ASSERT_TRUE(apply_option_word_edits(document, change).has_value());
  undo_scheme_edit(document);
  ASSERT_EQ(document.redo.size(), 1u);
  // The default of word 0 is 10 and the undo has brought it back, so this edit yields the same
  // bytes. It succeeds without a new undo step and must not cost the user the redo.
  const std::vector<OptionWordEdit> same = {{0, 10}};
  ASSERT_TRUE(apply_option_word_edits(document, same).has_value());
  EXPECT_EQ(document.redo.size(), 1u);
  EXPECT_TRUE(document.undo.empty());
  // A real change does drop the redo step, since it belonged to the branch just left.
  ASSERT_TRUE(apply_option_word_edits(document, std::vector<OptionWordEdit>{{0, 11}}).has_value());
  EXPECT_TRUE(document.redo.empty());
}

TEST(SchemeDocument, HistoryKeepsTheNewest128) {
  SchemeDocument document = complete_document();
  // Word 10 goes from 250 through 10, 11 and on to 138. The 129 edits leave 129 earlier states,
  // 250 and 10 through 137, one more than the history holds.
  for (std::int32_t i = 0; i < 129; ++i) {
    const std::vector<OptionWordEdit> edit = {{10, 10 + i}};
    ASSERT_TRUE(apply_option_word_edits(document, edit).has_value());
  }
  ASSERT_EQ(document.undo.size(), 128u);
  EXPECT_EQ(formats::option_word(document.undo.front(), 10), 10);  // the default (250) is gone
  for (int i = 0; i < 128; ++i) undo_scheme_edit(document);
  EXPECT_EQ(formats::option_word(document.working, 10), 10);
  // With the history used up, a further undo changes nothing, and the redo after it still leads to
  // 11.
  undo_scheme_edit(document);
  EXPECT_EQ(formats::option_word(document.working, 10), 10);
  redo_scheme_edit(document);
  EXPECT_EQ(formats::option_word(document.working, 10), 11);
}

TEST(SchemeDocument, WordThirtyOneNeedsTheMigration) {
  // A 131-byte image ends where word 31 would begin, at 7 + 4 * 31. An edit doesn't lengthen it
  // silently but refuses and points to the migration.
  auto document = *open_option_scheme_document(testkit::write_default_option_scheme(false));
  const std::vector<OptionWordEdit> edit = {{31, 1}};
  EXPECT_EQ(apply_option_word_edits(document, edit).error().message(),
            "This legacy profile has no word31. Use the explicit frontend migration first.");
  ASSERT_TRUE(extend_option_draft(document).has_value());
  EXPECT_EQ(document.working.size(), 135u);
  EXPECT_EQ(document.undo.size(), 1u);
  // Extending a draft that already has word 31 succeeds and adds no undo step, so the call may be
  // repeated.
  ASSERT_TRUE(extend_option_draft(document).has_value());
  EXPECT_EQ(document.undo.size(), 1u);
  ASSERT_TRUE(apply_option_word_edits(document, edit).has_value());
  EXPECT_EQ(formats::option_word(document.working, 31), 1);
}

TEST(SchemeDocument, CommitAndReset) {
  SchemeDocument document = complete_document();
  // The result tells whether there was anything to commit; an untouched document gives false.
  EXPECT_FALSE(commit_option_document(document));
  ASSERT_TRUE(apply_option_word_edits(document, std::vector<OptionWordEdit>{{7, 0}}).has_value());
  EXPECT_TRUE(commit_option_document(document));
  EXPECT_TRUE(document.undo.empty());
  EXPECT_EQ(document.original, document.working);
  // Reset goes to the default scheme, not to the original, which since the commit holds the
  // changed word 7.
  ASSERT_TRUE(reset_option_draft(document).has_value());
  EXPECT_EQ(document.working, testkit::write_default_option_scheme());
}

}  // namespace
}  // namespace zk::scheme_editor
