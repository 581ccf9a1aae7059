// Text layout without any installed face: a named family that no face serves lays every character out
// at 0.6 sizes with rows of 1.25 sizes, so the rules of wrapping, tabs, alignment, row limits, carets
// and the galley cache show in exact numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"

namespace {

using namespace zk::ui;

// Size 10: every character advances 6, rows are 12.5 tall, glyph ascent 8.
const FontId kPlain{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};

LayoutJob plain_job(std::string text, float width = std::numeric_limits<float>::infinity()) {
  LayoutJob job;
  TextFormat format;
  format.font_id = kPlain;
  layout_job_append(job, text, 0.0F, format);
  job.wrap.max_width = width;
  return job;
}

std::vector<LayoutParagraph> whole(const LayoutJob& job) {
  std::vector<LayoutParagraph> paragraphs(1);
  paragraphs[0].byte_end = job.text.size();
  return paragraphs;
}

std::vector<std::pair<std::size_t, std::size_t>> row_ranges(const Galley& galley) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const GalleyRow& row : galley.rows) out.emplace_back(row.char_begin, row.char_end);
  return out;
}

// Runs the body on a fresh thread, which starts with an empty galley cache of its own.
template <typename F>
void on_fresh_thread(F body) {
  std::thread thread(body);
  thread.join();
}

TEST(TextLayout, EmptyTextIsOneEmptyRow) {
  const Galley galley = *layout_job_galley(plain_job(""));
  ASSERT_EQ(galley.rows.size(), 1U);
  EXPECT_FLOAT_EQ(galley.rows[0].height, 12.5F);
  EXPECT_EQ(galley.rect, (Rect{{0, 0}, {0, 12.5F}}));
  EXPECT_EQ(galley.caret_positions.size(), 1U);
  EXPECT_TRUE(galley.glyphs.empty());
  EXPECT_EQ(galley.ink_rect, kEmptyInkRect);
}

TEST(TextLayout, TrailingLineFeedGivesAFinalEmptyRow) {
  const Galley galley = *layout_job_galley(plain_job("ab\n"));
  ASSERT_EQ(galley.rows.size(), 2U);
  EXPECT_TRUE(galley.rows[0].ends_paragraph);
  EXPECT_EQ(row_ranges(galley), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {3, 3}}));
  EXPECT_EQ(galley.glyphs.size(), 2U);  // the line feed has no glyph
  EXPECT_EQ(galley.caret_positions[3], (Vec2{0, 12.5F}));
  EXPECT_FLOAT_EQ(galley.rect.height(), 25.0F);
  EXPECT_EQ(galley_cursor_at(galley, {50, 40}), 3U);
}

TEST(TextLayout, GlyphsAdvanceAndSitOnTheirAscent) {
  const Galley galley = *layout_job_galley(plain_job("abc"));
  ASSERT_EQ(galley.glyphs.size(), 3U);
  EXPECT_FLOAT_EQ(galley.glyphs[1].x, 6.0F);
  EXPECT_FLOAT_EQ(galley.glyphs[1].advance, 6.0F);
  EXPECT_FLOAT_EQ(galley.glyphs[1].baseline, 8.0F);
  EXPECT_EQ(galley.glyphs[1].section, std::optional<std::size_t>(0));
  EXPECT_EQ(galley.caret_positions[3], (Vec2{18, 0}));
  EXPECT_FLOAT_EQ(galley.rect.width(), 18.0F);
}

TEST(TextLayout, WrapsAtTheLastSpaceAndTrailingSpacesHang) {
  // "aaa " is 24 wide; "bbb" would end at 42 > 40.
  const Galley galley = *layout_job_galley(plain_job("aaa bbb", 40.0F));
  EXPECT_EQ(row_ranges(galley), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {4, 7}}));
  EXPECT_FLOAT_EQ(galley.rows[0].width, 24.0F);
  EXPECT_FLOAT_EQ(galley.rows[1].top, 12.5F);
  EXPECT_EQ(galley.caret_positions[4], (Vec2{0, 12.5F}));
}

TEST(TextLayout, LongWordsOverflowUnlessBreakingAnywhere) {
  const Galley whole_word = *layout_job_galley(plain_job("aaaaaaaa  bb", 20.0F));
  EXPECT_EQ(row_ranges(whole_word), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 10}, {10, 12}}));
  EXPECT_FLOAT_EQ(whole_word.rows[0].width, 60.0F);

  LayoutJob job = plain_job("aaaaa", 20.0F);
  job.wrap.break_anywhere = true;
  const Galley split = *layout_job_galley(std::move(job));
  EXPECT_EQ(row_ranges(split), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {3, 5}}));

  // The first character of a row always stays, even when it alone is wider than the width.
  LayoutJob narrow = plain_job("ab", 1.0F);
  narrow.wrap.break_anywhere = true;
  EXPECT_EQ(row_ranges(*layout_job_galley(std::move(narrow))),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 2}}));
}

TEST(TextLayout, RowLimitsCutTheLayout) {
  LayoutJob none = plain_job("aaa bbb ccc", 40.0F);
  none.wrap.max_rows = 0;
  const Galley empty = *layout_job_galley(std::move(none));
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.glyphs.empty());

  LayoutJob one = plain_job("aaa bbb ccc", 40.0F);
  one.wrap.max_rows = 1;
  const Galley cut = *layout_job_galley(std::move(one));
  ASSERT_EQ(cut.rows.size(), 1U);
  EXPECT_EQ(cut.glyphs.size(), 4U);
  for (std::size_t i = 4; i < cut.caret_positions.size(); ++i)
    EXPECT_EQ(cut.caret_positions[i], (Vec2{24, 0}));
  EXPECT_FLOAT_EQ(cut.rect.height(), 12.5F);
}

TEST(TextLayout, TabsMoveToStopsOrIntervalsOrFourSpaces) {
  struct Case {
    std::vector<float> stops;
    float interval;
    float indent;
    std::string text;
    float expected_b_x;
  };
  const std::vector<Case> cases{
      {{}, 48.0F, 50.0F, "\tb", 96.0F},             // past the stops, the next multiple of the interval
      {{}, 0.0F, 0.0F, "a\tb", 30.0F},              // no interval: four fallback space widths (24)
      {{10.0F, 30.0F}, 0.0F, 0.0F, "a\tb", 10.0F},  // the first stop past x
      {{10.0F, 30.0F}, 0.0F, 0.0F, "aa\tb", 30.0F},
  };
  for (const Case& c : cases) {
    LayoutJob job = plain_job(c.text);
    std::vector<LayoutParagraph> paragraphs = whole(job);
    paragraphs[0].tab_stops = c.stops;
    paragraphs[0].tab_interval = c.interval;
    paragraphs[0].indent_start = c.indent;
    const Galley galley = layout_paragraphs(std::move(job), paragraphs);
    EXPECT_FLOAT_EQ(galley.glyphs.back().x, c.expected_b_x) << c.text;
  }
}

// A glyph's advance is the advance its character measured (0.6 sizes here), exactly, wherever the
// glyph sits: the difference of two pen positions far from the origin carries their rounding. Only a
// tab's advance is the distance it moved to its stop.
TEST(TextLayout, AGlyphsAdvanceIsItsMeasuredAdvanceAndATabsTheDistanceMoved) {
  const FontId size7{FontFamily{FontFamilyKind::Named, "test:faceless"}, 7.0F};
  LayoutJob job;
  TextFormat format;
  format.font_id = size7;
  layout_job_append(job, std::string(40, 'a') + "\tb", 0.0F, format);
  job.wrap.max_width = std::numeric_limits<float>::infinity();
  std::vector<LayoutParagraph> paragraphs = whole(job);
  paragraphs[0].indent_start = 1000.3F;
  paragraphs[0].tab_stops = {1200.0F};
  const Galley galley = layout_paragraphs(std::move(job), paragraphs);
  ASSERT_EQ(galley.glyphs.size(), 42U);
  const float measured = 0.6F * 7.0F;
  bool rounding_shows = false;
  for (std::size_t k = 0; k < 40; ++k) {
    EXPECT_EQ(galley.glyphs[k].advance, measured) << k;
    if (galley.glyphs[k + 1].x - galley.glyphs[k].x != measured) rounding_shows = true;
  }
  // The pen positions here do round, so the rule is seen at work.
  EXPECT_TRUE(rounding_shows);
  const Glyph& tab = galley.glyphs[40];
  EXPECT_EQ(tab.advance, 1200.0F - tab.x);
  EXPECT_EQ(galley.glyphs[41].x, 1200.0F);
}

TEST(TextLayout, JobAlignmentShiftsRowsToTheWidest) {
  for (const auto& [align, shift] : {std::pair{Align::Center, 12.0F}, std::pair{Align::Max, 24.0F}}) {
    LayoutJob job = plain_job("aa\naaaaaa");
    job.halign = align;
    const Galley galley = *layout_job_galley(std::move(job));
    ASSERT_EQ(galley.rows.size(), 2U);
    EXPECT_FLOAT_EQ(galley.rows[0].left, shift);
    EXPECT_FLOAT_EQ(galley.rows[1].left, 0.0F);
    EXPECT_FLOAT_EQ(galley.glyphs[0].x, shift);
    EXPECT_FLOAT_EQ(galley.caret_positions[2].x, 12.0F + shift);  // the end of a row that a line feed ends
    EXPECT_FLOAT_EQ(galley.rect.width(), 36.0F);
  }
}

TEST(TextLayout, ParagraphAlignmentKeepsTrailingSpacesInTheWidth) {
  LayoutJob job = plain_job("ab  ", 100.0F);
  std::vector<LayoutParagraph> paragraphs = whole(job);
  paragraphs[0].align = Align::Max;
  const Galley galley = layout_paragraphs(std::move(job), paragraphs);
  EXPECT_FLOAT_EQ(galley.rows[0].left, 76.0F);
  EXPECT_FLOAT_EQ(galley.glyphs[0].x, 76.0F);
}

TEST(TextLayout, LeadingSpaceAndMixedSizes) {
  LayoutJob job;
  TextFormat small;
  small.font_id = kPlain;
  TextFormat large = small;
  large.font_id.size = 20.0F;
  layout_job_append(job, "a", 0.0F, small);
  layout_job_append(job, "b", 6.0F, large);
  layout_job_append(job, "c", -5.0F, small);
  const Galley galley = *layout_job_galley(std::move(job));
  ASSERT_EQ(galley.glyphs.size(), 3U);
  EXPECT_FLOAT_EQ(galley.glyphs[1].x, 12.0F);  // 6 + 6 points of leading space
  EXPECT_FLOAT_EQ(galley.glyphs[2].x, 24.0F);  // negative leading space adds nothing
  EXPECT_FLOAT_EQ(galley.rows[0].height, 25.0F);
  EXPECT_FLOAT_EQ(galley.glyphs[0].baseline, 8.0F);
  EXPECT_FLOAT_EQ(galley.glyphs[1].baseline, 16.0F);
  EXPECT_FLOAT_EQ(galley.glyphs[0].box_height, 25.0F);
}

TEST(TextLayout, CursorAtPicksRowsAndCharacters) {
  LayoutJob job = plain_job("ab\ncd");
  std::vector<LayoutParagraph> paragraphs(2);
  paragraphs[0].byte_end = 3;
  paragraphs[0].space_after = 10.0F;
  paragraphs[1].byte_start = 3;
  paragraphs[1].byte_end = 5;
  const Galley galley = layout_paragraphs(std::move(job), paragraphs);
  ASSERT_EQ(galley.rows.size(), 2U);
  ASSERT_FLOAT_EQ(galley.rows[1].top, 22.5F);
  EXPECT_EQ(galley_cursor_at(galley, {2.9F, 5}), 0U);  // left of the first glyph's midpoint
  EXPECT_EQ(galley_cursor_at(galley, {3.1F, 5}), 1U);
  EXPECT_EQ(galley_cursor_at(galley, {100, 5}), 2U);    // right of the last glyph: the row's end
  EXPECT_EQ(galley_cursor_at(galley, {0, 17.5F}), 0U);  // exactly halfway in the gap: the upper row
  EXPECT_EQ(galley_cursor_at(galley, {0, 18.0F}), 3U);
  EXPECT_EQ(galley_cursor_at(galley, {0, -5}), 0U);
  EXPECT_EQ(galley_cursor_at(Galley{}, {0, 0}), 0U);
}

TEST(TextLayout, NonFinitePositionsMakeEveryRowCoverAllHeights) {
  Galley galley = *layout_job_galley(plain_job("ab\ncd"));
  galley.glyphs[1].x = std::numeric_limits<float>::quiet_NaN();
  update_galley_ink(galley);
  EXPECT_EQ(galley.ink_rect, kEmptyInkRect);
  for (const GalleyRow& row : galley.rows) {
    EXPECT_EQ(row.ink_top, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(row.ink_bottom, std::numeric_limits<float>::infinity());
  }
}

TEST(TextLayout, DecorationsWidenTheRowInk) {
  LayoutJob job;
  TextFormat format;
  format.font_id = kPlain;
  format.underline = Stroke{10.0F, Color32::rgba(0, 0, 0, 255)};
  layout_job_append(job, "a", 0.0F, format);
  const Galley galley = *layout_job_galley(std::move(job));
  EXPECT_FLOAT_EQ(galley.rows[0].ink_top, 0.0F);
  EXPECT_FLOAT_EQ(galley.rows[0].ink_bottom, 19.0F);  // baseline 8 + 1 + 10
}

TEST(TextLayout, InvalidUtf8CountsAsReplacementCharacters) {
  const Galley galley = *layout_job_galley(plain_job(std::string("a\xff\xc3", 3)));
  ASSERT_EQ(galley.glyphs.size(), 3U);
  EXPECT_EQ(galley.glyphs[1].character, U'\uFFFD');
}

TEST(GalleyCache, EqualJobsShareOneGalley) {
  on_fresh_thread([] {
    const auto first = layout_job_galley(plain_job("hello"));
    const auto second = layout_job_galley(plain_job("hello"));
    EXPECT_EQ(first, second);
    ASSERT_NE(first->identity, nullptr);
    EXPECT_EQ(galley_cache_stats().entries, 1U);
    EXPECT_NE(layout_job_galley(plain_job("hello", 50.0F)), first);
    EXPECT_EQ(galley_cache_stats().entries, 2U);
  });
}

TEST(GalleyCache, OversizedTextIsLaidOutButNotCached) {
  on_fresh_thread([] {
    const auto galley = layout_job_galley(plain_job(std::string(65'537, 'a')));
    EXPECT_EQ(galley->identity, nullptr);
    EXPECT_EQ(galley->glyphs.size(), 65'537U);
    EXPECT_EQ(galley_cache_stats().entries, 0U);
    std::string key;
    EXPECT_FALSE(layout_identity_key({}, plain_job(std::string(65'537, 'a')), key));
    EXPECT_TRUE(key.empty());
  });
}

TEST(GalleyCache, EvictsTheLeastRecentlyUsedEntry) {
  on_fresh_thread([] {
    const auto first = layout_job_galley(plain_job("0"));
    const auto second = layout_job_galley(plain_job("1"));
    for (std::size_t i = 2; i < kGalleyCacheMaxEntries; ++i)
      (void)layout_job_galley(plain_job(std::to_string(i)));
    EXPECT_EQ(galley_cache_stats().entries, kGalleyCacheMaxEntries);
    EXPECT_EQ(layout_job_galley(plain_job("0")), first);  // refreshes its stamp
    (void)layout_job_galley(plain_job("new"));            // the 4,097th distinct job
    EXPECT_EQ(galley_cache_stats().entries, kGalleyCacheMaxEntries);
    EXPECT_EQ(galley_cache_lookup(*first->identity), first);
    EXPECT_EQ(galley_cache_lookup(*second->identity), nullptr);
  });
}

TEST(GalleyCache, DeclinesAGalleyOverTheBudget) {
  on_fresh_thread([] {
    auto galley = std::make_shared<Galley>();
    galley->glyphs.reserve(kGalleyCacheByteBudget / 88 + 1);
    galley_cache_insert(std::make_shared<const std::string>("big"), galley);
    EXPECT_EQ(galley_cache_lookup("big"), nullptr);
    EXPECT_EQ(galley_cache_stats().entries, 0U);
  });
}

TEST(GalleyCache, IdentityKeyWritesTheJobFields) {
  LayoutJob job = plain_job("ab");
  std::string key;
  ASSERT_TRUE(layout_identity_key("D", job, key));
  // Domain, text length and text, width, rows, two flags, section count, one named section.
  const std::size_t expected = 1 + 8 + 2 + 4 + 8 + 1 + 1 + 8 + (4 + 16 + 4 + 1 + 8 + 13 + 4 + 1 + 8 + 8 + 4);
  EXPECT_EQ(key.size(), expected);
  EXPECT_EQ(key.substr(0, 1), "D");
  EXPECT_EQ(key.substr(9, 2), "ab");
}

}  // namespace

namespace {

// A new context lays labels out with the fonts, so an application need not install a layout first.
TEST(TextLayout, ANewContextUsesTheFontLayout) {
  const zk::ui::UiContext context;
  EXPECT_NE(std::dynamic_pointer_cast<FontTextLayout>(context_text_layout(context)), nullptr);
}

}  // namespace
