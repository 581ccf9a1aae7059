// The comfort choices applied to the UI context's style: text sizes from the base sizes, contrast on
// and off from the base look, the published record, and frames that change nothing.
#include "zk/frontend_ui/comfort_style.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "zk/ui/context.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_ui {
namespace {

using frontend_settings::ComfortDisplayState;
using ui::Color32;
using ui::Stroke;

// A style whose text styles and looks differ from the library's defaults, with widths below the
// high-contrast minimum and one above it.
std::shared_ptr<ui::Style> distinctive_style() {
  // The colour channels count up from 1 to 84, four to a colour, and the corner radii run from 2
  // to 5. No two colours are equal, so a field restored from the wrong place shows up as a
  // mismatch.
  auto style = std::make_shared<ui::Style>();
  // The assignment replaces the whole map, so these three names are the style's only text styles.
  style->text_styles = {
      {"body", ui::FontId{{}, 12.0F}}, {"button", ui::FontId{{}, 10.0F}}, {"heading", ui::FontId{{}, 20.0F}}};
  // Each look lists its background stroke, foreground stroke, fill, weak fill and corner radius,
  // in that order.
  style->widgets.noninteractive = {Stroke{0.5F, Color32::rgba(1, 2, 3, 4)},
                                   Stroke{0.25F, Color32::rgba(5, 6, 7, 8)}, Color32::rgba(9, 10, 11, 12),
                                   Color32::rgba(13, 14, 15, 16), 2};
  style->widgets.inactive = {Stroke{2.5F, Color32::rgba(17, 18, 19, 20)},
                             Stroke{1.0F, Color32::rgba(21, 22, 23, 24)}, Color32::rgba(25, 26, 27, 28),
                             Color32::rgba(29, 30, 31, 32), 3};
  style->widgets.hovered = {Stroke{1.0F, Color32::rgba(33, 34, 35, 36)},
                            Stroke{0.75F, Color32::rgba(37, 38, 39, 40)}, Color32::rgba(41, 42, 43, 44),
                            Color32::rgba(45, 46, 47, 48), 4};
  style->widgets.active = {Stroke{1.25F, Color32::rgba(49, 50, 51, 52)},
                           Stroke{2.0F, Color32::rgba(53, 54, 55, 56)}, Color32::rgba(57, 58, 59, 60),
                           Color32::rgba(61, 62, 63, 64), 5};
  style->focus_stroke = Stroke{0.5F, Color32::rgba(65, 66, 67, 68)};
  style->selection = {Color32::rgba(69, 70, 71, 72), Stroke{0.5F, Color32::rgba(73, 74, 75, 76)}};
  style->window_fill = Color32::rgba(77, 78, 79, 80);
  style->thin_scroll_track = Color32::rgba(81, 82, 83, 84);
  style->override_text_color = std::nullopt;
  return style;
}

// The label is printed on failure, since the same five comparisons run for four widget states.
void expect_same_look(const ui::WidgetLook& a, const ui::WidgetLook& b, const char* which) {
  EXPECT_EQ(a.bg_stroke, b.bg_stroke) << which;
  EXPECT_EQ(a.fg_stroke, b.fg_stroke) << which;
  EXPECT_EQ(a.bg_fill, b.bg_fill) << which;
  EXPECT_EQ(a.weak_bg_fill, b.weak_bg_fill) << which;
  EXPECT_EQ(a.corner_radius, b.corner_radius) << which;
}

// Covers the fields that high contrast replaces, and the corner radii, which it must leave alone.
// Text sizes are left out because they follow the text scale.
void expect_same_look_fields(const ui::Style& a, const ui::Style& b) {
  expect_same_look(a.widgets.noninteractive, b.widgets.noninteractive, "non-interactive");
  expect_same_look(a.widgets.inactive, b.widgets.inactive, "idle");
  expect_same_look(a.widgets.hovered, b.widgets.hovered, "hovered");
  expect_same_look(a.widgets.active, b.widgets.active, "pressed");
  EXPECT_EQ(a.focus_stroke, b.focus_stroke);
  EXPECT_EQ(a.selection.bg_fill, b.selection.bg_fill);
  EXPECT_EQ(a.selection.stroke, b.selection.stroke);
  EXPECT_EQ(a.window_fill, b.window_fill);
  EXPECT_EQ(a.thin_scroll_track, b.thin_scroll_track);
  EXPECT_EQ(a.override_text_color, b.override_text_color);
}

// Sets the live scale and the contrast flag, 0 for off and 1 for on. The percent stored in the
// comfort record keeps its default, so the results here come from the scale.
ComfortDisplayState comfort(float text_scale, std::uint8_t contrast) {
  ComfortDisplayState state;
  state.text_scale = text_scale;
  state.comfort.high_contrast = contrast;
  return state;
}

// Reads the style installed at the moment of the call. A name missing from the map throws, which
// fails the test instead of yielding a default size.
float size_of(const ui::UiContext& context, const char* name) {
  return ui::context_style(context)->text_styles.at(name).size;
}

TEST(ComfortStyle, TextScaleGivesAPercentFrom100To200AndScalesEveryTextStyle) {
  struct Case {
    float scale;
    std::uint16_t percent;
  };
  // The scale becomes a whole percent held between 100 and 200: 2.5 would be 250 and gives 200,
  // 0.5 would be 50 and gives 100, and 1.254 is 125.4 and gives 125. NaN has no usable order
  // against the limits and must come out as 100.
  const Case cases[] = {
      {1.0F, 100}, {2.5F, 200},   {0.5F, 100},
      {1.5F, 150}, {1.254F, 125}, {std::numeric_limits<float>::quiet_NaN(), 100},
  };
  for (const Case& c : cases) {
    // A new context for each case, because the base sizes and the applied percent are kept in the
    // context and would carry over from the case before.
    const ui::UiContext context;
    ui::set_context_style(context, distinctive_style());
    apply_comfort_to_style(context, comfort(c.scale, 0));
    const auto published = frontend_settings::comfort_choice(context);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->text_percent, c.percent) << c.scale;
    // The factor comes from the whole percent, not from the raw scale: 1.254 makes the body 12 *
    // 1.25 = 15 points, not 15.048.
    const float factor = static_cast<float>(c.percent) / 100.0F;
    EXPECT_FLOAT_EQ(size_of(context, "body"), 12.0F * factor) << c.scale;
    EXPECT_FLOAT_EQ(size_of(context, "button"), 10.0F * factor) << c.scale;
    EXPECT_FLOAT_EQ(size_of(context, "heading"), 20.0F * factor) << c.scale;
    // The percent last applied is also kept in widget memory under its own key, and it must be the
    // limited value, not the one asked for.
    const ui::WidgetMemoryGuard guard(context);
    EXPECT_EQ(ui::widget_state_get_u16(guard.memory(), ui::widget_id_from_key(kAppliedTextPercentKey)),
              c.percent);
  }
}

TEST(ComfortStyle, A150ThenA125PercentSizeScalesFromTheBaseSizes) {
  const ui::UiContext context;
  ui::set_context_style(context, distinctive_style());
  apply_comfort_to_style(context, comfort(1.5F, 0));
  EXPECT_FLOAT_EQ(size_of(context, "body"), 18.0F);
  apply_comfort_to_style(context, comfort(1.25F, 0));
  // 12 * 1.25 = 15. Scaling the size already on screen would give 18 * 1.25 = 22.5, so this
  // catches steps that pile up.
  EXPECT_FLOAT_EQ(size_of(context, "body"), 15.0F);
  EXPECT_FLOAT_EQ(size_of(context, "heading"), 25.0F);
  // Back to 100 %: the base sizes exactly.
  apply_comfort_to_style(context, comfort(1.0F, 0));
  // Compared exactly, not within rounding: at 100 % the size has to be the base value itself.
  EXPECT_EQ(size_of(context, "body"), 12.0F);
  EXPECT_EQ(size_of(context, "button"), 10.0F);
}

TEST(ComfortStyle, ContrastOnThenOffRestoresEveryLookFieldExactly) {
  const ui::UiContext context;
  const std::shared_ptr<ui::Style> before = distinctive_style();
  // The context gets a copy, so nothing done to its style can reach the one kept for comparison.
  ui::set_context_style(context, std::make_shared<ui::Style>(*before));
  apply_comfort_to_style(context, comfort(1.0F, 1));
  // The old look cannot be worked out from the high-contrast one, where a width of 0.25 has become
  // 1.5 and the fills are black. Switching off therefore depends on the base look saved before
  // contrast was first applied.
  apply_comfort_to_style(context, comfort(1.0F, 0));
  expect_same_look_fields(*ui::context_style(context), *before);
}

TEST(ComfortStyle, HighContrastReplacesTheLooksAndKeepsTheCornerRadii) {
  const ui::UiContext context;
  ui::set_context_style(context, distinctive_style());
  apply_comfort_to_style(context, comfort(1.0F, 1));
  // The reference stays valid because the context holds this style and nothing later in the test
  // installs another.
  const ui::Style& style = *ui::context_style(context);
  const Color32 white = Color32::rgba(255, 255, 255, 255);
  const Color32 yellow = Color32::rgba(255, 221, 0, 255);
  const Color32 black = Color32::rgba(0, 0, 0, 255);
  // The base width of 0.5 is below the minimum and is raised to 1.5.
  EXPECT_EQ(style.widgets.noninteractive.bg_stroke, (Stroke{1.5F, white}));
  // A base width above the minimum stays.
  EXPECT_EQ(style.widgets.inactive.bg_stroke, (Stroke{2.5F, white}));
  // The minimum depends on the widget's state: hovered goes from 1.0 to 2.0 and pressed from 1.25
  // to 3.0, both in yellow, while the resting states stay white.
  EXPECT_EQ(style.widgets.hovered.bg_stroke, (Stroke{2.0F, yellow}));
  EXPECT_EQ(style.widgets.active.bg_stroke, (Stroke{3.0F, yellow}));
  // Text strokes are raised as well, here from 0.25 to 1.5, and are white even in the pressed
  // state, whose border is yellow.
  EXPECT_EQ(style.widgets.noninteractive.fg_stroke, (Stroke{1.5F, white}));
  EXPECT_EQ(style.widgets.active.fg_stroke, (Stroke{2.0F, white}));
  for (const ui::WidgetLook* look : {&style.widgets.noninteractive, &style.widgets.inactive,
                                     &style.widgets.hovered, &style.widgets.active}) {
    EXPECT_EQ(look->bg_fill, black);
    EXPECT_EQ(look->weak_bg_fill, black);
  }
  // The radii are still those of distinctive_style.
  EXPECT_EQ(style.widgets.noninteractive.corner_radius, 2);
  EXPECT_EQ(style.widgets.active.corner_radius, 5);
  EXPECT_EQ(style.focus_stroke, (Stroke{3.0F, yellow}));
  EXPECT_EQ(style.selection.bg_fill, Color32::rgba(0, 64, 160, 255));
  EXPECT_EQ(style.window_fill, black);
  EXPECT_EQ(style.thin_scroll_track, Color32::rgba(24, 24, 24, 255));
  // The base has no override colour, so this one is added by contrast and must be gone again once
  // contrast is off.
  EXPECT_EQ(style.override_text_color, white);
  // The text sizes are not the contrast's.
  EXPECT_EQ(style.text_styles.at("body").size, 12.0F);
}

TEST(ComfortStyle, AFirstFrameWithContrastOffTakesTheBaseAndWritesItBackUnchanged) {
  const ui::UiContext context;
  const std::shared_ptr<ui::Style> before = distinctive_style();
  ui::set_context_style(context, std::make_shared<ui::Style>(*before));
  apply_comfort_to_style(context, comfort(1.0F, 0));
  // Saving the base and writing it back must lose nothing, even on a frame where neither choice
  // differs from the base.
  expect_same_look_fields(*ui::context_style(context), *before);
  const ui::WidgetMemoryGuard guard(context);
  // The zero is stored, not just absent, which lets a later frame tell "applied as off" from "not
  // applied yet".
  EXPECT_EQ(ui::widget_state_get_byte(guard.memory(), ui::widget_id_from_key(kAppliedContrastKey)), 0);
  // Both bases are saved on this first frame, before any change is made, because later scaling and
  // switching off start from them.
  EXPECT_TRUE(guard.memory().get<ComfortLook>(ui::widget_id_from_key(kBaseVisualsKey)).has_value());
  EXPECT_TRUE(guard.memory().get<BaseTextStyles>(ui::widget_id_from_key(kBaseTextStylesKey)).has_value());
}

TEST(ComfortStyle, AnUnchangedFrameLeavesTheStyleAloneAndChangesCopyIt) {
  const ui::UiContext context;
  ui::set_context_style(context, distinctive_style());
  apply_comfort_to_style(context, comfort(1.5F, 1));
  const std::shared_ptr<const ui::Style> applied = ui::context_style(context);
  apply_comfort_to_style(context, comfort(1.5F, 1));
  // Compares the pointers, not the contents: with the same choices again, the very same style
  // object must still be installed.
  EXPECT_EQ(ui::context_style(context), applied);
  // A change installs a new copy; whoever holds the earlier style still sees it as it was.
  apply_comfort_to_style(context, comfort(1.25F, 0));
  EXPECT_NE(ui::context_style(context), applied);
  // The held style keeps the earlier frame's 12 * 1.5 = 18 points and its focus width of 3,
  // although the context has moved on to 125 % with contrast off. Editing the shared style in
  // place would break both checks.
  EXPECT_FLOAT_EQ(applied->text_styles.at("body").size, 18.0F);
  EXPECT_EQ(applied->focus_stroke.width, 3.0F);
}

TEST(ComfortStyle, ThePublishedRecordCarriesTheChoicesOfThisFrame) {
  const ui::UiContext context;
  ComfortDisplayState state = comfort(1.75F, 1);
  // Flags that do not touch the style still have to reach the published record unchanged.
  state.comfort.reduce_flashing = 1;
  state.comfort.captions = 1;
  state.comfort.text_percent = 120;  // the live scale wins
  apply_comfort_to_style(context, state);
  const auto published = frontend_settings::comfort_choice(context);
  ASSERT_TRUE(published.has_value());
  // 1.75 gives 175; the 120 stored in the record must not come through.
  EXPECT_EQ(published->text_percent, 175);
  EXPECT_EQ(published->reduce_flashing, 1);
  EXPECT_EQ(published->captions, 1);
  EXPECT_EQ(published->high_contrast, 1);
}

}  // namespace
}  // namespace zk::frontend_ui
