// Tab lists and context-menu requests: the tab list node with its tabs and positions, a selected
// index past the tabs, and the ways of asking for a context menu with their edge cases.
#include "zk/lists/tab_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::lists {
namespace {

using ui::Key;
using ui::Role;

// Index 1 selects the middle tab. Index 3 lies past the last of the three tabs, so no tab may be
// selected.
TEST(AccessibleTabList, DescribesTheRowAsATabListWithPositions) {
  for (const std::size_t selected : {std::size_t{1}, std::size_t{3}}) {
    std::vector<ui::Response> tabs;
    ui::WidgetId list{};
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      ui::UiBuilder builder;
      builder.layout = 0;
      ui::Ui row = ui::ui_new_child(ui, builder);
      // The callback runs for each build, so responses of an earlier one must go or the list would
      // grow beyond three.
      tabs.clear();
      for (const char* name : {"Video", "Audio", "Music"}) tabs.push_back(ui_testkit::test_button(row, name));
      // Comes after the buttons because it needs their responses; the nodes of those same ids then
      // read as tabs.
      accessible_tab_list(row, "Settings pages", tabs, selected);
      list = row.id();
    });
    (void)harness.frame();
    const ui::AccessNode* node = harness.node(list);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, Role::TabList);
    EXPECT_EQ(node->label, std::optional<std::string>("Settings pages"));
    EXPECT_EQ(node->orientation, std::optional<ui::Orientation>(ui::Orientation::Horizontal));
    EXPECT_EQ(node->size_of_set, std::optional<std::uint64_t>(3));
    EXPECT_EQ(node->children, (std::vector<ui::WidgetId>{tabs[0].id, tabs[1].id, tabs[2].id}));
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      const ui::AccessNode* tab = harness.node(tabs[i].id);
      ASSERT_NE(tab, nullptr);
      EXPECT_EQ(tab->role, Role::Tab);
      // With index 3 the comparison is false for all three tabs, and each must say false outright
      // instead of leaving the state unset.
      EXPECT_EQ(tab->selected, std::optional<bool>(i == selected));
      // Positions count from 1, so the tab at index 0 is 1 of 3.
      EXPECT_EQ(tab->position_in_set, std::optional<std::uint64_t>(i + 1));
      EXPECT_EQ(tab->size_of_set, std::optional<std::uint64_t>(3));
    }
  }
}

// A control that asks for its context menu, and another one beside it.
struct MenuPage {
  bool disabled = false;
  // Counts builds that saw a request. The tests ask for at least one, not for exactly one.
  int requests = 0;
  std::optional<ui::Response> control;
  std::optional<ui::Response> other;
  // Key presses still in the input after the control was asked about its menu; 0 means the press
  // was consumed.
  std::size_t keys_left = 0;
  std::size_t actions_left = 0;
  // Declared last, so the fields its callback writes exist before it and outlive it.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    ui::UiBuilder builder;
    // Disables only the cell, so the second control stays enabled.
    builder.disabled = disabled;
    ui::Ui cell = ui::ui_new_child(ui, builder);
    control = ui_testkit::test_button(cell, "Team 1");
    (void)ui::ui_allocate_space(ui, cell.used_rect().width(), cell.used_rect().height());
    other = ui_testkit::test_button(ui, "Team 2");
    // The request must be checked before the events are counted, or the counts would include what
    // it is about to consume.
    if (context_menu_requested(ui.context(), *control)) ++requests;
    ui::with_input(ui.context(), [&](ui::InputState& input) {
      keys_left = 0;
      actions_left = 0;
      for (const ui::InputEvent& e : input.events) {
        keys_left += e.kind == ui::EventKind::Key && e.pressed;
        actions_left += e.kind == ui::EventKind::AccessibilityAction;
      }
    });
  }};
  // The first frame gives the control its id, the second lets the focus take effect. The count
  // restarts so that a test sees only its own requests.
  void focus_control() {
    (void)harness.frame();
    ui::request_focus(harness.context(), control->id);
    (void)harness.frame();
    requests = 0;
  }
};

TEST(ContextMenuRequested, F2AndShiftF10OfTheFocusedControl) {
  MenuPage page;
  page.focus_control();
  page.harness.key(Key::F2);
  (void)page.harness.frame();
  EXPECT_GE(page.requests, 1);
  EXPECT_EQ(page.keys_left, 0U);
  page.requests = 0;
  page.harness.key(Key::F10, ui::Modifiers{.shift = true});
  (void)page.harness.frame();
  EXPECT_GE(page.requests, 1);
  page.requests = 0;
  // The extra Ctrl makes this another combination: it asks for nothing and the press stays in the
  // input.
  page.harness.key(Key::F10, ui::Modifiers{.ctrl = true, .shift = true});
  (void)page.harness.frame();
  EXPECT_EQ(page.requests, 0);
  EXPECT_EQ(page.keys_left, 1U);
  EXPECT_TRUE(page.harness.node(page.control->id)->action_show_context_menu);
}

TEST(ContextMenuRequested, F2WithoutTheFocusIsLeftButARightClickCounts) {
  MenuPage page;
  (void)page.harness.frame();
  page.harness.key(Key::F2);
  (void)page.harness.frame();
  EXPECT_EQ(page.requests, 0);
  EXPECT_EQ(page.keys_left, 1U);
  // Unlike the key, the click needs no earlier focus, only a position on the control.
  page.harness.click_at(page.control->rect.center(), ui::PointerButton::Secondary);
  (void)page.harness.frame();
  EXPECT_GE(page.requests, 1);
}

TEST(ContextMenuRequested, TheAccessibilityActionIsTakenOnlyForItsTarget) {
  MenuPage page;
  (void)page.harness.frame();
  // The action names the other control, so it must stay in the input for that one and not be
  // swallowed here.
  page.harness.push(ui::InputEvent::accessibility_action(page.other->id, ui::kActionShowContextMenu));
  (void)page.harness.frame();
  EXPECT_EQ(page.requests, 0);
  EXPECT_EQ(page.actions_left, 1U);
  page.harness.push(ui::InputEvent::accessibility_action(page.control->id, ui::kActionShowContextMenu));
  (void)page.harness.frame();
  EXPECT_GE(page.requests, 1);
  EXPECT_EQ(page.actions_left, 0U);
}

TEST(ContextMenuRequested, ADisabledControlNeverAsksAndConsumesNothing) {
  MenuPage page;
  // Focus comes first, so being disabled is what stops F2 here and not a missing focus.
  page.focus_control();
  page.disabled = true;
  (void)page.harness.frame();
  page.harness.key(Key::F2);
  page.harness.push(ui::InputEvent::accessibility_action(page.control->id, ui::kActionShowContextMenu));
  (void)page.harness.frame();
  EXPECT_EQ(page.requests, 0);
  // Both events stay available to whatever else handles them.
  EXPECT_EQ(page.keys_left, 1U);
  EXPECT_EQ(page.actions_left, 1U);
}

}  // namespace
}  // namespace zk::lists
