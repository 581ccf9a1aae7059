// The classic trackbar's track and thumb for narrow, wide, tall and low rectangles, the focus ring,
// the accessibility value requests of a control (applied in order, consumed, other controls' left
// alone) and the conversion of a working value to an unsigned integer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/trackbar.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

// Keeps the paint order, which the tests rely on: the track is at index 0, the thumb at 1 and the
// focus ring, if painted, at 2. The shapes are copied, so the result does not depend on the frame
// output staying unchanged.
std::vector<RectShape> rects_of(const FrameOutput& output) {
  std::vector<RectShape> out;
  for (const ClippedShape& clipped : output.shapes) {
    if (const auto* shape = std::get_if<RectShape>(&clipped.shape.value)) out.push_back(*shape);
  }
  return out;
}

// Adds one for each shape that holds a line segment; the bevels are drawn from these.
std::size_t lines_of(const FrameOutput& output) {
  std::size_t n = 0;
  for (const ClippedShape& clipped : output.shapes)
    n += std::holds_alternative<LineSegmentShape>(clipped.shape.value);
  return n;
}

TEST(Trackbar, TrackAndThumbPlacement) {
  struct Case {
    const char* name;
    Rect rect;
    float fraction;
    Rect track;
    Rect thumb;
  };
  // The thumb is 11 wide, so its left edge is the rect's left plus fraction * (width - 11): in
  // "low", 0.25 * (61 - 11) = 12.5. The track is inset by 3.5 at both ends and is 4 tall around
  // the vertical centre, 15 - 2 to 15 + 2 for a height of 30. In "narrow" the inset would leave 1
  // point, so the track keeps 4, centred at 14, and the thumb runs past the right edge. NaN counts
  // as fraction 0.
  const Case cases[] = {
      // 111 wide: 100 points of travel, the track 104 wide; 30 tall: the thumb is 21 tall.
      {"middle", {{0, 0}, {111, 30}}, 0.5F, {{3.5F, 13}, {107.5F, 17}}, {{50, 4.5F}, {61, 25.5F}}},
      {"left end", {{0, 0}, {111, 30}}, 0.0F, {{3.5F, 13}, {107.5F, 17}}, {{0, 4.5F}, {11, 25.5F}}},
      {"right end", {{0, 0}, {111, 30}}, 1.0F, {{3.5F, 13}, {107.5F, 17}}, {{100, 4.5F}, {111, 25.5F}}},
      // Narrower than the thumb: no travel, a 4-point track, the thumb at the left edge.
      {"narrow", {{10, 0}, {18, 10}}, 1.0F, {{12, 3}, {16, 7}}, {{10, 0}, {21, 10}}},
      // Lower than 21: the thumb is as tall as the rect.
      {"low", {{0, 0}, {61, 10}}, 0.25F, {{3.5F, 3}, {57.5F, 7}}, {{12.5F, 0}, {23.5F, 10}}},
      // A fraction outside 0..1 stays on the track.
      {"beyond", {{0, 0}, {111, 30}}, 7.0F, {{3.5F, 13}, {107.5F, 17}}, {{100, 4.5F}, {111, 25.5F}}},
      {"nan",
       {{0, 0}, {111, 30}},
       std::numeric_limits<float>::quiet_NaN(),
       {{3.5F, 13}, {107.5F, 17}},
       {{0, 4.5F}, {11, 25.5F}}},
  };
  for (const Case& c : cases) {
    // A new harness for each case keeps focus and pointer state from carrying over, so no focus
    // ring adds a third rectangle.
    UiHarness harness([&](Ui& ui) {
      // The response has to come first, because painting takes the control's state from it.
      const Response response = ui_interact(ui, c.rect, widget_id_from_key("bar"), kSenseClickDragFocusable);
      paint_trackbar(ui, response, c.rect, c.fraction);
    });
    const FrameOutput& output = harness.frame();
    const std::vector<RectShape> rects = rects_of(output);
    // The fatal check stops the test before the indexing below could run past the end.
    ASSERT_EQ(rects.size(), 2U) << c.name;
    EXPECT_EQ(rects[0].rect, c.track) << c.name;
    EXPECT_EQ(rects[0].fill, Color32::rgba(174, 174, 174, 255)) << c.name;
    EXPECT_EQ(rects[1].rect, c.thumb) << c.name;
    EXPECT_EQ(rects[1].fill, Color32::rgba(255, 255, 255, 255)) << c.name;
    EXPECT_EQ(lines_of(output), 16U) << c.name;  // two bevels
  }
}

TEST(Trackbar, DisabledThumbAndFocusRing) {
  const Rect rect{{0, 0}, {111, 30}};
  bool disabled = false;
  UiHarness harness([&](Ui& ui) {
    UiBuilder builder;
    // The flag is captured by reference and read again in each frame, so the test can disable the
    // control between frames. It is set on a child Ui, whose controls inherit it.
    builder.disabled = disabled;
    Ui panel = ui_new_child(ui, builder);
    const Response response = ui_interact(panel, rect, widget_id_from_key("bar"), kSenseClickDragFocusable);
    paint_trackbar(panel, response, rect, 0.0F);
  });
  (void)harness.frame();
  // The request is made between frames, after the control has been shown once, and the next frame
  // paints the ring.
  request_focus(harness.context(), widget_id_from_key("bar"));
  std::vector<RectShape> rects = rects_of(harness.frame());
  // The third rectangle is the ring. It follows the whole control and not the thumb, and has a
  // stroke but a transparent fill, so the track and thumb stay visible.
  ASSERT_EQ(rects.size(), 3U);
  EXPECT_EQ(rects[2].rect, rect);
  EXPECT_EQ(rects[2].fill, kTransparent);
  EXPECT_EQ(rects[2].stroke, Style{}.focus_stroke);

  // A disabled control loses the focus at the end of the frame.
  disabled = true;
  (void)harness.frame();
  // The frame just before is not checked, since focus is only given up at its end. This one has no
  // ring, and its thumb is grey instead of white.
  rects = rects_of(harness.frame());
  ASSERT_EQ(rects.size(), 2U);
  EXPECT_EQ(rects[1].fill, Color32::rgba(227, 227, 227, 255));
}

// Builds a request that carries no number, as is enough for increment, decrement, click and focus.
InputEvent request(WidgetId target, std::uint8_t action) {
  return InputEvent::accessibility_action(target, action);
}

// Sets the data kind along with the number. The kind matters: the "text data" case shows that a
// set-value request carrying text is consumed without changing the value.
InputEvent set_value(WidgetId target, double number) {
  InputEvent event = InputEvent::accessibility_action(target, kActionSetValue);
  event.data = ActionData::Number;
  event.number = number;
  return event;
}

TEST(AccessibilityValueRequest, AppliesAndConsumesTheControlsRequestsInOrder) {
  const WidgetId mine = widget_id_from_key("volume");
  const WidgetId other = widget_id_from_key("speed");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<InputEvent> events;
    double start;
    double value;
    bool changed;
    std::size_t left;
  };
  // The step is 1. Order shows in the two set cases: setting 3.7 and then stepping gives 4.7,
  // while a step taken first is overwritten and leaves 3.7. Numbers that are not finite are
  // consumed but change nothing. In "mixed" the NaN is dropped, the increment takes 5 to 6, and
  // the other control's request is the one left.
  const Case cases[] = {
      {"two increments", {request(mine, kActionIncrement), request(mine, kActionIncrement)}, 5, 7, true, 0},
      {"decrement", {request(mine, kActionDecrement)}, 5, 4, true, 0},
      {"set then step", {set_value(mine, 3.7), request(mine, kActionIncrement)}, 0, 4.7, true, 0},
      {"step then set", {request(mine, kActionIncrement), set_value(mine, 3.7)}, 0, 3.7, true, 0},
      {"not finite", {set_value(mine, nan), set_value(mine, inf), set_value(mine, -inf)}, 5, 5, false, 0},
      {"text data", {InputEvent::set_value_text(mine, "12")}, 5, 5, false, 0},
      {"other control", {request(other, kActionIncrement), set_value(other, 1)}, 5, 5, false, 2},
      {"click stays", {request(mine, kActionClick), request(mine, kActionFocus)}, 5, 5, false, 2},
      {"mixed",
       {request(other, kActionIncrement), set_value(mine, nan), request(mine, kActionIncrement)},
       5,
       6,
       true,
       1},
  };
  for (const Case& c : cases) {
    double value = c.start;
    bool changed = false;
    std::vector<InputEvent> left;
    bool first = true;
    UiHarness harness([&](Ui& ui) {
      // The first frame only gets the harness going. Returning early keeps it from touching the
      // value or the recorded results.
      if (first) return;
      changed = accessibility_value_request(ui, mine, 1.0, value);
      // The events are copied after the call and within the same frame, so they are exactly what
      // the call left for others to handle.
      left = with_input(ui.context(), [](InputState& input) { return input.events; });
    });
    (void)harness.frame();
    first = false;
    // The events are pushed in list order before the frame, so the frame sees them all together.
    for (const InputEvent& event : c.events) harness.push(event);
    (void)harness.frame();
    // 3.7 + 1 is inexact in binary, so the comparison allows for rounding in the last places.
    EXPECT_DOUBLE_EQ(value, c.value) << c.name;
    EXPECT_EQ(changed, c.changed) << c.name;
    ASSERT_EQ(left.size(), c.left) << c.name;
    // The count alone would not show which events stayed. Each must belong to another control or
    // be a click or focus request, whose action numbers do not exceed kActionFocus.
    for (const InputEvent& event : left)
      EXPECT_TRUE(event.target != mine || event.action <= kActionFocus) << c.name;
  }
}

TEST(IntegerFromF64, RoundsHalvesAwayAndClamps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(integer_from_f64<std::uint8_t>(2.5), 3U);
  // Rounding away from zero gives -3, which is then clamped to 0.
  EXPECT_EQ(integer_from_f64<std::uint8_t>(-2.5), 0U);
  EXPECT_EQ(integer_from_f64<std::uint8_t>(300.0), 255U);
  EXPECT_EQ(integer_from_f64<std::uint8_t>(254.5), 255U);
  EXPECT_EQ(integer_from_f64<std::uint8_t>(0.49), 0U);
  EXPECT_EQ(integer_from_f64<std::uint8_t>(nan), 0U);
  EXPECT_EQ(integer_from_f64<std::uint16_t>(3.7), 4U);
  EXPECT_EQ(integer_from_f64<std::uint16_t>(65534.4), 65534U);
  EXPECT_EQ(integer_from_f64<std::uint16_t>(70000.0), 65535U);
  // A double holds this half exactly, so it rounds up to the largest 32-bit value without
  // exceeding it.
  EXPECT_EQ(integer_from_f64<std::uint32_t>(4294967294.5), 4294967295U);
  EXPECT_EQ(integer_from_f64<std::uint32_t>(-inf), 0U);
  EXPECT_EQ(integer_from_f64<std::uint32_t>(inf), 4294967295U);
  EXPECT_EQ(integer_from_f64<std::uint64_t>(1.0e30), std::numeric_limits<std::uint64_t>::max());
  // The literal is 2^53 + 1, which a double cannot hold; it has already become 2^53 before the
  // call, so the result is exact for the value received.
  EXPECT_EQ(integer_from_f64<std::uint64_t>(9007199254740993.0), 9007199254740992U);
  EXPECT_EQ(integer_from_f64<std::uint64_t>(nan), 0U);
}

}  // namespace
