// The lobby and series panels read back from the paint list: the chat log's newest-at-the-bottom
// layout and its limit, the label/value row's value space, the nation flag's range and the body
// text measure.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "kit_page.h"
#include "zk/menu/menu_panels.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"

namespace zk::menu::menu_panels_test {
namespace {

using testing::KitPage;
using testing::kUnit;
using testing::shapes_of;
using ui::Rect;

std::vector<const ui::TextShape*> texts_of(const std::vector<ui::Shape>& shapes) {
  std::vector<const ui::TextShape*> texts;
  for (const ui::Shape& shape : shapes) {
    if (const auto* text = std::get_if<ui::TextShape>(&shape.value)) texts.push_back(text);
  }
  return texts;
}

const Rect kLog{{100.0F, 100.0F}, {500.0F, 300.0F}};
// The text area: 0.5 u in from the sides, 0.35 u from top and bottom.
constexpr float kAreaTop = 100.0F + 0.35F * kUnit;
constexpr float kAreaBottom = 300.0F - 0.35F * kUnit;

TEST(MenuChatLog, TwoHundredEntriesLayOutOnlyTheNewestThatFitPlusOneWithTheNewestAtTheBottom) {
  std::vector<ChatEntry> entries;
  for (int i = 0; i < 200; ++i)
    entries.push_back({"line " + std::to_string(i), static_cast<std::uint8_t>(i % 5)});
  std::vector<ui::Shape> shapes;
  KitPage page([&](MenuFrame& f) { paint_menu_chat_log(f.ui, kUnit, kLog, entries, "No messages yet"); });
  shapes = shapes_of(page.frame());
  const std::vector<const ui::TextShape*> texts = texts_of(shapes);
  ASSERT_FALSE(texts.empty());
  ASSERT_LT(texts.size(), 200U);
  // The first painted is the newest, at the bottom in its kind's colour.
  const float line = texts[0]->galley->rect.height();
  EXPECT_FLOAT_EQ(texts[0]->pos.y, kAreaBottom - 0.15F * kUnit - line);
  EXPECT_EQ(texts[0]->override_color, chat_entry_colour(199 % 5));
  // Every entry but the last painted lies wholly inside; the last one starts above the top.
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) EXPECT_GE(texts[i]->pos.y, kAreaTop);
  EXPECT_LT(texts.back()->pos.y, kAreaTop);
  const auto visible = static_cast<std::size_t>((kAreaBottom - kAreaTop) / (0.15F * kUnit + line));
  EXPECT_EQ(texts.size(), visible + 1);
}

std::string many_words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "word ";
  return text;
}

TEST(MenuChatLog, ALongEntryWrapsAndLiftsTheOlderOnesByItsFullHeight) {
  const std::string long_text = many_words(80);
  std::vector<ChatEntry> entries{{"older", 1}, {long_text, 0}};
  KitPage page([&](MenuFrame& f) { paint_menu_chat_log(f.ui, kUnit, kLog, entries, "No messages yet"); });
  const std::vector<ui::Shape> shapes = shapes_of(page.frame());
  const std::vector<const ui::TextShape*> texts = texts_of(shapes);
  ASSERT_EQ(texts.size(), 2U);
  const float tall = texts[0]->galley->rect.height();
  const float single = texts[1]->galley->rect.height();
  EXPECT_GT(tall, 2.0F * single) << "the long entry wraps onto several lines";
  EXPECT_FLOAT_EQ(texts[0]->pos.y, kAreaBottom - 0.15F * kUnit - tall);
  EXPECT_FLOAT_EQ(texts[1]->pos.y, texts[0]->pos.y - 0.15F * kUnit - single);
}

TEST(MenuChatLog, AnEmptyLogShowsOnlyTheEmptyTextCentred) {
  KitPage page([&](MenuFrame& f) { paint_menu_chat_log(f.ui, kUnit, kLog, {}, "No messages yet"); });
  const std::vector<ui::Shape> shapes = shapes_of(page.frame());
  const std::vector<const ui::TextShape*> texts = texts_of(shapes);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0]->galley->job->text, "No messages yet");
  const ui::Rect& r = texts[0]->galley->rect;
  EXPECT_NEAR(texts[0]->pos.x + r.width() / 2.0F, 300.0F, 0.01F);
  EXPECT_NEAR(texts[0]->pos.y + r.height() / 2.0F, 200.0F, 0.01F);
}

TEST(MenuLabelValueRow, ALabelTakingNearlyTheWholeRowStillLeavesTheValueTwoUnits) {
  const Rect row{{0.0F, 0.0F}, {300.0F, 30.0F}};
  // Sixty characters at half of 0.78 u each are wider than the row.
  const std::string label(60, 'L');
  KitPage page([&](MenuFrame& f) { paint_label_value_row(f.ui, kUnit, row, label, "123456"); });
  const std::vector<ui::Shape> shapes = shapes_of(page.frame());
  const std::vector<const ui::TextShape*> texts = texts_of(shapes);
  ASSERT_EQ(texts.size(), 2U);
  const ui::TextShape& value = *texts[1];
  EXPECT_EQ(value.galley->job->text, "123456");
  // Six characters at half their size each fit 2 u = 32 points only below 10.7 points: shrunk.
  EXPECT_LE(value.galley->rect.width(), 2.0F * kUnit);
  EXPECT_LT(value.galley->rect.height(), 0.95F * kUnit * 1.25F);
  EXPECT_NEAR(value.pos.x + value.galley->rect.width(), 300.0F - 0.6F * kUnit, 0.01F);
}

TEST(MenuNationFlag, NationsOutsideTheVectorFlagsPaintNothingNotEvenTheFrame) {
  for (const std::uint8_t nation : {std::uint8_t{0}, std::uint8_t{50}, std::uint8_t{255}}) {
    KitPage page([&](MenuFrame& f) { paint_nation_flag(f, Rect{{10, 10}, {58, 42}}, nation); });
    EXPECT_TRUE(shapes_of(page.frame()).empty()) << int{nation};
  }
  KitPage page([&](MenuFrame& f) { paint_nation_flag(f, Rect{{10, 10}, {58, 42}}, 14); });
  EXPECT_GE(shapes_of(page.frame()).size(), 2U) << "a frame and the flag";
}

TEST(MenuBodyText, TheHeightOfAnEmptyTextIsZeroAndOfALongOneGrowsWithItsLines) {
  EXPECT_EQ(measure_body_text_height("", 16.0F, 100.0F), 0.0F);
  const float one = measure_body_text_height("short", 16.0F, 400.0F);
  EXPECT_GT(one, 0.0F);
  EXPECT_GT(measure_body_text_height(many_words(40), 16.0F, 100.0F), 2.0F * one);
}

}  // namespace
}  // namespace zk::menu::menu_panels_test
