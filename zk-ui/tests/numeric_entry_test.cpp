// The numeric entry through headless frames: step keys and accessibility requests, typed decimal
// and hexadecimal text with the draft that stays while the field has the focus, saturation to the
// type and clamping to the range, drags, and the accessibility node.
#include <gtest/gtest.h>

#include <string>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

// Drives one numeric entry through whole frames and checks both the stored number and the text
// shown for it. The two can differ: while the field has the focus it keeps a draft of what was
// typed or stepped to, and the number is rounded, saturated or clamped separately. Input is queued
// on the harness and acts when the next frame runs, so each helper queues first and draws
// afterwards. The response of the latest draw supplies the id for later requests, so a frame must
// come before the first of them.
const FontId kNumericFont{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};

// Holds the number and the options that every draw reads again, so a test may change them between
// frames. The harness callback keeps the this pointer, so an object must stay where it was built.
// The harness is declared last because members are initialised in order and its callback uses
// those above it.
template <class T>
struct NumberField {
  T value{};
  std::optional<HexFormat> hex{};
  std::optional<NumericRange<T>> range{};
  bool clamp = false;
  std::string label{};
  bool disabled = false;
  Response response{};
  zk::ui_testkit::UiHarness harness{[this](Ui& ui) { draw(ui); }};

  explicit NumberField(T initial) : value(initial) {}
  void draw(Ui& root) {
    ui_style_mut(root).override_font = kNumericFont;
    UiBuilder builder;
    builder.disabled = disabled;
    Ui ui = ui_new_child(root, builder);
    response = numeric_entry(ui, NumericEntry<T>{&value, label, hex, range, clamp});
  }
  void frame() { (void)harness.frame(); }
  // The first frame fills in response.id, without which the request would have no target; the
  // second lets the request act.
  void focus() {
    frame();
    harness.push(InputEvent::accessibility_action(response.id, kActionFocus));
    frame();
  }
  // Gives the focus to an id that the page does not draw. Callers run one more frame before they
  // read the settled text.
  void unfocus() {
    request_focus(harness.context(), widget_id_from_key("elsewhere"));
    frame();
  }
  // Replaces the field's text as a user would: select all and delete it, then type.
  void type(std::string text) {
    harness.key(Key::A, Modifiers{.ctrl = true});
    harness.key(Key::Backspace);
    // The emptied text gets a frame of its own. Empty text leaves the number alone, and response
    // is overwritten by every draw, so changed afterwards speaks for the typed text.
    frame();
    harness.push(InputEvent::text_event(std::move(text)));
    frame();
  }
  void key(Key k, Modifiers m = {}) {
    harness.key(k, m);
    frame();
  }
  // Reads the text from the accessibility node. The marker keeps a missing node or value distinct
  // from a field that is really empty.
  [[nodiscard]] std::string shown() const {
    const AccessNode* node = harness.node(response.id);
    return node != nullptr && node->value ? *node->value : std::string("<none>");
  }
};

TEST(NumericEntry, StepsSaturateToTheType) {
  NumberField<std::uint8_t> field(255);
  field.focus();
  field.key(Key::ArrowUp);
  EXPECT_EQ(field.value, 255);
  EXPECT_FALSE(field.response.changed);
  // The decimal text stops at the type as well, showing 255 and not 256, unlike the hexadecimal
  // step tested below.
  EXPECT_EQ(field.shown(), "255");
  field.key(Key::ArrowDown);
  EXPECT_EQ(field.value, 254);
  EXPECT_TRUE(field.response.changed);
}

TEST(NumericEntry, AStepPastTheRangeShowsUntilTheFocusGoes) {
  NumberField<std::uint8_t> field(5);
  field.range = NumericRange<std::uint8_t>{1, 5};
  field.focus();
  field.key(Key::ArrowUp);
  // The step to 6 is clamped back to 5, so the number does not change although the draft shows 6.
  EXPECT_EQ(field.value, 5);
  EXPECT_FALSE(field.response.changed);
  EXPECT_EQ(field.shown(), "6");
  // A frame without input shows that the draft outlives the frame of the key press.
  field.frame();
  EXPECT_EQ(field.shown(), "6");
  field.unfocus();
  field.frame();
  EXPECT_EQ(field.shown(), "5");
}

TEST(NumericEntry, TypedDecimalText) {
  struct Case {
    std::string text;
    std::int32_t expected;
  };
  // An expected 9 means that the text was rejected and the starting number kept. Fractions round
  // with halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Text too large for a double,
  // such as 1e400, is rejected and not saturated.
  const Case cases[] = {{"2.5", 3},
                        {"-2.5", -3},
                        {"1e2", 100},
                        {" 42 ", 42},
                        {"+7", 7},
                        {"inf", 9},
                        {"NaN", 9},
                        {"1e400", 9},
                        {"", 9},
                        {"+", 9},
                        {".", 9},
                        {"1,000", 9},
                        {"0x10", 9},
                        {"1e", 9},
                        {"\xE2\x80\x83"
                         "12",
                         12}};
  for (const Case& c : cases) {
    NumberField<std::int32_t> field(9);
    field.focus();
    field.type(c.text);
    EXPECT_EQ(field.value, c.expected) << c.text;
    // This works because no accepted text in the table stands for 9.
    EXPECT_EQ(field.response.changed, c.expected != 9) << c.text;
    EXPECT_EQ(field.shown(), c.text) << c.text;  // what was typed stays while focused
  }
  NumberField<std::uint16_t> unsigned_field(9);
  unsigned_field.focus();
  unsigned_field.type("-0.4");
  // The fraction is rounded before the sign could matter: -0.4 becomes 0, which an unsigned type
  // can hold. Starting from 9 shows that the text was accepted.
  EXPECT_EQ(unsigned_field.value, 0);
}

TEST(NumericEntry, TypingPastTheTypeSaturatesAndKeepsTheText) {
  NumberField<std::uint8_t> field(1);
  field.focus();
  field.type("300");
  // A readable number beyond the type saturates, 300 to 255, where unreadable text would have left
  // the 1.
  EXPECT_EQ(field.value, 255);
  EXPECT_EQ(field.shown(), "300");
  field.unfocus();
  field.frame();
  EXPECT_EQ(field.shown(), "255");
}

TEST(NumericEntry, TheSameNumberWrittenOtherwiseIsNoChange) {
  NumberField<std::int32_t> field(7);
  field.focus();
  field.type("007");
  EXPECT_EQ(field.value, 7);
  EXPECT_FALSE(field.response.changed);
  field.frame();
  EXPECT_EQ(field.shown(), "007");
}

TEST(NumericEntry, RangeWithAndWithoutClampOnAnyEdit) {
  NumberField<std::int32_t> loose(0);
  loose.range = NumericRange<std::int32_t>{1, 100};
  loose.focus();
  loose.type("0");
  // Typing the number already held is no change, so without clamp the range is not applied and 0
  // stays below the minimum of 1.
  EXPECT_EQ(loose.value, 0);
  loose.type("5");
  EXPECT_EQ(loose.value, 5);

  NumberField<std::int32_t> strict(0);
  strict.range = NumericRange<std::int32_t>{1, 100};
  strict.clamp = true;
  strict.focus();
  strict.type("0");
  // With clamp set, the same edit is enough to pull the unchanged 0 up to 1.
  EXPECT_EQ(strict.value, 1);

  // Up and down in one frame leave the number but still clamp.
  NumberField<std::int32_t> both(500);
  both.range = NumericRange<std::int32_t>{1, 100};
  both.clamp = true;
  both.focus();
  // Both keys are queued before a single frame, so the net step is 0 and only the clamp can bring
  // 500 down to 100.
  both.harness.key(Key::ArrowUp);
  both.harness.key(Key::ArrowDown);
  both.frame();
  EXPECT_EQ(both.value, 100);
}

TEST(NumericEntry, ShiftArrowIsNoStep) {
  NumberField<std::int32_t> field(3);
  field.focus();
  // The same key without Shift would step 3 to 4, so the modifier has to be part of the match.
  field.key(Key::ArrowUp, Modifiers{.shift = true});
  EXPECT_EQ(field.value, 3);
}

TEST(NumericEntry, HexadecimalText) {
  NumberField<std::uint32_t> field(43'981);
  field.hex = HexFormat{8, true};
  field.frame();
  field.frame();
  // 43981 is ABCD in hexadecimal, padded with zeros to the eight digits of the format and written
  // in capitals.
  EXPECT_EQ(field.shown(), "0000ABCD");
  struct Case {
    std::string text;
    std::uint32_t expected;
  };
  // An expected 5 means rejected. A lower-case 0x prefix may even be repeated, but 0X is refused,
  // and one plus sign is accepted but not two. The limit is the value and not the digit count:
  // seventeen digits with leading zeros read as 1, while 2^64 no longer fits 64 bits.
  const Case cases[] = {{"0x0xabcd", 43'981},
                        {"+ABCD", 43'981},
                        {"0XABCD", 5},
                        {"-1", 5},
                        {std::string(16, '0') + "1", 1},  // seventeen digits, leading zeros
                        {"1" + std::string(16, '0'), 5},  // 2^64
                        {"", 5},
                        {"0x", 5},
                        {"++1", 5}};
  for (const Case& c : cases) {
    NumberField<std::uint32_t> typed(5);
    typed.hex = HexFormat{8, true};
    typed.focus();
    typed.type(c.text);
    EXPECT_EQ(typed.value, c.expected) << c.text;
  }
}

TEST(NumericEntry, HexadecimalStepBeyondTheTypeShowsTheWiderNumber) {
  NumberField<std::uint32_t> field(4'294'967'295U);
  field.hex = HexFormat{0, false};
  field.focus();
  field.key(Key::ArrowUp);
  EXPECT_EQ(field.value, 4'294'967'295U);
  // The draft is one above the 32-bit maximum, 4294967296 or 100000000 in hexadecimal, while the
  // number itself stays at the maximum.
  EXPECT_EQ(field.shown(), "100000000");
}

TEST(NumericEntry, AccessibilityRequests) {
  NumberField<std::int32_t> field(0);
  field.frame();
  InputEvent set = InputEvent::accessibility_action(field.response.id, kActionSetValue);
  // Marks the request as carrying a number; the 3.7 set next is rounded to 4 like typed text.
  set.data = ActionData::Number;
  set.number = 3.7;
  field.harness.push(set);
  field.frame();
  EXPECT_EQ(field.value, 4);
  field.harness.push(InputEvent::accessibility_action(field.response.id, kActionIncrement));
  field.frame();
  EXPECT_EQ(field.value, 5);
  // A set-value request with a text is dropped here and never reaches the text edit.
  field.harness.push(InputEvent::set_value_text(field.response.id, "77"));
  field.frame();
  EXPECT_EQ(field.value, 5);

  NumberField<std::int32_t> disabled(0);
  disabled.disabled = true;
  disabled.frame();
  disabled.harness.push(InputEvent::accessibility_action(disabled.response.id, kActionIncrement));
  disabled.frame();
  // The request is addressed to the right id, but a disabled field ignores it.
  EXPECT_EQ(disabled.value, 0);
}

TEST(NumericEntry, DragAddsThePointerMovementAfterItsFirstFrame) {
  NumberField<std::int32_t> field(0);
  field.frame();
  const Vec2 start = field.response.rect.center();
  field.harness.move_to(start);
  field.harness.press();
  field.harness.move_to(start + Vec2{3.0F, 0.0F});  // the frame of the press: not counted
  field.frame();
  EXPECT_EQ(field.value, 0);
  field.harness.move_to(start + Vec2{13.0F, 0.0F});
  field.frame();
  // Movement counts from the pointer's position at the end of the press frame: 13 - 3 = 10.
  EXPECT_EQ(field.value, 10);
  field.harness.move_to(start + Vec2{13.4F, 0.0F});  // less than half a pixel: nothing carried
  field.frame();
  field.harness.move_to(start + Vec2{13.8F, 0.0F});
  field.frame();
  // Each frame is rounded by itself. Two moves of 0.4 both round to 0, and their sum of 0.8 is not
  // kept.
  EXPECT_EQ(field.value, 10);
  field.harness.move_to(start + Vec2{14.3F, 0.0F});  // half a pixel rounds away from zero
  field.frame();
  EXPECT_EQ(field.value, 11);
  field.harness.release();
  field.frame();
}

TEST(NumericEntry, AccessibilityNode) {
  NumberField<std::int16_t> plain(-4);
  plain.frame();
  const AccessNode* node = plain.harness.node(plain.response.id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, Role::Slider);
  // An empty label string leaves the node's label unset instead of giving it an empty name.
  EXPECT_FALSE(node->label);
  EXPECT_EQ(node->numeric_value, -4.0);
  EXPECT_EQ(node->numeric_step, 1.0);
  EXPECT_TRUE(node->action_increment && node->action_decrement && node->action_set_value);
  // The limits are present only when a range was given, so their absence differs from a limit of
  // 0.
  EXPECT_FALSE(node->min_numeric_value);

  NumberField<std::int16_t> ranged(3);
  ranged.label = "X: ";
  ranged.range = NumericRange<std::int16_t>{-10, 10};
  ranged.frame();
  node = ranged.harness.node(ranged.response.id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "X: ");
  EXPECT_EQ(node->min_numeric_value, -10.0);
  EXPECT_EQ(node->max_numeric_value, 10.0);
}

TEST(NumericEntry, ConversionBackRoundsHalvesAwayFromZeroAndSaturates) {
  EXPECT_EQ(numeric_from_f64<std::int32_t>(2.5), 3);
  EXPECT_EQ(numeric_from_f64<std::int32_t>(-2.5), -3);
  EXPECT_EQ(numeric_from_f64<std::int16_t>(-1e9), -32'768);
  // NaN converts to 0 here, while the typed text NaN is rejected earlier and keeps the old number.
  EXPECT_EQ(numeric_from_f64<std::int16_t>(std::nan("")), 0);
  EXPECT_EQ(numeric_from_f64<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(numeric_from_f64<std::uint8_t>(-3.0), 0);
}

}  // namespace
