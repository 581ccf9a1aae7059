// The front-end language drop-down: the anchor's text, a row per offered id and the change of
// the working choice.
#include "zk/preferences/language_choice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::preferences {
namespace {

using ui::Role;

// Drives the drop-down through a harness that runs the UI callback and exposes its accessibility
// tree, so the checks see roles, names and values instead of pixels. The first frame builds the
// anchor, a click opens the list, and an action on a row changes the choice. The choice and the
// change counter live outside the callback and are captured by reference, so they carry the state
// from frame to frame.
TEST(FrontendLanguage, TheAnchorShowsTheChosenIdAndTheListOffersEveryId) {
  FrontendLanguageChoice choice{1033};
  const std::array<std::uint16_t, 3> offered = {1036, 1033, 1031};
  int changes = 0;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    if (frontend_language_dropdown(ui, choice, offered, false).changed) ++changes;
  });
  (void)harness.frame();
  const ui::AccessNode* anchor = harness.find_node(Role::ComboBox, "Presentation language");
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->value, std::optional<std::string>("Supplied LANGID 1033"));
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Presentation language"));
  std::vector<std::string> rows;
  for (const auto& [id, node] : harness.tree().nodes)
    if (node.role == Role::ListBoxOption) rows.push_back(ui_testkit::node_name(node));
  // Three offered ids plus the row for no id at all.
  EXPECT_EQ(rows.size(), 4U);
  for (const char* row :
       {"Client labels", "Supplied LANGID 1036", "Supplied LANGID 1033", "Supplied LANGID 1031"})
    EXPECT_NE(harness.find_node(Role::ListBoxOption, row), nullptr) << row;
  // The toggled flag marks the row that matches the working id.
  EXPECT_EQ(harness.find_node(Role::ListBoxOption, "Supplied LANGID 1033")->toggled,
            std::optional<bool>(true));
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Client labels", ui::kActionClick));
  // Client labels stands for no language id, so picking it empties the working choice.
  EXPECT_EQ(choice.working, std::nullopt);
  // The callback runs again on later frames, so a count of one shows that the change is reported
  // once and not repeated.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(frontend_language_text(std::nullopt), "Client labels");
}

}  // namespace
}  // namespace zk::preferences
