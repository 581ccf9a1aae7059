// The tree update of consecutive frames whose pages make the same nodes, the same nodes in another
// order, fewer and other nodes: every update lists exactly the frame's nodes in id order, each with
// its own description, and the window adopts exactly the nodes without a parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

const Rect kOrderRect{{0, 0}, {10, 10}};

WidgetId order_id(const std::string& name) {
  return widget_id_from_key("order-" + name);
}

TEST(TreeOrder, EveryFrameListsItsOwnNodesInIdOrder) {
  // Each frame: the loose labels in the order they are described, and a group with its children.
  struct Frame {
    std::vector<std::string> loose;
    std::vector<std::string> grouped;
  };
  const std::vector<Frame> frames = {
      {{"a", "b", "c", "d"}, {"x", "y"}},
      {{"a", "b", "c", "d"}, {"x", "y"}},  // the same again
      {{"d", "c", "b", "a"}, {"y", "x"}},  // the same nodes in another order
      {{"a", "b", "e"}, {"x"}},            // fewer and other nodes
      {{"a", "b", "e"}, {"x"}},
      {{"a", "b", "e", "d"}, {"x", "y"}},  // one more again
      {{}, {}},
  };
  std::size_t at = 0;
  const WidgetId group = order_id("group");
  UiHarness harness([&](Ui& ui) {
    const Frame& frame = frames[at];
    for (const std::string& name : frame.loose) {
      ControlInfo info;
      info.label = name;
      describe_widget_node(ui.context(), order_id(name), kOrderRect, std::move(info));
    }
    if (frame.grouped.empty()) return;
    for (const std::string& name : frame.grouped) {
      set_node_parent(ui.context(), order_id(name), group);
      ControlInfo info;
      info.label = name;
      describe_widget_node(ui.context(), order_id(name), kOrderRect, std::move(info));
    }
  });
  for (at = 0; at < frames.size(); ++at) {
    (void)harness.frame();
    const TreeUpdate& tree = harness.tree();
    ASSERT_FALSE(tree.nodes.empty()) << at;
    ASSERT_EQ(tree.nodes[0].first, accessible_window_id()) << at;
    for (std::size_t i = 2; i < tree.nodes.size(); ++i) {
      EXPECT_LT(tree.nodes[i - 1].first, tree.nodes[i].first) << at;
    }
    // The described nodes each carry their own text; the group is a container.
    std::vector<WidgetId> expected_ids;
    std::vector<WidgetId> expected_orphans;
    for (const std::string& name : frames[at].loose) {
      expected_ids.push_back(order_id(name));
      expected_orphans.push_back(order_id(name));
      const AccessNode* node = harness.node(order_id(name));
      ASSERT_NE(node, nullptr) << at << name;
      EXPECT_EQ(node->value, name) << at;
    }
    if (!frames[at].grouped.empty()) {
      expected_ids.push_back(group);
      expected_orphans.push_back(group);
      std::vector<WidgetId> children;
      for (const std::string& name : frames[at].grouped) {
        expected_ids.push_back(order_id(name));
        children.push_back(order_id(name));
        const AccessNode* node = harness.node(order_id(name));
        ASSERT_NE(node, nullptr) << at << name;
        EXPECT_EQ(node->value, name) << at;
      }
      ASSERT_NE(harness.node(group), nullptr) << at;
      EXPECT_EQ(harness.node(group)->children, children) << at;
    }
    std::sort(expected_ids.begin(), expected_ids.end());
    std::sort(expected_orphans.begin(), expected_orphans.end());
    std::vector<WidgetId> ids;
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) ids.push_back(tree.nodes[i].first);
    EXPECT_EQ(ids, expected_ids) << at;
    EXPECT_EQ(tree.nodes[0].second.children, expected_orphans) << at;
  }
}

}  // namespace
