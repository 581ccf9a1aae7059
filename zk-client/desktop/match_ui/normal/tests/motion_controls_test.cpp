// The motion row: the toggles flip their choices and the drop-down writes a new rate only.
#include "zk/match_normal/motion_controls.h"

#include <gtest/gtest.h>

#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_normal {
namespace {

// Runs the motion row on a plain set of choices and clicks its controls through the harness. The
// bindings are rebuilt from these fields on every frame and refer to them, so a click is seen as a
// changed field. Each test declares the choices before the harness, so they outlive the callback
// that captures them.
struct Choices {
  bool follow = false;
  bool smooth = true;
  bool reduced = false;
  std::uint8_t rate = 1;
};

TEST(MatchViewMotionControls, TogglesFlipTheirChoices) {
  Choices c;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    match_view_motion_controls(MotionBindings{c.follow, c.smooth, c.reduced, c.rate}, ui);
  });
  harness.frame();
  ASSERT_NE(harness.find_node(ui::Role::CheckBox, "Follow action"), nullptr);
  ASSERT_TRUE(harness.click_node(ui::Role::CheckBox, "Smooth motion"));
  EXPECT_FALSE(c.smooth);
  ASSERT_TRUE(harness.click_node(ui::Role::CheckBox, "Reduced motion"));
  EXPECT_TRUE(c.reduced);
  ASSERT_TRUE(harness.click_node(ui::Role::CheckBox, "Follow action"));
  EXPECT_TRUE(c.follow);
}

TEST(MatchViewMotionControls, TheDropDownShowsAndChoosesTheRate) {
  Choices c;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    match_view_motion_controls(MotionBindings{c.follow, c.smooth, c.reduced, c.rate}, ui);
  });
  harness.frame();
  ASSERT_NE(harness.find_node(ui::Role::ComboBox, "120 Hz"), nullptr);
  ASSERT_TRUE(harness.click_node(ui::Role::ComboBox, "120 Hz"));
  // The options are looked up only after another frame, in which the opened list is drawn.
  harness.frame();
  ASSERT_NE(harness.find_node(ui::Role::ListBoxOption, "60 Hz"), nullptr);
  ASSERT_TRUE(harness.click_node(ui::Role::ListBoxOption, "240 Hz"));
  // The stored value is the index of the chosen rate, here the last of four.
  EXPECT_EQ(c.rate, 3);
  harness.frame();
  EXPECT_NE(harness.find_node(ui::Role::ComboBox, "240 Hz"), nullptr);
}

TEST(MatchViewMotionControls, RateTexts) {
  EXPECT_EQ(redraw_rate_text(0), "60 Hz");
  EXPECT_EQ(redraw_rate_text(2), "144 Hz");
  // Index 9 lies past the table and is limited to 3, the last rate.
  EXPECT_EQ(redraw_rate_text(9), "240 Hz");
}

}  // namespace
}  // namespace zk::match_normal
