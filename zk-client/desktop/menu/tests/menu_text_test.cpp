// The menu's four text styles, its measure, the wrapped body text, the spaced capitals and the
// shrink-to-fit rule, read back from a frame's paint list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "zk/menu/menu_text.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Vec2;

// Differs from every colour the styles bring themselves, so a copy in the caller's colour cannot
// be taken for one of theirs.
constexpr Color32 kCaller = Color32::rgba(10, 20, 30, 40);
constexpr Color32 kInk = Color32::rgba(58, 26, 8, 255);

// Runs one frame with the given painting and returns its texts in paint order. They are copied out
// because the harness, and the paint list with it, ends with this function.
std::vector<ui::TextShape> painted_texts(const std::function<void(const ui::Painter&)>& paint) {
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { paint(ui.painter()); });
  std::vector<ui::TextShape> texts;
  for (const ui::ClippedShape& clipped : harness.frame().shapes) {
    if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value)) texts.push_back(*text);
  }
  return texts;
}

// Returns a reference into the text's own layout job, so the shape must outlive its use. The first
// section stands for the whole text.
const std::string& family_of(const ui::TextShape& text) {
  return text.galley->job->sections.front().format.font_id.family.name;
}

// Index 0 is the shadow, 1 to 8 are the outlines and 9 is the red face, painted last so that it
// lies on top. The drop and the outline do not grow in step with the size: ten times the size
// gives six times the drop and twice the outline.
TEST(MenuText, TheTitleStyleDrawsAShadowEightOutlinesAndARedCopyWhateverTheColour) {
  struct Case {
    float size;
    float shadow_drop;
    float outline;
  };
  // At 10 points the shadow falls 2 lower and the outline sits 1 away; at 100, 12 lower and 2 away.
  for (const Case c : {Case{10.0F, 2.0F, 1.0F}, Case{100.0F, 12.0F, 2.0F}}) {
    const std::vector<ui::TextShape> texts = painted_texts([&](const ui::Painter& p) {
      paint_menu_text(p, 50.0F, 60.0F, "Pelmora", c.size, menu_style(kCaller, 0));
    });
    // Stops the test on a wrong count, since fixed indexes up to 9 follow.
    ASSERT_EQ(texts.size(), 10U) << c.size;
    EXPECT_EQ(texts[0].pos, (Vec2{50.0F, 60.0F + c.shadow_drop}));
    EXPECT_EQ(texts[0].override_color, kInk);
    EXPECT_EQ(texts[1].pos, (Vec2{50.0F - c.outline, 60.0F}));
    EXPECT_EQ(texts[4].pos, (Vec2{50.0F, 60.0F + c.outline}));
    // The first diagonal copy. With an outline of 2 it moves by 1.4, to x = 48.6, so that
    // diagonals do not stick out much further than the straight copies.
    EXPECT_NEAR(texts[5].pos.x, 50.0F - 0.7F * c.outline, 1e-4F);
    for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(texts[i].override_color, kInk);
    EXPECT_EQ(texts[9].pos, (Vec2{50.0F, 60.0F}));
    EXPECT_EQ(texts[9].override_color, Color32::rgba(208, 33, 60, 255));
    // One layout serves every copy.
    for (const ui::TextShape& text : texts) EXPECT_EQ(text.galley, texts[0].galley);
    EXPECT_EQ(family_of(texts[0]), "menu:display");
  }
}

TEST(MenuText, TheHeadingStyleServesEveryUnknownStyleAndThePlainStylesUseTheCallersColour) {
  struct Case {
    std::uint8_t style;
    std::vector<Color32> colours;
    std::vector<float> drops;
    std::string family;
  };
  // In paint order: a red copy 2 points lower, a faint black one 1 point lower, then the light
  // face at the asked position, which covers both.
  const std::vector<Color32> heading{Color32::rgba(138, 13, 34, 255), Color32::rgba(0, 0, 0, 70),
                                     Color32::rgba(255, 250, 240, 255)};
  const std::vector<Case> cases{
      {1, heading, {2.0F, 1.0F, 0.0F}, "menu:display"},
      {7, heading, {2.0F, 1.0F, 0.0F}, "menu:display"},
      {2, {kCaller}, {0.0F}, "menu:body"},
      {3, {kCaller}, {0.0F}, "menu:display"},
  };
  for (const Case& c : cases) {
    const std::vector<ui::TextShape> texts = painted_texts([&](const ui::Painter& p) {
      paint_menu_text(p, 5.0F, 6.0F, "Play", 20.0F, menu_style(kCaller, c.style));
    });
    // The loop below indexes the expected colours and drops by the painted texts, so the counts
    // must agree first. The style is widened to int because a byte would be printed as a
    // character.
    ASSERT_EQ(texts.size(), c.colours.size()) << int{c.style};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].override_color, c.colours[i]) << int{c.style} << " copy " << i;
      EXPECT_FLOAT_EQ(texts[i].pos.y, 6.0F + c.drops[i]) << int{c.style} << " copy " << i;
    }
    EXPECT_EQ(family_of(texts.front()), c.family) << int{c.style};
  }
}

// The second call changes only the colour and the third only the style. Styles 1 and 3 share the
// display face, so all sizes agree; the heading's lowered copies add nothing to the size it
// returns.
TEST(MenuText, TheMeasureIsWhatPaintingReturnsAndOnlyTheStyleByteMatters) {
  Vec2 painted_size{};
  Vec2 measured{};
  Vec2 other_colour{};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    painted_size = paint_menu_text(ui.painter(), 0.0F, 0.0F, "Settings", 16.0F, menu_style(kCaller, 1));
    measured = measure_menu_text(ui.painter(), "Settings", 16.0F, menu_style(kInk, 1));
    other_colour = measure_menu_text(ui.painter(), "Settings", 16.0F, menu_style(kCaller, 3));
  });
  harness.frame();
  // Without this check, three sizes left at zero would also count as equal.
  EXPECT_GT(painted_size.x, 0.0F);
  EXPECT_EQ(painted_size, measured);
  EXPECT_EQ(painted_size, other_colour);
}

// The text is turned into capitals first, and the last letter gets its hair space too. The size is
// 0.72 of the first number: 14.4 for 20.
TEST(MenuText, SpacedCapsPutAHairSpaceAfterEveryCapitalInTheBodyFace) {
  const std::vector<ui::TextShape> texts =
      painted_texts([](const ui::Painter& p) { paint_spaced_caps(p, 20.0F, 1.0F, 2.0F, "Teams", kCaller); });
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0].galley->job->text, "T\u200AE\u200AA\u200AM\u200AS\u200A");
  EXPECT_EQ(family_of(texts[0]), "menu:body");
  EXPECT_FLOAT_EQ(texts[0].galley->job->sections.front().format.font_id.size, 0.72F * 20.0F);
  EXPECT_EQ(texts[0].override_color, kCaller);
}

// The returned height is used as the second paragraph's y within the same frame, which is how
// callers stack paragraphs. At 120 points wide the first one wraps and so must be taller than the
// one-word second.
TEST(MenuText, BodyTextReturnsItsOwnHeightSoStackedParagraphsDoNotOverlap) {
  float first = 0.0F;
  float second = 0.0F;
  const std::vector<ui::TextShape> texts = painted_texts([&](const ui::Painter& p) {
    first = paint_menu_body_text(
        p, 0.0F, 0.0F, 120.0F,
        "Pelmora plays using your own copy of the game data, in a paragraph long enough to wrap.", 14.0F,
        kCaller);
    second = paint_menu_body_text(p, 0.0F, first, 120.0F, "Short.", 14.0F, kCaller);
  });
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_FLOAT_EQ(first, texts[0].galley->rect.height());
  EXPECT_FLOAT_EQ(texts[1].pos.y, first);
  EXPECT_GT(first, second);
  EXPECT_EQ(family_of(texts[0]), "menu:body");
}

// A step is taken only while the text is too wide and the size is above 8. So 8.5 still drops
// once, to 7.5, and 6 is left alone. In 150 points, 20 steps down to 15, whose measure of 150 just
// fits.
TEST(MenuText, ShrinkToFitStepsDownByWholePointsToEightAndNeverGrows) {
  struct Case {
    float start;
    float available;
    float result;
  };
  // The measure is the size itself times ten.
  for (const Case c : {Case{20.0F, 0.0F, 8.0F}, Case{8.5F, 0.0F, 7.5F}, Case{20.0F, 500.0F, 20.0F},
                       Case{20.0F, 150.0F, 15.0F}, Case{6.0F, 0.0F, 6.0F}}) {
    EXPECT_FLOAT_EQ(shrink_to_fit(c.start, c.available, [](float size) { return size * 10.0F; }), c.result)
        << c.start << " in " << c.available;
  }
}

// The expected texts are built from the separate shrink, measure and paint calls, so the fitted
// call may not differ from them in any copy. In a width of 60, 15 points is the first size that
// fits: 8 × 7.5 = 60.
TEST(MenuText, AFittedLinePaintsWhatMeasuringTheShrunkSizeAndPaintingItWould) {
  struct Case {
    std::string text;
    float size;
    float width;
    std::uint8_t style;
    float alignment;
    float fitted;
  };
  // Each character is half the size wide: "Keyboard" at 20 points is 80 wide.
  const std::vector<Case> cases{
      {"Keyboard", 20.0F, 200.0F, kMenuBodyStyle, 0.5F, 20.0F},
      {"Keyboard", 20.0F, 60.0F, kMenuTitleStyle, 0.0F, 15.0F},
      {"Keyboard", 20.0F, 1.0F, kMenuHeadingStyle, 1.0F, 8.0F},
      {"Mouse", 6.0F, 1.0F, kMenuPlainStyle, 0.5F, 6.0F},
  };
  for (const Case& c : cases) {
    const ui::Rect rect{{30.0F, 40.0F}, {30.0F + c.width, 70.0F}};
    const MenuStyleWord style = menu_style(kCaller, c.style);
    float fitted = 0.0F;
    const std::vector<ui::TextShape> texts = painted_texts([&](const ui::Painter& p) {
      fitted = paint_fitted_menu_text(p, rect, c.text, c.size, style, c.alignment);
    });
    const std::vector<ui::TextShape> expected = painted_texts([&](const ui::Painter& p) {
      const float size = shrink_to_fit(c.size, rect.width(),
                                       [&](float s) { return measure_menu_text(p, c.text, s, style).x; });
      const Vec2 m = measure_menu_text(p, c.text, size, style);
      // The alignment shares out the space left over: 0 is left, 0.5 the middle, 1 right. That
      // space can be negative. "Keyboard" at 8 points is 32 wide in a width of 1, which leaves
      // -31, so at alignment 1 it starts at 30 - 31 = -1 and overflows to the left.
      paint_menu_text(p, rect.min.x + (rect.width() - m.x) * c.alignment,
                      rect.min.y + (rect.height() - m.y) * 0.5F, c.text, size, style);
    });
    EXPECT_FLOAT_EQ(fitted, c.fitted) << c.text << " in " << c.width;
    ASSERT_EQ(texts.size(), expected.size()) << c.text << " in " << c.width;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].pos, expected[i].pos) << c.text << " in " << c.width << ", copy " << i;
      EXPECT_EQ(texts[i].override_color, expected[i].override_color) << c.text << ", copy " << i;
      // The two lists come from separate harnesses with layouts of their own, so the rectangles
      // are compared and not the galleys themselves.
      EXPECT_EQ(texts[i].galley->rect, expected[i].galley->rect) << c.text << ", copy " << i;
      EXPECT_EQ(texts[i].galley->job->text, c.text);
      EXPECT_FLOAT_EQ(texts[i].galley->job->sections.front().format.font_id.size, c.fitted);
    }
  }
}

}  // namespace
}  // namespace zk::menu
