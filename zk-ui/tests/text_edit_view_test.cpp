// The text field's presentation through headless frames: its size in the room it has, its height
// by rows and frame, multi-line growth, sideways scrolling of a single-line field, pointer press,
// drag and click, the hint, the selection, the composition's underlines and the cursor, the scroll
// request a multi-line field leaves for the area around it, and the mask of a masked field.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

// Without an installed face every character advances 0.6 sizes and rows are 1.25 sizes tall.
FontId view_font(float size) {
  return FontId{FontFamily{FontFamilyKind::Named, "test:faceless"}, size};
}
// Tests address accessibility actions to this id and find the stored edit state under it with the
// key "edit-state", so the field has to be shown with exactly this id.
const WidgetId kView = widget_id_from_key("view");

// Drives one text field through whole frames: set the public fields, run frame() or focus(), then
// read the response, the stored state or the painted shapes. The harness callback captures this,
// so an instance has to stay where it was constructed; a copied callback would still draw the
// original.
struct ViewField {
  std::string text;
  TextEditOptions options{.id = kView};
  float font_size = 10.0F;  // characters 6 wide, rows 12.5
  std::optional<FontId> font{};  // in place of the faceless font
  bool read_only = false;
  // When set, the field is drawn in a child Ui limited to this rectangle, which may even be
  // inverted.
  std::optional<Rect> room{};
  // Holds the result of the last drawn frame. inner() is computed from it, so positions taken
  // before the first frame mean nothing.
  Response response{};
  zk::ui_testkit::UiHarness harness{[this](Ui& ui) { draw(ui); }};

  explicit ViewField(std::string initial) : text(std::move(initial)) {}
  void draw(Ui& ui) {
    ui_style_mut(ui).override_font = font.value_or(view_font(font_size));
    StringTextBuffer owned(text);
    ReadOnlyTextBuffer fixed(text);
    // Works on a copy because the buffers are locals of this call: storing their address in
    // options would leave a dangling pointer between frames. For the same reason a test cannot
    // choose its own buffer through options.text.
    TextEditOptions o = options;
    // The cast gives the conditional a common type, as pointers to the two buffer types would not
    // convert to each other.
    o.text = read_only ? static_cast<TextBuffer*>(&fixed) : &owned;
    if (room) {
      UiBuilder builder;
      builder.max_rect = room;
      Ui child = ui_new_child(ui, builder);
      response = text_edit_show(child, std::move(o));
    } else {
      response = text_edit_show(ui, std::move(o));
    }
  }
  const FrameOutput& frame() { return harness.frame(); }
  // The first frame shows the field once before the action is addressed to its id; the second one
  // handles the action, so on return the response and shapes already belong to the frame that
  // received it.
  void focus() {
    (void)frame();
    harness.push(InputEvent::accessibility_action(kView, kActionFocus));
    (void)frame();
  }
  [[nodiscard]] TextEditState state() const {
    WidgetMemoryGuard guard(harness.context());
    // The state is returned by value, so it outlives the guard. A missing entry reads as a default
    // state rather than as a failure.
    return guard.memory()
        .get<TextEditState>(widget_id_with_key(kView, "edit-state"))
        .value_or(TextEditState{});
  }
  [[nodiscard]] Rect inner() const {
    // A frame takes 6 points on the left and right and 4 at the top and bottom, so a framed field
    // 100 wide has 88 for its text. Without a frame the text starts at the response's corner.
    const Vec2 margin = options.draw_frame ? Vec2{6.0F, 4.0F} : Vec2{};
    return Rect{response.rect.min + margin, response.rect.max - margin};
  }
  template <class T>
  [[nodiscard]] std::vector<T> shapes() const {
    // Copies the shapes of one kind in the order of the frame's output, so callers may index into
    // the result, as the underline checks do.
    std::vector<T> out;
    for (const ClippedShape& shape : harness.output().shapes) {
      if (const T* found = std::get_if<T>(&shape.shape.value)) out.push_back(*found);
    }
    return out;
  }
  // The cursor: the one vertical line segment of width 1.
  [[nodiscard]] std::optional<LineSegmentShape> cursor_line() const {
    for (const LineSegmentShape& line : shapes<LineSegmentShape>()) {
      // The comparison of x matters as well as the width, since a composition's underline can also
      // be 1 wide but runs horizontally.
      if (line.points[0].x == line.points[1].x && line.stroke.width == 1.0F) return line;
    }
    return std::nullopt;
  }
};

// Three cases: a room of 120 caps a wish for 300, a room with no width still leaves 1 point, and
// without either limit the style decides.
TEST(TextEditView, WidthFollowsTheRoom) {
  ViewField wide("abc");
  wide.options.desired_width = 300.0F;
  wide.room = Rect{{0.0F, 0.0F}, {120.0F, 200.0F}};
  (void)wide.frame();
  EXPECT_FLOAT_EQ(wide.response.rect.width(), 120.0F);

  ViewField none("abc");
  // The right edge lies left of the left edge, a width of -10, which must not reach the response.
  none.room = Rect{{50.0F, 0.0F}, {40.0F, 200.0F}};
  (void)none.frame();
  EXPECT_FLOAT_EQ(none.response.rect.width(), 1.0F);

  ViewField plain("abc");
  (void)plain.frame();
  EXPECT_FLOAT_EQ(plain.response.rect.width(), 280.0F);  // the style's text-edit width
}

TEST(TextEditView, HeightByRowsAndFrame) {
  struct Case {
    float font_size;
    bool frame;
    float height;
  };
  // Rows of 16 at size 12.8, of 20 at size 16; the minimum interactive height is 18.
  for (const Case c : {Case{12.8F, true, 24.0F}, Case{12.8F, false, 18.0F}, Case{16.0F, false, 20.0F}}) {
    ViewField field("abc");
    field.font_size = c.font_size;
    field.options.draw_frame = c.frame;
    // Zero rows still has to give the height of one row.
    field.options.desired_rows = 0;
    (void)field.frame();
    EXPECT_FLOAT_EQ(field.response.rect.height(), c.height) << c.font_size << c.frame;
  }
}

TEST(TextEditView, MultiLineFieldGrowsWithItsText) {
  // Five rows exceed the three desired ones, so the desired count acts as a minimum: 5 * 12.5 + 8
  // = 70.5.
  ViewField field("1\n2\n3\n4\n5");
  field.options.multiline = true;
  field.options.desired_rows = 3;
  (void)field.frame();
  EXPECT_FLOAT_EQ(field.response.rect.height(), 5 * 12.5F + 8.0F);

  // A single word has no place to wrap, so the field widens past its desired 100 to 360 of text
  // plus 12 of margins.
  ViewField word(std::string(60, 'w'));
  word.options.multiline = true;
  word.options.desired_width = 100.0F;
  (void)word.frame();
  EXPECT_FLOAT_EQ(word.response.rect.width(), 60 * 6.0F + 12.0F);
}

TEST(TextEditView, SingleLineScrollKeepsTheCursorInside) {
  ViewField field(std::string(30, 'x'));
  field.options.desired_width = 100.0F;  // inner width 88
  field.focus();
  field.harness.key(Key::End);
  (void)field.frame();
  ASSERT_TRUE(field.cursor_line());
  // The text is 30 * 6 = 180 wide, so the offset is 94 and the cursor is painted at 180 - 94 = 86,
  // which is 2 points inside the inner width of 88.
  EXPECT_FLOAT_EQ(field.state().scroll_offset, 180.0F - 88.0F + 2.0F);
  EXPECT_FLOAT_EQ(field.cursor_line()->points[0].x, field.inner().max.x - 2.0F);
  // Typing at the end keeps it there.
  field.harness.push(InputEvent::text_event("yy"));
  (void)field.frame();
  EXPECT_FLOAT_EQ(field.cursor_line()->points[0].x, field.inner().max.x - 2.0F);
  field.harness.key(Key::Home);
  (void)field.frame();
  EXPECT_FLOAT_EQ(field.state().scroll_offset, 0.0F);
  EXPECT_FLOAT_EQ(field.cursor_line()->points[0].x, field.inner().min.x);
}

TEST(TextEditView, TextThatFitsShowsFromItsStart) {
  ViewField field("abc");
  field.options.desired_width = 100.0F;
  (void)field.frame();
  {
    // The enclosing block releases this guard before state() takes its own further down.
    WidgetMemoryGuard guard(field.harness.context());
    TextEditState state = guard.memory().get<TextEditState>(widget_id_with_key(kView, "edit-state")).value();
    // Plants an offset that 18 points of text in an inner width of 88 can never need; the next
    // frame has to bring it back to zero.
    state.scroll_offset = 50.0F;
    guard.memory().put(widget_id_with_key(kView, "edit-state"), state);
  }
  (void)field.frame();
  EXPECT_FLOAT_EQ(field.state().scroll_offset, 0.0F);
}

TEST(TextEditView, PressDragAndRelease) {
  ViewField field("abcdef");
  (void)field.frame();
  const float x0 = field.inner().min.x;
  const float y = field.inner().min.y + 5.0F;
  // 7 points in is nearer to the boundary at 6 than to the one at 12, so the press lands on offset
  // 1. The extra point keeps the position off the exact boundary.
  field.harness.move_to({x0 + 6.0F + 1.0F, y});  // before "b"
  field.harness.press();
  (void)field.frame();
  EXPECT_EQ(field.state().anchor, 1U);
  EXPECT_EQ(field.state().cursor, 1U);
  EXPECT_EQ(focused_widget(field.harness.context()), kView);
  field.harness.move_to({x0 + 4 * 6.0F + 1.0F, y});  // before "e"
  (void)field.frame();
  EXPECT_EQ(field.state().anchor, 1U);
  EXPECT_EQ(field.state().cursor, 4U);
  field.harness.release();
  (void)field.frame();
  EXPECT_EQ(field.state().anchor, 1U);  // a drag's selection stays
  // Pressing and releasing in place places the cursor and clears the anchor.
  field.harness.press();
  (void)field.frame();
  field.harness.release();
  (void)field.frame();
  EXPECT_EQ(field.state().cursor, 4U);
  EXPECT_FALSE(field.state().anchor);
}

TEST(TextEditView, ClickCollapsesASelectAllButAnAccessibilityClickDoesNot) {
  ViewField field("abcdef");
  (void)field.frame();
  text_edit_state_load(field.harness.context(), kView);
  (void)field.frame();
  // Unlike the pointer click further down, this click must leave the whole text selected, from 0
  // to 6.
  field.harness.push(InputEvent::accessibility_action(kView, kActionClick));
  (void)field.frame();
  EXPECT_EQ(field.state().anchor, 0U);
  EXPECT_EQ(field.state().cursor, 6U);
  // 13 points in is nearest to the boundary at 12, so the click leaves the cursor at 2 and no
  // selection.
  field.harness.move_to({field.inner().min.x + 2 * 6.0F + 1.0F, field.inner().min.y + 5.0F});
  field.harness.press();
  (void)field.frame();
  field.harness.release();
  (void)field.frame();
  EXPECT_EQ(field.state().cursor, 2U);
  EXPECT_FALSE(field.state().anchor);
}

TEST(TextEditView, HintShowsInAnEmptyFocusedFieldWithTheCursor) {
  ViewField field("");
  field.options.hint_text = "Your name";
  field.focus();
  bool hint_seen = false;
  for (const TextShape& text : field.shapes<TextShape>()) {
    if (text.galley && text.galley->job->text == "Your name") {
      hint_seen = true;
      EXPECT_EQ(text.fallback_color, Color32::rgba(220, 220, 220, 166));
      EXPECT_EQ(text.pos, field.inner().min);
    }
  }
  EXPECT_TRUE(hint_seen);
  ASSERT_TRUE(field.cursor_line());
  EXPECT_FLOAT_EQ(field.cursor_line()->points[0].x, field.inner().min.x);
  // The hint also serves as the name under which the field is found in the accessibility tree.
  EXPECT_EQ(field.harness.find_node(Role::TextInput, "Your name") != nullptr, true);
}

TEST(TextEditView, ReadOnlyFieldPaintsItsSelectionWithoutACursor) {
  ViewField field("abcd");
  field.read_only = true;
  field.focus();
  field.harness.key(Key::A, Modifiers{.ctrl = true});
  (void)field.frame();
  const Color32 selection_fill = Color32::rgba(0, 70, 130, 255);
  bool selection_seen = false;
  for (const RectShape& rect : field.shapes<RectShape>()) {
    if (rect.fill == selection_fill) {
      selection_seen = true;
      // Four selected characters of 6 points each.
      EXPECT_FLOAT_EQ(rect.rect.width(), 24.0F);
    }
  }
  EXPECT_TRUE(selection_seen);
  EXPECT_FALSE(field.cursor_line());
  // The text shape names the selected characters and their colour.
  bool text_seen = false;
  for (const TextShape& text : field.shapes<TextShape>()) {
    if (text.galley && text.galley->job->text == "abcd") {
      text_seen = true;
      EXPECT_EQ(text.selected_chars, (std::array<std::uint64_t, 2>{0, 4}));
      EXPECT_EQ(text.selected_color, Style{}.selection.stroke.color);
    }
  }
  EXPECT_TRUE(text_seen);
}

TEST(TextEditView, CompositionIsUnderlinedAndItsMarkedPartFilled) {
  ViewField field("");
  field.focus();
  field.harness.push(
      InputEvent::ime_event(ImeKind::Preedit, "ka", std::pair<std::uint64_t, std::uint64_t>{1, 2}));
  (void)field.frame();
  const float x0 = field.inner().min.x;
  std::vector<LineSegmentShape> underlines;
  for (const LineSegmentShape& line : field.shapes<LineSegmentShape>()) {
    // Keeps horizontal lines only, which leaves the vertical cursor out.
    if (line.points[0].y == line.points[1].y) underlines.push_back(line);
  }
  // One thin line spans all of "ka", 12 points, and a thicker one starts at the marked range {1,
  // 2}, 6 points in.
  ASSERT_EQ(underlines.size(), 2U);
  EXPECT_EQ(underlines[0].stroke.width, 1.0F);
  EXPECT_FLOAT_EQ(underlines[0].points[0].x, x0);
  EXPECT_FLOAT_EQ(underlines[0].points[1].x, x0 + 12.0F);
  EXPECT_EQ(underlines[1].stroke.width, 2.0F);
  EXPECT_FLOAT_EQ(underlines[1].points[0].x, x0 + 6.0F);
  bool marked_seen = false;
  for (const RectShape& rect : field.shapes<RectShape>()) {
    if (rect.fill == Color32::rgba(0, 70, 130, 89)) {
      marked_seen = true;
      EXPECT_FLOAT_EQ(rect.rect.min.x, x0 + 6.0F);
      EXPECT_FLOAT_EQ(rect.rect.max.x, x0 + 12.0F);
    }
  }
  EXPECT_TRUE(marked_seen);
  ASSERT_TRUE(field.cursor_line());
  EXPECT_FLOAT_EQ(field.cursor_line()->points[0].x, x0 + 12.0F);
  // A preedit is only displayed; the field's own text stays empty while the composition is open.
  EXPECT_EQ(field.text, "");
}

TEST(TextEditView, FrameLookFollowsFocus) {
  ViewField field("abc");
  (void)field.frame();
  // Reads the latest output on each call, so the same lambda serves before and after focusing. The
  // frame is recognised by its rectangle, and the first match counts.
  const auto frame_fill = [&] {
    for (const RectShape& rect : field.shapes<RectShape>()) {
      if (rect.rect == field.response.rect) return rect.fill;
    }
    return Color32{};
  };
  EXPECT_EQ(frame_fill(), Style{}.widgets.inactive.bg_fill);
  field.focus();
  EXPECT_EQ(frame_fill(), Style{}.widgets.hovered.bg_fill);
  bool ring = false;
  for (const RectShape& rect : field.shapes<RectShape>()) {
    if (rect.stroke == Style{}.selection.stroke && rect.fill == kTransparent) ring = true;
  }
  EXPECT_TRUE(ring);
}

TEST(TextEditView, MultiLineCursorIsScrolledIntoView) {
  std::string text;
  // Twenty line feeds make 21 rows, 262.5 points of text in a viewport 60 high.
  for (int i = 0; i < 20; ++i) text += "row " + std::to_string(i) + "\n";
  StringTextBuffer buffer(text);
  Vec2 offset{};
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    ui_style_mut(ui).override_font = view_font(10.0F);
    offset = zk::ui_testkit::test_scroll_area(ui, "area", {300.0F, 60.0F}, [&](Ui& content) {
      TextEditOptions options{.text = &buffer, .id = kView};
      options.multiline = true;
      (void)text_edit_show(content, std::move(options));
    });
  });
  (void)harness.frame();
  harness.push(InputEvent::accessibility_action(kView, kActionFocus));
  // Puts the cursor in the first row, so that the scrolling starts from a known offset of zero.
  harness.key(Key::Home, Modifiers{.ctrl = true});
  (void)harness.frame();
  (void)harness.frame();
  EXPECT_FLOAT_EQ(offset.y, 0.0F);
  // Ten rows down the cursor is about 125 points into the text, well below the viewport. Two
  // frames follow so that a scroll request made in one can show in the offset of the next.
  for (int i = 0; i < 10; ++i) harness.key(Key::ArrowDown);
  (void)harness.frame();
  (void)harness.frame();
  EXPECT_GT(offset.y, 0.0F);
}

// The painted galleys' texts of a frame.
std::vector<std::string> painted_texts(const ViewField& field) {
  std::vector<std::string> out;
  for (const TextShape& text : field.shapes<TextShape>()) {
    if (text.galley && text.galley->job) out.push_back(text.galley->job->text);
  }
  return out;
}

// "aéz" masked: three mask glyphs are laid out and painted, never the text; the caret, the pointer
// and the selection go by those glyphs while the stored offsets stay bytes of the text.
TEST(TextEditView, MaskedFieldPaintsItsMaskAndPlacesCaretPointerAndSelectionOnIt) {
  // The é takes bytes 1 and 2, so the cursor can stand at bytes 0, 1, 3 and 4, which match mask
  // glyph boundaries 0 to 3.
  ViewField field("a\xC3\xA9z");
  field.options.masked = true;
  field.focus();
  EXPECT_EQ(masked_field_mask(view_font(10.0F)), "*");  // the faceless font has no bullet
  EXPECT_EQ(painted_texts(field), (std::vector<std::string>{"***"}));
  const float x0 = field.inner().min.x;
  ASSERT_TRUE(field.cursor_line());
  EXPECT_FLOAT_EQ(field.cursor_line()->points[0].x, x0 + 18.0F);
  // A press before the third glyph puts the cursor after the é, at byte 3.
  const float y = field.inner().min.y + 5.0F;
  field.harness.move_to({x0 + 2 * 6.0F + 1.0F, y});
  field.harness.press();
  (void)field.frame();
  field.harness.release();
  (void)field.frame();
  EXPECT_EQ(field.state().cursor, 3U);
  ASSERT_TRUE(field.cursor_line());
  EXPECT_FLOAT_EQ(field.cursor_line()->points[0].x, x0 + 12.0F);
  // Shift+Left selects the é: one glyph, from x0 + 6 to x0 + 12.
  field.harness.key(Key::ArrowLeft, Modifiers{.shift = true});
  (void)field.frame();
  EXPECT_EQ(field.state().cursor, 1U);
  EXPECT_EQ(field.state().anchor, 3U);
  const Color32 selection_fill = Color32::rgba(0, 70, 130, 255);
  std::vector<RectShape> selections;
  for (const RectShape& rect : field.shapes<RectShape>()) {
    if (rect.fill == selection_fill) selections.push_back(rect);
  }
  ASSERT_EQ(selections.size(), 1U);
  EXPECT_FLOAT_EQ(selections[0].rect.min.x, x0 + 6.0F);
  EXPECT_FLOAT_EQ(selections[0].rect.max.x, x0 + 12.0F);
  for (const TextShape& text : field.shapes<TextShape>()) {
    // The painted range counts glyphs, {1, 2}, although the stored selection runs from byte 1 to
    // byte 3.
    EXPECT_EQ(text.selected_chars, (std::array<std::uint64_t, 2>{1, 2}));
  }
  // A composition is masked too.
  field.harness.push(InputEvent::ime_event(ImeKind::Preedit, "ka"));
  (void)field.frame();
  // The composition takes the place of the selected é: a, k, a and z make four mask glyphs, where
  // a plain insertion would give five.
  EXPECT_EQ(painted_texts(field), (std::vector<std::string>{"****"}));
  // The hint of an empty masked field shows as it is.
  ViewField empty("");
  empty.options.masked = true;
  empty.options.hint_text = "Password";
  (void)empty.frame();
  EXPECT_EQ(painted_texts(empty), (std::vector<std::string>{"Password"}));
}

// In a face with glyphs of their own widths, a masked "Wil" is laid out exactly as its mask: its
// caret stands where the mask's caret does, not where the wide W would put it.
TEST(TextEditView, MaskedFieldInARealFaceFollowsTheMaskGlyphs) {
  const FontId proportional{FontFamily{FontFamilyKind::Proportional, {}}, 16.0F};
  if (!face_for_font(proportional, false)) GTEST_SKIP() << "no system face to lay text out in";
  const std::string mask(masked_field_mask(proportional));
  ViewField masked("Wil");
  masked.font = proportional;
  masked.options.masked = true;
  masked.focus();
  // One mask per character of "Wil", typed as ordinary text, gives the reference caret position.
  ViewField plain(mask + mask + mask);
  plain.font = proportional;
  plain.focus();
  ViewField shown("Wil");
  shown.font = proportional;
  shown.focus();
  EXPECT_EQ(painted_texts(masked), (std::vector<std::string>{mask + mask + mask}));
  ASSERT_TRUE(masked.cursor_line() && plain.cursor_line() && shown.cursor_line());
  EXPECT_FLOAT_EQ(masked.cursor_line()->points[0].x, plain.cursor_line()->points[0].x);
  // Without this check the test would also pass in a face where "Wil" happens to be as wide as its
  // mask.
  EXPECT_NE(masked.cursor_line()->points[0].x, shown.cursor_line()->points[0].x);
}

TEST(TextEditView, GreyLevelColour) {
  EXPECT_EQ(grey_level_color(-5.0F), Color32::rgba(0, 0, 0, 0));
  // The fraction is cut off, not rounded, and the level fills alpha as well as the colour
  // channels. Levels outside 0 to 255 are clamped.
  EXPECT_EQ(grey_level_color(127.9F), Color32::rgba(127, 127, 127, 127));
  EXPECT_EQ(grey_level_color(300.0F), Color32::rgba(255, 255, 255, 255));
}

}  // namespace
