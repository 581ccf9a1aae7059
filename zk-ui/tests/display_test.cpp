// The display choice, its validation, the presentation scale it gives for a window size, and the
// pixels-per-point factor.
#include <gtest/gtest.h>

#include "zk/ui/context.h"

namespace {

using namespace zk::ui;

// One row of the table: a choice, a window in pixels and a native factor go in, and the other
// fields are the expected result. `requested` is the scale the choice asks for and `effective` the
// one left after the window size has limited it. `logical` is the window divided by `effective`,
// so 1920x1080 at 2 gives 960x540.
struct ScaleCase {
  const char* name;
  DisplayChoice choice;
  std::uint32_t width;
  std::uint32_t height;
  float native;
  float requested;
  float effective;
  Vec2 logical;
  std::uint8_t status;
};

TEST(DisplayScale, WorkedExamples) {
  const ScaleCase cases[] = {
      {"automatic 1920x1080", kDisplayAutomatic, 1920, 1080, 1.0F, 2.0F, 2.0F, {960, 540}, 0},
      {"automatic 600x400", kDisplayAutomatic, 600, 400, 1.0F, 1.0F, 1.0F, {600, 400}, 1},
      {"fixed 4 in 1920x1080", display_choice_fixed(4), 1920, 1080, 1.0F, 4.0F, 2.0F, {960, 540}, 1},
      {"150 % in 1280x1024",
       display_choice_percent(150),
       1280,
       1024,
       1.0F,
       1.5F,
       1.5F,
       {1280 / 1.5F, 1024 / 1.5F},
       0},
      {"200 % of native 1.5 in 1920x1080",
       display_choice_percent(200),
       1920,
       1080,
       1.5F,
       3.0F,
       2.25F,
       {1920 / 2.25F, 1080 / 2.25F},
       1},
      {"fixed 1 in 640x480", display_choice_fixed(1), 640, 480, 1.0F, 1.0F, 1.0F, {640, 480}, 0},
  };
  for (const ScaleCase& c : cases) {
    UiContext context;
    // The native factor matters for the percent rows: 200 % of 1.5 requests 3. That is cut to 1080
    // / 480 = 2.25, which leaves a logical height of 480.
    set_native_scale(context, 1.0F, c.native);
    ASSERT_TRUE(set_display_choice(context, c.choice)) << c.name;
    update_presentation_scale(context, c.width, c.height);
    const PresentationScale result = presentation_scale_result(context);
    EXPECT_EQ(result.requested, c.requested) << c.name;
    EXPECT_EQ(result.effective, c.effective) << c.name;
    EXPECT_EQ(result.logical_size, c.logical) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(display_scale(context), c.effective) << c.name;
  }
}

TEST(DisplayScale, PercentBoundsAndZeroScaleAreRefused) {
  UiContext context;
  // 49 and 301 lie just outside the accepted range; 50 and 300, tried below, are its inclusive
  // ends.
  EXPECT_FALSE(set_display_choice(context, display_choice_percent(49)));
  EXPECT_FALSE(set_display_choice(context, display_choice_percent(301)));
  EXPECT_FALSE(set_display_choice(context, display_choice_fixed(0)));
  // A refused choice leaves the stored one as it was, here the initial none.
  EXPECT_EQ(display_choice(context), kDisplayNone);
  EXPECT_TRUE(set_display_choice(context, display_choice_percent(50)));
  EXPECT_TRUE(set_display_choice(context, display_choice_percent(300)));
  EXPECT_EQ(display_choice(context), display_choice_percent(300));
  // Kinds 3 to 254 are accepted and computed as fixed scales; a zero scale byte then gives no result.
  EXPECT_TRUE(set_display_choice(context, 7U));
  update_presentation_scale(context, 1280, 960);
  EXPECT_EQ(presentation_scale_result(context).status, 2);
  // The kind sits in the low byte and the scale in the next, so this is kind 7 with scale 3. In
  // 1280x960 the scale drops to 2, which gives 640x480.
  EXPECT_TRUE(set_display_choice(context, 7U | 3U << 8));
  update_presentation_scale(context, 1280, 960);
  EXPECT_EQ(presentation_scale_result(context).effective, 2.0F);
}

TEST(DisplayScale, WithoutAChoiceTheNativeFactorsApply) {
  UiContext context;
  // With no choice the two factors are multiplied: 1.5 * 2 = 3. Factors that are zero or negative,
  // as set below, end in a scale of 1 instead.
  set_native_scale(context, 1.5F, 2.0F);
  update_presentation_scale(context, 1920, 1080);
  EXPECT_EQ(presentation_scale_result(context).status, 2);
  EXPECT_EQ(display_scale(context), 3.0F);
  set_native_scale(context, 0.0F, -1.0F);
  EXPECT_EQ(display_scale(context), 1.0F);
}

TEST(DisplayScale, ZeroSizedWindowGivesNoResult) {
  UiContext context;
  set_native_scale(context, 1.0F, 1.25F);
  ASSERT_TRUE(set_display_choice(context, kDisplayAutomatic));
  // Setting a choice computes nothing by itself; the status stays 2 until an update with a usable
  // window size.
  EXPECT_EQ(presentation_scale_result(context).status, 2);
  update_presentation_scale(context, 0, 1080);
  EXPECT_EQ(presentation_scale_result(context).status, 2);
  // Without a result the scale falls back to the native factors, 1 * 1.25.
  EXPECT_EQ(display_scale(context), 1.25F);
}

}  // namespace
