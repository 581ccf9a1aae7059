// The terrain editor's drop-downs: the import format rows and the picked-file rule, the game data's
// terrain files with their limit, the first 32 water folders in index order, and a folder choice that copies the chosen path.
#include "zk/terrain_editor/terrain_choices.h"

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

namespace zk::terrain_editor {
namespace {

using ui::Role;

using ui_testkit::cue_squares_inside;

TEST(TerrainImportKind, APickedFileSetsTheFormat) {
  struct Case {
    const char* path;
    TerrainImportKind format;
  };
  // Case does not matter, but the whole name does: "start.dat.bak" is not the library, and like an
  // ordinary saved landscape it is read as a complete one.
  const Case cases[] = {{"Levels/START.DAT", TerrainImportKind::StartingTerrainLibrary},
                        {"levels/preview.dat", TerrainImportKind::MonochromeDrawing},
                        {"LEVELS/Grafitti.dat", TerrainImportKind::MonochromeDrawing},
                        {"levels/start.dat.bak", TerrainImportKind::CompleteLandscape},
                        {"User/Saved/Island.lnd", TerrainImportKind::CompleteLandscape}};
  for (const Case& c : cases) EXPECT_EQ(import_format_for_picked_file(c.path), c.format) << c.path;
}

TEST(TerrainImportKind, TheDropDownListsTheFourFormatsAndChangesOnlyOnANewOne) {
  TerrainImportKind format = TerrainImportKind::CompleteLandscape;
  int changes = 0;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    // Counts the frames that report a change, so a popup that went on reporting the same choice in
    // later frames would be noticed.
    if (terrain_import_format_dropdown(ui, format, true).changed) ++changes;
  });
  (void)harness.frame();
  const ui::AccessNode* anchor = harness.find_node(Role::ComboBox, "Import format");
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->value, std::optional<std::string>("Complete landscape (LND)"));
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Import format"));
  for (const char* row : {"Complete landscape (LND)", "Monochrome drawing (IMG)", "Monochrome bitmap (BMP)",
                          "Original five-terrain library (start.dat)"})
    EXPECT_NE(harness.find_node(Role::ListBoxOption, row), nullptr) << row;
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Monochrome bitmap (BMP)", ui::kActionClick));
  EXPECT_EQ(format, TerrainImportKind::MonochromeBitmap);
  // One choice gives exactly one report.
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Import format"));
  // The row is already current, so the format stays and the count must remain at 1.
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Monochrome bitmap (BMP)", ui::kActionClick));
  EXPECT_EQ(changes, 1);
}

// Builds an index without touching the disk. Keys are lower case, while the entry keeps the path
// as written; lookups therefore ignore case and the lists can still show the stored spelling.
assets::AssetStore store_of(const std::vector<std::string>& paths) {
  assets::AssetStore store;
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store.index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

TEST(TerrainWaterFolders, TheFirstThirtyTwoInIndexOrder) {
  std::vector<std::string> paths;
  // Eight more folders than the limit, with two-digit numbers so that the order of the keys is
  // also the numeric order.
  for (int i = 0; i < 40; ++i) {
    char path[32];
    // The upper-case extension shows that the water file is recognised in any case.
    std::snprintf(path, sizeof path, "Water/W%02d/Water.DIR", i);
    paths.emplace_back(path);
  }
  const std::vector<std::string> folders = terrain_water_folders(store_of(paths));
  ASSERT_EQ(folders.size(), 32U);
  // The result is the folder alone, without the file that identified it.
  EXPECT_EQ(folders[0], "Water/W00");
  // W32 to W39 are left out because they come last in the index.
  EXPECT_EQ(folders[31], "Water/W31");
}

TEST(GameDataTerrainFiles, ListsTerrainFilesInIndexOrderInTheirStoredCase) {
  // The paths mix what is listed with near misses: an ending after the real one, as in
  // "old.lnd.bak", and "land.dat" in a folder other than Data.
  assets::AssetStore store = store_of({"Data/land.dat", "Data/Maps/Hill.LND", "Data/Maps/old.lnd.bak",
                                       "LEVELS/Preview.Dat", "levels/GRAFITTI.dat", "Levels/start.dat",
                                       "Levels/start.dat.old", "Other/land.dat", "Data/Folder.lnd"});
  // A folder with a landscape's name is passed over.
  store.index.at("data/folder.lnd").stamp.directory = true;
  const std::vector<std::string> files = game_data_terrain_files(store, 128);
  // The order follows the lower-case keys, so "levels/GRAFITTI.dat" comes before
  // "LEVELS/Preview.Dat". Sorting the stored spellings would put the upper-case folder first.
  const std::vector<std::string> expected = {"Data/land.dat", "Data/Maps/Hill.LND", "levels/GRAFITTI.dat",
                                             "LEVELS/Preview.Dat", "Levels/start.dat"};
  EXPECT_EQ(files, expected);
}

TEST(GameDataTerrainFiles, TheLimitCountsListedPathsOnly) {
  std::vector<std::string> paths;
  // Each landscape is followed in the index by a text file that must not be listed. If those
  // counted towards the limit, 128 entries would end at M063; the expected last path is M127.
  for (int i = 0; i < 130; ++i) {
    char path[32];
    std::snprintf(path, sizeof path, "Maps/M%03d.lnd", i);
    paths.emplace_back(path);
    std::snprintf(path, sizeof path, "Maps/M%03d.txt", i);
    paths.emplace_back(path);
  }
  const std::vector<std::string> files = game_data_terrain_files(store_of(paths), 128);
  ASSERT_EQ(files.size(), 128U);
  EXPECT_EQ(files.front(), "Maps/M000.lnd");
  EXPECT_EQ(files.back(), "Maps/M127.lnd");
  // A limit of 0 gives an empty list, not an unlimited one.
  EXPECT_TRUE(game_data_terrain_files(store_of(paths), 0).empty());
}

TEST(TerrainFolderChoice, ChoosingAFolderCopiesItsWholePath) {
  // The value is a string of its own, not a reference into the list, so it must receive the full
  // path and not only the folder's last part.
  std::string current = "Water/Blue";
  const std::vector<std::string> folders = {"Water/Blue", "Water/Green"};
  int changes = 0;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    // The first folder is current at the start, and merely drawing or opening the list must not
    // count as a change.
    if (terrain_folder_choice(ui, "terrain-water", "Water", current, folders).changed) ++changes;
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Water"));
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Water/Green", ui::kActionClick));
  EXPECT_EQ(current, "Water/Green");
  EXPECT_EQ(changes, 1);
  (void)harness.frame();
  // Another frame is needed before the closed control shows the new path.
  EXPECT_EQ(harness.find_node(Role::ComboBox, "Water")->value, std::optional<std::string>("Water/Green"));
}

TEST(TerrainImportKind, TheFocusedDropDownShowsTheDottedCue) {
  TerrainImportKind format = TerrainImportKind::CompleteLandscape;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { (void)terrain_import_format_dropdown(ui, format, true); });
  (void)harness.frame();
  // Focus is requested by widget id, so the id is looked up rather than the node.
  const std::optional<ui::WidgetId> anchor = harness.find_node_id(Role::ComboBox, "Import format");
  ASSERT_TRUE(anchor);
  // Without focus there must be no cue at all; otherwise the count at the end would prove nothing.
  EXPECT_EQ(cue_squares_inside(harness.output(), harness.node(*anchor)), 0);
  // The request changes only the context. The cue appears when the next frame draws the control
  // with focus.
  ui::request_focus(harness.context(), *anchor);
  (void)harness.frame();
  // A lower bound is enough to tell a dotted outline from a stray square, and it does not tie the
  // test to the control's exact size.
  EXPECT_GT(cue_squares_inside(harness.output(), harness.node(*anchor)), 4);
}

}  // namespace
}  // namespace zk::terrain_editor
