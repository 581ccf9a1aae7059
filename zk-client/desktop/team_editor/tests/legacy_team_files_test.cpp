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

// Builds a store from pairs of a path and a directory flag. The index key is the path in lower
// case, so the order ignores case, while the entry keeps the path as spelled; the lists below show
// that spelling.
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
  // Order follows the lower-case keys, so "alpha.st1" comes before "user/teams/beta.st1". The
  // directory is left out in spite of its suffix, and so are the names ending in ".txt" and
  // ".st2".
  EXPECT_EQ(legacy_team_files(&store), (std::vector<std::string>{"alpha.st1", "User/Teams/Beta.ST1"}));
  // A null store is allowed and gives an empty list.
  EXPECT_TRUE(legacy_team_files(nullptr).empty());
}

TEST(LegacyTeamFiles, KeepsTheFirstHundredAndTwentyEight) {
  std::vector<std::pair<std::string, bool>> entries;
  for (int i = 0; i < 150; ++i) {
    char name[32];
    // The zero-padded number makes text order equal number order. Of T000 to T149 the first 128
    // stay, so the last one listed is T127 and 22 are dropped.
    std::snprintf(name, sizeof name, "Teams/T%03d.st1", i);
    entries.emplace_back(name, false);
  }
  const assets::AssetStore store = store_of(entries);
  const std::vector<std::string> listed = legacy_team_files(&store);
  ASSERT_EQ(listed.size(), 128U);
  EXPECT_EQ(listed.front(), "Teams/T000.st1");
  EXPECT_EQ(listed.back(), "Teams/T127.st1");
}

// Collects names by calling next_legacy_team_file until it returns nullopt. The listing holds the
// position and the remaining count, so each call goes on from where the one before stopped.
std::vector<std::string> walk(const assets::AssetStore& store, std::size_t limit) {
  LegacyTeamFileListing listing = legacy_team_file_listing(store, limit);
  std::vector<std::string> names;
  while (std::optional<std::string> name = next_legacy_team_file(listing)) names.push_back(*name);
  // Once it has ended, the walk stays ended.
  EXPECT_EQ(next_legacy_team_file(listing), std::nullopt);
  return names;
}

TEST(NextLegacyTeamFile, MatchesTheSuffixInAnyCaseAndKeepsTheStoredSpelling) {
  const assets::AssetStore store = store_of({{"TEAMS/ALPHA.ST1", false},
                                             {"teams/beta.St1", false},
                                             {"alpha.st10", false},
                                             {"old.st1", true},
                                             {"st1", false},
                                             {".st1", false},
                                             {"x.ST", false}});
  // The bare ".st1" counts as a match and sorts first, because a dot comes before letters. "st1"
  // lacks the dot, "alpha.st10" has a character after the suffix, "x.ST" is too short, and
  // "old.st1" is a directory.
  EXPECT_EQ(walk(store, 128), (std::vector<std::string>{".st1", "TEAMS/ALPHA.ST1", "teams/beta.St1"}));
}

TEST(NextLegacyTeamFile, TheRemainingCountBoundsTheWalk) {
  const assets::AssetStore store =
      store_of({{"a.st1", false}, {"b.st1", false}, {"c.st1", false}, {"d.st1", false}, {"e.st1", false}});
  struct Case {
    std::size_t limit;
    std::vector<std::string> names;
  };
  // The limits cover none, fewer than the five files, exactly five, and more than there are: 0
  // gives an empty walk, and 9 ends after the fifth name when the index runs out.
  for (const Case& c : std::vector<Case>{{0, {}},
                                         {2, {"a.st1", "b.st1"}},
                                         {5, {"a.st1", "b.st1", "c.st1", "d.st1", "e.st1"}},
                                         {9, {"a.st1", "b.st1", "c.st1", "d.st1", "e.st1"}}}) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(walk(store, c.limit), c.names);
  }
  EXPECT_TRUE(walk(assets::AssetStore{}, 128).empty());
}

TEST(NextLegacyTeamFile, WalksAnIndexOfSixteenThousandEntries) {
  std::vector<std::pair<std::string, bool>> entries;
  for (int i = 0; i < 16384; ++i) {
    char name[40];
    // The remainder is 7 for i = 7, 4103, 8199 and 12295; the next would be 16391, past the last
    // index 16383. Four matches therefore lie far apart, and the walk has to pass thousands of
    // other entries to reach them.
    std::snprintf(name, sizeof name, i % 4096 == 7 ? "Data/F%05d.St1" : "Data/F%05d.bin", i);
    entries.emplace_back(name, false);
  }
  EXPECT_EQ(walk(store_of(entries), 128), (std::vector<std::string>{"Data/F00007.St1", "Data/F04103.St1",
                                                                    "Data/F08199.St1", "Data/F12295.St1"}));
}

// The drawing function reads these members through the captured pointer on every frame, so a test
// changes files or folder_chosen and draws again. The harness comes last, after everything it
// draws from.
struct TeamPage {
  LegacyTeamFilesState state;
  std::vector<std::string> files;
  bool folder_chosen = true;
  int changes = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    legacy_team_files_section(ui, state, files, folder_chosen, true);
    // Counts the frames that report a change, so choosing a row adds one and a frame without a
    // change adds nothing.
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
  // No node in the whole tree is a list row, so the opened list is really empty and offers no
  // placeholder to choose.
  for (const auto& [id, node] : page.harness.tree().nodes) EXPECT_NE(node.role, Role::ListBoxOption);
}

TEST(LegacyTeamFiles, ChoosingAFileNamesItInTheFieldToo) {
  TeamPage page;
  page.files = {"a.st1", "b.st1"};
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Legacy team file"));
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "b.st1", ui::kActionClick));
  // The choice is written to the same file_name that the text field shows, so list and field
  // cannot disagree. The next frame then shows the name in both.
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
  // The count stays at 1: choosing the current row again must not report a change, or whatever
  // reacts to changes would run for nothing.
  EXPECT_EQ(page.changes, 1);
}

TEST(LegacyTeamFiles, TheFocusedDropDownShowsTheDottedCue) {
  TeamPage page;
  page.files = {"Teams/A.st1"};
  (void)page.harness.frame();
  const std::optional<ui::WidgetId> anchor = page.harness.find_node_id(Role::ComboBox, "Legacy team file");
  ASSERT_TRUE(anchor);
  // Checked before the focus moves, so the squares counted later come from the focus and not from
  // the control's usual look.
  EXPECT_EQ(cue_squares_inside(page.harness.output(), page.harness.node(*anchor)), 0);
  // The request takes effect in the frame drawn after it, hence the second frame before the
  // squares are counted again.
  ui::request_focus(page.harness.context(), *anchor);
  (void)page.harness.frame();
  EXPECT_GT(cue_squares_inside(page.harness.output(), page.harness.node(*anchor)), 4);
}

}  // namespace
}  // namespace zk::team_editor
