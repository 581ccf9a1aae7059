/*
 * Checks the stepping and pointer rules as plain functions first, then the same rules through the
 * drawn widget. The widget tests build a RowPage, whose harness calls the test's drawing on each
 * frame with a fresh MenuFrame over lasting menu state. They let the row gain focus, queue a key,
 * pump one more frame and then read the result captured by the drawing, the cues of that frame or
 * the notice. Since the widget does not alter its row, a test that continues from a new value has
 * to write it back itself.
 */
#include "zk/workshop_controls/scheme_value_row.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::workshop_controls {
namespace {

using ui::Key;
using ui::Rect;

constexpr float kUnit = 16.0F;

// A page that pumps the menu input each frame and hands a MenuFrame to the test's drawing.
class RowPage {
 public:
  using Draw = std::function<void(menu::MenuFrame&)>;
  explicit RowPage(Draw draw)
      : draw_(std::move(draw)), harness_([this](ui::Ui& ui) { run(ui); }, {800, 600}) {}
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness_.frame();
  }
  ui_testkit::UiHarness& harness() { return harness_; }
  menu::MenuUiState& state() { return state_; }
  std::vector<std::uint8_t> cues;

 private:
  void run(ui::Ui& ui) {
    // Cleared before drawing, so the copy taken at the end holds the cues of the latest frame
    // alone. A test that pumps several frames at once sees those of the last one.
    state_.cues.clear();
    menu::update_menu_motion_clock(state_.motion, 1.0, 1.0F / 60.0F, true, false);
    menu::begin_menu_input_frame(state_, ui.context());
    menu::MenuFrame frame{ui, state_.focus, state_.motion, state_.cues, state_.notice, kUnit, nullptr};
    draw_(frame);
    state_.focus.layer = 0;
    cues = state_.cues;
  }
  Draw draw_;
  menu::MenuUiState state_;
  // Declared last because its callback uses `draw_` and `state_`: members are built in declaration
  // order and destroyed in reverse, so both outlive the harness.
  ui_testkit::UiHarness harness_;
};

struct StepCase {
  const char* what;
  std::int32_t min, max, value, direction, expected;
  std::uint8_t cue;
};

// The cases cover a cut at an uneven end (995 to 999), a refusal at each end, values between
// multiples (150 with a step of 100), an imported value above the range (12 in 0 to 8) and a range
// that starts below zero.
TEST(StepSchemeNumber, WorkedExamples) {
  const StepCase cases[] = {
      {"word 10 right from 995", 10, 999, 995, +1, 999, kCueStepped},
      {"word 10 right from 999", 10, 999, 999, +1, 999, kCueRefused},
      {"word 10 left from 15", 10, 999, 15, -1, 10, kCueStepped},
      {"field 10 right from 150", 0, 8000, 150, +1, 200, kCueStepped},
      {"field 10 left from 150", 0, 8000, 150, -1, 100, kCueStepped},
      {"word 4 right from 12", 0, 8, 12, +1, 8, kCueStepped},
      {"word 4 left from 12", 0, 8, 12, -1, 8, kCueStepped},
      {"word 5 left from 0", -1, 3, 0, -1, -1, kCueStepped},
      {"word 5 left from -1", -1, 3, -1, -1, -1, kCueRefused},
      {"field 9 right from 0", 0, 2000, 0, +1, 20, kCueStepped},
  };
  for (const StepCase& c : cases) {
    const SteppedValue got = step_scheme_number(c.value, c.min, c.max, c.direction);
    EXPECT_EQ(got.value, c.expected) << c.what;
    EXPECT_EQ(got.cue, c.cue) << c.what;
  }
}

// 200 and 201 sit on either side of the first threshold. 201 skips 2 because a hundredth of it is
// 2.01, and 100000 needs more than the largest listed step of 500.
TEST(SchemeNumberStep, FollowsTheRange) {
  struct Case {
    std::int32_t min, max, step;
  };
  for (const Case c :
       {Case{0, 200, 1}, Case{10, 999, 10}, Case{0, 2000, 20}, Case{0, 2500, 25}, Case{0, 5000, 50},
        Case{0, 8000, 100}, Case{0, 100000, 1000}, Case{0, 201, 5}, Case{-1, 3, 1}}) {
    EXPECT_EQ(scheme_number_step(c.min, c.max), c.step) << c.max;
  }
}

TEST(SchemeNumberAt, RoundsHalfAwayAndClamps) {
  EXPECT_EQ(scheme_number_at(0, 5, 0.5F), 3);
  EXPECT_EQ(scheme_number_at(0, 5, -1.0F), 0);
  EXPECT_EQ(scheme_number_at(0, 5, 2.0F), 5);
  EXPECT_EQ(scheme_number_at(10, 999, 1.0F), 999);
}

SchemeValueRow friction_row(std::int32_t value) {
  SchemeValueRow row;
  row.kind = SchemeRowKind::Choice;
  row.label = "Friction selection";
  row.choices = {{0, "Default"}, {1, "Low"}, {2, "Low-medium"}};
  row.value = value;
  // Matches no choice label, so a label returned by a step can be told apart from the row's own
  // text.
  row.value_text = "x";
  return row;
}

TEST(StepSchemeChoice, NoWrapAndUnknownValues) {
  EXPECT_EQ(step_scheme_choice(friction_row(0), +1).label, "Low");
  EXPECT_EQ(step_scheme_choice(friction_row(0), -1).stepped.cue, kCueRefused);
  EXPECT_EQ(step_scheme_choice(friction_row(2), +1).stepped.cue, kCueRefused);
  // 9 is not among the choices, so a step right enters at the first entry and a step left at the
  // last.
  const SteppedChoice first = step_scheme_choice(friction_row(9), +1);
  EXPECT_EQ(first.stepped.value, 0);
  EXPECT_EQ(first.label, "Default");
  EXPECT_EQ(step_scheme_choice(friction_row(9), -1).stepped.value, 2);
}

TEST(SchemeValueRowWidget, KeysStepANumberRowWithItsCues) {
  // Positional fields: after the empty choices come min, max, value and control id. The range of
  // 989 gives a step of 10, so right from 995 overshoots to 1000 and is cut to 999.
  SchemeValueRow row{SchemeRowKind::Number, "Replay threshold (word10)", "995", {}, 10, 999, 995, 10};
  SchemeRowResult result;
  RowPage page([&](menu::MenuFrame& f) {
    result = scheme_value_row(f, ui::widget_id_from_key("row"), Rect{{50, 100}, {750, 140}}, row, true);
  });
  page.frames(2);
  // Stops the test here if the row has not gained focus, since the arrow key would then prove
  // nothing about it.
  ASSERT_EQ(page.state().focus.focused, ui::widget_id_from_key("row"));
  page.harness().key(Key::ArrowRight);
  page.frames(1);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.value, 999);
  EXPECT_EQ(page.cues, (std::vector<std::uint8_t>{kCueStepped}));
  // Plays the editor's part by applying the reported value. Without it the second press would step
  // from 995 again and report a change.
  row.value = 999;
  page.harness().key(Key::ArrowRight);
  page.frames(1);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(page.cues, (std::vector<std::uint8_t>{kCueRefused}));
}

TEST(SchemeValueRowWidget, ConfirmTogglesASwitch) {
  SchemeValueRow row{SchemeRowKind::Toggle, "Dud mines", "", {}, 0, 1, 0, 6};
  SchemeRowResult result;
  RowPage page([&](menu::MenuFrame& f) {
    result = scheme_value_row(f, ui::widget_id_from_key("row"), Rect{{50, 100}, {750, 140}}, row, true);
  });
  page.frames(2);
  page.harness().key(Key::Enter);
  page.frames(1);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.value, 1);
  EXPECT_EQ(page.cues, (std::vector<std::uint8_t>{kCueToggled}));
}

TEST(SchemeValueRowWidget, ADisabledRowChangesNothing) {
  // The range of 75 has a step of 1, so an accepted arrow key would show up as 46.
  SchemeValueRow row{SchemeRowKind::Number, "Turn time", "45", {}, 15, 90, 45, 1};
  SchemeRowResult result;
  RowPage page([&](menu::MenuFrame& f) {
    result = scheme_value_row(f, ui::widget_id_from_key("row"), Rect{{50, 100}, {750, 140}}, row, false);
  });
  page.frames(2);
  page.harness().key(Key::ArrowRight);
  page.frames(1);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.value, 45);
}

TEST(SchemeValueRowWidget, ConfirmingAnAbsentRowExplainsItself) {
  SchemeValueRow absent{SchemeRowKind::Absent, "Oil drums", "", {}, 0, 1, 0, 31};
  // An editable row drawn above takes the first focus, so the arrow down shows that an absent row
  // can be reached although it is disabled.
  SchemeValueRow other{SchemeRowKind::Number, "Turn time", "45", {}, 15, 90, 45, 1};
  SchemeRowResult result;
  RowPage page([&](menu::MenuFrame& f) {
    (void)scheme_value_row(f, ui::widget_id_from_key("other"), Rect{{50, 50}, {750, 90}}, other, true);
    result = scheme_value_row(f, ui::widget_id_from_key("absent"), Rect{{50, 100}, {750, 140}}, absent, true);
  });
  page.frames(2);
  page.harness().key(Key::ArrowDown);
  page.frames(1);
  ASSERT_EQ(page.state().focus.focused, ui::widget_id_from_key("absent"));
  page.harness().key(Key::Enter);
  page.frames(1);
  // Confirm leaves the value alone and raises the notice instead.
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(page.state().notice.title, kKeptAsImportedTitle);
  EXPECT_EQ(page.state().notice.message, kKeptAsImportedMessage);
}

}  // namespace
}  // namespace zk::workshop_controls
