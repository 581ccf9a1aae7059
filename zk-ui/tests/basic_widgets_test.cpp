// The basic widgets through the headless harness: sizes and wrapping of labels and buttons, the
// button's looks and indicators, the check box and radio option with their nodes and the values they
// write back, keyboard and accessibility activation, the image, the bevel rings and the small shared
// controls over them (the text label and button, the rows and child regions). Text is laid out
// in a family that no face serves, so every character is 6 points wide and rows are 12.5 tall.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

// A page closure draws one or a few widgets into a headless frame, and the test then reads the
// frame's shapes, its accessibility nodes and the Response the closure stored in a local variable.
// GridHarness wraps that closure in a region of known width with a style of recognisable values,
// and shapes_of and rect_over pick the painted shapes out again. Tests that send input run one
// frame first, so that the node or id they aim at exists. After click_node and act_on_node the
// results are read at once, while key, press, move_to and request_focus are followed by an
// explicit frame().
const FontId kGrid{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};
// The four fills differ only in the red channel, so the fill of a painted frame tells which widget
// state the button took its look from.
constexpr Color32 kDisabledFill = Color32::rgba(1, 0, 0, 255);
constexpr Color32 kInactiveFill = Color32::rgba(2, 0, 0, 255);
constexpr Color32 kHoveredFill = Color32::rgba(3, 0, 0, 255);
constexpr Color32 kActiveFill = Color32::rgba(4, 0, 0, 255);
constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kBoxGrey = Color32::rgba(245, 245, 245, 255);

// Only the values the tests need to recognise are replaced. Everything else keeps its default,
// which is why expected colours such as the selection fill or the icon colour are read from a
// fresh Style{}.
std::shared_ptr<const Style> grid_style(float icon_width = 14.0F) {
  auto style = std::make_shared<Style>();
  style->text_styles["body"] = kGrid;
  style->icon_width = icon_width;
  style->widgets.noninteractive.bg_fill = kDisabledFill;
  style->widgets.inactive.bg_fill = kInactiveFill;
  style->widgets.hovered.bg_fill = kHoveredFill;
  style->widgets.active.bg_fill = kActiveFill;
  style->widgets.active.bg_stroke = Stroke{2.0F, Color32::rgba(9, 9, 9, 255)};
  style->focus_stroke = Stroke{1.5F, Color32::rgba(7, 7, 7, 255)};
  return style;
}

// A harness whose pages lay text out on the grid, in a region `width` points wide.
struct GridHarness {
  // The page runs again on each frame, so whatever it captures by reference must outlive the
  // harness. The tests declare their Response, flag and counter variables before the harness for
  // that reason.
  explicit GridHarness(std::function<void(Ui&)> page, float width = 640.0F, float icon_width = 14.0F)
      : harness([page = std::move(page), width](Ui& root) {
          // The region starts at the origin, so widget rectangles can be compared with absolute
          // numbers: the first widget has its top left corner at (0, 0). The fixed id keeps the
          // region the same one from frame to frame.
          UiBuilder builder;
          builder.id = widget_id_from_key("page");
          builder.max_rect = Rect{{0, 0}, {width, 480}};
          Ui ui = ui_new_child(root, builder);
          page(ui);
        }) {
    // The style is put in place here, before the test asks for its first frame, so that frame is
    // already laid out on the grid.
    set_context_style(harness.context(), grid_style(icon_width));
  }
  UiHarness harness;
};

// Shapes come back as copies in paint order, and the tests rely on that order when they index the
// result, for example lines[8] for the first stroke of a check mark.
template <class T>
std::vector<T> shapes_of(const FrameOutput& output) {
  std::vector<T> out;
  for (const ClippedShape& clipped : output.shapes) {
    if (const T* shape = std::get_if<T>(&clipped.shape.value)) out.push_back(*shape);
  }
  return out;
}

// The match is exact, with no tolerance, and the first shape in paint order wins. The pointer
// leads into the caller's vector, so that vector has to be a named local and not a temporary. Null
// means that nothing was painted over exactly this rectangle.
const RectShape* rect_over(const std::vector<RectShape>& rects, const Rect& rect) {
  for (const RectShape& r : rects) {
    if (r.rect == rect) return &r;
  }
  return nullptr;
}

// This one only fills in parameters for ui_button. The two-argument text_button(ui, text) used in
// the ScreenControls tests is a different function, the control from zk::ui itself, and the
// argument list tells them apart.
ButtonParams text_button(std::string text) {
  ButtonParams params;
  params.text = widget_text_from_string(text);
  return params;
}

TEST(Label, SizeWrapAndNode) {
  struct Case {
    // The mode is a raw byte: 255 leaves the choice to the style, and 0 keeps the text on one row
    // even where it is wider than the region.
    std::uint8_t wrap;
    float width;
    Vec2 size;
  };
  // "aaaa bbbb" is 54 points on one row; wrapped at 30 each word takes a row, the first one with
  // its space.
  const Case cases[] = {{kWrapAtWidth, 640, {54, 12.5F}},
                        {kWrapAtWidth, 30, {30, 25}},
                        {255, 30, {30, 25}},  // the style sets no mode: wrapping
                        {0, 30, {54, 12.5F}}};
  // Nine characters of 6 points make 54. At width 30 the first row holds "aaaa" and its space, 5 x
  // 6 = 30, and the second row brings the height to 2 x 12.5 = 25.
  for (const Case& c : cases) {
    Response label{};
    GridHarness grid([&](Ui& ui) { label = ui_label(ui, widget_text_from_str("aaaa bbbb"), c.wrap); },
                     c.width);
    (void)grid.harness.frame();
    EXPECT_FLOAT_EQ(label.rect.width(), c.size.x) << int(c.wrap) << " " << c.width;
    EXPECT_FLOAT_EQ(label.rect.height(), c.size.y) << int(c.wrap) << " " << c.width;
    const AccessNode* node = grid.harness.find_node(Role::Label, "aaaa bbbb");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->disabled);
  }
}

// The label is handed a galley that is already laid out, with ink reaching past its layout
// rectangle on all four sides. The string beside it serves as the name of the node.
TEST(Label, InkOutsideTheLayoutWidensItAndMovesTheText) {
  auto galley = std::make_shared<Galley>();
  galley->rect = Rect{{0, 0}, {20, 10}};
  galley->ink_rect = Rect{{-2, -1}, {21, 12}};
  Response label{};
  GridHarness grid([&](Ui& ui) {
    WidgetText text;
    text.text = "ink";
    text.galley = galley;
    label = ui_label(ui, std::move(text), 0);
  });
  const FrameOutput& output = grid.harness.frame();
  // The label covers the union of both rectangles: across from -2 to 21 is 23, down from -1 to 12
  // is 13. The text then moves by (2, 1), so that its leftmost and topmost ink lands on the
  // label's corner and not outside it.
  EXPECT_EQ(label.rect, (Rect{{0, 0}, {23, 13}}));
  const std::vector<TextShape> texts = shapes_of<TextShape>(output);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0].pos, (Vec2{2, 1}));
  EXPECT_TRUE(grid.harness.find_node(Role::Label, "ink"));
}

// The text's own colour wins over the style's override, and the override wins over the default
// text colour. The last case sets both to show the order.
TEST(Label, ColourFollowsOverrides) {
  struct Case {
    std::optional<Color32> own;
    std::optional<Color32> style_override;
    Color32 expected;
  };
  const Color32 base = Style{}.block.text_color;
  const Case cases[] = {
      {std::nullopt, std::nullopt, base},
      {std::nullopt, Color32::rgba(5, 6, 7, 255), Color32::rgba(5, 6, 7, 255)},
      {Color32::rgba(1, 2, 3, 255), Color32::rgba(5, 6, 7, 255), Color32::rgba(1, 2, 3, 255)}};
  for (const Case& c : cases) {
    GridHarness grid([&](Ui& ui) {
      // The override is set on this region's style inside the page, before the label is drawn, so
      // it applies to that label.
      ui_style_mut(ui).override_text_color = c.style_override;
      WidgetText text = widget_text_from_str("x");
      text.color = c.own;
      (void)ui_label(ui, std::move(text), 0);
    });
    const std::vector<TextShape> texts = shapes_of<TextShape>(grid.harness.frame());
    ASSERT_EQ(texts.size(), 1U);
    // The colour has to arrive in two places, the painted shape's fallback and the format of the
    // laid out section, so both are compared.
    EXPECT_EQ(texts[0].fallback_color, c.expected);
    EXPECT_EQ(texts[0].galley->job->sections[0].format.color, c.expected);
  }
}

TEST(Button, SizeFromTextPaddingAndMinimums) {
  struct Case {
    const char* name;
    bool small;
    Vec2 min_size;
    Vec2 size;
  };
  // "OK" is 12 x 12.5; the padding is 6 across and 2 x 4 down; the interact height 18.
  const Case cases[] = {
      {"normal", false, {}, {24, 20.5F}},
      {"small", true, {}, {18, 14.5F}},
      {"minimum", false, {100, 30}, {100, 30}},
  };
  // A normal "OK" is 12 + 2 x 6 = 24 wide and 12.5 + 2 x 4 = 20.5 tall, already above the interact
  // height. The small one comes to 18 x 14.5, which leaves 3 points of padding at each side and 1
  // above and below.
  for (const Case& c : cases) {
    Response button{};
    GridHarness grid([&](Ui& ui) {
      ButtonParams params = text_button("OK");
      params.small = c.small;
      params.min_size = c.min_size;
      button = ui_button(ui, std::move(params));
    });
    const FrameOutput& output = grid.harness.frame();
    EXPECT_EQ(button.rect.width(), c.size.x) << c.name;
    EXPECT_EQ(button.rect.height(), c.size.y) << c.name;
    // Left-aligned and centred vertically whatever the size.
    const std::vector<TextShape> texts = shapes_of<TextShape>(output);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0].pos.x, c.small ? 3.0F : 6.0F) << c.name;
    // Half of a 12.5 row is 6.25, so the row's middle sits on the button's middle. In the 30-point
    // case that puts the text at 15 - 6.25 = 8.75.
    EXPECT_FLOAT_EQ(texts[0].pos.y, button.rect.center().y - 6.25F) << c.name;
  }
}

// The row is made so low that padding alone cannot reach the minimum: 5 + 2 x 4 = 13 is raised to
// 18. The small button skips that minimum and stays at 5 + 2 x 1 = 7.
TEST(Button, NeverLowerThanTheInteractHeightUnlessSmall) {
  Response normal{};
  Response small{};
  GridHarness grid([&](Ui& ui) {
    ButtonParams params = text_button("i");
    params.text.size = 4.0F;  // a 5-point row
    // The parameters are passed by copy here, not moved, because the second button reuses them
    // with one flag changed.
    normal = ui_button(ui, params);
    params.small = true;
    small = ui_button(ui, params);
  });
  (void)grid.harness.frame();
  EXPECT_EQ(normal.rect.height(), 18.0F);
  EXPECT_EQ(small.rect.height(), 7.0F);
}

TEST(Button, TextThatDoesNotFitTheRoom) {
  struct Case {
    const char* text;
    std::uint8_t wrap;
    float max_width;
    std::size_t rows;
  };
  // The region is 60 wide, so 48 points are left for the text.
  const Case cases[] = {
      {"aaaa bbbb cccc", kWrapAtWidth, 60, 3},
      {"aaaaaaaaaaaa", kWrapAtWidth, 60, 2},  // one 72-point word, broken inside
      {"aaaaaaaaaaaa", 0, 84, 1},             // not wrapped: the button grows past the room
  };
  // Of the 60 points, 12 go to padding, and the remaining 48 hold eight characters. "aaaa bbbb"
  // needs 54, so each word gets its own row. The unbroken word splits into eight and four
  // characters, and unwrapped it makes the button 72 + 12 = 84 wide.
  for (const Case& c : cases) {
    Response button{};
    GridHarness grid(
        [&](Ui& ui) {
          ButtonParams params = text_button(c.text);
          params.wrap_mode = c.wrap;
          button = ui_button(ui, std::move(params));
        },
        60.0F);
    const FrameOutput& output = grid.harness.frame();
    const std::vector<TextShape> texts = shapes_of<TextShape>(output);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0].galley->rows.size(), c.rows) << c.text;
    EXPECT_LE(button.rect.width(), c.max_width) << c.text;
    if (c.wrap == 0) {
      EXPECT_EQ(button.rect.width(), c.max_width);
    }
    // Three rows give 8 + 37.5 = 45.5, two give 33 and one gives 20.5.
    EXPECT_FLOAT_EQ(button.rect.height(), std::max(18.0F, 8.0F + 12.5F * static_cast<float>(c.rows)));
  }
}

// The frame's fill by the state the button is in.
TEST(Button, LookFollowsTheState) {
  enum class State { Inactive, Hovered, Focused, Pressed, UnderModal, Selected };
  struct Case {
    State state;
    Color32 fill;
  };
  // Focus borrows the hovered fill, so fill alone cannot tell those two states apart, and the ring
  // is checked separately below. A button under a modal layer takes the noninteractive fill.
  const Case cases[] = {{State::Inactive, kInactiveFill},   {State::Hovered, kHoveredFill},
                        {State::Focused, kHoveredFill},     {State::Pressed, kActiveFill},
                        {State::UnderModal, kDisabledFill}, {State::Selected, Style{}.selection.bg_fill}};
  for (const Case& c : cases) {
    Response button{};
    const LayerId dialog{widget_id_from_key("dialog"), 2};
    GridHarness grid([&](Ui& ui) {
      ButtonParams params = text_button("Go");
      params.selected = c.state == State::Selected;
      button = ui_button(ui, std::move(params));
      // The layer is set after the button has been drawn in the same page, so it is the following
      // frame that shows the button under it. The test reads the second frame for that reason.
      if (c.state == State::UnderModal) set_modal_layer(ui.context(), dialog);
    });
    (void)grid.harness.frame();
    // Input is given between the two frames. The first one has supplied the button's id, and (5,
    // 5) lies inside the button because "Go" makes it 24 x 20.5 from the origin.
    switch (c.state) {
      case State::Hovered:
        grid.harness.move_to({5, 5});
        break;
      case State::Focused:
        request_focus(grid.harness.context(), button.id);
        break;
      case State::Pressed:
        // The pointer has to be over the button before the press, or the press would not belong to
        // it.
        grid.harness.move_to({5, 5});
        grid.harness.press();
        break;
      default:
        break;
    }
    const FrameOutput& output = grid.harness.frame();
    const std::vector<RectShape> rects = shapes_of<RectShape>(output);
    const RectShape* frame = rect_over(rects, button.rect);
    ASSERT_NE(frame, nullptr) << static_cast<int>(c.state);
    EXPECT_EQ(frame->fill, c.fill) << static_cast<int>(c.state);
    // Being selected also brings the active state's stroke, although the fill comes from the
    // selection colours and not from the active fill.
    if (c.state == State::Selected) {
      EXPECT_EQ(frame->stroke, (Stroke{2.0F, Color32::rgba(9, 9, 9, 255)}));
    }
    // Only the focused button has the ring one point inside its edge; a press gives the focus.
    const Rect ring{{button.rect.min.x + 1, button.rect.min.y + 1},
                    {button.rect.max.x - 1, button.rect.max.y - 1}};
    const RectShape* focus = rect_over(rects, ring);
    EXPECT_EQ(focus != nullptr, c.state == State::Focused || c.state == State::Pressed)
        << static_cast<int>(c.state);
    if (focus != nullptr) {
      EXPECT_EQ(focus->stroke, (Stroke{1.5F, Color32::rgba(7, 7, 7, 255)}));
    }
    EXPECT_EQ(grid.harness.find_node(Role::Button, "Go")->disabled, c.state == State::UnderModal);
  }
}

// The search is for any rectangle exactly as large as the button, so even a frame of another
// colour would fail the test.
TEST(Button, UnframedButtonPaintsNoFrame) {
  Response button{};
  GridHarness grid([&](Ui& ui) {
    ButtonParams params = text_button("Bare");
    params.frame = false;
    button = ui_button(ui, std::move(params));
  });
  const std::vector<RectShape> rects = shapes_of<RectShape>(grid.harness.frame());
  EXPECT_EQ(rect_over(rects, button.rect), nullptr);
}

// Colours given in the parameters replace those of the widget state. The values match nothing in
// the style, so they can only have come from the parameters.
TEST(Button, FillAndStrokeOverrides) {
  Response button{};
  GridHarness grid([&](Ui& ui) {
    ButtonParams params = text_button("Own");
    params.fill = Color32::rgba(11, 12, 13, 255);
    params.stroke = Stroke{3.0F, Color32::rgba(14, 15, 16, 255)};
    button = ui_button(ui, std::move(params));
  });
  const std::vector<RectShape> rects = shapes_of<RectShape>(grid.harness.frame());
  const RectShape* frame = rect_over(rects, button.rect);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->fill, Color32::rgba(11, 12, 13, 255));
  EXPECT_EQ(frame->stroke, (Stroke{3.0F, Color32::rgba(14, 15, 16, 255)}));
}

TEST(Button, ClickKeyboardAndAccessibilityActivation) {
  int clicks = 0;
  // The counter adds one for each frame that reports a click, so a click that was reported again
  // in a later frame would show up as a number too high.
  GridHarness grid([&](Ui& ui) { clicks += ui_button(ui, text_button("Play")).clicked ? 1 : 0; });
  (void)grid.harness.frame();
  ASSERT_TRUE(grid.harness.click_node(Role::Button, "Play"));
  EXPECT_EQ(clicks, 1);
  // The click focused it: Space and Enter now click it once each.
  grid.harness.key(Key::Space);
  (void)grid.harness.frame();
  EXPECT_EQ(clicks, 2);
  grid.harness.key(Key::Enter);
  (void)grid.harness.frame();
  EXPECT_EQ(clicks, 3);
  ASSERT_TRUE(grid.harness.act_on_node(Role::Button, "Play", kActionClick));
  EXPECT_EQ(clicks, 4);
  // The focus in the accessibility tree is still on the button after all four activations.
  EXPECT_EQ(grid.harness.tree().focus, *grid.harness.find_node_id(Role::Button, "Play"));
}

// A selected button that is not described as a toggle must leave the state empty instead of false:
// false would present it as a toggle that is off.
TEST(Button, SelectedStateIsDescribedOnlyAsAToggle) {
  for (const bool toggle : {false, true}) {
    GridHarness grid([&](Ui& ui) {
      ButtonParams params = text_button("Tab");
      params.selected = true;
      params.describe_as_toggle = toggle;
      (void)ui_button(ui, std::move(params));
    });
    (void)grid.harness.frame();
    const AccessNode* node = grid.harness.find_node(Role::Button, "Tab");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->toggled, toggle ? std::optional<bool>(true) : std::nullopt);
  }
}

// The id given in the parameters is the one the node is found under, so other code can refer to
// the button without waiting for its Response.
TEST(Button, ExplicitIdNamesTheNode) {
  const WidgetId id = widget_id_from_key("explicit");
  GridHarness grid([&](Ui& ui) {
    ButtonParams params = text_button("Named");
    params.id = id;
    (void)ui_button(ui, std::move(params));
  });
  (void)grid.harness.frame();
  EXPECT_EQ(grid.harness.find_node_id(Role::Button, "Named"), id);
}

// The closed state draws a triangle that points right, and the open state one that points down.
// Both are drawn inside the same icon square.
TEST(Button, DropDownArrowPointsDownWhenOpen) {
  for (const bool open : {false, true}) {
    Response button{};
    GridHarness grid([&](Ui& ui) {
      ButtonParams params = text_button("Menu");
      params.indicator = ButtonIndicator::DropDownArrow;
      params.indicator_state = open;
      button = ui_button(ui, std::move(params));
    });
    const std::vector<PathShape> paths = shapes_of<PathShape>(grid.harness.frame());
    ASSERT_EQ(paths.size(), 1U);
    // The icon square: 14 wide from the padding (6), centred on the button's middle.
    const float x0 = 6;
    // The button is 20.5 tall, so cy is 10.25 and the square runs from 3.25 to 17.25. Open, the
    // points are (8, 7.25), (18, 7.25) and (13, 14.25), with 13 halfway between 6 and 20.
    const float cy = button.rect.center().y;
    const float y0 = cy - 7;
    const float x1 = 20;
    const float y1 = cy + 7;
    const std::vector<Vec2> expected =
        open ? std::vector<Vec2>{{x0 + 2, y0 + 4}, {x1 - 2, y0 + 4}, {13, y1 - 3}}
             : std::vector<Vec2>{{x0 + 4, y0 + 2}, {x1 - 3, cy}, {x0 + 4, y1 - 2}};
    EXPECT_EQ(paths[0].points, expected) << open;
    EXPECT_TRUE(paths[0].closed);
    EXPECT_EQ(paths[0].fill, Style{}.widgets.inactive.fg_stroke.color);
    // The text follows the icon and its spacing: 6 + 14 + 4.
    EXPECT_EQ(shapes_of<TextShape>(grid.harness.output())[0].pos.x, 24.0F);
  }
}

TEST(ToggleButton, ClickFlipsTheFlagOncePerClick) {
  bool flag = false;
  Response last{};
  // The flag is passed by reference and the widget itself writes the new value, unlike
  // selectable_label, which leaves that to its caller.
  GridHarness grid([&](Ui& ui) { last = toggle_button(ui, widget_text_from_str("Sound"), flag); });
  (void)grid.harness.frame();
  const AccessNode* node = grid.harness.find_node(Role::CheckBox, "Sound");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->toggled, false);

  ASSERT_TRUE(grid.harness.click_node(Role::CheckBox, "Sound"));
  EXPECT_TRUE(flag);
  // The changed mark belongs to the frame of the click alone. The next frame without input must
  // clear it while the flag keeps its value.
  EXPECT_TRUE(last.changed);
  // The node is looked up again after each step, and it already carries the new value in the frame
  // that handled the click.
  EXPECT_EQ(grid.harness.find_node(Role::CheckBox, "Sound")->toggled, true);
  // The mark already shows in the frame of the click.
  EXPECT_EQ(shapes_of<LineSegmentShape>(grid.harness.output()).size(), 8U + 2U);

  (void)grid.harness.frame();
  EXPECT_TRUE(flag);
  EXPECT_FALSE(last.changed);
  // Eight segments are the bevel around the box, painted whether it is checked or not, and two
  // more are the check mark.
  EXPECT_EQ(shapes_of<LineSegmentShape>(grid.harness.output()).size(), 8U + 2U);

  // Focused by the click: Space flips it back.
  grid.harness.key(Key::Space);
  (void)grid.harness.frame();
  EXPECT_FALSE(flag);
  EXPECT_TRUE(last.changed);
  EXPECT_EQ(shapes_of<LineSegmentShape>(grid.harness.output()).size(), 8U);

  ASSERT_TRUE(grid.harness.act_on_node(Role::CheckBox, "Sound", kActionClick));
  EXPECT_TRUE(flag);
  EXPECT_EQ(grid.harness.find_node(Role::CheckBox, "Sound")->toggled, true);
}

TEST(ToggleButton, CheckBoxIsAtMostThirteenWideAndCentredInTheIcon) {
  struct Case {
    float icon_width;
    float side;
  };
  // The side is the smaller of 13 and the icon width, so only the 10-point icon makes the box
  // shrink.
  const Case cases[] = {{20, 13}, {14, 13}, {10, 10}};
  for (const Case& c : cases) {
    bool flag = true;
    Response last{};
    GridHarness grid([&](Ui& ui) { last = toggle_button(ui, widget_text_from_str("Box"), flag); }, 640.0F,
                     c.icon_width);
    const FrameOutput& output = grid.harness.frame();
    const float cx = c.icon_width / 2;  // no padding for a check box
    const float cy = last.rect.center().y;
    // With a 14-point icon cx is 7, so the box runs from 0.5 to 13.5 across.
    const Rect box{{cx - c.side / 2, cy - c.side / 2}, {cx + c.side / 2, cy + c.side / 2}};
    const std::vector<RectShape> rects = shapes_of<RectShape>(output);
    const RectShape* shape = rect_over(rects, box);
    ASSERT_NE(shape, nullptr) << c.icon_width;
    EXPECT_EQ(shape->fill, kWhite);
    const std::vector<LineSegmentShape> lines = shapes_of<LineSegmentShape>(output);
    ASSERT_EQ(lines.size(), 10U);
    // Segments 0 to 7 are the bevel, so the mark starts at 8. Its offsets from the centre are the
    // same for each box size, and the second stroke begins where the first one ends.
    EXPECT_EQ(lines[8].points, (std::array<Vec2, 2>{Vec2{cx - 3, cy}, Vec2{cx - 1, cy + 2}}));
    EXPECT_EQ(lines[9].points, (std::array<Vec2, 2>{Vec2{cx - 1, cy + 2}, Vec2{cx + 3, cy - 2}}));
    EXPECT_EQ(lines[9].stroke, (Stroke{2.0F, Color32::rgba(0, 0, 0, 255)}));
  }
}

// The page sets the modal layer after the check box, so a frame passes before the click is tried,
// and by then the box lies under the layer.
TEST(ToggleButton, UnderAModalLayerTheBoxIsLightGreyAndTheClickIsIgnored) {
  bool flag = true;
  Response last{};
  GridHarness grid([&](Ui& ui) {
    last = toggle_button(ui, widget_text_from_str("Music"), flag);
    set_modal_layer(ui.context(), LayerId{widget_id_from_key("dialog"), 2});
  });
  (void)grid.harness.frame();
  // The call succeeds although the widget ignores the click, so its result does not tell whether
  // the widget reacted. The flag and the changed mark are what show that.
  ASSERT_TRUE(grid.harness.click_node(Role::CheckBox, "Music"));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(last.changed);
  const FrameOutput& output = grid.harness.output();
  bool grey_box = false;
  for (const RectShape& r : shapes_of<RectShape>(output)) grey_box = grey_box || r.fill == kBoxGrey;
  EXPECT_TRUE(grey_box);
  const std::vector<LineSegmentShape> lines = shapes_of<LineSegmentShape>(output);
  ASSERT_EQ(lines.size(), 10U);
  // The mark of a checked box stays visible, but in grey instead of black.
  EXPECT_EQ(lines[9].stroke.color, Color32::rgba(166, 166, 166, 255));
  EXPECT_TRUE(grid.harness.find_node(Role::CheckBox, "Music")->disabled);
}

// The page owns the choice. The widget reports a click, the page stores the index, and the changed
// mark stays false throughout.
TEST(SelectableLabel, NeverChangesItsOwnArgument) {
  std::size_t chosen = 0;
  std::vector<Response> options(2);
  GridHarness grid([&](Ui& ui) {
    for (std::size_t i = 0; i < 2; ++i) {
      const bool selected = chosen == i;
      options[i] = selectable_label(ui, widget_text_from_string(i == 0 ? "Easy" : "Hard"), selected);
      // The choice moves after the option has been drawn with the old value, so the nodes and the
      // dot are compared only after one more frame.
      if (options[i].clicked) chosen = i;
      EXPECT_FALSE(options[i].changed);
    }
  });
  (void)grid.harness.frame();
  EXPECT_EQ(grid.harness.find_node(Role::RadioButton, "Easy")->toggled, true);
  EXPECT_EQ(grid.harness.find_node(Role::RadioButton, "Hard")->toggled, false);
  ASSERT_TRUE(grid.harness.click_node(Role::RadioButton, "Hard"));
  EXPECT_EQ(chosen, 1U);
  (void)grid.harness.frame();
  EXPECT_EQ(grid.harness.find_node(Role::RadioButton, "Easy")->toggled, false);
  EXPECT_EQ(grid.harness.find_node(Role::RadioButton, "Hard")->toggled, true);
  // Two rings per option and one dot for the chosen one.
  const std::vector<CircleShape> circles = shapes_of<CircleShape>(grid.harness.output());
  // Each option paints a white disc and two rings, three circles, so "Easy" has 0 to 2 and "Hard"
  // 3 to 5. The dot comes last, at 6, because "Hard" is the chosen one: 2 x 3 + 1 = 7.
  ASSERT_EQ(circles.size(), 7U);
  EXPECT_EQ(circles[0].radius, 6.0F);
  EXPECT_EQ(circles[0].fill, kWhite);
  EXPECT_EQ(circles[1].radius, 5.5F);
  EXPECT_EQ(circles[1].stroke, (Stroke{1.0F, Color32::rgba(166, 166, 166, 255)}));
  EXPECT_EQ(circles[2].radius, 4.5F);
  EXPECT_EQ(circles[2].stroke, (Stroke{1.0F, Color32::rgba(106, 106, 106, 255)}));
  EXPECT_EQ(circles[6].radius, 2.0F);
  EXPECT_EQ(circles[6].fill, Color32::rgba(0, 0, 0, 255));
  EXPECT_EQ(circles[6].center.y, options[1].rect.center().y);
}

TEST(Image, TakesItsSizeFromTheTexture) {
  std::optional<TextureHandle> handle;
  Response image{};
  // The page dereferences the handle, which is still empty when the harness is built. The texture
  // must therefore be loaded before the first frame is asked for.
  GridHarness grid([&](Ui& ui) { image = ui_image(ui, ui_image_from_texture(ui.context(), handle->id())); });
  handle = load_ui_texture(grid.harness.context(), "picture",
                           color_image_new({4, 2}, std::vector<Color32>(8, kWhite)), TextureOptions{});
  const FrameOutput& output = grid.harness.frame();
  EXPECT_EQ(image.rect, (Rect{{0, 0}, {4, 2}}));
  const std::vector<MeshShape> meshes = shapes_of<MeshShape>(output);
  ASSERT_EQ(meshes.size(), 1U);
  EXPECT_EQ(meshes[0].mesh->texture, handle->id());
  ASSERT_EQ(meshes[0].mesh->vertices.size(), 4U);
  // Vertex 2 is the corner opposite the origin, so its position gives the full size of the image
  // and its (1, 1) shows that the whole texture is used. White as the vertex colour leaves the
  // texture's own colours unchanged.
  EXPECT_EQ(meshes[0].mesh->vertices[2].pos, (Vec2{4, 2}));
  EXPECT_EQ(meshes[0].mesh->vertices[2].uv, (Vec2{1, 1}));
  EXPECT_EQ(meshes[0].mesh->vertices[2].color, kWhite);
  const AccessNode* node = grid.harness.find_node(Role::Image, "Image");
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->disabled);
}

TEST(BevelRings, EightSegmentsInTheClassicGreys) {
  struct Case {
    bool sunken;
    std::array<std::uint8_t, 4>
        greys;  // outer top-left, outer bottom-right, inner top-left, inner bottom-right
  };
  // Sunken has the darker greys at the top left and the lighter ones at the bottom right. Raised
  // uses the same four values with light and dark changing sides.
  const Case cases[] = {{true, {166, 255, 106, 227}}, {false, {255, 106, 227, 166}}};
  for (const Case& c : cases) {
    UiHarness harness([&](Ui& ui) { paint_bevel_rings(ui.painter(), Rect{{10, 20}, {30, 40}}, c.sunken); });
    const std::vector<LineSegmentShape> lines = shapes_of<LineSegmentShape>(harness.frame());
    ASSERT_EQ(lines.size(), 8U);
    auto grey = [](std::uint8_t g) { return Stroke{1.0F, Color32::rgba(g, g, g, 255)}; };
    using Points = std::array<Vec2, 2>;
    // The outer ring lies half a point inside the rectangle and the inner ring one and a half, so
    // 1-point strokes fill whole points: 10.5 covers 10 to 11. Each ring runs up the left side,
    // along the top, down the right side and back along the bottom.
    const Points expected[] = {
        {Vec2{10.5F, 39.5F}, Vec2{10.5F, 20.5F}}, {Vec2{10.5F, 20.5F}, Vec2{29.5F, 20.5F}},
        {Vec2{29.5F, 20.5F}, Vec2{29.5F, 39.5F}}, {Vec2{29.5F, 39.5F}, Vec2{10.5F, 39.5F}},
        {Vec2{11.5F, 38.5F}, Vec2{11.5F, 21.5F}}, {Vec2{11.5F, 21.5F}, Vec2{28.5F, 21.5F}},
        {Vec2{28.5F, 21.5F}, Vec2{28.5F, 38.5F}}, {Vec2{28.5F, 38.5F}, Vec2{11.5F, 38.5F}},
    };
    // The first two segments of a ring are its left and top, the last two its right and bottom, so
    // each grey is used twice in a row.
    const std::uint8_t colours[] = {c.greys[0], c.greys[0], c.greys[1], c.greys[1],
                                    c.greys[2], c.greys[2], c.greys[3], c.greys[3]};
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(lines[i].points, expected[i]) << c.sunken << " " << i;
      EXPECT_EQ(lines[i].stroke, grey(colours[i])) << c.sunken << " " << i;
    }
  }
}

// The overload that takes a plain string is tried on a bare harness, without the grid style, so
// the sizes differ from those in the other label tests.
TEST(StringLabel, SharesTheLabelWidget) {
  Response label{};
  UiHarness harness([&](Ui& ui) { label = ui_label(ui, "Name"); });
  const FrameOutput& output = harness.frame();
  // The harness's stand-in layout: 7 points per character at size 14, rows 17.5 tall.
  EXPECT_EQ(label.rect, (Rect{{0, 0}, {28, 17.5F}}));
  EXPECT_EQ(shapes_of<TextShape>(output).at(0).pos, (Vec2{0, 0}));
  EXPECT_TRUE(harness.find_node(Role::Label, "Name"));
}

}  // namespace

// The small shared controls over these widgets: each draws what the widget call it stands for
// draws, and the regions hand their space back to the parent.
TEST(ScreenControls, TextLabelIsTheStyleWrappedLabel) {
  struct Case {
    std::optional<float> size;
  };
  for (const Case& c : {Case{std::nullopt}, Case{20.0F}}) {
    Response shared{};
    Response direct{};
    GridHarness grid(
        [&](Ui& ui) {
          // Both labels are drawn in the same region, 30 points wide, so a difference in size can
          // only come from the control and not from the room it was given.
          shared = text_label(ui, "aaaa bbbb", c.size);
          direct = ui_label(ui, WidgetText{.text = "aaaa bbbb", .size = c.size}, 255);
        },
        30.0F);
    (void)grid.harness.frame();
    EXPECT_FLOAT_EQ(shared.rect.width(), direct.rect.width());
    EXPECT_FLOAT_EQ(shared.rect.height(), direct.rect.height());
    EXPECT_EQ(shared.rect.min.y, 0.0F);
    EXPECT_GE(direct.rect.min.y, shared.rect.max.y);
  }
}

TEST(ScreenControls, TextButtonClicksAndIsNamedByItsText) {
  int clicks = 0;
  GridHarness grid([&](Ui& ui) { clicks += text_button(ui, "Play").clicked ? 1 : 0; });
  (void)grid.harness.frame();
  ASSERT_TRUE(grid.harness.click_node(Role::Button, "Play"));
  EXPECT_EQ(clicks, 1);
}

TEST(ScreenControls, RowsLayOutLeftToRightAndFollowTheirEnabledFlag) {
  struct Case {
    bool enabled;
  };
  // The same page is run with the row enabled and disabled. The click is attempted in both cases,
  // and only the enabled row may count it.
  for (const Case& c : {Case{true}, Case{false}}) {
    int clicks = 0;
    Response first{};
    Response second{};
    Response below{};
    GridHarness grid([&](Ui& ui) {
      enabled_row(ui, c.enabled, [&](Ui& row) {
        EXPECT_FALSE(row.vertical());
        first = text_label(row, "aaaa");
        clicks += text_button(row, "Go").clicked ? 1 : 0;
      });
      left_to_right_row(ui, [&](Ui& row) {
        second = text_label(row, "bb");
        (void)text_label(row, "cc");
      });
      below = text_label(ui, "dd");
    });
    (void)grid.harness.frame();
    const AccessNode* go = grid.harness.find_node(Role::Button, "Go");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->disabled, !c.enabled);
    (void)grid.harness.click_node(Role::Button, "Go");
    EXPECT_EQ(clicks, c.enabled ? 1 : 0);
    // Each row takes its height in the parent; the next widget starts below it.
    EXPECT_GT(second.rect.min.y, first.rect.min.y);
    EXPECT_GE(below.rect.min.y, second.rect.max.y);
    // The label after the rows starts at the same left edge as the row did, so a row does not
    // leave the parent's position shifted to the right.
    EXPECT_EQ(below.rect.min.x, second.rect.min.x);
  }
}

TEST(ScreenControls, ChildRegionsFollowTheParentsDirection) {
  struct Case {
    bool vertical_parent;
    bool disabled;
    bool close;
  };
  for (const Case& c : {Case{true, false, false}, Case{false, false, true}, Case{true, true, true}}) {
    // Both variables start with the opposite of the expected value, so the checks fail if the page
    // never ran or never set them.
    bool child_vertical = !c.vertical_parent;
    bool child_enabled = c.disabled;
    Response inside{};
    Response after{};
    GridHarness grid([&](Ui& ui) {
      UiBuilder builder;
      // Layout 1 makes the parent vertical and 0 horizontal. The child is given no direction of
      // its own and must report the parent's.
      builder.layout = c.vertical_parent ? 1 : 0;
      Ui parent = ui_new_child(ui, builder);
      Ui child = child_region(parent, widget_id_from_key("child"), c.disabled);
      child_vertical = child.vertical();
      child_enabled = child.enabled();
      inside = text_label(child, "inside");
      // Either call hands the child's space back to the parent. Without one of them the parent
      // would not know how far the child reached, and "after" could land on top of "inside".
      if (c.close)
        close_child_region(parent, child);
      else
        take_used_space(parent, child);
      after = text_label(parent, "after");
    });
    (void)grid.harness.frame();
    EXPECT_EQ(child_vertical, c.vertical_parent);
    EXPECT_EQ(child_enabled, !c.disabled);
    // The parent's next widget comes after the child's space, in the parent's direction.
    if (c.vertical_parent) {
      EXPECT_GE(after.rect.min.y, inside.rect.max.y);
    } else {
      EXPECT_GE(after.rect.min.x, inside.rect.max.x);
    }
  }
}

TEST(ScreenControls, WrappedLabelWrapsAtTheRegionsWidth) {
  Response shared{};
  Response direct{};
  const Color32 colour = Color32::rgba(1, 2, 3, 255);
  GridHarness grid(
      [&](Ui& ui) {
        // The style is told not to wrap, so a label that followed the style would stay on one row.
        // The two rows checked at the end show that wrapped_label sets the mode itself.
        ui_style_mut(ui).wrap_mode = 0;
        shared = wrapped_label(ui, "aaaa bbbb", 12.0F, colour);
        direct = ui_label(ui, WidgetText{.text = "aaaa bbbb", .size = 12.0F, .color = colour}, kWrapAtWidth);
      },
      30.0F);
  const FrameOutput& output = grid.harness.frame();
  EXPECT_FLOAT_EQ(shared.rect.width(), direct.rect.width());
  EXPECT_FLOAT_EQ(shared.rect.height(), direct.rect.height());
  const std::vector<TextShape> texts = shapes_of<TextShape>(output);
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_EQ(texts[0].galley->rows.size(), 2U);
}
