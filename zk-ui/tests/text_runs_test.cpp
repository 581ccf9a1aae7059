// Text runs and position conversions: runs of texts with and without final line feeds, byte
// offsets and run positions both ways with multi-byte characters, line breaks for Home and End,
// range rectangles of laid-out text with selected line breaks, and painting a range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/text_runs.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

const WidgetId kEdit = widget_id_from_key("edit");
// Size 10 without an installed face: every character advances 6, rows are 12.5 tall.
const FontId kRunsFont{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};

WidgetId run(std::uint64_t index) {
  return widget_id_with_key_index(kEdit, "text-run", index);
}

struct RunCase {
  std::string text;
  std::vector<std::pair<std::uint64_t, std::string>> runs;
};

TEST(TextRuns, CutAfterEveryLineFeed) {
  const RunCase cases[] = {
      {"", {{0, ""}}},
      {"ab", {{0, "ab"}}},
      {"a\nb", {{0, "a\n"}, {2, "b"}}},
      {"ab\n", {{0, "ab\n"}, {3, ""}}},
      {"\n\n", {{0, "\n"}, {1, "\n"}, {2, ""}}},
      {"a\r\nb", {{0, "a\r\n"}, {3, "b"}}},
  };
  for (const RunCase& c : cases) {
    const std::vector<TextRun> runs = build_text_runs(c.text, kEdit);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].id, run(i)) << c.text;
      EXPECT_EQ(runs[i].start, c.runs[i].first) << c.text;
      EXPECT_EQ(runs[i].text, c.runs[i].second) << c.text;
    }
  }
}

TEST(TextRuns, RunIdIsTheSipHashOfEditKeyAndIndex) {
  IdHasher hasher;
  hasher.id(kEdit).key("text-run").u64(3);
  EXPECT_EQ(run(3), hasher.finish());
}

TEST(TextRuns, ByteToRunPosition) {
  EXPECT_EQ(byte_to_run_position("a\nb", kEdit, 1), (TextRunPosition{run(0), 1}));
  EXPECT_EQ(byte_to_run_position("a\nb", kEdit, 2), (TextRunPosition{run(1), 0}));
  EXPECT_EQ(byte_to_run_position("a\nb", kEdit, 3), (TextRunPosition{run(1), 1}));
  EXPECT_EQ(byte_to_run_position("ab\n", kEdit, 3), (TextRunPosition{run(1), 0}));
  EXPECT_EQ(byte_to_run_position("ab\n", kEdit, 7), (TextRunPosition{run(1), 0}));
  EXPECT_EQ(byte_to_run_position("a\xC3\xA9\xE2\x82\xAC"
                                 "b",
                                 kEdit, 6),
            (TextRunPosition{run(0), 3}));
}

TEST(TextRuns, RunPositionToByteClampsToTheRun) {
  EXPECT_EQ(run_position_to_byte("a\nb", kEdit, run(0), 1), 1U);
  EXPECT_EQ(run_position_to_byte("a\nb", kEdit, run(0), 2), 2U);
  EXPECT_EQ(run_position_to_byte("a\nb", kEdit, run(0), 9), 2U);
  EXPECT_EQ(run_position_to_byte("a\nb", kEdit, run(1), 9), 3U);
  // An id that names no run counts over the whole text.
  EXPECT_EQ(run_position_to_byte("a\nb", kEdit, widget_id_from_key("other"), 2), 2U);
  EXPECT_EQ(run_position_to_byte("a\nb", kEdit, widget_id_from_key("other"), 9), 3U);
  // The empty run after a final line feed.
  EXPECT_EQ(run_position_to_byte("ab\n", kEdit, run(1), 0), 3U);
  // Multi-byte characters in a later run.
  EXPECT_EQ(run_position_to_byte("x\n\xC3\xA9\xE2\x82\xAC", kEdit, run(1), 1), 4U);
}

TEST(TextRuns, CharIndexToByteWalksWholeCharacters) {
  const std::string text =
      "a\xC3\xA9\xE2\x82\xAC"
      "b";  // 1, 2, 3 and 1 bytes
  EXPECT_EQ(char_index_to_byte(text, 2), 3U);
  EXPECT_EQ(char_index_to_byte(text, 3), 6U);
  EXPECT_EQ(char_index_to_byte(text, 9), 7U);
  // Stray continuation bytes never leave a walk inside a character.
  EXPECT_TRUE(is_char_boundary("\xC0\x80\x80z", char_index_to_byte("\xC0\x80\x80z", 1)));
}

TEST(TextRuns, LongWalksAndCountsMatchOneCharacterAtATime) {
  // Long enough that the walks and counts go through whole eight-byte blocks.
  std::string text;
  const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "\n", "\x80"};
  for (int i = 0; i < 300; ++i) text += pieces[(i * 7 + i / 5) % 6];
  std::vector<std::uint64_t> starts;
  for (std::uint64_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U) starts.push_back(at);
  }
  EXPECT_EQ(count_chars(text), starts.size());
  for (std::uint64_t k = 0; k <= starts.size() + 2; ++k) {
    const std::uint64_t expected = k < starts.size() ? starts[k] : text.size();
    // The text starts with a character, so walking k characters from 0 ends at the k-th start.
    EXPECT_EQ(char_index_to_byte(text, k), k == 0 ? 0 : expected) << k;
  }
}

TEST(TextRuns, LineBreaksForHomeAndEnd) {
  EXPECT_EQ(previous_line_break("ab\ncd", 3), 2U);
  EXPECT_FALSE(previous_line_break("ab\ncd", 2));
  EXPECT_EQ(next_line_break("ab\ncd"), 2U);
  EXPECT_FALSE(next_line_break("cd"));
  EXPECT_EQ(strip_line_breaks("a\r\nb\n"), "ab");
  EXPECT_EQ(strip_line_breaks(""), "");
}

TEST(TextRuns, RangeRectsWithLineBreaks) {
  const auto galley = layout_wrapped("ab\ncd", kRunsFont, Color32{}, std::numeric_limits<float>::infinity());
  EXPECT_TRUE(galley_range_rects(*galley, 1, 1).empty());
  // Only the line break of the first row: a box at the row's end, a quarter row wide.
  const std::vector<Rect> only_break = galley_range_rects(*galley, 2, 3);
  ASSERT_EQ(only_break.size(), 1U);
  EXPECT_EQ(only_break[0], (Rect{{12.0F, 0.0F}, {15.125F, 12.5F}}));
  // Both rows: the first widened by its line break, the second not.
  const std::vector<Rect> both = galley_range_rects(*galley, 0, 5);
  ASSERT_EQ(both.size(), 2U);
  EXPECT_EQ(both[0], (Rect{{0.0F, 0.0F}, {15.125F, 12.5F}}));
  EXPECT_EQ(both[1], (Rect{{0.0F, 12.5F}, {12.0F, 25.0F}}));
  // Part of a row ends at the next character's cursor.
  EXPECT_EQ(galley_range_rects(*galley, 3, 4), (std::vector<Rect>{{{0.0F, 12.5F}, {6.0F, 25.0F}}}));
}

TEST(TextRuns, RangeRectsOfManyRowsMatchEveryRowVisited) {
  // The rows outside a range are skipped without being visited; the rectangles are those of a
  // visit of every row.
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\n";
  const auto galley = layout_wrapped(text, kRunsFont, Color32{}, 40.0F);
  for (const auto& [a, e] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {0, 3}, {5, 6}, {6, 7}, {30, 90}, {100, 400}, {399, 400}}) {
    std::vector<Rect> expected;
    for (const GalleyRow& row : galley->rows) {
      const std::uint64_t lo = std::max<std::uint64_t>(a, row.char_begin);
      const std::uint64_t hi = std::min<std::uint64_t>(e, row.char_end);
      const bool br = row.ends_paragraph && a <= row.char_end && row.char_end < e;
      if (!(lo < hi) && !br) continue;
      const auto x = [&](std::uint64_t i) {
        return galley->caret_positions[std::min<std::uint64_t>(i, galley->caret_positions.size() - 1)].x;
      };
      const float left = lo >= row.char_end ? row.left + row.width : x(lo);
      float right = e >= row.char_end ? row.left + row.width : x(e);
      if (br) right += std::max(row.height * 0.25F, 1.0F);
      expected.push_back({{left, row.top}, {std::max(left, right), row.top + row.height}});
    }
    EXPECT_EQ(galley_range_rects(*galley, a, e), expected) << a << ".." << e;
  }
}

TEST(TextRuns, PaintTextRangeFillsBeforeUnderlining) {
  std::size_t plain_shapes = 99;
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    const auto galley =
        layout_wrapped("ab\ncd", kRunsFont, Color32{}, std::numeric_limits<float>::infinity());
    const std::size_t before = painter_add(ui.painter(), Shape{});
    paint_text_range(ui.painter(), *galley, 0, 4, {100, 50}, std::nullopt, false, {});
    plain_shapes = painter_add(ui.painter(), Shape{}) - before - 1;
    paint_text_range(ui.painter(), *galley, 0, 4, {100, 50}, Color32::rgba(1, 2, 3, 4), true,
                     Stroke{2.0F, Color32::rgba(9, 9, 9, 255)});
  });
  const FrameOutput& output = harness.frame();
  EXPECT_EQ(plain_shapes, 0U);
  // Two rectangles (the first row with its line break, "c" of the second), each filled then
  // underlined.
  ASSERT_GE(output.shapes.size(), 4U);
  const std::size_t n = output.shapes.size();
  const auto* fill = std::get_if<RectShape>(&output.shapes[n - 4].shape.value);
  const auto* line = std::get_if<LineSegmentShape>(&output.shapes[n - 3].shape.value);
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(fill->rect, (Rect{{100.0F, 50.0F}, {115.125F, 62.5F}}));
  EXPECT_EQ(fill->fill, Color32::rgba(1, 2, 3, 4));
  EXPECT_EQ(line->points[0], (Vec2{100.0F, 61.5F}));
  EXPECT_EQ(line->points[1], (Vec2{115.125F, 61.5F}));
  EXPECT_NE(std::get_if<RectShape>(&output.shapes[n - 2].shape.value), nullptr);
  EXPECT_NE(std::get_if<LineSegmentShape>(&output.shapes[n - 1].shape.value), nullptr);
}

TEST(TextRunsDeathTest, PaintingOffACharacterBoundaryIsABrokenInvariant) {
  const auto galley = layout_no_wrap("\xC3\xA9", kRunsFont, Color32{});
  zk::ui_testkit::UiHarness harness(
      [&](Ui& ui) { paint_text_range(ui.painter(), *galley, 1, 2, {}, Color32{}, false, {}); });
  EXPECT_DEATH((void)harness.frame(), "character boundar");
}

TEST(TextRuns, FrontendCharsets) {
  for (const int code : {0, 2, 161, 162, 186, 204, 238}) {
    EXPECT_TRUE(is_frontend_charset(true, static_cast<std::uint8_t>(code))) << code;
    EXPECT_FALSE(is_frontend_charset(false, static_cast<std::uint8_t>(code))) << code;
  }
  for (const int code : {1, 128, 177, 222, 255}) {
    EXPECT_FALSE(is_frontend_charset(true, static_cast<std::uint8_t>(code))) << code;
  }
}

}  // namespace
