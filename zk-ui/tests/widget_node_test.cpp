// Changing a widget's accessibility node in place: the change applies to the node (made as an empty
// container when absent), and children it adds or removes stay in line with the parent index that
// region and widget parenting uses, so a child never ends up listed under two parents.
#include <gtest/gtest.h>

#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

const AccessNode* tree_node(const TreeUpdate& tree, WidgetId id) {
  for (const auto& [node_id, node] : tree.nodes) {
    if (node_id == id) return &node;
  }
  return nullptr;
}

TEST(WidgetNode, AChangeCreatesTheNodeAndKeepsOneParentPerChild) {
  const WidgetId list = widget_id_from_key("list");
  const WidgetId other = widget_id_from_key("other");
  const WidgetId a = widget_id_from_key("a");
  const WidgetId b = widget_id_from_key("b");
  UiHarness harness([&](Ui& ui) {
    const UiContext& context = ui.context();
    update_widget_node(context, list, [&](AccessNode& node) {
      node.role = Role::ListBoxOption;
      node.children = {a, b};
    });
    // Parenting `a` elsewhere moves it; parenting `b` under its own parent again changes nothing.
    set_node_parent(context, a, other);
    set_node_parent(context, b, list);
    update_widget_node(context, other, [&](AccessNode& node) { node.expanded = true; });
  });
  (void)harness.frame();
  const TreeUpdate& tree = harness.tree();
  const AccessNode* list_node = tree_node(tree, list);
  const AccessNode* other_node = tree_node(tree, other);
  ASSERT_NE(list_node, nullptr);
  ASSERT_NE(other_node, nullptr);
  EXPECT_EQ(list_node->role, Role::ListBoxOption);
  EXPECT_EQ(list_node->children, (std::vector<WidgetId>{b}));
  EXPECT_EQ(other_node->children, (std::vector<WidgetId>{a}));
  EXPECT_EQ(other_node->expanded, true);
  EXPECT_EQ(role_name(Role::ListBoxOption), "list box option");
}

TEST(WidgetNode, ChildrenTakenByAChangeLeaveTheirOldParent) {
  const WidgetId first = widget_id_from_key("first");
  const WidgetId second = widget_id_from_key("second");
  const WidgetId child = widget_id_from_key("child");
  UiHarness harness([&](Ui& ui) {
    const UiContext& context = ui.context();
    set_node_parent(context, child, first);
    update_widget_node(context, second, [&](AccessNode& node) { node.children.push_back(child); });
    // Dropped again by a later change: the parent index forgets it, so parenting it anew works.
    update_widget_node(context, second, [&](AccessNode& node) { node.children.clear(); });
    set_node_parent(context, child, first);
  });
  (void)harness.frame();
  EXPECT_EQ(tree_node(harness.tree(), first)->children, (std::vector<WidgetId>{child}));
  EXPECT_TRUE(tree_node(harness.tree(), second)->children.empty());
}

}  // namespace
