// The results status line driven headless: the cut to 512 characters on screen and in the node, an
// empty message, captions that keep their own nodes, and the line's place in the strip's layout.
#include "zk/match_results/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_results {
namespace {

// Draws a list of caption and message pairs through results_status_line and checks the labels and
// layout that come out. A test sets the page's lines, runs one frame, and then looks up nodes by
// caption in the harness's tree or compares the rectangles in placed. Changing a message and
// running a second frame shows whether a line keeps its identity.
struct Line {
  std::string caption;
  std::string message;
};

struct StripPage {
  std::vector<Line> lines;
  std::vector<ui::Rect> placed;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    // Cleared on each pass, so placed holds one rectangle per line even when the callback runs
    // more than once.
    placed.clear();
    for (const Line& line : lines) {
      results_status_line(ui, line.caption, line.message);
      placed.push_back(ui.used_rect());
    }
  }};
  [[nodiscard]] const ui::AccessNode* line_node(std::string_view caption) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == caption && node.role == ui::Role::Label) return &node;
    return nullptr;
  }
};

TEST(ResultsStatusLine, TheFirst512CharactersAreShownAndAnnouncedPolitelyAsAWhole) {
  StripPage page;
  std::string message;
  // Each turn adds two characters in three bytes, so 512 characters are 256 turns, or 768 bytes. A
  // cut counted in bytes would give a shorter value.
  for (int i = 0; i < 300; ++i) message += "\xC3\xA9x";  // 600 characters, 900 bytes
  page.lines = {{"Results status", message}};
  (void)page.harness.frame();
  const ui::AccessNode* node = page.line_node("Results status");
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->value);
  EXPECT_EQ(*node->value, message.substr(0, 768));
  EXPECT_EQ(node->live, ui::LiveRegion::Polite);
  EXPECT_TRUE(node->atomic);
}

TEST(ResultsStatusLine, AnEmptyMessageStillMakesALineNamedByItsCaption) {
  StripPage page;
  page.lines = {{"Next round unavailable", ""}};
  (void)page.harness.frame();
  const ui::AccessNode* node = page.line_node("Next round unavailable");
  ASSERT_NE(node, nullptr);
  // The "?" stands for a node with no value at all, so the check passes only for a value that is
  // present and empty.
  EXPECT_EQ(node->value.value_or("?"), "");
}

TEST(ResultsStatusLine, CaptionsKeepTheirOwnNodesAndIdsWhileMessagesChange) {
  StripPage page;
  page.lines = {{"Next round was not started", "The preparation failed."},
                {"Next round unavailable", "The next round is being prepared."}};
  (void)page.harness.frame();
  const auto failed = page.harness.find_node_id(ui::Role::Label, "Next round was not started");
  const auto unavailable = page.harness.find_node_id(ui::Role::Label, "Next round unavailable");
  ASSERT_TRUE(failed && unavailable);
  EXPECT_NE(*failed, *unavailable);
  page.lines[0].message = "Another sentence.";
  (void)page.harness.frame();
  // Comparing the whole optional also fails when the caption's node has gone.
  EXPECT_EQ(page.harness.find_node_id(ui::Role::Label, "Next round was not started"), failed);
  EXPECT_EQ(page.line_node("Next round was not started")->value.value_or(""), "Another sentence.");
}

TEST(ResultsStatusLine, EachLineFollowsTheOneBeforeInTheStrip) {
  StripPage page;
  page.lines = {{"Results status", "First."}, {"Next round unavailable", "Second."}};
  (void)page.harness.frame();
  ASSERT_EQ(page.placed.size(), 2U);
  EXPECT_GT(page.placed[0].height(), 0.0F);
  EXPECT_GT(page.placed[1].max.y, page.placed[0].max.y);
}

}  // namespace
}  // namespace zk::match_results
