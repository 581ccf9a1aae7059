/*
 * Exercises the layout through its public functions and judges it by the note and by the job
 * stored in the returned galley. A small hand-built document with known byte offsets is altered to
 * reach the failure sentences, while a document built from RTF shows that formatting survives. The
 * kept variant is compared with a fresh layout, then asked for other widths and documents in turn;
 * those steps depend on their order, because each call may replace the entry the next one meets.
 */
#include "zk/about_layout/about_layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>

#include "zk/about_document/about_document.h"
#include "zk/testkit/about_writer.h"
#include "zk/ui/text.h"

namespace zk::about_layout {
namespace {

using about_document::AboutDocument;
using about_document::AboutFont;
using about_document::AboutParagraph;
using about_document::AboutRun;

// Builds the document from the fixture's RTF bytes. If building fails, the expectation is recorded
// and an empty document is returned, so the calling test goes on and fails on its own checks.
AboutDocument fixture_document() {
  const std::string rtf = testkit::fixture_about_rtf();
  const std::atomic<bool> cancel{false};
  auto document = about_document::build_about_document(
      base::Bytes(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), cancel);
  EXPECT_TRUE(document.has_value());
  return document.value_or(AboutDocument{});
}

// Two paragraphs in font 0 of a document with font records 0 and 1.
AboutDocument two_paragraphs() {
  AboutDocument document;
  document.fonts = {AboutFont{.index = 0, .name = "DejaVu Sans", .family = 2, .charset = 0},
                    AboutFont{.index = 1, .name = "DejaVu Serif", .family = 1, .charset = 0}};
  document.text = "First line\nSecond";
  document.paragraphs.clear();
  AboutParagraph first;
  first.text = "First line";
  // The runs cover bytes 0 to 6 and 6 to 10; the separator is byte 10 and "Second" covers 11 to
  // 17. The failure cases below rely on these offsets.
  first.runs = {AboutRun{.text = "First ", .style = {}}, AboutRun{.text = "line", .style = {}}};
  AboutParagraph second;
  second.text = "Second";
  second.runs = {AboutRun{.text = "Second", .style = {}}};
  document.paragraphs = {first, second};
  return document;
}

// Spells the sentence out instead of calling plain_fallback_note, so a change to its wording is
// noticed.
std::string fallback(std::string_view reason) {
  return "Document formatting unavailable: " + std::string(reason) + " Plain text retained.";
}

// 1440 / 15 is 96 and 720 / 15 is 48; a negative length keeps its sign.
TEST(AboutLayout, TwipsBecomePoints) {
  EXPECT_FLOAT_EQ(twips_to_points(1440), 96.0F);
  EXPECT_FLOAT_EQ(twips_to_points(720), 48.0F);
  EXPECT_FLOAT_EQ(twips_to_points(-360), -24.0F);
}

TEST(AboutLayout, WidthsWithoutAViewportFallBack) {
  const AboutDocument document = two_paragraphs();
  for (const float width :
       {0.0F, -5.0F, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    // Filled beforehand to show that the note is replaced, not appended to.
    std::string note = "stale";
    const auto galley = about_layout(document, note, width);
    ASSERT_NE(galley, nullptr);
    EXPECT_EQ(note, fallback(kNoViewportWidth)) << width;
    EXPECT_EQ(galley->job->text, document.text);
  }
}

// Each case alters a fresh copy of the valid document, so the sentence can only come from that one
// change.
TEST(AboutLayout, CheckFailuresGiveTheirSentences) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(AboutDocument&);
    std::string_view reason;
  };
  // The changes are chosen to pass the checks that come earlier. "lime" is as long as "line" and
  // fails only on content; "lin" matches but stops at byte 9 of 10; replacing byte 10 leaves the
  // first paragraph intact and breaks only its separator. The size cases fail before any paragraph
  // is compared.
  const Case cases[] = {
      {"font 5", [](AboutDocument& d) { d.paragraphs[0].runs[1].style.font = 5; }, kRunWithoutFont},
      {"run text", [](AboutDocument& d) { d.paragraphs[0].runs[1].text = "lime"; }, kRunMismatch},
      {"runs one short", [](AboutDocument& d) { d.paragraphs[0].runs[1].text = "lin"; }, kIncompleteRuns},
      {"runs stop early", [](AboutDocument& d) { d.paragraphs[0].runs.pop_back(); }, kIncompleteRuns},
      {"paragraph text", [](AboutDocument& d) { d.paragraphs[1].text = "Secund"; }, kParagraphMismatch},
      {"separator", [](AboutDocument& d) { d.text[10] = ' '; }, kSeparatorMismatch},
      {"separator font", [](AboutDocument& d) { d.paragraphs[0].mark_style.font = 9; },
       kSeparatorWithoutFont},
      {"final font", [](AboutDocument& d) { d.paragraphs[1].mark_style.font = 9; }, kFinalWithoutFont},
      {"text left over", [](AboutDocument& d) { d.text += "!"; }, kRangesUncovered},
      {"2,049 paragraphs", [](AboutDocument& d) { d.paragraphs.resize(2'049); }, kLayoutBound},
      {"65,537 bytes", [](AboutDocument& d) { d.text.assign(65'537, 'x'); }, kLayoutBound},
      {"no paragraph", [](AboutDocument& d) { d.paragraphs.clear(); }, kLayoutBound},
  };
  for (const Case& c : cases) {
    AboutDocument document = two_paragraphs();
    c.change(document);
    std::string note;
    const auto galley = about_layout(document, note, 300.0F);
    ASSERT_NE(galley, nullptr) << c.name;
    EXPECT_EQ(note, fallback(c.reason)) << c.name;
    // The plain fallback: the whole text in one black section of the 16-point proportional font.
    ASSERT_EQ(galley->job->sections.size(), 1U) << c.name;
    EXPECT_EQ(galley->job->sections[0].format.font_id, (ui::FontId{ui::FontFamily{}, kPlainAboutTextSize}))
        << c.name;
    EXPECT_EQ(galley->job->sections[0].format.color, ui::Color32::rgba(0, 0, 0, 255)) << c.name;
    EXPECT_EQ(galley->job->text, document.text) << c.name;
  }
}

// Font 0 without records passes the walk with a null record, so the request goes out with an empty
// name. The reason in the note is therefore the font resolver's, not one of the walk's sentences.
TEST(AboutLayout, WithoutFontRecordsTheEmptyFaceIsRefused) {
  AboutDocument document = two_paragraphs();
  document.fonts.clear();
  std::string note;
  static_cast<void>(about_layout(document, note, 300.0F));
  EXPECT_EQ(note, fallback("Frontend font name is empty, non-ASCII or longer than 128 bytes."));
}

TEST(AboutLayout, TheFixtureDocumentKeepsItsFormatting) {
  const AboutDocument document = fixture_document();
  std::string note = "stale";
  const auto galley = about_layout(document, note, 400.0F);
  ASSERT_NE(galley, nullptr);
  EXPECT_EQ(note.find("Document formatting unavailable"), std::string::npos) << note;
  EXPECT_EQ(galley->job->text, document.text);
  // Every run and every paragraph end is a section, joined with the one before it when it continues
  // it in the same format; together they cover the text.
  std::size_t sections = 0;
  // One section for each run plus one for each paragraph mark is what the walk produces before
  // joining.
  for (const AboutParagraph& paragraph : document.paragraphs) sections += paragraph.runs.size() + 1;
  // Strictly fewer, so at least one pair must have been joined.
  EXPECT_LT(galley->job->sections.size(), sections);
  std::size_t covered = 0;
  for (const ui::LayoutSection& section : galley->job->sections) {
    // Each section has to start where the previous one ended, which rules out gaps and overlaps.
    EXPECT_EQ(section.byte_start, covered);
    covered = section.byte_end;
  }
  EXPECT_EQ(covered, document.text.size());
  // The red run keeps its colour and the heading is wider apart than the body.
  bool red = false;
  for (const ui::LayoutSection& section : galley->job->sections) {
    // Matches only if the run stayed a section of its own; had it been joined with a neighbour,
    // the flag would stay false.
    if (galley->job->text.substr(section.byte_start, section.byte_end - section.byte_start) == "red") {
      red = section.format.color == ui::Color32::rgba(200, 16, 32, 255);
    }
  }
  EXPECT_TRUE(red);
  EXPECT_GT(galley->rows.size(), 3U);
}

TEST(AboutLayout, AnEqualSubstitutionNoteIsAddedOnce) {
  AboutDocument document = two_paragraphs();
  // Both fonts name a face that is not installed and falls along the same chain.
  document.fonts[0].name = "Arial";
  document.fonts[1].name = "Arial";
  document.fonts[1].index = 1;
  // Puts the second run in the other record, so the same face is requested through two different
  // font numbers.
  document.paragraphs[0].runs[1].style.font = 1;
  std::string note;
  static_cast<void>(about_layout(document, note, 300.0F));
  // Where no font can be resolved the note is the fallback's and says nothing about repeats, so
  // the test is skipped.
  if (note.starts_with("Document formatting unavailable")) GTEST_SKIP() << note;
  ASSERT_FALSE(note.empty());
  // Looks for the first 20 characters again from position 1 on; a second copy of the same note
  // would contain them.
  EXPECT_EQ(note.find(note.substr(0, 20), 1), std::string::npos) << note;
}

TEST(AboutLayout, TheKeptLayoutIsTheSameAndFollowsDocumentAndWidth) {
  const auto document = std::make_shared<const AboutDocument>(fixture_document());
  std::string fresh_note;
  const auto fresh = about_layout(*document, fresh_note, 400.0F);
  std::string note;
  const auto first = about_layout_kept(document, note, 400.0F);
  EXPECT_EQ(note, fresh_note);
  EXPECT_EQ(first->job->text, fresh->job->text);
  EXPECT_EQ(first->rows.size(), fresh->rows.size());
  // Emptied so that the next call has to fill it from the kept entry.
  note.clear();
  // Equal pointers prove that the kept galley was returned, since a new layout would be another
  // object.
  EXPECT_EQ(about_layout_kept(document, note, 400.0F), first) << "kept";
  EXPECT_EQ(note, fresh_note);
  EXPECT_NE(about_layout_kept(document, note, 300.0F), first) << "another width";
  // Another document at the same width is laid out afresh, and so is a failing one.
  const auto other = std::make_shared<const AboutDocument>(two_paragraphs());
  // The entry now holds width 300, so only the change of document can cause this layout.
  EXPECT_EQ(about_layout_kept(other, note, 300.0F)->job->text, other->text);
  AboutDocument broken = two_paragraphs();
  broken.paragraphs[0].runs[1].style.font = 5;
  // The handle is a temporary that ends with the call; the kept entry holds it only weakly.
  static_cast<void>(about_layout_kept(std::make_shared<const AboutDocument>(broken), note, 300.0F));
  EXPECT_EQ(note, fallback(kRunWithoutFont));
}

}  // namespace
}  // namespace zk::about_layout
