// The numeric slider driven headless: accessibility requests, keys in one frame, pointer presses and
// drags, clamping and saturation of both members, the disabled slider, the caption and the node.
#include "zk/lists/numeric_slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::lists::numeric_slider;
using zk::lists::NumericSliderArgs;
using zk::ui_testkit::UiHarness;

// A page with one slider of type T at the top-left corner, 100 points wide.
template <class T>
struct SliderPage {
  // The slider edits this field in place, so a test reads it after a frame and may also write it
  // between frames.
  T value{};
  T min{};
  T max{};
  // Read again on each build, like the label and the disabled flag, so a test changes it after
  // construction and the next frame uses it.
  std::uint8_t clamping = 1;
  bool show_value = false;
  bool disabled = false;
  std::string label = "Volume";
  // Empty until the first build. The constructor runs one frame, which is why id() and rect() may
  // dereference it without a check.
  std::optional<Response> last;
  // The callback keeps `this`, so a page must stay where it was constructed. Declared last, the
  // harness is destroyed before the fields its callback uses.
  std::unique_ptr<UiHarness> harness;

  SliderPage(T start, T lo, T hi) : value(start), min(lo), max(hi) {
    harness = std::make_unique<UiHarness>([this](Ui& root) {
      UiBuilder builder;
      builder.disabled = disabled;
      Ui ui = ui_new_child(root, builder);
      last = numeric_slider(ui, NumericSliderArgs<T>{label, value, min, max, show_value, clamping});
    });
    (void)harness->frame();
  }
  [[nodiscard]] WidgetId id() const { return last->id; }
  [[nodiscard]] Rect rect() const { return last->rect; }
  // The extra frame lets the slider be built with the focus before a test sends it keys.
  void focus() {
    request_focus(harness->context(), id());
    (void)harness->frame();
  }
  // Queues the whole list before one frame runs, so the slider meets all the keys together.
  // Separate calls give separate frames.
  void keys(std::initializer_list<Key> list) {
    for (const Key key : list) harness->key(key);
    (void)harness->frame();
  }
  // The event needs both parts: the tag that marks its data as a number, and the number itself.
  void set_value(double number) {
    InputEvent event = InputEvent::accessibility_action(id(), kActionSetValue);
    event.data = ActionData::Number;
    event.number = number;
    harness->push(event);
    (void)harness->frame();
  }
  void action(std::uint8_t code) {
    harness->push(InputEvent::accessibility_action(id(), code));
    (void)harness->frame();
  }
  [[nodiscard]] const AccessNode* node() const { return harness->node(id()); }
};

// Both signs are needed to pin the rule down: 2.5 to 3 excludes rounding to even, and -2.5 to -3
// excludes rounding halves up, which would give -2.
TEST(NumericSlider, AccessibilitySetValueRoundsHalvesAwayFromZeroAndIgnoresNonFinite) {
  SliderPage<std::uint8_t> small(0, 0, 10);
  small.set_value(2.5);
  EXPECT_EQ(small.value, 3);
  EXPECT_TRUE(small.last->changed);

  SliderPage<std::int32_t> wide(0, -10, 10);
  // Clamping is off so that the last request can pass the maximum of 10 and reach the limit of the
  // type.
  wide.clamping = 0;
  wide.set_value(-2.5);
  EXPECT_EQ(wide.value, -3);
  wide.set_value(std::numeric_limits<double>::infinity());
  EXPECT_EQ(wide.value, -3);
  EXPECT_FALSE(wide.last->changed);
  wide.set_value(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(wide.value, -3);
  // The 32-bit member saturates a value far outside its type when clamping is off.
  wide.set_value(1e12);
  EXPECT_EQ(wide.value, std::numeric_limits<std::int32_t>::max());
}

// Three presses of ArrowRight in one frame move 5 to 6, not to 8. One press each of left and right
// cancel out, and `changed` reports the net result, so it is false although keys arrived.
TEST(NumericSlider, EachKeyLineCountsOncePerFrame) {
  SliderPage<std::uint8_t> page(5, 0, 10);
  page.focus();
  page.keys({Key::ArrowRight, Key::ArrowRight, Key::ArrowRight});
  EXPECT_EQ(page.value, 6);
  EXPECT_TRUE(page.last->changed);
  page.keys({Key::ArrowLeft, Key::ArrowRight});
  EXPECT_EQ(page.value, 6);
  EXPECT_FALSE(page.last->changed);
  // Down steps like left and up like right: 6 goes to 5, then two presses of up in one frame give
  // 6 again.
  page.keys({Key::ArrowDown});
  EXPECT_EQ(page.value, 5);
  page.keys({Key::ArrowUp, Key::ArrowUp});
  EXPECT_EQ(page.value, 6);
  page.keys({Key::End});
  EXPECT_EQ(page.value, 10);
  page.keys({Key::Home});
  EXPECT_EQ(page.value, 0);
  // Keys with a modifier held are left alone.
  page.harness->key(Key::ArrowRight, Modifiers{.shift = true});
  (void)page.harness->frame();
  // A plain ArrowRight would have made this 1.
  EXPECT_EQ(page.value, 0);
}

// Left and down both step downwards, but only one of them is taken in a frame: the value goes from
// 5 to 4, not 3, and the press of down stays for whatever is built later.
TEST(NumericSlider, ArrowLeftLeavesArrowDownOfTheSameFrameInTheInput) {
  std::size_t downs_left = 0;
  std::uint8_t value = 5;
  std::optional<WidgetId> id;
  UiHarness harness([&](Ui& ui) {
    id = numeric_slider(ui, NumericSliderArgs<std::uint8_t>{"Level", value, 0, 10}).id;
    // Counted in the same build, straight after the slider, so it sees exactly the events the
    // slider did not consume.
    downs_left = with_input(ui.context(), [](InputState& input) {
      std::size_t n = 0;
      for (const InputEvent& e : input.events)
        n += e.kind == EventKind::Key && e.pressed && e.key == Key::ArrowDown;
      return n;
    });
  });
  (void)harness.frame();
  request_focus(harness.context(), *id);
  (void)harness.frame();
  harness.key(Key::ArrowLeft);
  harness.key(Key::ArrowDown);
  (void)harness.frame();
  EXPECT_EQ(value, 4);
  EXPECT_EQ(downs_left, 1U);
}

// A step that ends where it began must not report a change, whether it comes from a key or from an
// accessibility request.
TEST(NumericSlider, ClampingAtTheEndsAndSaturationWithoutIt) {
  SliderPage<std::uint8_t> page(10, 0, 10);
  page.focus();
  page.keys({Key::ArrowRight});
  EXPECT_EQ(page.value, 10);
  EXPECT_FALSE(page.last->changed);
  page.action(kActionIncrement);
  EXPECT_EQ(page.value, 10);
  EXPECT_FALSE(page.last->changed);

  SliderPage<std::uint8_t> open(0, 0, 200);
  open.clamping = 0;
  open.focus();
  // Without clamping the type's own limit still holds: 0 minus 1 stays 0 and does not wrap to 255.
  open.keys({Key::ArrowLeft});
  EXPECT_EQ(open.value, 0);
  open.keys({Key::End});
  EXPECT_EQ(open.value, 200);
  // Set directly to a value above the maximum of 200. The next step neither wraps it to 0 nor
  // pulls it back to 200.
  open.value = 255;
  open.keys({Key::ArrowRight});
  EXPECT_EQ(open.value, 255);
}

// The slider is 100 points wide over a range of 100, so one point is one unit: a press 10 points
// from the left edge gives 10.
TEST(NumericSlider, PointerPositionsMapOntoTheRange) {
  SliderPage<std::int32_t> page(50, 0, 100);
  const Rect rect = page.rect();
  const float y = rect.center().y;
  page.harness->click_at({rect.min.x, y});
  (void)page.harness->frame();
  EXPECT_EQ(page.value, 0);
  // The small inset keeps the click inside the rectangle, and the position just short of the end
  // still rounds to 100.
  page.harness->click_at({rect.max.x - 0.01F, y});
  (void)page.harness->frame();
  EXPECT_EQ(page.value, 100);
  // A drag beyond the right end stays at the end.
  page.harness->move_to({rect.min.x + 10.0F, y});
  // Pressed and not released, so the move in the next frame belongs to the same drag and counts
  // even outside the rectangle.
  page.harness->press();
  (void)page.harness->frame();
  EXPECT_EQ(page.value, 10);
  page.harness->move_to({rect.max.x + 300.0F, y});
  (void)page.harness->frame();
  EXPECT_EQ(page.value, 100);
  page.harness->release();
  (void)page.harness->frame();
  // The press gave the slider the keyboard focus: the arrows step it now.
  EXPECT_EQ(focused_widget(page.harness->context()), page.id());
  page.keys({Key::ArrowLeft});
  EXPECT_EQ(page.value, 99);
}

// With minimum and maximum equal the span is 0, so neither a key nor a pointer position has
// anywhere to go, and a click must not report a change.
TEST(NumericSlider, AnEmptyRangeHoldsItsOneValue) {
  SliderPage<std::uint8_t> page(7, 7, 7);
  page.focus();
  page.keys({Key::Home});
  EXPECT_EQ(page.value, 7);
  page.keys({Key::End});
  EXPECT_EQ(page.value, 7);
  page.harness->click_at(page.rect().center());
  (void)page.harness->frame();
  EXPECT_EQ(page.value, 7);
  EXPECT_FALSE(page.last->changed);
}

TEST(NumericSlider, ADisabledSliderIgnoresKeysAndRequestsButIsDescribed) {
  SliderPage<std::uint8_t> page(5, 0, 10);
  // Focused before it is disabled, so the ignored key below is not merely a key sent to a slider
  // without the focus.
  page.focus();
  page.disabled = true;
  (void)page.harness->frame();
  page.keys({Key::ArrowRight});
  page.action(kActionIncrement);
  page.set_value(9.0);
  page.harness->click_at(page.rect().center());
  (void)page.harness->frame();
  // Each input above would have moved an enabled slider off 5; the request alone asks for 9.
  EXPECT_EQ(page.value, 5);
  ASSERT_NE(page.node(), nullptr);
  EXPECT_TRUE(page.node()->disabled);
  EXPECT_EQ(page.node()->role, Role::Slider);
}

TEST(NumericSlider, AccessibilityActionsDoNotMoveTheFocus) {
  SliderPage<std::uint8_t> page(5, 0, 10);
  page.action(kActionDecrement);
  EXPECT_EQ(page.value, 4);
  // Also holds when no widget has the focus, because an empty optional differs from one that holds
  // the id.
  EXPECT_NE(focused_widget(page.harness->context()), std::optional<WidgetId>(page.id()));
}

TEST(NumericSlider, NodeCarriesRangeStepActionsAndLabel) {
  SliderPage<std::int32_t> page(-4, -10, 10);
  // A label of blanks reaches the node unchanged, neither trimmed nor dropped.
  page.label = "   ";
  (void)page.harness->frame();
  const AccessNode* node = page.node();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, Role::Slider);
  EXPECT_EQ(node->label, std::optional<std::string>("   "));
  EXPECT_EQ(node->numeric_value, std::optional<double>(-4.0));
  EXPECT_EQ(node->min_numeric_value, std::optional<double>(-10.0));
  EXPECT_EQ(node->max_numeric_value, std::optional<double>(10.0));
  EXPECT_EQ(node->numeric_step, std::optional<double>(1.0));
  EXPECT_TRUE(node->action_increment);
  EXPECT_TRUE(node->action_decrement);
  EXPECT_TRUE(node->action_set_value);
}

// The pointers refer into `output`, which must outlive the returned vector.
std::vector<const TextShape*> texts_of(const FrameOutput& output) {
  std::vector<const TextShape*> out;
  for (const ClippedShape& clipped : output.shapes)
    if (const auto* text = std::get_if<TextShape>(&clipped.shape.value)) out.push_back(text);
  return out;
}

TEST(NumericSlider, CaptionShowsTheValueCentredAndBlanksPaintNothing) {
  SliderPage<std::uint8_t> page(5, 0, 10);
  page.label.clear();
  page.show_value = true;
  const FrameOutput& output = page.harness->frame();
  const std::vector<const TextShape*> texts = texts_of(output);
  ASSERT_EQ(texts.size(), 1U);
  // The caption is the label, a space and the value, so an empty label leaves the leading space.
  EXPECT_EQ(texts[0]->galley->job->text, " 5");
  // The caption, leading space included, is centred on the slider.
  const Rect rect = page.rect();
  EXPECT_FLOAT_EQ(texts[0]->pos.x + texts[0]->galley->rect.width() * 0.5F, rect.center().x);

  page.label = "  ";
  page.show_value = false;
  EXPECT_TRUE(texts_of(page.harness->frame()).empty());
}

// A page that shows the label and the value beside the slider asks for no caption over the track;
// the slider still reads with its label and value.
TEST(NumericSlider, WithoutItsCaptionTheSliderPaintsNoTextAndKeepsItsLabel) {
  // The value is asked for but the caption is turned off, and the second setting wins: nothing is
  // painted, while the node keeps label and number.
  std::uint8_t value = 40;
  UiHarness harness([&](Ui& root) {
    Ui ui = ui_new_child(root, UiBuilder{});
    (void)numeric_slider(ui, NumericSliderArgs<std::uint8_t>{.label = "Music volume",
                                                             .value = value,
                                                             .min = 0,
                                                             .max = 100,
                                                             .show_value = true,
                                                             .show_caption = false});
  });
  const FrameOutput& output = harness.frame();
  EXPECT_TRUE(texts_of(output).empty());
  const AccessNode* node = harness.find_node(Role::Slider, "Music volume");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->numeric_value, std::optional<double>(40.0));
}

TEST(NumericSlider, WidthFollowsTheStyleWithinTheRegionAndAtLeastTwenty) {
  struct Case {
    float slider_width;
    float region_width;
    float expected;
  };
  // The style's 150 fits into 400 and stands; a region of 90 cuts it to 90; a region of 5 would
  // cut it to 5, but the lower bound of 20 wins, even past the region's edge.
  const Case cases[] = {{150.0F, 400.0F, 150.0F}, {150.0F, 90.0F, 90.0F}, {150.0F, 5.0F, 20.0F}};
  for (const Case& c : cases) {
    std::uint8_t value = 0;
    Rect rect{};
    UiHarness harness([&](Ui& root) {
      UiBuilder builder;
      builder.max_rect = Rect{{0, 0}, {c.region_width, 100}};
      Ui ui = ui_new_child(root, builder);
      // Must come before the slider is built, which takes its width from this style.
      ui_style_mut(ui).slider_width = c.slider_width;
      rect = numeric_slider(ui, NumericSliderArgs<std::uint8_t>{"", value, 0, 9}).rect;
    });
    (void)harness.frame();
    EXPECT_FLOAT_EQ(rect.width(), c.expected) << c.region_width;
    EXPECT_FLOAT_EQ(rect.height(), Style{}.interact_size.y);
  }
}

}  // namespace
