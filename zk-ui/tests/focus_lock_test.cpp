// The focus-lock filter: a focused widget that locked Tab in one frame keeps it at the start of the
// next, a text field locks it only while the pointer is over it, and a filter for another key, for an
// unfocused widget or from an older frame leaves Tab to move the focus.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

const WidgetId kLockField = widget_id_from_key("lock-field");
const WidgetId kLockButton = widget_id_from_key("lock-button");

// A text field and a button below it; `after_field` runs once the field has drawn.
struct LockPage {
  std::string text = "abc";
  Response field{};
  Response button{};
  std::function<void(const Response&)> after_field{};
  zk::ui_testkit::UiHarness harness{[this](Ui& ui) { draw(ui); }};

  void draw(Ui& ui) {
    StringTextBuffer owned(text);
    TextEditOptions options{.id = kLockField};
    options.text = &owned;
    field = text_edit_show(ui, std::move(options));
    if (after_field) after_field(field);
    button = ui_interact(ui, ui_allocate_space(ui, 80.0F, 20.0F), kLockButton, kSenseClickFocusable);
  }
  void focus_field() {
    (void)harness.frame();
    harness.push(InputEvent::accessibility_action(kLockField, kActionFocus));
    (void)harness.frame();
    ASSERT_EQ(focused_widget(harness.context()), kLockField);
  }
  [[nodiscard]] Vec2 field_centre() const { return field.rect.center(); }
  [[nodiscard]] Vec2 far_away() const { return Vec2{600.0F, 470.0F}; }
};

TEST(FocusLock, AHoveredTextFieldKeepsTabAndAnUnhoveredOneDoesNot) {
  LockPage page;
  page.focus_field();
  // Over the field: the frame that sees the pointer there locks Tab, so the next Tab stays.
  page.harness.move_to(page.field_centre());
  (void)page.harness.frame();
  ASSERT_TRUE(page.field.hovered);
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(focused_widget(page.harness.context()), kLockField);
  // Shift+Tab is kept as well.
  Modifiers shift{};
  shift.shift = true;
  page.harness.key(Key::Tab, shift);
  (void)page.harness.frame();
  EXPECT_EQ(focused_widget(page.harness.context()), kLockField);

  // Away from the field nothing is locked and Tab moves on to the button.
  page.harness.move_to(page.far_away());
  (void)page.harness.frame();
  ASSERT_FALSE(page.field.hovered);
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(focused_widget(page.harness.context()), kLockButton);
}

TEST(FocusLock, AFilterLocksOnlyTheKeysItNamesForTheFocusedWidgetForOneFrame) {
  struct Case {
    const char* name;
    WidgetId locked;
    std::uint32_t filter;
    bool keeps_tab;
  };
  const Case cases[] = {
      {"tab bit on the focused field", kLockField, kFocusLockTab, true},
      {"every bit on the focused field", kLockField,
       kFocusLockTab | kFocusLockHorizontalArrows | kFocusLockVerticalArrows | kFocusLockEscape, true},
      {"arrows only", kLockField, kFocusLockVerticalArrows | kFocusLockHorizontalArrows, false},
      {"escape only", kLockField, kFocusLockEscape, false},
      {"tab bit on a widget without the focus", kLockButton, kFocusLockTab, false},
  };
  for (const Case& c : cases) {
    LockPage page;
    page.focus_field();
    page.after_field = [&](const Response& field) {
      set_focus_lock_filter(field.context, c.locked, c.filter);
    };
    (void)page.harness.frame();
    page.harness.key(Key::Tab);
    (void)page.harness.frame();
    EXPECT_EQ(focused_widget(page.harness.context()), c.keeps_tab ? kLockField : kLockButton) << c.name;
  }

  // A lock set in one frame and not again in the next no longer holds in the frame after.
  LockPage page;
  page.focus_field();
  page.after_field = [&](const Response& field) {
    set_focus_lock_filter(field.context, kLockField, kFocusLockTab);
  };
  (void)page.harness.frame();
  page.after_field = nullptr;
  (void)page.harness.frame();
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(focused_widget(page.harness.context()), kLockButton);
}

TEST(FocusLock, OnlyAnEnabledHoveredOrDraggedResponseSetsTheFilter) {
  LockPage page;
  page.focus_field();
  page.after_field = [&](const Response& field) {
    Response shown = field;
    shown.hovered = false;
    shown.dragged = false;
    // Neither hovered nor dragged: nothing.
    EXPECT_EQ(&set_focus_lock_if_hovered(shown, kFocusLockTab), &shown);
    shown.dragged = true;
    shown.interactive = false;
    // Dragged but disabled: nothing.
    (void)set_focus_lock_if_hovered(shown, kFocusLockTab);
  };
  (void)page.harness.frame();
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(focused_widget(page.harness.context()), kLockButton);

  // Dragged and enabled, the pointer elsewhere: locked.
  page.harness.push(InputEvent::accessibility_action(kLockField, kActionFocus));
  page.after_field = [&](const Response& field) {
    Response shown = field;
    shown.hovered = false;
    shown.dragged = true;
    shown.interactive = true;
    (void)set_focus_lock_if_hovered(shown, kFocusLockTab);
  };
  (void)page.harness.frame();
  ASSERT_EQ(focused_widget(page.harness.context()), kLockField);
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(focused_widget(page.harness.context()), kLockField);
}

}  // namespace

namespace {

// The focus move of a frame is seen by the widgets drawn after it: Tab moves it, a quiet frame not.
TEST(FocusMove, ATabMovesTheFocusInItsFrameOnly) {
  std::vector<bool> seen;
  zk::ui_testkit::UiHarness harness{[&](Ui& ui) {
    (void)ui_interact(ui, ui_allocate_space(ui, 80.0F, 20.0F), kLockButton, kSenseClickFocusable);
    seen.push_back(focus_moved_in_frame(ui.context()));
  }};
  (void)harness.frame();
  harness.key(Key::Tab);
  (void)harness.frame();
  ASSERT_EQ(focused_widget(harness.context()), kLockButton);
  (void)harness.frame();
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

}  // namespace
