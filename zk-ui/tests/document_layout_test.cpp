// Documents with explicit paragraphs: the checks in their order, each refusal's text, and the shared
// cache under the document domain.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "zk/ui/document_layout.h"

namespace {

using namespace zk::ui;
using Kind = TextLayoutError::Kind;

// Builds a job with one section over the whole text. Its font name has no face, so the measures
// don't depend on installed fonts: at size 10 a letter is 6 points wide and a row 12.5 high, the
// numbers behind the galley test below.
LayoutJob document(std::string text, float width = 200.0F) {
  LayoutJob job;
  TextFormat format;
  format.font_id = FontId{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};
  layout_job_append(job, text, 0.0F, format);
  job.wrap.max_width = width;
  return job;
}

// `byte_end` is exclusive, so neighbouring paragraphs share a boundary value. The tab interval has
// to be set because an interval of zero is refused.
LayoutParagraph paragraph(std::size_t start, std::size_t end) {
  LayoutParagraph p;
  p.byte_start = start;
  p.byte_end = end;
  p.tab_interval = 48.0F;
  return p;
}

// Turns the outcome round so that a test can compare it directly: nullopt means that the layout
// succeeded.
std::optional<TextLayoutError> refusal(LayoutJob job, const std::vector<LayoutParagraph>& paragraphs) {
  auto result = layout_document(std::move(job), paragraphs);
  if (result) return std::nullopt;
  return result.error();
}

TEST(DocumentLayout, ChecksRangesWidthsAndLimits) {
  EXPECT_EQ(refusal(LayoutJob{{}, {}, {10.0F}, Align::Min}, {}), std::nullopt);  // empty text, no paragraphs
  EXPECT_EQ(refusal(document("abc"), {}), (TextLayoutError{Kind::InvalidParagraphRange, 0}));
  // Byte 5 belongs to neither paragraph. The error names paragraph 1, the one that starts at 6
  // instead of where its predecessor ended.
  EXPECT_EQ(refusal(document("0123456789"), {paragraph(0, 5), paragraph(6, 10)}),
            (TextLayoutError{Kind::InvalidParagraphRange, 1}));
  // The accented letter takes bytes 1 and 2, so an end at 2 would cut it in half.
  EXPECT_EQ(refusal(document("a\xc3\xa9z"), {paragraph(0, 2), paragraph(2, 4)}),
            (TextLayoutError{Kind::InvalidParagraphRange, 0}));
  EXPECT_EQ(refusal(document("abc", std::numeric_limits<float>::infinity()), {paragraph(0, 3)}),
            (TextLayoutError{Kind::InvalidWidth}));
  // This non-empty text has no paragraphs either, which alone would be a range error as for "abc"
  // above. The text limit is therefore checked before the ranges.
  EXPECT_EQ(refusal(document(std::string(65'537, 'a')), {}), (TextLayoutError{Kind::TextLimit}));
  EXPECT_EQ(refusal(document(""), std::vector<LayoutParagraph>(2'049, paragraph(0, 0))),
            (TextLayoutError{Kind::ParagraphLimit}));
}

TEST(DocumentLayout, ChecksParagraphMetricsAndTabStops) {
  LayoutParagraph hanging = paragraph(0, 3);
  hanging.indent_start = 20.0F;
  // A negative first-line indent is valid here because the first line still starts inside the
  // width, at 20 - 10 = 10.
  hanging.first_line_indent = -10.0F;
  EXPECT_EQ(refusal(document("abc"), {hanging}), std::nullopt);
  LayoutParagraph full = paragraph(0, 3);
  full.indent_end = 50.0F;
  // 200 - 50 - 150 leaves no width at all for the text.
  full.indent_start = 150.0F;  // equal to the width less the end indent
  EXPECT_EQ(refusal(document("abc"), {full}), (TextLayoutError{Kind::InvalidParagraphMetrics, 0}));
  LayoutParagraph no_interval = paragraph(0, 3);
  no_interval.tab_interval = 0.0F;
  EXPECT_EQ(refusal(document("abc"), {no_interval}), (TextLayoutError{Kind::InvalidParagraphMetrics, 0}));
  LayoutParagraph repeated = paragraph(0, 3);
  repeated.tab_stops = {10.0F, 10.0F};
  EXPECT_EQ(refusal(document("abc"), {repeated}), (TextLayoutError{Kind::InvalidTabStops, 0}));
  LayoutParagraph many = paragraph(0, 3);
  // The stops rise from 1 to 65, so their order is fine and their number is what gets refused.
  for (int i = 1; i <= 65; ++i) many.tab_stops.push_back(static_cast<float>(i));
  EXPECT_EQ(refusal(document("abc"), {many}), (TextLayoutError{Kind::InvalidTabStops, 0}));
}

TEST(DocumentLayout, ChecksSections) {
  LayoutJob many = document("ab");
  many.sections.assign(4'097, many.sections[0]);
  EXPECT_EQ(refusal(std::move(many), {paragraph(0, 2)}), (TextLayoutError{Kind::IdentityLimit}));
  LayoutJob outside = document("ab");
  // The text has two bytes, so this section ends one byte past it. The index in the error counts
  // sections here, not paragraphs.
  outside.sections[0].byte_end = 3;
  EXPECT_EQ(refusal(std::move(outside), {paragraph(0, 2)}), (TextLayoutError{Kind::InvalidSection, 0}));
  LayoutJob spaced = document("ab");
  // NaN compares false with every number, so a simple test for a negative space would let it
  // through.
  spaced.sections[0].leading_space = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(refusal(std::move(spaced), {paragraph(0, 2)}), (TextLayoutError{Kind::InvalidSection, 0}));
}

TEST(DocumentLayout, LaysOutParagraphsOnceAndSharesTheGalley) {
  // The first paragraph includes its newline, byte 3, and the second starts right after it.
  LayoutParagraph first = paragraph(0, 4);
  first.space_after = 5.0F;
  first.align = Align::Center;
  LayoutParagraph second = paragraph(4, 6);
  second.indent_start = 12.0F;
  const std::vector<LayoutParagraph> paragraphs{first, second};
  const auto a = layout_document(document("abc\nde"), paragraphs);
  ASSERT_TRUE(a.has_value());
  const auto b = layout_document(document("abc\nde"), paragraphs);
  ASSERT_TRUE(b.has_value());
  // This compares the two galley pointers, not their contents: the second call must hand back the
  // cached galley.
  EXPECT_EQ(*a, *b);
  ASSERT_EQ((*a)->rows.size(), 2U);
  EXPECT_FLOAT_EQ((*a)->rows[0].left, 91.0F);  // (200 - 18) / 2
  // One row of 12.5 plus the 5 points of space after the first paragraph.
  EXPECT_FLOAT_EQ((*a)->rows[1].top, 17.5F);
  EXPECT_FLOAT_EQ((*a)->rows[1].left, 12.0F);
  // The plain path's key for the same job differs by its domain.
  EXPECT_NE(layout_job_galley(document("abc\nde")), *a);
}

TEST(DocumentLayout, ErrorTexts) {
  EXPECT_EQ(TextLayoutError{Kind::TextLimit}.message(), "Invalid document layout: TextLimit");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((TextLayoutError{Kind::InvalidTabStops, 3}).message(),
            "Invalid document layout: InvalidTabStops { paragraph: 3 }");
  EXPECT_EQ((TextLayoutError{Kind::InvalidSection, 7}).message(),
            "Invalid document layout: InvalidSection { section: 7 }");
}

}  // namespace
