// List keyboard navigation over test buttons: skipping disabled entries, the page steps, the ends,
// modifiers, the keys of the other orientation, and a list without the focus.
#include "zk/lists/list_navigation.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::lists {
namespace {

using ui::Key;

// A column (or row) of buttons; the disabled ones are drawn in disabled child regions.
struct ListPage {
  std::size_t count = 5;
  std::set<std::size_t> disabled;
  bool horizontal = false;
  std::vector<ui::Response> entries;
  std::optional<std::size_t> moved;
  std::size_t keys_left = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    entries.clear();
    for (std::size_t i = 0; i < count; ++i) {
      ui::UiBuilder builder;
      builder.disabled = disabled.contains(i);
      builder.id_salt = i;
      ui::Ui cell = ui::ui_new_child(ui, builder);
      entries.push_back(ui_testkit::test_button(cell, "Entry " + std::to_string(i)));
      (void)ui::ui_allocate_space(ui, cell.used_rect().width(), cell.used_rect().height());
    }
    moved = list_key_navigation(ui, entries, horizontal);
    keys_left = ui::with_input(ui.context(), [](ui::InputState& input) {
      std::size_t n = 0;
      for (const ui::InputEvent& e : input.events) n += e.kind == ui::EventKind::Key && e.pressed;
      return n;
    });
  }};
  void focus(std::size_t i) {
    (void)harness.frame();
    ui::request_focus(harness.context(), entries[i].id);
    (void)harness.frame();
  }
  void press(Key key, ui::Modifiers modifiers = {}) {
    harness.key(key, modifiers);
    (void)harness.frame();
    (void)harness.frame();
  }
  [[nodiscard]] std::optional<std::size_t> focused() const {
    const std::optional<ui::WidgetId> id = ui::focused_widget(harness.context());
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (id == entries[i].id) return i;
    return std::nullopt;
  }
};

TEST(ListKeyNavigation, ArrowsSkipADisabledEntryAndStopAtTheEnds) {
  ListPage page;
  page.disabled = {2};
  page.focus(3);
  page.harness.key(Key::ArrowUp);
  (void)page.harness.frame();
  EXPECT_EQ(page.moved, std::optional<std::size_t>(1));
  (void)page.harness.frame();
  EXPECT_EQ(page.focused(), std::optional<std::size_t>(1));
  page.focus(4);
  page.harness.key(Key::ArrowDown);
  (void)page.harness.frame();
  EXPECT_EQ(page.moved, std::optional<std::size_t>(4)) << "the end is returned again";
  (void)page.harness.frame();
  EXPECT_EQ(page.focused(), std::optional<std::size_t>(4));
}

TEST(ListKeyNavigation, PagesMoveEightAndStopAtTheEnds) {
  struct Case {
    std::size_t from;
    Key key;
    std::size_t to;
  };
  const Case cases[] = {{5, Key::PageUp, 0},  {5, Key::PageDown, 13}, {15, Key::PageDown, 19},
                        {12, Key::PageUp, 4}, {7, Key::Home, 0},      {7, Key::End, 19}};
  for (const Case& c : cases) {
    ListPage page;
    page.count = 20;
    page.focus(c.from);
    page.press(c.key);
    EXPECT_EQ(page.focused(), std::optional<std::size_t>(c.to)) << c.from << " " << ui::key_name(c.key);
  }
}

TEST(ListKeyNavigation, ModifiedKeysAndTheOtherOrientationAreLeftInTheInput) {
  ListPage page;
  page.focus(2);
  page.harness.key(Key::Home, ui::Modifiers{.ctrl = true});
  (void)page.harness.frame();
  EXPECT_EQ(page.moved, std::nullopt);
  EXPECT_EQ(page.keys_left, 1U);
  page.harness.key(Key::ArrowRight);
  (void)page.harness.frame();
  EXPECT_EQ(page.moved, std::nullopt);
  EXPECT_EQ(page.keys_left, 1U);
  page.press(Key::Home);
  EXPECT_EQ(page.focused(), std::optional<std::size_t>(0));

  ListPage row;
  row.horizontal = true;
  row.focus(2);
  row.harness.key(Key::ArrowDown);
  (void)row.harness.frame();
  EXPECT_EQ(row.moved, std::nullopt);
  EXPECT_EQ(row.keys_left, 1U);
  row.press(Key::ArrowRight);
  EXPECT_EQ(row.focused(), std::optional<std::size_t>(3));
}

TEST(ListKeyNavigation, AListWithoutTheFocusTakesNoKey) {
  ListPage page;
  (void)page.harness.frame();
  page.harness.key(Key::ArrowDown);
  (void)page.harness.frame();
  EXPECT_EQ(page.moved, std::nullopt);
  EXPECT_EQ(page.keys_left, 1U);
  ListPage empty;
  empty.count = 0;
  (void)empty.harness.frame();
  EXPECT_EQ(empty.moved, std::nullopt);
}

}  // namespace
}  // namespace zk::lists
