// The legacy team files: the ".st1" list in index order and its bound, the section's notes for an
// empty list, and choosing a file through the drop-down.
#include "zk/team_editor/legacy_team_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/focus_cue.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_editor {
namespace {

using ui::Role;

using ui_testkit::cue_squares_inside;

assets::AssetStore store_of(const std::vector<std::pair<std::string, bool>>& entries) {
  assets::AssetStore store;
  for (const auto& [path, directory] : entries) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    entry.stamp.directory = directory;
    store.index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

TEST(LegacyTeamFiles, ListsTheTeamFilesInIndexOrderAsSpelledOnDisk) {
  const assets::AssetStore store = store_of({{"User/Teams/Beta.ST1", false},
                                             {"alpha.st1", false},
                                             {"Folder.st1", true},
                                             {"User/readme.st1.txt", false},
                                             {"Gamma.st2", false}});
  EXPECT_EQ(legacy_team_files(&store), (std::vector<std::string>{"alpha.st1", "User/Teams/Beta.ST1"}));
  EXPECT_TRUE(legacy_team_files(nullptr).empty());
}

TEST(LegacyTeamFiles, KeepsTheFirstHundredAndTwentyEight) {
  std::vector<std::pair<std::string, bool>> entries;
  for (int i = 0; i < 150; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Teams/T%03d.st1", i);
    entries.emplace_back(name, false);
  }
  const assets::AssetStore store = store_of(entries);
  const std::vector<std::string> listed = legacy_team_files(&store);
  ASSERT_EQ(listed.size(), 128U);
  EXPECT_EQ(listed.front(), "Teams/T000.st1");
  EXPECT_EQ(listed.back(), "Teams/T127.st1");
}

struct TeamPage {
  LegacyTeamFilesState state;
  std::vector<std::string> files;
  bool folder_chosen = true;
  int changes = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    legacy_team_files_section(ui, state, files, folder_chosen, true);
    if (state.changed) ++changes;
  }};
};

TEST(LegacyTeamFiles, TheEmptyListExplainsWhy) {
  TeamPage page;
  page.folder_chosen = false;
  (void)page.harness.frame();
  EXPECT_NE(page.harness.find_node(Role::Label, "Choose original data in Settings to add legacy teams."),
            nullptr);
  page.folder_chosen = true;
  (void)page.harness.frame();
  EXPECT_NE(
      page.harness.find_node(Role::Label, "No ST1 files were found. Enter a known legacy filename below."),
      nullptr);
  // The drop-down is still shown and opens an empty list.
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Legacy team file"));
  for (const auto& [id, node] : page.harness.tree().nodes) EXPECT_NE(node.role, Role::ListBoxOption);
}

TEST(LegacyTeamFiles, ChoosingAFileNamesItInTheFieldToo) {
  TeamPage page;
  page.files = {"a.st1", "b.st1"};
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Legacy team file"));
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "b.st1", ui::kActionClick));
  EXPECT_EQ(page.state.file_name, "b.st1");
  EXPECT_EQ(page.changes, 1);
  (void)page.harness.frame();
  EXPECT_EQ(page.harness.find_node(Role::ComboBox, "Legacy team file")->value,
            std::optional<std::string>("b.st1"));
  const ui::AccessNode* field = page.harness.find_node(Role::TextInput, "b.st1");
  EXPECT_NE(field, nullptr);
  // The row already chosen changes nothing.
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Legacy team file"));
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "b.st1", ui::kActionClick));
  EXPECT_EQ(page.changes, 1);
}

TEST(LegacyTeamFiles, TheFocusedDropDownShowsTheDottedCue) {
  TeamPage page;
  page.files = {"Teams/A.st1"};
  (void)page.harness.frame();
  const std::optional<ui::WidgetId> anchor = page.harness.find_node_id(Role::ComboBox, "Legacy team file");
  ASSERT_TRUE(anchor);
  EXPECT_EQ(cue_squares_inside(page.harness.output(), page.harness.node(*anchor)), 0);
  ui::request_focus(page.harness.context(), *anchor);
  (void)page.harness.frame();
  EXPECT_GT(cue_squares_inside(page.harness.output(), page.harness.node(*anchor)), 4);
}

}  // namespace
}  // namespace zk::team_editor
