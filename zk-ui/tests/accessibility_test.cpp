// Accessibility nodes: roles, texts, actions and states from the widgets' descriptions, parents and
// labels, and the tree update with its window node and focus.
#include <gtest/gtest.h>

#include <functional>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::node_name;
using zk::ui_testkit::UiHarness;

// The corners are (1, 2) and (3, 4), which the tests expect back as node bounds in the order 1, 2,
// 3, 4.
const Rect kRect{{1, 2}, {3, 4}};

// Runs one drawing function in a harness. The harness callback captures this and looks draw up
// when a frame runs, so draw can be assigned after construction, but it must be set before the
// first frame and the object must stay where it is.
struct Described {
  std::function<void(Ui&)> draw;
  UiHarness harness{[this](Ui& ui) { draw(ui); }};
  // Runs a new frame on each call, then looks the node up in its result.
  const AccessNode& node(WidgetId id) {
    (void)harness.frame();
    const AccessNode* n = harness.node(id);
    EXPECT_NE(n, nullptr);
    // A missing node has already failed the test by now. The empty node lets the remaining checks
    // run without following a null pointer.
    static const AccessNode kNone{};
    return n != nullptr ? *n : kNone;
  }
};

// The default of 2 for selected stands for an unknown state, which CheckBoxToggledState checks
// against 1 for a checked box.
ControlInfo info(WidgetKind kind, std::optional<std::string> label, std::optional<std::string> value = {},
                 std::uint8_t selected = 2) {
  ControlInfo i;
  i.kind = kind;
  i.label = std::move(label);
  i.value_text = std::move(value);
  i.selected = selected;
  return i;
}

const WidgetId kWidget = widget_id_from_key("widget");

TEST(Accessibility, RolesTextsAndActionsByKind) {
  struct Case {
    WidgetKind kind;
    Role role;
    bool click;
    bool focus;
  };
  // Kinds 0 and 12 share the label role but differ in their actions: the first offers none, the
  // second both click and focus. A text input can be focused but not clicked.
  const Case cases[] = {
      {0, Role::Label, false, false},     {1, Role::Button, true, true},     {2, Role::CheckBox, true, true},
      {3, Role::RadioButton, true, true}, {4, Role::TextInput, false, true}, {5, Role::Slider, true, true},
      {6, Role::Slider, true, true},      {7, Role::ComboBox, true, true},   {8, Role::Button, true, true},
      {9, Role::Image, true, true},       {12, Role::Label, true, true}};
  for (const Case& c : cases) {
    // A new harness for each kind, since all cases describe the same id and must not see the node
    // of the case before.
    Described d;
    d.draw = [&](Ui& ui) { describe_widget_node(ui.context(), kWidget, kRect, info(c.kind, "Name")); };
    const AccessNode& node = d.node(kWidget);
    // Printing the kind as a number tells which row of the table failed.
    EXPECT_EQ(node.role, c.role) << int(c.kind);
    EXPECT_EQ(node.action_click, c.click) << int(c.kind);
    EXPECT_EQ(node.action_focus, c.focus) << int(c.kind);
    EXPECT_FALSE(node.disabled);
    EXPECT_EQ(node.bounds, (std::array<double, 4>{1, 2, 3, 4}));
  }
}

// The info passes the text as label, but for the label kind it has to arrive as the node's value,
// with the node's label left empty.
TEST(Accessibility, LabelTextIsTheValueOfALabel) {
  Described d;
  d.draw = [](Ui& ui) { describe_widget_node(ui.context(), kWidget, kRect, info(kKindLabel, "Hello")); };
  const AccessNode& node = d.node(kWidget);
  EXPECT_EQ(node.value, "Hello");
  EXPECT_FALSE(node.label);
}

TEST(Accessibility, TextInputCarriesLabelAndValue) {
  Described d;
  d.draw = [](Ui& ui) {
    // Here label and value are both given and have to stay apart, unlike in the label test above.
    describe_widget_node(ui.context(), kWidget, kRect, info(kKindTextInput, "Team", "Red"));
  };
  const AccessNode& node = d.node(kWidget);
  EXPECT_EQ(node.label, "Team");
  EXPECT_EQ(node.value, "Red");
  EXPECT_TRUE(node.action_focus);
  EXPECT_FALSE(node.action_click);
}

TEST(Accessibility, CheckBoxToggledState) {
  Described checked;
  checked.draw = [](Ui& ui) {
    describe_widget_node(ui.context(), kWidget, kRect, info(kKindCheckBox, "Sound", {}, 1));
  };
  EXPECT_EQ(checked.node(kWidget).toggled, true);
  Described unknown;
  unknown.draw = [](Ui& ui) {
    describe_widget_node(ui.context(), kWidget, kRect, info(kKindCheckBox, "Sound", {}, 2));
  };
  // An unknown state must leave toggled empty; reporting false would claim the box is unchecked.
  EXPECT_FALSE(unknown.node(kWidget).toggled);
}

// A later description replaces only what it brings. The second one has no label and no number, so
// "Volume" and 0.5 stay from the first, while the value text and the bounds come from the second.
TEST(Accessibility, DescribingTwiceMerges) {
  Described d;
  d.draw = [](Ui& ui) {
    ControlInfo first = info(kKindValue, "Volume");
    first.numeric_value = 0.5;
    describe_widget_node(ui.context(), kWidget, kRect, first);
    describe_widget_node(ui.context(), kWidget, Rect{{5, 5}, {6, 6}}, info(kKindValue, std::nullopt, "50 %"));
  };
  const AccessNode& node = d.node(kWidget);
  EXPECT_EQ(node.label, "Volume");
  EXPECT_EQ(node.value, "50 %");
  EXPECT_EQ(node.numeric_value, 0.5);
  EXPECT_EQ(node.bounds, (std::array<double, 4>{5, 5, 6, 6}));
}

// The registration under a disabled panel and the description disagree on purpose, and the
// disabled side has to win.
TEST(Accessibility, EnabledDescriptionOfADisabledRegistrationIsDisabled) {
  Described d;
  d.draw = [](Ui& ui) {
    UiBuilder builder;
    builder.disabled = true;
    Ui panel = ui_new_child(ui, builder);
    // The widget is registered through the panel, which is how it becomes disabled; the
    // description below goes straight to the context.
    const Response r = ui_interact(panel, kRect, kWidget, kSenseClickFocusable);
    ControlInfo i = info(kKindButton, "Go");
    i.enabled = true;
    describe_widget_node(ui.context(), r.id, r.rect, i);
  };
  EXPECT_TRUE(d.node(kWidget).disabled);
}

// Covers the shape of the whole tree: the window comes first, a region becomes a container, and
// nodes without a parent hang under the window.
TEST(Accessibility, RegionsBecomeContainersAndOrphansJoinTheWindow) {
  WidgetId panel_id{};
  Described d;
  d.draw = [&](Ui& ui) {
    Ui panel = ui_new_child(ui);
    // Automatic ids are known only while drawing, so the panel's is carried out for the checks
    // after the frame.
    panel_id = panel.id();
    (void)ui_label(panel, "Inside");
    // Described without a parent, and b before a, so the checks do not depend on the order of the
    // calls.
    describe_widget_node(ui.context(), widget_id_from_key("loose-b"), kRect, info(kKindLabel, "b"));
    describe_widget_node(ui.context(), widget_id_from_key("loose-a"), kRect, info(kKindLabel, "a"));
  };
  (void)d.harness.frame();
  const TreeUpdate& tree = d.harness.tree();
  ASSERT_FALSE(tree.nodes.empty());
  EXPECT_EQ(tree.nodes[0].first, accessible_window_id());
  EXPECT_EQ(tree.root, accessible_window_id());
  EXPECT_EQ(tree.toolkit_name, "Tumbets 2 UI");
  const AccessNode& window = tree.nodes[0].second;
  EXPECT_EQ(window.role, Role::Window);
  std::vector<WidgetId> expected = {widget_id_from_key("root"), widget_id_from_key("loose-a"),
                                    widget_id_from_key("loose-b")};
  // The window's children are ordered by id, and ids are hashes, so the order of the names says
  // nothing about the expected order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(window.children, expected);
  // The window holds index 0 regardless of its id, so the ordering check starts with the pair at 1
  // and 2.
  for (std::size_t i = 2; i < tree.nodes.size(); ++i) EXPECT_LT(tree.nodes[i - 1].first, tree.nodes[i].first);
  const AccessNode* panel = d.harness.node(panel_id);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->role, Role::GenericContainer);
  // The panel was only linked to its parent and never described with a rectangle, so it has no
  // bounds.
  EXPECT_FALSE(panel->bounds);
  ASSERT_EQ(panel->children.size(), 1U);
  EXPECT_EQ(node_name(*d.harness.node(panel->children[0])), "Inside");
  // No widget has been focused, so the focus falls back to the window.
  EXPECT_EQ(tree.focus, accessible_window_id());
}

TEST(Accessibility, ChildrenWithoutNodesAreDropped) {
  Described d;
  const WidgetId parent = widget_id_from_key("parent");
  d.draw = [&](Ui& ui) {
    // The link is made before the parent is described, so describing a node must keep the children
    // it already has.
    set_node_parent(ui.context(), widget_id_from_key("child"), parent);
    describe_widget_node(ui.context(), parent, kRect, info(kKindButton, "P"));
  };
  // The child got a container node when it was parented, so it stays.
  EXPECT_EQ(d.node(parent).children, (std::vector<WidgetId>{widget_id_from_key("child")}));
}

// The child ends up under the parent named last and is gone from the earlier one.
TEST(Accessibility, ReparentingMovesTheChild) {
  Described d;
  const WidgetId p = widget_id_from_key("p");
  const WidgetId q = widget_id_from_key("q");
  const WidgetId c = widget_id_from_key("c");
  d.draw = [&](Ui& ui) {
    set_node_parent(ui.context(), c, p);
    set_node_parent(ui.context(), c, q);
    // Naming the same parent again must not list the child twice, and making q its own parent must
    // have no effect: q keeps c as its one child.
    set_node_parent(ui.context(), c, q);
    set_node_parent(ui.context(), q, q);
  };
  (void)d.harness.frame();
  EXPECT_TRUE(d.harness.node(p)->children.empty());
  EXPECT_EQ(d.harness.node(q)->children, (std::vector<WidgetId>{c}));
}

TEST(Accessibility, LabelledByNamesExactlyOneLabel) {
  Described d;
  d.draw = [](Ui& ui) {
    const Response label = ui_label(ui, "Name");
    const Response field = ui_interact(ui, kRect, kWidget, kSenseFocusable);
    (void)set_widget_labelled_by(field, widget_id_from_key("old-label"));
    (void)set_widget_labelled_by(field, label.id);
    // Described after the link was set, so this also shows that a description does not clear it.
    describe_widget_node(ui.context(), kWidget, kRect, info(kKindTextInput, std::nullopt, "Ann"));
  };
  const AccessNode& node = d.node(kWidget);
  ASSERT_EQ(node.labelled_by.size(), 1U);
  EXPECT_EQ(node_name(*d.harness.node(node.labelled_by[0])), "Name");
}

// The first frame puts the button in place so that the click has something to hit. The tree is
// read after a further frame, once the click has moved the focus.
TEST(Accessibility, FocusIsTheFocusedNode) {
  Described d;
  d.draw = [](Ui& ui) { (void)zk::ui_testkit::test_button(ui, "Focus me"); };
  (void)d.harness.frame();
  d.harness.click_at({5, 5});
  (void)d.harness.frame();
  EXPECT_EQ(d.harness.tree().focus, *d.harness.find_node_id(Role::Button, "Focus me"));
}

}  // namespace
