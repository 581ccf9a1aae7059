// Value changes in the tree update: a description with a previous value reports a change when its
// value differs or is absent, once per widget and frame; a text field reports the frame in which
// its text was edited and no other.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

const WidgetId kValueChangeWidget = widget_id_from_key("value-change");
const WidgetId kChangeField = widget_id_from_key("value-change-field");

// Runs each row in a harness of its own, so a report can come only from the description made in
// that one frame.
TEST(ValueChange, APreviousValueThatDiffersFromTheValueIsReported) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::optional<std::string> previous;
    // Set where a previous value exists and the value is different or absent. A missing previous
    // value means no report, even when there is a new value.
    bool reported;
  };
  // An empty string and an absent value are separate cases: "" after "old" is a change to an empty
  // text, while nullopt after "old" means the value itself is gone. Both are reported.
  const Case cases[] = {
      {"differing value", "new", "old", true},           {"value gone", std::nullopt, "old", true},
      {"empty value after a text", "", "old", true},     {"same value", "same", "same", false},
      {"no previous value", "new", std::nullopt, false}, {"neither", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    zk::ui_testkit::UiHarness harness([&](Ui& ui) {
      ControlInfo info;
      info.value_text = c.value;
      info.previous_value_text = c.previous;
      info.kind = kKindTextInput;
      describe_widget_node(ui.context(), kValueChangeWidget, Rect{{0, 0}, {10, 10}}, info);
    });
    (void)harness.frame();
    const std::vector<WidgetId> expected =
        c.reported ? std::vector<WidgetId>{kValueChangeWidget} : std::vector<WidgetId>{};
    EXPECT_EQ(harness.tree().value_changed, expected) << c.name;
    // The node carries the value as ever.
    ASSERT_NE(harness.node(kValueChangeWidget), nullptr) << c.name;
    // Both sides are optionals, so the rows without a value also check that the node holds none,
    // not an empty string.
    EXPECT_EQ(harness.node(kValueChangeWidget)->value, c.value) << c.name;
  }
}

// The closure reads `report` by reference, so clearing it between frames makes the second frame
// describe the same widgets with the same value "b" but without a previous one.
TEST(ValueChange, AWidgetIsNamedOnceAFrameAndOnlyInTheFrameItReports) {
  bool report = true;
  const WidgetId other = widget_id_from_key("value-change-other");
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    ControlInfo info;
    info.value_text = "b";
    info.previous_value_text = report ? std::optional<std::string>("a") : std::nullopt;
    describe_widget_node(ui.context(), other, Rect{{0, 20}, {10, 30}}, info);
    describe_widget_node(ui.context(), kValueChangeWidget, Rect{{0, 0}, {10, 10}}, info);
    // Described again in the same frame: still one report.
    describe_widget_node(ui.context(), kValueChangeWidget, Rect{{0, 0}, {10, 10}}, info);
  });
  (void)harness.frame();
  // The comparison is sensitive to order as well as count: `other`, described first, comes first,
  // and the widget described twice takes one place.
  EXPECT_EQ(harness.tree().value_changed, (std::vector<WidgetId>{other, kValueChangeWidget}));
  report = false;
  (void)harness.frame();
  EXPECT_TRUE(harness.tree().value_changed.empty());
}

TEST(ValueChange, ATextFieldReportsTheFrameItsTextWasEdited) {
  std::string text = "ab";
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    // The buffer is rebuilt in each frame around the same `text`, which is declared before the
    // harness so that it outlives the closure. The edit reaches `text` itself, as its size shows
    // later.
    StringTextBuffer owned(text);
    TextEditOptions options{.id = kChangeField};
    options.text = &owned;
    (void)text_edit_show(ui, std::move(options));
  });
  (void)harness.frame();
  EXPECT_TRUE(harness.tree().value_changed.empty());
  // Input is pushed before the frame that is to handle it. Taking focus is not an edit, so this
  // frame must report nothing.
  harness.push(InputEvent::accessibility_action(kChangeField, kActionFocus));
  (void)harness.frame();
  EXPECT_TRUE(harness.tree().value_changed.empty());
  harness.push(InputEvent::text_event("c"));
  (void)harness.frame();
  // "ab" plus the typed "c" makes three characters. Only the length is checked, so the test does
  // not depend on where the cursor stood.
  EXPECT_EQ(text.size(), 3U);
  EXPECT_EQ(harness.tree().value_changed, (std::vector<WidgetId>{kChangeField}));
  (void)harness.frame();
  EXPECT_TRUE(harness.tree().value_changed.empty());
}

}  // namespace
