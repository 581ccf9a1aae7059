// The text field's editing through headless frames: the first cursor, settling stored offsets,
// moves by character and line over multi-byte text with and without shift, typing and pasting over
// a selection, the character limit, deletions, keys it leaves to the page, the input method, the
// clipboard, read-only and unfocused fields, select-all from outside, accessibility requests and
// masked fields; each checked by the stored state, the accessibility tree and the text written back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/text_runs.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

// Without an installed face every character advances 6 and rows are 12.5 tall.
const FontId kEditFont{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};
const WidgetId kField = widget_id_from_key("field");
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};

struct EditField {
  std::string text;
  TextEditOptions options{.id = kField};
  bool read_only = false;
  bool show = true;
  Response response{};
  std::vector<InputEvent> left_events;
  zk::ui_testkit::UiHarness harness{[this](Ui& ui) { draw(ui); }};

  explicit EditField(std::string initial, bool multiline = false) : text(std::move(initial)) {
    options.multiline = multiline;
  }
  void draw(Ui& ui) {
    ui_style_mut(ui).override_font = kEditFont;
    if (!show) return;
    StringTextBuffer owned(text);
    ReadOnlyTextBuffer fixed(text);
    TextEditOptions o = options;
    o.text = read_only ? static_cast<TextBuffer*>(&fixed) : &owned;
    response = text_edit_show(ui, std::move(o));
    left_events = with_input(ui.context(), [](InputState& input) { return input.events; });
  }
  void frame() { (void)harness.frame(); }
  void focus() {
    frame();
    harness.push(InputEvent::accessibility_action(kField, kActionFocus));
    frame();
  }
  void key(Key k, Modifiers m = {}) {
    harness.key(k, m);
    frame();
  }
  void type(std::string piece) {
    harness.push(InputEvent::text_event(std::move(piece)));
    frame();
  }
  void select(std::uint64_t anchor, std::uint64_t cursor) {
    harness.push(
        InputEvent::set_text_selection(kField, TextSelection{byte_to_run_position(text, kField, anchor),
                                                             byte_to_run_position(text, kField, cursor)}));
    frame();
  }
  [[nodiscard]] TextEditState state() const {
    WidgetMemoryGuard guard(harness.context());
    return guard.memory()
        .get<TextEditState>(widget_id_with_key(kField, "edit-state"))
        .value_or(TextEditState{});
  }
  void put_state(TextEditState state) const {
    WidgetMemoryGuard guard(harness.context());
    guard.memory().put(widget_id_with_key(kField, "edit-state"), std::move(state));
  }
  [[nodiscard]] const AccessNode& node() const {
    const AccessNode* n = harness.node(kField);
    EXPECT_NE(n, nullptr);
    static const AccessNode kNone{};
    return n != nullptr ? *n : kNone;
  }
};

TEST(TextEdit, FirstShowPutsTheCursorByKindAndMutability) {
  struct Case {
    bool multiline;
    bool read_only;
    std::uint64_t cursor;
  };
  for (const Case c :
       {Case{false, false, 3}, Case{false, true, 3}, Case{true, false, 3}, Case{true, true, 0}}) {
    EditField field("abc", c.multiline);
    field.read_only = c.read_only;
    field.frame();
    EXPECT_EQ(field.state().cursor, c.cursor) << c.multiline << c.read_only;
    EXPECT_FALSE(field.state().anchor);
  }
}

TEST(TextEdit, StoredOffsetsSettleOnTheText) {
  EditField field("abcd");
  field.put_state(TextEditState{10, false, 9});
  field.frame();
  EXPECT_EQ(field.state().cursor, 4U);
  EXPECT_FALSE(field.state().anchor);  // past the text: as if none were set

  EditField accented("a\xC3\xA9");
  accented.put_state(TextEditState{2, false, 2});
  accented.frame();
  EXPECT_EQ(accented.state().cursor, 1U);  // back from the middle of the é
  EXPECT_FALSE(accented.state().anchor);
}

TEST(TextEdit, ShiftArrowsSelectAndAPlainArrowDropsTheSelection) {
  EditField field("abc");
  field.focus();
  field.key(Key::Home);
  field.key(Key::ArrowRight, kShift);
  field.key(Key::ArrowRight, kShift);
  EXPECT_EQ(field.state().anchor, 0U);
  EXPECT_EQ(field.state().cursor, 2U);
  field.key(Key::ArrowLeft);
  EXPECT_EQ(field.state().cursor, 1U);
  EXPECT_FALSE(field.state().anchor);
}

TEST(TextEdit, CursorMovesByCharacterOverMultiByteText) {
  // a (1 byte), é (2), € (3), 𝄞 (4), b (1).
  EditField field(
      "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"
      "b");
  field.focus();
  field.key(Key::Home);
  std::vector<std::uint64_t> seen;
  for (int i = 0; i < 6; ++i) {
    field.key(Key::ArrowRight);
    seen.push_back(*field.state().cursor);
  }
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 3, 6, 10, 11, 11}));
  seen.clear();
  for (int i = 0; i < 6; ++i) {
    field.key(Key::ArrowLeft);
    seen.push_back(*field.state().cursor);
  }
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{10, 6, 3, 1, 0, 0}));
}

TEST(TextEdit, CursorMovesByLineInAMultiLineField) {
  // Rows: "a€b" (bytes 0..5, line feed at 5), "éxyz" (6..11, line feed at 11), "q" (12).
  EditField field(
      "a\xE2\x82\xAC"
      "b\n\xC3\xA9xyz\nq",
      true);
  field.focus();
  field.key(Key::Home, kCtrl);
  EXPECT_EQ(field.state().cursor, 0U);
  field.key(Key::ArrowRight);
  field.key(Key::ArrowRight);  // after the €
  EXPECT_EQ(field.state().cursor, 4U);
  field.key(Key::ArrowDown);  // same x on the next row: after "éx"
  EXPECT_EQ(field.state().cursor, 9U);
  field.key(Key::End);
  EXPECT_EQ(field.state().cursor, 11U);
  field.key(Key::Home);
  EXPECT_EQ(field.state().cursor, 6U);
  field.key(Key::ArrowDown);
  EXPECT_EQ(field.state().cursor, 12U);
  field.key(Key::ArrowDown);  // from the last row: the end
  EXPECT_EQ(field.state().cursor, 13U);
  field.key(Key::ArrowUp);  // x 6 after "q": after the "é" of the row above
  EXPECT_EQ(field.state().cursor, 8U);
  field.key(Key::ArrowUp);  // and after the "a" of the first row
  EXPECT_EQ(field.state().cursor, 1U);
  field.key(Key::ArrowUp);  // on the first row: the start
  EXPECT_EQ(field.state().cursor, 0U);
  field.key(Key::End, kCtrl);
  EXPECT_EQ(field.state().cursor, 13U);
  // Every offset that the moves produced lies on a character boundary.
  EXPECT_TRUE(is_char_boundary(field.text, *field.state().cursor));
}

TEST(TextEdit, SingleLineVerticalArrowsGoToTheEnds) {
  EditField field("abc");
  field.focus();
  field.key(Key::ArrowUp);
  EXPECT_EQ(field.state().cursor, 0U);
  field.key(Key::ArrowDown, kShift);
  EXPECT_EQ(field.state().cursor, 3U);
  EXPECT_EQ(field.state().anchor, 0U);
}

TEST(TextEdit, TypingOverASelectionWritesBack) {
  EditField field("abcd");
  field.focus();
  field.select(1, 3);
  EXPECT_EQ(field.node().text_selection,
            (TextSelection{{widget_id_with_key_index(kField, "text-run", 0), 1},
                           {widget_id_with_key_index(kField, "text-run", 0), 3}}));
  field.type("x");
  EXPECT_EQ(field.text, "axd");
  EXPECT_TRUE(field.response.changed);
  EXPECT_EQ(field.state().cursor, 2U);
  EXPECT_FALSE(field.state().anchor);
  EXPECT_EQ(field.node().value, "axd");
  field.frame();
  EXPECT_FALSE(field.response.changed);
}

TEST(TextEdit, PastedLineBreaksByKind) {
  EditField single("");
  single.focus();
  single.harness.push(InputEvent::paste_event("a\r\nb"));
  single.frame();
  EXPECT_EQ(single.text, "ab");

  EditField multi("", true);
  multi.focus();
  multi.harness.push(InputEvent::paste_event("a\r\nb"));
  multi.frame();
  EXPECT_EQ(multi.text, "a\r\nb");
  EXPECT_EQ(multi.state().cursor, 4U);
}

TEST(TextEdit, CharacterLimitCutsTheEditedText) {
  EditField field("abc");
  field.options.char_limit = 3;
  field.focus();
  field.type("d");
  EXPECT_EQ(field.text, "abc");
  EXPECT_EQ(field.state().cursor, 3U);
  EXPECT_FALSE(field.response.changed);

  EditField zero("abc");
  zero.options.char_limit = 0;
  zero.focus();
  zero.type("x");
  EXPECT_EQ(zero.text, "");
  EXPECT_TRUE(zero.response.changed);

  // A text already over the limit stays until it is edited.
  EditField over("abcdef");
  over.options.char_limit = 2;
  over.frame();
  EXPECT_EQ(over.text, "abcdef");
}

TEST(TextEdit, OutsideTextIsBoundedAndMadeValid) {
  EditField field("");
  field.focus();
  field.harness.push(InputEvent::paste_event(std::string(10'000, 'z')));
  field.frame();
  EXPECT_EQ(field.text.size(), kOutsideTextCharBound);

  EditField limited("");
  limited.options.char_limit = 5;
  limited.focus();
  limited.harness.push(InputEvent::paste_event("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
  limited.frame();
  EXPECT_EQ(count_chars(limited.text), 5U);

  EditField broken("");
  broken.focus();
  broken.type("a\xFF\xC3");
  EXPECT_EQ(broken.text, "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextEdit, DeletionsWorkOnWholeCharacters) {
  EditField field("a\xE2\x82\xAC");
  field.focus();
  field.key(Key::Delete);  // at the end: nothing
  EXPECT_EQ(field.text, "a\xE2\x82\xAC");
  field.key(Key::Backspace);  // the whole €
  EXPECT_EQ(field.text, "a");
  field.key(Key::Home);
  field.key(Key::Backspace);  // at 0: nothing
  EXPECT_EQ(field.text, "a");
  field.key(Key::Delete);
  EXPECT_EQ(field.text, "");
}

TEST(TextEdit, KeysItLeavesToThePage) {
  EditField field("abc");
  field.focus();
  field.key(Key::Enter);
  EXPECT_EQ(field.text, "abc");
  const auto has_enter = [&] {
    return std::any_of(field.left_events.begin(), field.left_events.end(), [](const InputEvent& e) {
      return e.kind == EventKind::Key && e.key == Key::Enter && e.pressed;
    });
  };
  EXPECT_TRUE(has_enter());
  for (const Key k : {Key::Z, Key::V, Key::Tab}) field.key(k, k == Key::Tab ? Modifiers{} : kCtrl);
  EXPECT_EQ(field.text, "abc");
  // Move keys are taken out of the frame's events; Enter, Tab and Escape stay.
  field.key(Key::ArrowLeft);
  EXPECT_TRUE(std::none_of(field.left_events.begin(), field.left_events.end(), [](const InputEvent& e) {
    return e.kind == EventKind::Key && e.pressed && e.key == Key::ArrowLeft;
  }));
  EXPECT_TRUE(wants_keyboard_input(field.harness.context()));
}

TEST(TextEdit, EnterInAMultiLineFieldReplacesTheSelection) {
  EditField field("abcd", true);
  field.focus();
  field.select(1, 3);
  field.key(Key::Enter);
  EXPECT_EQ(field.text, "a\nd");
  EXPECT_EQ(field.state().cursor, 2U);
}

TEST(TextEdit, CompositionIgnoresKeysAndCommitReplacesTheSelection) {
  EditField field("abc");
  field.focus();
  field.select(1, 2);
  field.harness.push(InputEvent::ime_event(ImeKind::Preedit, "a\xCC\x88"));
  field.frame();
  ASSERT_TRUE(field.state().preedit);
  EXPECT_EQ(field.text, "abc");  // the composition is shown, not written
  field.key(Key::Backspace);
  EXPECT_EQ(field.text, "abc");
  field.harness.push(InputEvent::ime_event(ImeKind::Commit, "\xC3\xA4"));
  field.frame();
  EXPECT_EQ(field.text,
            "a\xC3\xA4"
            "c");
  EXPECT_FALSE(field.state().preedit);
  EXPECT_EQ(field.state().cursor, 3U);
}

TEST(TextEdit, PreeditRangeIsOrderedAndClamped) {
  EditField field("");
  field.focus();
  field.harness.push(
      InputEvent::ime_event(ImeKind::Preedit, "xyz", std::pair<std::uint64_t, std::uint64_t>{5, 2}));
  field.frame();
  ASSERT_TRUE(field.state().preedit);
  EXPECT_EQ(field.state().preedit->cursor_range, (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
  // An empty preedit ends it; so does a frame without the window's permission.
  field.harness.push(InputEvent::ime_event(ImeKind::Preedit, ""));
  field.frame();
  EXPECT_FALSE(field.state().preedit);
}

TEST(TextEdit, CompositionEndsWhenTheFocusGoes) {
  EditField field("");
  field.focus();
  field.harness.push(InputEvent::ime_event(ImeKind::Preedit, "ka"));
  field.frame();
  ASSERT_TRUE(field.state().preedit);
  request_focus(field.harness.context(), widget_id_from_key("elsewhere"));
  field.frame();
  EXPECT_FALSE(field.state().preedit);
}

TEST(TextEdit, CopyAndCutThroughTheClipboard) {
  EditField field("hello");
  field.focus();
  field.select(1, 4);
  field.key(Key::C, kCtrl);
  EXPECT_EQ(field.harness.output().copied_text, "ell");
  field.harness.push(InputEvent{.kind = EventKind::Cut});
  field.frame();
  EXPECT_EQ(field.harness.output().copied_text, "ell");
  EXPECT_EQ(field.text, "ho");
  EXPECT_EQ(field.state().cursor, 1U);
}

TEST(TextEdit, ReadOnlyFieldMovesAndCopiesButNeverWrites) {
  EditField field("abc");
  field.read_only = true;
  field.focus();
  field.key(Key::A, kCtrl);
  EXPECT_EQ(field.state().anchor, 0U);
  EXPECT_EQ(field.state().cursor, 3U);
  field.key(Key::X, kCtrl);
  EXPECT_EQ(field.harness.output().copied_text, "abc");
  field.type("z");
  field.key(Key::Backspace);
  field.harness.push(InputEvent::set_value_text(kField, "new"));
  field.frame();
  EXPECT_EQ(field.text, "abc");
  EXPECT_FALSE(field.response.changed);
  EXPECT_TRUE(field.node().read_only);
  EXPECT_FALSE(field.node().action_set_value);
  EXPECT_TRUE(field.node().action_set_text_selection);
}

TEST(TextEdit, UnfocusedAndNonInteractiveFieldsTakeNoKeys) {
  EditField field("abc");
  field.frame();
  field.type("x");
  field.key(Key::Backspace);
  EXPECT_EQ(field.text, "abc");

  EditField inert("abc");
  inert.options.interactive = false;
  inert.focus();
  inert.type("x");
  inert.harness.push(InputEvent::set_value_text(kField, "new"));
  inert.frame();
  EXPECT_EQ(inert.text, "abc");
}

TEST(TextEdit, SelectAllFromOutside) {
  EditField field("abcd");
  field.frame();
  text_edit_state_load(field.harness.context(), kField);
  field.frame();
  EXPECT_EQ(field.state().anchor, 0U);
  EXPECT_EQ(field.state().cursor, 4U);
  EXPECT_FALSE(field.state().select_all_requested);
  EXPECT_EQ(text_edit_cursor_get(field.harness.context(), kField), 4U);
}

TEST(TextEdit, AccessibilitySetValueAndSelection) {
  EditField field("abc");
  field.frame();
  field.harness.push(InputEvent::set_value_text(kField, "xy\nz"));
  field.frame();
  EXPECT_EQ(field.text, "xyz");  // single-line: the line break is stripped
  EXPECT_TRUE(field.response.changed);
  EXPECT_EQ(field.state().cursor, 3U);
  // A selection request with positions past their run is clamped to the run.
  field.harness.push(InputEvent::set_text_selection(
      kField, TextSelection{{widget_id_with_key_index(kField, "text-run", 0), 0},
                            {widget_id_with_key_index(kField, "text-run", 0), 99}}));
  field.frame();
  EXPECT_EQ(field.state().anchor, 0U);
  EXPECT_EQ(field.state().cursor, 3U);
}

TEST(TextEdit, TextRunNodesDescribeEachLine) {
  EditField field("ab\nc", true);
  field.frame();
  const AccessNode& node = field.node();
  EXPECT_EQ(node.role, Role::MultilineTextInput);
  const WidgetId first = widget_id_with_key_index(kField, "text-run", 0);
  const WidgetId second = widget_id_with_key_index(kField, "text-run", 1);
  EXPECT_EQ(node.children, (std::vector<WidgetId>{first, second}));
  // Cursor at 4, no anchor: both ends at the second run, index 1.
  EXPECT_EQ(node.text_selection, (TextSelection{{second, 1}, {second, 1}}));
  const AccessNode* run0 = field.harness.node(first);
  const AccessNode* run1 = field.harness.node(second);
  ASSERT_NE(run0, nullptr);
  ASSERT_NE(run1, nullptr);
  EXPECT_EQ(run0->role, Role::TextRun);
  EXPECT_EQ(run0->value, "ab\n");
  EXPECT_EQ(run1->value, "c");
  EXPECT_EQ(run0->character_lengths, (std::vector<std::uint8_t>{1, 1, 1}));
  EXPECT_EQ(run1->text_direction, 0);
  // The first run's box covers its row and the line-break box, the second lies below it.
  ASSERT_TRUE(run0->bounds && run1->bounds);
  EXPECT_FLOAT_EQ(static_cast<float>((*run0->bounds)[2] - (*run0->bounds)[0]), 12.0F + 12.5F / 4.0F);
  EXPECT_FLOAT_EQ(static_cast<float>((*run1->bounds)[1] - (*run0->bounds)[1]), 12.5F);
}

TEST(TextEdit, TypingWithSelectionAndPreeditThroughTheTree) {
  EditField field("h\xC3\xA9llo");  // héllo
  field.focus();
  field.select(1, 3);  // the é
  field.type("\xE2\x82\xAC");
  EXPECT_EQ(field.text,
            "h\xE2\x82\xAC"
            "llo");
  const WidgetId run = widget_id_with_key_index(kField, "text-run", 0);
  EXPECT_EQ(field.node().text_selection, (TextSelection{{run, 2}, {run, 2}}));
  EXPECT_EQ(field.harness.node(run)->character_lengths, (std::vector<std::uint8_t>{1, 3, 1, 1, 1}));
  // A composition does not reach the tree's value until it is committed.
  field.harness.push(
      InputEvent::ime_event(ImeKind::Preedit, "ka", std::pair<std::uint64_t, std::uint64_t>{1, 2}));
  field.frame();
  EXPECT_EQ(field.node().value,
            "h\xE2\x82\xAC"
            "llo");
  field.harness.push(InputEvent::ime_event(ImeKind::Commit, "\xE3\x81\x8B"));
  field.frame();
  EXPECT_EQ(field.text,
            "h\xE2\x82\xAC\xE3\x81\x8B"
            "llo");
  EXPECT_EQ(field.node().value, field.text);
  EXPECT_EQ(field.node().text_selection, (TextSelection{{run, 3}, {run, 3}}));
}

// A masked field's secret, "swörd" with a two-byte character, stands nowhere in the tree: the field's
// value only says what it is, its one run holds a mask character per character, and the selection
// counts those; typing, pasting and setting the value through the tree edit it as usual.
TEST(TextEdit, MaskedFieldShowsTheTreeOnlyItsMask) {
  EditField field("sw\xC3\xB6rd");
  field.options.masked = true;
  field.options.multiline = true;  // a masked field is always one line
  field.focus();
  const WidgetId run = widget_id_with_key_index(kField, "text-run", 0);
  EXPECT_EQ(field.node().role, Role::TextInput);
  EXPECT_EQ(field.node().value, std::string(kMaskedFieldValue));
  EXPECT_EQ(field.node().children, (std::vector<WidgetId>{run}));
  ASSERT_NE(field.harness.node(run), nullptr);
  EXPECT_EQ(field.harness.node(run)->value, "*****");  // the test font has no bullet
  EXPECT_EQ(field.harness.node(run)->character_lengths, (std::vector<std::uint8_t>(5, 1)));
  EXPECT_EQ(field.node().text_selection, (TextSelection{{run, 5}, {run, 5}}));
  EXPECT_TRUE(field.node().action_set_value);
  EXPECT_FALSE(zk::ui_testkit::tree_mentions(field.harness.tree(), "w\xC3\xB6rd"));

  // A selection through the tree counts mask characters: characters 1 to 3 end after the ö.
  field.harness.push(InputEvent::set_text_selection(kField, TextSelection{{run, 1}, {run, 3}}));
  field.frame();
  EXPECT_EQ(field.state().anchor, 1U);
  EXPECT_EQ(field.state().cursor, 4U);
  field.type("X");
  EXPECT_EQ(field.text, "sXrd");
  field.harness.push(InputEvent{.kind = EventKind::Paste, .text = "\xC3\xA9t\xC3\xA9"});
  field.frame();
  EXPECT_EQ(field.text, "sX\xC3\xA9t\xC3\xA9rd");
  EXPECT_TRUE(field.response.changed);
  EXPECT_EQ(field.node().text_selection, (TextSelection{{run, 5}, {run, 5}}));
  EXPECT_EQ(field.harness.node(run)->value, "*******");
  field.harness.push(InputEvent::set_value_text(kField, "open sesame"));
  field.frame();
  EXPECT_EQ(field.text, "open sesame");
  for (const std::string_view secret : {"open", "sesame"}) {
    EXPECT_FALSE(zk::ui_testkit::tree_mentions(field.harness.tree(), secret)) << secret;
  }
  EXPECT_EQ(field.node().value, std::string(kMaskedFieldValue));
  // Its value never changes, so no change carries news of the typing either.
  EXPECT_TRUE(field.harness.tree().value_changed.empty());
}

// Copy and cut, by key or by event, take nothing from a masked field and leave its text whole; the
// same field unmasked copies.
TEST(TextEdit, MaskedFieldCopiesAndCutsNothing) {
  for (const bool by_key : {true, false}) {
    EditField field("hunter2");
    field.options.masked = true;
    field.focus();
    field.key(Key::A, kCtrl);
    if (by_key) {
      field.key(Key::C, kCtrl);
    } else {
      field.harness.push(InputEvent{.kind = EventKind::Copy});
      field.frame();
    }
    EXPECT_EQ(field.harness.output().copied_text, "") << by_key;
    if (by_key) {
      field.key(Key::X, kCtrl);
    } else {
      field.harness.push(InputEvent{.kind = EventKind::Cut});
      field.frame();
    }
    EXPECT_EQ(field.harness.output().copied_text, "") << by_key;
    EXPECT_EQ(field.text, "hunter2") << by_key;
    EXPECT_FALSE(field.response.changed) << by_key;
    // Typing over the selection still replaces it.
    field.type("x");
    EXPECT_EQ(field.text, "x") << by_key;
  }
  EditField shown("hunter2");
  shown.focus();
  shown.key(Key::A, kCtrl);
  shown.key(Key::C, kCtrl);
  EXPECT_EQ(shown.harness.output().copied_text, "hunter2");
}

}  // namespace
