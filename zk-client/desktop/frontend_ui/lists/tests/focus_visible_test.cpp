// The text field and buttons that keep themselves in view: focus arriving below a scroll area's
// visible part, a focused control scrolled out of view, a control in no scroll area, a changed flag
// shared by fields, equal keys in two regions and the button's enabled flag.
#include "zk/lists/focus_visible.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::lists::focus_visible_button;
using zk::lists::focus_visible_button_enabled;
using zk::lists::labelled_text_field;
using zk::ui_testkit::UiHarness;

constexpr Vec2 kViewport{300.0F, 100.0F};

// A scroll area 100 points high with ten fields, the middle one far below its visible part.
struct ScrolledFields {
  std::vector<std::string> texts = std::vector<std::string>(10, "text");
  bool changed = false;
  Vec2 offset{};
  std::vector<WidgetId> field_ids;
  UiHarness harness{[this](Ui& ui) {
    field_ids.clear();
    offset = zk::ui_testkit::test_scroll_area(ui, "panel", kViewport, [this](Ui& content) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string key = "field-" + std::to_string(i);
        labelled_text_field(content, "Name " + std::to_string(i), key, texts[i], 32, changed);
        field_ids.push_back(widget_id_with_index(content.id(), widget_id_from_key(key).value));
      }
    });
  }};
};

TEST(FocusVisible, FocusArrivingBelowTheVisiblePartCentresTheField) {
  ScrolledFields page;
  (void)page.harness.frame();
  EXPECT_EQ(page.offset.y, 0.0F);
  request_focus(page.harness.context(), page.field_ids[5]);
  page.harness.frames(3);
  EXPECT_GT(page.offset.y, 0.0F);
  const AccessNode* node = page.harness.node(page.field_ids[5]);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->bounds.has_value());
  const double centre = ((*node->bounds)[1] + (*node->bounds)[3]) * 0.5;
  EXPECT_NEAR(centre, kViewport.y * 0.5, 1.0);
}

TEST(FocusVisible, AFocusedFieldIsScrolledBackButAVisibleOneStays) {
  ScrolledFields page;
  (void)page.harness.frame();
  request_focus(page.harness.context(), page.field_ids[0]);
  page.harness.frames(3);
  EXPECT_EQ(page.offset.y, 0.0F) << "the first field is wholly visible";
  // Wheel the area down so that the focused field leaves the view: the next frames bring it back.
  page.harness.move_to({10.0F, 50.0F});
  page.harness.wheel({0.0F, -80.0F});
  (void)page.harness.frame();
  page.harness.frames(3);
  const AccessNode* node = page.harness.node(page.field_ids[0]);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->bounds.has_value());
  EXPECT_GE((*node->bounds)[1], 0.0);
  EXPECT_LE((*node->bounds)[3], kViewport.y);
}

TEST(FocusVisible, SharedChangedFlagStaysRaisedAndEqualKeysInTwoRegionsDiffer) {
  std::string a = "one";
  std::string b = "two";
  bool changed = false;
  WidgetId first{};
  WidgetId second{};
  UiHarness harness([&](Ui& ui) {
    UiBuilder left;
    left.id_salt = 1;
    Ui one = ui_new_child(ui, left);
    labelled_text_field(one, "Bank name", "bank-name", a, 32, changed);
    first = widget_id_with_index(one.id(), widget_id_from_key("bank-name").value);
    UiBuilder right;
    right.id_salt = 2;
    Ui two = ui_new_child(ui, right);
    labelled_text_field(two, "Bank name", "bank-name", b, 32, changed);
    second = widget_id_with_index(two.id(), widget_id_from_key("bank-name").value);
  });
  (void)harness.frame();
  EXPECT_NE(first, second);
  ASSERT_NE(harness.node(first), nullptr);
  ASSERT_NE(harness.node(second), nullptr);
  EXPECT_FALSE(changed);
  request_focus(harness.context(), first);
  (void)harness.frame();
  harness.push(InputEvent::text_event("!"));
  (void)harness.frame();
  EXPECT_EQ(a, "one!");
  EXPECT_EQ(b, "two");
  EXPECT_TRUE(changed);
  (void)harness.frame();
  EXPECT_TRUE(changed) << "never cleared by the fields";
  // The editor is labelled by its label's node.
  EXPECT_EQ(harness.node(first)->labelled_by.size(), 1U);
}

TEST(FocusVisible, ALimitKeepsTheFieldShort) {
  std::string text = "abc";
  bool changed = false;
  WidgetId id{};
  UiHarness harness([&](Ui& ui) {
    labelled_text_field(ui, "Name", "name", text, 4, changed);
    id = widget_id_with_index(ui.id(), widget_id_from_key("name").value);
  });
  (void)harness.frame();
  request_focus(harness.context(), id);
  (void)harness.frame();
  harness.push(InputEvent::text_event("defg"));
  (void)harness.frame();
  EXPECT_EQ(text, "abcd");
}

TEST(FocusVisible, AFocusedButtonOutsideAnyScrollAreaDoesNotMove) {
  std::optional<Response> button;
  UiHarness harness([&](Ui& ui) { button = focus_visible_button(ui, "Play sound"); });
  (void)harness.frame();
  const Rect before = button->rect;
  request_focus(harness.context(), button->id);
  harness.frames(3);
  EXPECT_EQ(button->rect, before);
  EXPECT_EQ(focused_widget(harness.context()), std::optional<WidgetId>(button->id));
}

TEST(FocusVisible, ADisabledButtonTakesNoClickAndTheRegionFlagIsRestored) {
  bool enabled = false;
  bool region_after = false;
  std::optional<Response> button;
  UiHarness harness([&](Ui& ui) {
    button = focus_visible_button_enabled(ui, enabled, "Delete");
    region_after = ui.enabled();
  });
  (void)harness.frame();
  harness.click_at(button->rect.center());
  (void)harness.frame();
  EXPECT_FALSE(button->clicked);
  EXPECT_TRUE(region_after);
  EXPECT_TRUE(harness.find_node(Role::Button, "Delete")->disabled);
  enabled = true;
  (void)harness.frame();
  harness.click_at(button->rect.center());
  (void)harness.frame();
  EXPECT_TRUE(button->clicked);
}

}  // namespace
