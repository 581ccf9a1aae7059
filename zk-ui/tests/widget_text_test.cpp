// Widget text: a ready galley passes through, the font comes from the region's style with its
// fallbacks, overrides replace size and colour, and wrapping uses at least one point of width.
#include <gtest/gtest.h>

#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"

namespace {

using namespace zk::ui;

Ui region(const UiContext& context) {
  UiBuilder builder;
  builder.max_rect = {{0, 0}, {100, 100}};
  return ui_new(context, widget_id_from_key("region"), builder);
}

const FontId kFaceless{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};

TEST(WidgetText, AReadyGalleyIsReturnedUnchanged) {
  UiContext context;
  const Ui ui = region(context);
  auto galley = std::make_shared<const Galley>();
  WidgetText text = widget_text_from_str("ignored");
  text.galley = galley;
  text.color = Color32::rgba(1, 2, 3, 4);
  EXPECT_EQ(widget_text_galley(std::move(text), ui, 0, 50.0F, "body"), galley);
}

TEST(WidgetText, FontsFallBackToProportionalFourteen) {
  UiContext context;
  const Ui ui = region(context);
  const auto galley = widget_text_galley(widget_text_from_str("a"), ui, 0, 50.0F, "heading");
  ASSERT_EQ(galley->glyphs.size(), 1U);
  EXPECT_EQ(galley->glyphs[0].font_id, (FontId{FontFamily{}, 14.0F}));
  EXPECT_EQ(galley->job->sections[0].format.color, ui.style().block.text_color);
}

TEST(WidgetText, OverridesAndWrapping) {
  UiContext context;
  Style style;
  style.text_styles["body"] = kFaceless;
  set_context_style(context, std::make_shared<const Style>(style));
  const Ui ui = region(context);
  WidgetText text = widget_text_from_string("aa bb cc");
  text.size = 20.0F;
  text.color = Color32::rgba(9, 9, 9, 255);
  const auto galley = widget_text_galley(std::move(text), ui, kWrapAtWidth, 0.0F, "body");
  EXPECT_EQ(galley->rows.size(), 3U);  // wrapped at one point: every word on its own row
  EXPECT_EQ(galley->glyphs[0].font_id.size, 20.0F);
  EXPECT_EQ(galley->job->sections[0].format.color, Color32::rgba(9, 9, 9, 255));
  EXPECT_EQ(widget_text_galley(widget_text_from_str("aa bb cc"), ui, 0, 0.0F, "body")->rows.size(), 1U);
}

}  // namespace
